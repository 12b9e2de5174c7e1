// Every kind of value a window's settings hold, over every byte value: the
// window is changed, closed (its text written), and a new one shown with that
// text must show the same values. A character or a string may hold any byte;
// a double quote, which a Wyx string cannot hold, comes back as a blank.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "testing/toolkit/core/wsettstest.h"
#include "toolkit/core/wfont.h"
#include "toolkit/data/dataclasses.h"
#include "toolkit/data/wedit.h"

namespace {

class SettsBytes : public SettsTest {
 protected:
  void SetUp() override {
    SettsTest::SetUp();
    RegDataClasses(true);
  }
  void TearDown() override {
    RegDataClasses(false);
    SettsTest::TearDown();
  }

  static TWForm* MakeWindow() {
    auto* f = new TWForm(nullptr);
    f->FSettsName = "MAIN";
    TWEdit::CreateX("EDT", f, f, "Edit", "");
    return f;
  }
};

TWEdit* Edit(TWForm* f) { return dynamic_cast<TWEdit*>(f->FindComponent("EDT")); }

// The byte as it comes back from a string constant.
char Carried(char c) { return c == '"' ? ' ' : c; }

// The values of one session, each kind taken from the byte b.
struct Values {
  char symb;
  std::string ime;
  std::int32_t tag;
  bool readOnly;
  std::int32_t biDi, edges, fontSize;

  static Values Of(char b) {
    const auto u = static_cast<std::uint8_t>(b);
    return {b, "<" + std::string(1, b) + ">", static_cast<std::int32_t>(u * 0x01010101u), (u & 1) != 0, u % 4,
            u & 15, 8 + u % 8};
  }
  void Put(TWForm* f) const {
    TWEdit* e = Edit(f);
    e->SetPasswordSymb(symb);
    e->ImeName = ime;
    e->Tag = tag;
    e->SetEmptyTextColor(tag);
    e->SetReadOnly(readOnly);
    e->BiDiMode = static_cast<TBiDiMode>(biDi);
    e->BevelEdges = static_cast<TBevelEdges>(edges);
    f->Font().SetSize(fontSize);
  }
};

TEST_F(SettsBytes, EveryKindOfValueWithEveryByteComesBackAfterCloseAndShow) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const Values v = Values::Of(static_cast<char>(b));
    Session(&MakeWindow, [&](TWForm* f) { v.Put(f); });
    const std::unique_ptr<TWForm> f(MakeWindow());
    f->Show();
    const TWEdit* e = Edit(f.get());
    EXPECT_EQ(e->PasswordSymb(), Carried(v.symb));
    EXPECT_EQ(e->ImeName, "<" + std::string(1, Carried(v.symb)) + ">");
    EXPECT_EQ(e->Tag, v.tag);
    EXPECT_EQ(e->EmptyTextColor(), v.tag);
    EXPECT_EQ(e->ReadOnly(), v.readOnly);
    EXPECT_EQ(e->BiDiMode, v.biDi);
    EXPECT_EQ(e->BevelEdges, v.edges);
    EXPECT_EQ(f->Font().Size(), v.fontSize);
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

}  // namespace
