// Case branches of a program's module (labels, whole-branch conditions, key
// branches, menu items) and the key-name table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/keyname.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Each row builds one name element and hands it to KeyNameVEL with the row's modifiers. The
// expectations cover the returned flag and the element afterwards, so a refusal that damaged the
// element would show up as well.
TEST(WyxKeyName, EveryKeyWithItsModifiers) {
  struct Key {
    std::string name;
    bool ctrl, alt, shift;
    bool ok;
    // Empty for refused rows, because the loop compares with an empty string when the call returns
    // false. Rows such as PGUP have no # part, since their element carries no key-command code.
    std::string dump;  // kind, text and key-command code
  };
  // The rows probe the edges of the table: names match in any case (esc, kf12), function keys need
  // two digits (F01 passes, F1 does not), and a name must match as a whole, so ESCAPE is not ESC.
  // A bare letter is refused, while Ctrl or Alt can make the same letter a key.
  const Key keys[] = {
      {"ESC", false, false, false, true, "CNH\"1B00\"#27"},  {"esc", false, false, true, true, "CNH\"1B00\"#27"},
      {"ESC", true, false, false, false, ""},                 {"CR", false, false, false, true, "CNH\"0D00\"#13"},
      {"SP", false, false, false, true, "CNH\"2000\"#32"},   {"TAB", false, false, false, true, "CNH\"0900\"#9"},
      {"BKSP", false, false, false, true, "CNH\"0800\"#8"},  {"INS", false, false, false, true, "CNN\"0082\"#1305"},
      {"DEL", false, false, false, true, "CNN\"0083\"#1306"}, {"DEL", false, true, false, false, ""},
      {"PGUP", false, false, false, true, "CNN\"0073\""},    {"PGUP", true, false, false, true, "CNN\"0132\""},
      {"PGDN", true, false, false, true, "CNN\"0118\""},     {"HOME", false, false, false, true, "CNN\"0071\""},
      {"END", true, false, false, true, "CNN\"0117\""},      {"ARL", false, false, false, true, "CNN\"0075\""},
      {"ARR", true, false, false, true, "CNN\"0116\""},      {"ARR", false, true, false, false, ""},
      {"ARU", false, false, false, true, "CNN\"0072\""},     {"ARD", false, false, false, true, "CNN\"0080\""},
      {"ARU", true, false, false, false, ""},                 {"A", false, false, false, false, ""},
      {"a", true, false, false, true, "CNH\"0100\"#1"},      {"S", true, false, false, true, "CNH\"1300\"#19"},
      {"X", false, true, false, true, "CNN\"0045\"#1024"},   {"Y", false, true, true, true, "CNN\"0021\"#1025"},
      {"A", true, true, false, false, ""},                    {"Z", true, false, false, true, "CNH\"1A00\"#26"},
      {"Z", true, false, true, true, "CNN\"0000\"#1525"},    {"Z", true, true, false, true, "CNN\"0000\"#1052"},
      {"Z", true, true, true, true, "CNN\"0000\"#1078"},     {"Z", false, true, false, true, "CNN\"0044\"#1026"},
      {"Z", false, true, true, true, "CNN\"0000\"#1104"},    {"Z", false, false, false, false, ""},
      {"F05", false, false, false, true, "CNN\"0063\"#1109"}, {"F1", false, false, false, false, ""},
      {"F01", false, false, true, true, "CNN\"0059\"#1177"}, {"F01", true, false, false, true, "CNN\"0000\"#1165"},
      {"F01", true, false, true, true, "CNN\"0000\"#1153"},  {"F01", true, true, false, true, "CNN\"0000\"#1129"},
      {"F01", true, true, true, true, "CNN\"0000\"#1117"},   {"F01", false, true, false, true, "CNN\"0104\"#1189"},
      {"F01", false, true, true, true, "CNN\"0104\"#1141"},  {"F10", false, true, false, true, "CNN\"0113\"#1198"},
      {"F11", false, true, false, true, "CNN\"0000\"#1199"}, {"KF11", false, false, false, true, "CNN\"0069\"#1115"},
      {"kf12", false, false, false, true, "CNN\"0070\"#1116"}, {"F12", false, false, true, true, "CNN\"0070\"#1188"},
      {"F13", false, false, false, false, ""},                {"ESCAPE", false, false, false, false, ""},
  };
  ScannedModule mod("x;");
  for (const Key& k : keys) {
    // A new element per row, since an accepted name is rewritten in place: it starts as NAM and
    // dumps as CNH or CNN afterwards.
    QYVEL* e = NewVELNam(mod.m, k.name);
    const bool ok = KeyNameVEL(mod.m, e, k.ctrl, k.alt, k.shift);
    EXPECT_EQ(ok, k.ok) << k.name << k.ctrl << k.alt << k.shift;
    EXPECT_EQ(ok ? DumpVELs(e) : "", k.dump) << k.name << k.ctrl << k.alt << k.shift;
    if (!ok) {
      // A refused name keeps its kind and spelling, so F1 must still dump as NAM"F1".
      EXPECT_EQ(DumpVELs(e), "NAM\"" + k.name + "\"") << k.name;
    }
  }
}

// One branch and the result of parsing it inside a small procedure. The tree is that of the whole
// case, including its selector k.
struct Row {
  std::string branch;  // «header -> statements»
  bool ok;
  std::string tree;    // the case's dump
  std::string log;     // the first log line without its number, "" for none
};

// Refused branches still leave a tree: for "5-> x;" the parse fails, yet the CSA node is there
// without a label list and with statement x below it.
TEST(WyxCaseBranch, LabelsConditionsAndKeys) {
  const std::string w = "Warning * PCsArWyx.[Main.p] строка 1. "_w;
  // The blank before the arrow matters. "1 -x>0-> a; b;" has label 1 and a condition x>0 that
  // wraps both statements in one IFU, while "1 -x>0 -> a;" reads 1-x>0 as the label expression.
  const Row rows[] = {
      {"1, 2 -> x;", true, "CAS \"k \": k\n  CSA \"1, 2 \": 1,2\n    SMP \"x\": x\n", ""},
      {"5-> x;", false, "CAS \"k \": k\n  CSA \"5\"\n    SMP \"x\": x\n", w + "нет левой части case-ветки [5]"_w},
      {"1 -x>0-> a; b;", true, "CAS \"k \": k\n  CSA \"1 -x>0\": 1\n    IFU \"x>0\": x>0\n      SMP \"a\": a\n      SMP \"b\": b\n", ""},
      {"1 a-x>0-> a;", false, "CAS \"k \": k\n  CSA \"1 a-x>0\"\n    SMP \"a\": a\n", w + "Второе условие на ветке [1 a-x>0] ?!"_w},
      {"1 -x>0 -> a;", true, "CAS \"k \": k\n  CSA \"1 -x>0 \": 1-x>0\n    SMP \"a\": a\n", ""},
      {"-> a;", true, "CAS \"k \": k\n  CSA \"\"\n    SMP \"a\": a\n", ""},
      {":^S -> a;", true, "CAS \"k \": k\n  CSA \":^S \": 1300H\n    SMP \"a\": a\n", ""},
      {":ALT+X -> a;", true, "CAS \"k \": k\n  CSA \":ALT+X \": 0045\n    SMP \"a\": a\n", ""},
      {":F05 -> a;", true, "CAS \"k \": k\n  CSA \":F05 \": 0063\n    SMP \"a\": a\n", ""},
      {":A -> a;", false, "CAS \"k \": k\n  CSA \":A \": A\n    SMP \"a\": a\n", w + "Ошибка KlaC для [A]"_w},
      {":^ -> a;", false, "CAS \"k \": k\n  CSA \":^ \"\n    SMP \"a\": a\n", w + "После :^ ничего нет ?!"_w},
      {":F05 F06 -> a;", false, "CAS \"k \": k\n  CSA \":F05 F06 \": F05F06\n    SMP \"a\": a\n",
       w + "Есть дополнительные определения после : ?!"_w},
  };
  for (const Row& row : rows) {
    // A new log capture per row, in place before the parse, so that lines[0] cannot come from an
    // earlier row.
    TWyxDiag diag;
    ProgramModule pm("p @; k ?? " + row.branch + " \\\\\\;");
    EXPECT_EQ(pm.Parse(), row.ok) << row.branch;
    EXPECT_EQ(DumpNode(As<QYPRO>(pm.m->fir)->fir, VelPrint::Wyx), row.tree) << row.branch;
    if (!row.log.empty()) {
      ASSERT_FALSE(diag.lines.empty()) << row.branch;
      // Cutting ten characters removes the line's number, and the comparison starts at "Warning".
      EXPECT_EQ(diag.lines[0].substr(10), row.log) << row.branch;
    }
    // Checked for refused rows too: an error path must leave the tree links consistent.
    EXPECT_EQ(CheckTree(pm.m), "") << row.branch;
  }
}

// In a case inside a type, a whole-branch condition fails the parse. Only the branch "2 -x>0->"
// gets oprHID; its neighbours must stay unmarked, so one refused branch does not spoil the others.
TEST(WyxCaseBranch, RecordCasesRefuseConditionsAndElse) {
  TWyxDiag diag;
  ProgramModule pm(kTyp + "R ! ; k ?? 1 -> -NN b; \\; 2 -x>0-> -NN a; \\; -> -NN c; \\\\\\;");
  EXPECT_FALSE(pm.Parse());
  auto* c = As<QYCAS>(As<QYTYP>(pm.m->fir)->fir);
  EXPECT_EQ(c->kste & 1u, 1u);
  EXPECT_FALSE(InSet(c->fir->ste, oprHID));
  EXPECT_TRUE(InSet(c->fir->nxtO->ste, oprHID));
  EXPECT_FALSE(InSet(c->lst->ste, oprHID));  // an empty header is a plain else branch
  EXPECT_EQ(diag.lines[0].substr(10), "Warning * PCsArWyx.[Main.R] строка 1. Условие на всю ветку для record-типа недопустимо [R]"_w);
}

// Key branches of a form method build a menu tree beside the statement tree. The procedure's men
// is the root, fir leads from an item to its nested items, and branch and item point at each other
// through men and csa.
TEST(WyxCaseBranch, FormMethodBranchesBuildMenuItems) {
  TWyxDiag diag;
  ProgramModule pm("p @F; :F05 -> a; :F06 -x-> b; \\; \\; -> c; \\; \\;");
  EXPECT_TRUE(pm.Parse());
  auto* p = As<QYPRO>(pm.m->fir);
  // ASSERT instead of EXPECT, because the lines below go through the pointer.
  ASSERT_NE(p->men, nullptr);
  auto* first = As<QYCSA>(p->fir);
  ASSERT_NE(first->men, nullptr);
  EXPECT_EQ(p->men->fir, first->men);
  EXPECT_EQ(first->men->csa, first);
  EXPECT_EQ(PView(first->men->nam).substr(0, 1), "V");
  // the nested branch hangs under its owner's item and keeps its condition
  auto* inner = As<QYCSA>(first->fir->nxtO);
  // first->fir is statement a, so its next sibling is the :F06 branch. The kind is asserted before
  // any QYCSA field of inner is read.
  ASSERT_EQ(inner->typ, oprCSA);
  EXPECT_EQ(first->men->fir, inner->men);
  EXPECT_EQ(WyxVELs(inner->cnd), "x");
  EXPECT_EQ(As<QYCSA>(p->lst)->men, nullptr);  // an else branch is no item
  EXPECT_EQ(CheckTree(pm.m), "");
}

}  // namespace
