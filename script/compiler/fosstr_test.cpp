// Project-mode string values of settings properties: pieces of a compiled
// expression, string constants seen from the using class, and the failures.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/expr.h"
#include "script/compiler/fosstr.h"
#include "testing/script/compiler/projtest.h"
#include "script/core/forms.h"
#include "script/core/testkit/diag.h"
#include "script/parser/calc.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Runs FosStrProject on single assignments inside a small module that also holds constants, a
// variable and two type nodes. SetUp builds that module, Value parses a text into a new assignment
// and collects the warning lines, and the tests compare result, text, warnings and boxes. The
// settings record's fcu decides how a lone name is read, so each test sets it before calling
// Value.
class FosStrTest : public ProjTest {
 protected:
  void SetUp() override {
    ProjTest::SetUp();
    type_ = As<QYTYP>(AddOPR(m_, oprTYP, &m_->fir, false, &m_->lst));
    type_->nam = BslStr(m_, "Form1");
    fos_ = NewRec<QYFOS>(m_);
    type_->ctr = fos_;
    // Starting point for looking up a lone name, once a row puts it into fcu.
    user_ = AddOPR(m_, oprTYP, &m_->fir, false, &m_->lst);
    user_->pam = m_;
    Const("CS", tyvSTR, "x");
    Const("CN", tyvCNN, "7");
    // CC's initial value is the name CS, so its text takes two steps: CC, then CS, then "x".
    Const("CC", tyvNAM, "CS");
    Entry(m_, m_->nms, "N", PNMT_Var, Decl(m_, nullptr, 0));
  }

  bool Value(const std::string& text, std::string& out) {
    auto* mv = As<QYMOV>(AddOPR(m_, oprMOV, &m_->fir, false, &m_->lst));
    mv->pam = m_;
    // Refusals of a value that isn't a string quote this name, hence [CAPTION] in the expected
    // warning.
    mv->vrn = BslStr(m_, "CAPTION");
    mv->cel = Parse(text, mv);
    return FosStrProject(m_, type_, mv, [this](std::string_view t) { warnings_.emplace_back(t); }, out);
  }

  QYTYP* type_ = nullptr;
  QYFOS* fos_ = nullptr;
  QYOPR* user_ = nullptr;
  std::vector<std::string> warnings_;
};

TEST_F(FosStrTest, Values) {
  struct Row {
    std::string text;
    bool user, ok;
    std::string out, warning, box;
  };
  // In the first row "a" is copied, CC resolves to "x" and C(65) becomes the character with code
  // 65, giving "axA". CS appears twice because a lone name yields an empty text, and still
  // success, while fcu is null.
  const std::vector<Row> rows = {
      {"\"a\"+CC+C(65)", false, true, "axA", "", ""},
      {"\"a\"", false, true, "a", "", ""},
      {"\"a\"+N", false, false, "", "недопустимый элемент выражения строкового значения свойства"_w,
       "Неудача формирования [\"a\"+N] строкового значения свойства"_w},
      {"\"a\"+Nope", false, false, "", "неудача компиляции [\"a\"+Nope] строкового значения свойства"_w,
       "Неудача компиляции [\"a\"+Nope] строкового значения свойства"_w},
      {"CS", false, true, "", "", ""},
      {"CS", true, true, "x", "", ""},
      {"N", true, false, "", "Объект [N] не является константой, а типом 6"_w, ""},
      {"CN", true, false, "", "Константа [CN] не строковая ?!"_w, ""},
      {"Nope", true, false, "", "Не найден объект [Nope] (константа строкового свойства)"_w, ""},
      {"5", false, false, "", "свойство [CAPTION] должно задаваться строковой константой"_w, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    warnings_.clear();
    diag_.Clear();
    fos_->fcu = r.user ? user_ : nullptr;
    std::string out;
    EXPECT_EQ(Value(r.text, out), r.ok);
    EXPECT_EQ(out, r.out);
    EXPECT_EQ(warnings_, r.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.warning});
    const std::vector<WyxBoxRec> boxes = diag_.Boxes();
    // Only a value of several elements that starts with a string can raise a box, when compiling
    // or assembling it fails; refused lone names and numbers just warn.
    if (r.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, r.box);
      EXPECT_EQ(boxes[0].caption, "Main");
    }
  }
}

// A chain of constants is followed kConstChainMax steps, as a string output
// follows it; one step more is refused.
TEST_F(FosStrTest, ConstantChainBound) {
  for (const int steps : {kConstChainMax, kConstChainMax + 1}) {
    SCOPED_TRACE(steps);
    // Both rounds declare into the same module, so the step count in the prefix keeps their names
    // apart.
    const std::string pre = "K" + std::to_string(steps) + "_";
    for (int i = 0; i < steps; ++i)
      Const((pre + std::to_string(i)).c_str(), tyvNAM, (pre + std::to_string(i + 1)).c_str());
    Const((pre + std::to_string(steps)).c_str(), tyvSTR, "end");
    warnings_.clear();
    fos_->fcu = nullptr;
    std::string out;
    // The leading "a" makes this an expression; a lone name would give an empty text here, as fcu
    // is null. K..._0 is resolved at depth 0 and the final string constant at depth steps, so one
    // step past kConstChainMax fails and the "a" already gathered is dropped.
    EXPECT_EQ(Value("\"a\"+" + pre + "0", out), steps == kConstChainMax);
    EXPECT_EQ(out, steps == kConstChainMax ? "aend" : "");
    EXPECT_EQ(warnings_, steps == kConstChainMax ? std::vector<std::string>{} : std::vector<std::string>{"2 ..."});
  }
}

}  // namespace
