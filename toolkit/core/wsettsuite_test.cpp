// The settings round trip across the control classes of this folder (the
// tables and checks are in wsettsuite.h).
#include "testing/toolkit/core/wsettsuite.h"

namespace {

class WSettSuiteTest : public SettSuite {};

TEST_F(WSettSuiteTest, OneValuePerClassWritesItsExactBlockAndComesBack) { CheckEachClass(); }

TEST_F(WSettSuiteTest, AllChangesAtOnceComeBackTogether) { CheckAllAtOnce(); }

TEST_F(WSettSuiteTest, ATextMakesAControlOfEachClassThatMayBeMade) { CheckMade(); }

TEST_F(WSettSuiteTest, ADeclaredObjectOfAClassThatIsNeverMadeGivesAWarning) { CheckRefused(); }

}  // namespace
