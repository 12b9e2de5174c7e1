// The property stream writer, byte for byte, on value sets compiled from
// settings texts against the registry fixture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/script/compiler/formgentest.h"
#include "testing/script/compiler/fostest.h"
#include "script/compiler/propwrite.h"

namespace {

const std::string kEnd = "\\;\r\n";

std::string Hex(const std::vector<std::uint8_t>& b) {
  std::string t;
  char x[4];
  for (std::uint8_t c : b) {
    std::snprintf(x, sizeof x, "%02X ", c);
    t += x;
  }
  if (!t.empty()) t.pop_back();
  return t;
}

std::string HexOf(std::string_view s) { return Hex(std::vector<std::uint8_t>(s.begin(), s.end())); }

// The stream of a value set, checked against its size.
std::string Stream(const TQYAVCL* set) {
  std::vector<std::uint8_t> out;
  WritePropStream(set, out);
  EXPECT_EQ(SizePropStream(set), static_cast<std::int32_t>(out.size()));
  return Hex(out);
}

// One row per type code of the panel fixture.
TEST(PropStream, EachTypeCode) {
  struct Row {
    std::string body, hex;
  };
  const std::vector<Row> rows = {
      {"Accel=\"c\";", "09 63"},
      {"Visible=T;", "0D 01"},
      {"Left=-2;", "04 FE FF FF FF"},
      {"Color=00B8B8B0H;", "0B B0 B8 B8 00"},
      {"Caption=\"ab\";", "0A 02 61 62"},
      {"Caption=\"\";", "0A 00"},
      {"+ Font<TWFont>; Pitch=fpFixed; Style=[fsItalic,fsStrikeOut]; \\;", "0C 05 02 07 01 0A FF"},
      {"Left=1; Visible=F;", "04 01 00 00 00 0D 00"},
      {"Left=99999999999;", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.body);
    FosModule f(FosHead("F") + "  + P<TWPanel>;\r\n    " + r.body + "\r\n  " + kEnd + kEnd);
    EXPECT_EQ(Stream(ValueSetOf(&f.Object("P")->vis)), r.hex);
  }
  FosModule g(FosHead("F") + "  + G<TWGrid>;\r\n    Options=[dgTitles,dgAlwaysShowSelection];\r\n  " + kEnd + kEnd);
  EXPECT_EQ(Stream(ValueSetOf(&g.Object("G")->vis)), "14 02 02 01");
}

// The design stream of the client edit window, rebuilt from a settings text:
// the same entries in registration order, the font byte for byte.
TEST(PropStream, WorkedExample) {
  const std::string text = FosHead("CLIEDIT") + "  Caption=\"" + std::string("Название формы"_w) +
                           "\";\r\n  Left=395;\r\n  Top=99;\r\n  ClientWidth=1100;\r\n  ClientHeight=840;\r\n"
                           "  AutoSize=F;\r\n  Color=00B8B8B0H;\r\n  WidthScreen=1920;\r\n  HeightScreen=1080;\r\n"
                           "  + Font<TWFont>;\r\n    Name=\"Courier New\";\r\n    Size=12;\r\n  " +
                           kEnd + kEnd;
  FosModule f(text);
  EXPECT_TRUE(f.Log().empty());
  const std::string caption = "19 0E " + HexOf("Название формы"_w);
  EXPECT_EQ(Stream(ValueSetOf(&f.ext->fvi)), "04 8B 01 00 00 05 63 00 00 00 14 00 " + caption +
                                                  " 1A 48 03 00 00 1B 4C 04 00 00 1C B0 B8 B8 00 28 04 0B " +
                                                  HexOf("Courier New") + " 06 0C 00 00 00 FF 41 80 07 00 00 42 38 04 00 00");
  EXPECT_EQ(SizePropStream(ValueSetOf(&f.ext->fvi)), 73);
}

// List elements are written in declaration order, newest first when the
// property asks for it; each element ends with 255.
TEST(PropStream, ObjectListOrder) {
  std::string cols;
  for (const char* c : {"A", "B", "C"}) cols += "    + Columns<TColumn>;\r\n      Name=\"" + std::string(c) + "\";\r\n    " + kEnd;
  FosModule f(FosHead("F") + "  + G<TWGrid>;\r\n" + cols + "  " + kEnd + kEnd);
  const TQYAVCL* grid = ValueSetOf(&f.Object("G")->vis);
  EXPECT_EQ(Stream(grid), "1E 01 01 41 FF 1E 01 01 42 FF 1E 01 01 43 FF");
  Incl(FindPVCL(grid, "COLUMNS")->puc->poc->kste, pccLRV);
  EXPECT_EQ(Stream(grid), "1E 01 01 43 FF 1E 01 01 42 FF 1E 01 01 41 FF");
}

// Long strings are cut to 255; hidden values, numbers beyond 254 and types the
// stream has no form for are not written.
TEST(PropStream, LimitsAndOmissions) {
  FosModule f(FosHead("F") + "  + P<TWPanel>;\r\n    Caption=\"" + std::string(300, 'x') + "\";\r\n    Left=1;\r\n    Visible=T;\r\n  " +
              kEnd + kEnd);
  TQYAVCL* set = ValueSetOf(&f.Object("P")->vis);
  std::vector<std::uint8_t> out;
  WritePropStream(set, out);
  EXPECT_EQ(out.size(), 5u + 257u + 2u);
  EXPECT_EQ(out[5], 0x0A);
  EXPECT_EQ(out[6], 255);

  Incl(FindPVCL(set, "CAPTION")->puc->poc->kste, pccHID);
  FindPVCL(set, "VISIBLE")->puc->nup = 255;
  f.diag.lines.clear();
  EXPECT_EQ(Stream(set), "04 01 00 00 00");
  EXPECT_EQ(f.Log(), (std::vector<std::string>{"Warning * WritePropStream. Номер свойства [Visible] 255 вне 0..254"_w}));
  FindPVCL(set, "LEFT")->puc->fbt = fbtWord;  // no stream form
  EXPECT_EQ(SizePropStream(set), 0);

  EXPECT_EQ(SizePropStream(nullptr), 0);
  FosModule empty(FosHead("F") + kEnd);
  EXPECT_EQ(SizePropStream(ValueSetOf(&empty.ext->fvi)), 0);
}

// Sub-objects nest kPropStreamMaxDepth levels below the set; one level more
// is left empty with a warning.
TEST(PropStream, NestingToTheLimit) {
  for (const int levels : {kPropStreamMaxDepth, kPropStreamMaxDepth + 1}) {
    SCOPED_TRACE(levels);
    FosModule f(NestedNodes(levels), "", true, false);
    RegisterControls(f.m);
    CompileFosTYP(f.type);
    ASSERT_TRUE(f.Log().empty()) << ::testing::PrintToString(f.Log());
    const bool within = levels <= kPropStreamMaxDepth;
    std::string opens, closes;
    for (int k = 0; k < kPropStreamMaxDepth; ++k) opens += "1E ", closes += " FF";
    EXPECT_EQ(Stream(ValueSetOf(&f.Object("N")->vis)), opens + (within ? "04 01 00 00 00" : "") + (within ? closes : closes.substr(1)));
    EXPECT_EQ(f.Log(), within ? std::vector<std::string>{}
                              : std::vector<std::string>{"Warning * WritePropStream. Вложенность [Items] больше "_w +
                                                         std::to_string(kPropStreamMaxDepth)});
  }
}

}  // namespace
