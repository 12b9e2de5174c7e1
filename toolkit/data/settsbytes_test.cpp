// Every kind of value a window's settings hold, over every byte value: a
// window with one edit per byte is changed and closed (its text written), and
// a new one shown with that text must show the same values. A character or a string may hold any byte;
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
};

// A window with one edit per byte value, E0 .. E255.
TWForm* MakeWindow() {
  auto* f = new TWForm(nullptr);
  f->FSettsName = "MAIN";
  for (int b = 0; b < 256; ++b) TWEdit::CreateX("E" + std::to_string(b), f, f, "Edit", "");
  return f;
}

TWEdit* Edit(TWForm* f, int b) { return dynamic_cast<TWEdit*>(f->FindComponent("E" + std::to_string(b))); }

// The byte as it comes back from a string constant.
char Carried(char c) { return c == '"' ? ' ' : c; }

// The values of edit b, each kind taken from the byte.
struct Values {
  char symb;
  std::string ime;
  std::int32_t tag;
  bool readOnly;
  std::int32_t biDi, edges;

  static Values Of(int b) {
    const auto u = static_cast<std::uint8_t>(b);
    const char c = static_cast<char>(u);
    return {c, "<" + std::string(1, c) + ">", static_cast<std::int32_t>(u * 0x01010101u), (u & 1) != 0, u % 4,
            u & 15};
  }
  void Put(TWEdit* e) const {
    e->SetPasswordSymb(symb);
    e->ImeName = ime;
    e->Tag = tag;
    e->SetEmptyTextColor(tag);
    e->SetReadOnly(readOnly);
    e->BiDiMode = static_cast<TBiDiMode>(biDi);
    e->BevelEdges = static_cast<TBevelEdges>(edges);
  }
};

// Characters, strings, integers (decimal and colour), Booleans, enumerations,
// sets and a nested object (the window's font).
TEST_F(SettsBytes, EveryKindOfValueWithEveryByteComesBackAfterCloseAndShow) {
  Session(&MakeWindow, [](TWForm* f) {
    for (int b = 0; b < 256; ++b) Values::Of(b).Put(Edit(f, b));
    f->Font().SetSize(13);
  });
  const std::unique_ptr<TWForm> f(MakeWindow());
  f->Show();
  EXPECT_EQ(f->Font().Size(), 13);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const Values v = Values::Of(b);
    const TWEdit* e = Edit(f.get(), b);
    EXPECT_EQ(e->PasswordSymb(), Carried(v.symb));
    EXPECT_EQ(e->ImeName, "<" + std::string(1, Carried(v.symb)) + ">");
    EXPECT_EQ(e->Tag, v.tag);
    EXPECT_EQ(e->EmptyTextColor(), v.tag);
    EXPECT_EQ(e->ReadOnly(), v.readOnly);
    EXPECT_EQ(e->BiDiMode, v.biDi);
    EXPECT_EQ(e->BevelEdges, v.edges);
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

}  // namespace
