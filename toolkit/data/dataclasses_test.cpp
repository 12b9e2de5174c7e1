// The data-bound controls in real settings texts: what each changed control
// writes, the values a new window gets back, the controls a text adds to a
// window that lacks them, and the classes it may name but never makes (the
// rows are in testing/toolkit/data/datasuite.h).
#include "testing/toolkit/data/datasuite.h"

namespace {

class DataClassesTest : public DataSettSuite {};

TEST_F(DataClassesTest, OneValuePerClassWritesItsExactBlockAndComesBack) { CheckEachClass(); }

TEST_F(DataClassesTest, AllChangesAtOnceComeBackTogether) { CheckAllAtOnce(); }

TEST_F(DataClassesTest, ATextMakesAControlOfEachClassThatMayBeMade) { CheckMade(); }

TEST_F(DataClassesTest, ADeclaredObjectOfAClassThatIsNeverMadeGivesAWarning) { CheckRefused(); }

}  // namespace
