// Section lines: the define stack, module switches and text channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/names.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/sectline.h"

namespace {

struct Lines {
  explicit Lines(std::string_view text) : m(NewQYFRE("MAIN", "")) {
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m));
    for (QYOPR* n = m->fir; n;) {
      QYOPR* next = n->nxtO;
      if (n->typ == oprSEC) {
        EXPECT_TRUE(SectLineWyx(m, n, next));
      }
      n = next;
    }
    EXPECT_EQ(CheckTree(m), "");
  }
  ~Lines() { DoneQYFRE(m); }
  std::vector<std::string> Defines() const {
    std::vector<std::string> out;
    for (const QYSDF* d = DefineTop(m); d; d = d->prv)
      out.push_back(std::string(PView(d->nam)) + "=" + std::string(d->def->bod, d->def->szo));
    return out;
  }
  QYFRE* m;
};

std::vector<std::string> BoxTexts(const TWyxDiag& diag) {
  std::vector<std::string> out;
  for (const WyxBoxRec& b : diag.Boxes()) out.push_back(b.text + "|" + b.caption);
  return out;
}

TEST(WyxSectLine, DefineStack) {
  TWyxDiag diag;
  {
    Lines l("DEFINE X A+1.\r\nDEFINE  Y  B .\r\nDEFINE Z C.\r\n");
    EXPECT_EQ(l.Defines(), (std::vector<std::string>{"Z=C", "Y= B", "X=A+1"}));
    EXPECT_EQ(DumpTree(l.m), "SEC[HID] \"A+1\"\nSEC[HID] \" B\"\nSEC[HID] \"C\"\n");
  }
  {
    Lines l("DEFINE X A.\r\nDEFINE Y B.\r\nDEFINE Z C.\r\nDEFINE Y.\r\n");
    EXPECT_EQ(l.Defines(), std::vector<std::string>{"X=A"});
  }
  EXPECT_TRUE(diag.Boxes().empty());
  {
    Lines l("DEFINE X A.\r\nDEFINE X.\r\nDEFINE Y.\r\nDEFINE X(1).\r\nDEFINE .\r\n");
    EXPECT_TRUE(l.Defines().empty());
  }
  EXPECT_EQ(BoxTexts(diag), (std::vector<std::string>{"ошибка - нет в стеке имени [Y]|MAIN"_w, "ошибка ...|MAIN"_w,
                                                       "ошибка - нет в стеке имени []|MAIN"_w}));
}

// A look-up from any place of the stack finds the topmost item of the name at
// or below it, past every same-named item above (by jumps; here checked
// against a walk of the stack), also after pops.
TEST(WyxSectLine, DefineLookUpFromEveryPlace) {
  std::string text;
  const char* names[] = {"A", "B", "A", "A", "C", "A", "B"};
  for (int k = 0; k < 300; ++k) text += "DEFINE " + std::string(names[k % 7]) + " " + std::to_string(k) + ".\r\n";
  text += "DEFINE C.\r\n";  // pops the topmost C and every item above it
  for (int k = 0; k < 40; ++k) text += "DEFINE A " + std::to_string(k) + ".\r\n";
  Lines l(text);
  int checked = 0;
  for (const QYSDF* top = DefineTop(l.m); top; top = top->prv) {
    for (const std::string_view name : {"A", "B", "C", "D"}) {
      const QYSDF* walk = top;
      while (walk && PView(walk->nam) != name) walk = walk->prv;
      ASSERT_EQ(FindDefine(l.m, top, name), walk) << name << " " << top->lvl;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4 * (298 + 40));
}

TEST(WyxSectLine, ModuleSwitches) {
  TWyxDiag diag;
  Lines l("using _.\r\n.WEBDATABASE shop.\r\nOther line.\r\n&x := 1.\r\n& .\r\n");
  EXPECT_TRUE(InSet(l.m->frc, frcNONU));
  EXPECT_EQ(PView(l.m->WebDataBaseName), "shop");
  EXPECT_EQ(DumpTree(l.m), "SEC[HID] \"using _.\"\nSEC[HID] \".WEBDATABASE shop.\"\nSEC \"Other line.\"\nSEC \" x := 1.\"\nSEC \"& .\"\n");
  Lines plain("USING _ x.\r\n");
  EXPECT_FALSE(InSet(plain.m->frc, frcNONU));
}

TEST(WyxSectLine, ConstantChannels) {
  TWyxDiag diag;
  const std::string long300(300, 'q');
  const std::string long256(255, 'r');  // with its full stop the line's last piece is one character
  Lines l("#C1 CONST TEXT PUBLIC .\r\n#C1 more.\r\nnext line.\r\n.\r\n#C2 plain words.\r\nmore.\r\n"
          "#C3 CONST PUBLIC .\r\n" + long300 + ".\r\n" + long256 + ".\r\n#C4 CONST TEXT .\r\n#C5 CONST 9x .\r\n#9 CONST A.\r\nx;");
  const std::string lead = R"(STR"   ")", crlf = R"( ADD NAM"BZ_CRLF" ADD STR"   ")";
  // a line is appended whole, its full stop too; only pieces of one character are dropped
  const std::string c1 = lead + crlf + R"( ADD STR"more.")" + crlf + R"( ADD STR"next line.")" + crlf;
  const std::string c3 = lead + crlf + " ADD STR\"" + std::string(255, 'q') + "\" ADD STR\"" + std::string(45, 'q') +
                         ".\"" + crlf + " ADD STR\"" + long256 + "\"";
  EXPECT_EQ(DumpTree(l.m), "DEC[PBL]: " + c1 +
                               "\nSEC[HID,CAN] \"#C1 CONST TEXT PUBLIC .\"\nSEC[HID,CAN] \"#C1 more.\"\n"
                               "SEC[HID,CAN] \"next line.\"\nSEC[HID,CAN] \".\"\nSEC[HID,CAN] \"#C2 plain words.\"\n"
                               "SEC[HID,CAN] \"more.\"\nDEC: " + c3 + "\nSEC[HID,CAN] \"#C3 CONST PUBLIC .\"\nSEC[HID,CAN] \"" +
                               long300 + ".\"\nSEC[HID,CAN] \"" + long256 + ".\"\nSEC[HID,CAN] \"#C4 CONST TEXT .\"\nDEC: " + lead +
                               " ADD STR\"9x .\"\nSEC[HID,CAN] \"#C5 CONST 9x .\"\nSEC \"#9 CONST A.\"\nSMP \"x\"\n");
  QYNME* text = l.m->nmp->GetName("TEXT");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(static_cast<QYDEC*>(static_cast<QYOPR*>(text->adx))->ktyp, pvtCNS);
  // PUBLIC alone is taken as the constant's name; a name that fails the check
  // keeps the identifier; a taken name is refused
  EXPECT_NE(l.m->nms->GetName("PUBLIC"), nullptr);
  EXPECT_NE(l.m->nms->GetName("C5"), nullptr);
  std::vector<std::string> log;
  for (const std::string& line : diag.lines) log.push_back(line.substr(10));
  EXPECT_EQ(log, (std::vector<std::string>{".. канал MAIN. [C1] [TEXT] удачно"_w, ".. канал MAIN. [C3] [PUBLIC] удачно"_w,
                                           ".. канал MAIN. [C4] [TEXT] ERROR"_w, ".. канал MAIN. [C5] [C5] удачно"_w}));
  // a channel without CONST collects no text
  auto* c2 = As<QYCNL>(l.m->fch->nxtO);
  EXPECT_EQ(PView(c2->nam), "plain");
  EXPECT_EQ(c2->dce, nullptr);
}

}  // namespace
