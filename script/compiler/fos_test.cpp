// The form-settings compiler on settings texts as the window toolkit writes
// them, on hand-edited and damaged ones, against the registry fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/compiler/compile.h"
#include "testing/script/compiler/fostest.h"

namespace {

const std::string kEnd = "\\;\r\n";

std::string Bytes(const TQYPVCL* v) {
  return v && v->vax ? std::string(v->vax, static_cast<std::size_t>(v->vaz)) : std::string();
}

// Every value form the settings writer produces, read back into the value's
// typed representation; invalid integers stay unassigned.
TEST(FostCmp, ValueForms) {
  struct Row {
    std::string line, prop;
    bool assigned;
    std::int32_t vin;
    std::string bytes;
    std::vector<std::string> log;
  };
  const std::string w = "Warning * FostCmp[F]. ";
  const std::vector<Row> rows = {
      {"Left=395;", "LEFT", true, 395, "", {}},
      {"Left=-12;", "LEFT", true, -12, "", {}},
      {"Left=-2147483648;", "LEFT", true, INT32_MIN, "", {}},
      {"Left=2147483647;", "LEFT", true, INT32_MAX, "", {}},
      // a decimal that does not fit, or is no number, is refused aloud as every other form
      {"Left=2147483648;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=-2147483649;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=99999999999;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=99999999999999999999;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=-99999999999999999999;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=1_000;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=0000000000000000000395;", "LEFT", true, 395, "", {}},
      {"Left=-0000000000000000000012;", "LEFT", true, -12, "", {}},
      {"Left=*;", "LEFT", false, 0, "", {}},
      {"Color=00B8B8B0H;", "COLOR", true, 12105904, "", {}},
      {"Color=0FFFFFFFFH;", "COLOR", true, -1, "", {}},
      {"Color=1FFFFFFFFH;", "COLOR", false, 0, "", {w + "свойство [Color] должно задаваться целым числом"_w}},
      {"Color=clBtnFace;", "COLOR", true, static_cast<std::int32_t>(0xFF00000F), "", {}},
      {"Color=clNoSuch;", "COLOR", false, 0, "", {w + "COLOR-свойство задано неизвестной константой [clNoSuch]"_w}},
      {"Left=clBtnFace;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=\"1\";", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"AutoSize=T;", "AUTOSIZE", true, 1, "", {}},
      {"AutoSize=F;", "AUTOSIZE", true, 0, "", {}},
      {"AutoSize=TRUE;", "AUTOSIZE", true, 1, "", {}},
      {"AutoSize=True;", "AUTOSIZE", true, 1, "", {}},
      {"AutoSize=true;", "AUTOSIZE", true, 1, "", {}},
      {"AutoSize=FALSE;", "AUTOSIZE", true, 0, "", {}},
      {"AutoSize=False;", "AUTOSIZE", true, 0, "", {}},
      {"AutoSize=1;", "AUTOSIZE", false, 0, "", {w + "свойство [AutoSize] должно задаваться логической константой"_w}},
      {"AutoSize=Tru;", "AUTOSIZE", false, 0, "", {w + "свойство [AutoSize] должно задаваться логической константой"_w}},
      {"Caption=\"" + std::string("Заявки; {x}"_w) + "\";", "CAPTION", true, 0, "Заявки; {x}"_w, {}},
      {"Caption=Name;", "CAPTION", true, 0, "", {}},
      {"Caption=5;", "CAPTION", true, 0, "", {w + "свойство [Caption] должно задаваться строковой константой"_w}},
      {"BorderStyle=bsDialog;", "BORDERSTYLE", true, 3, "", {}},
      {"borderstyle=BSNONE;", "BORDERSTYLE", true, 0, "", {}},
      {"BorderStyle=bsOval;", "BORDERSTYLE", false, 0, "",
       {w + "AsAll. Не найден элемент [BSOVAL] enum-типа [TFORMBORDERSTYLE]"_w}},
      {"BorderStyle=3;", "BORDERSTYLE", false, 0, "",
       {w + "свойство [BorderStyle] должно задаваться именем"_w, w + "AsAll. Не найден элемент [] enum-типа [TFORMBORDERSTYLE]"_w}},
      {"Font=1;", "FONT", false, 0, "", {w + "Объект [FONT] нельзя инициализировать"_w}},
      // a value with elements after its first is refused whole, never taken in part
      {"Left=5+3;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=5*2;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=-5 3;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Left=* 5;", "LEFT", false, 0, "", {w + "свойство [Left] должно задаваться целым числом"_w}},
      {"Color=0FFH+1;", "COLOR", false, 0, "", {w + "свойство [Color] должно задаваться целым числом"_w}},
      {"Color=clRed clBlue;", "COLOR", false, 0, "", {w + "свойство [Color] должно задаваться целым числом"_w}},
      {"AutoSize=T F;", "AUTOSIZE", false, 0, "",
       {w + "свойство [AutoSize] должно задаваться логической константой"_w}},
      {"AutoSize=True+1;", "AUTOSIZE", false, 0, "",
       {w + "свойство [AutoSize] должно задаваться логической константой"_w}},
      {"BorderStyle=bsNone bsSingle;", "BORDERSTYLE", false, 0, "",
       {w + "свойство [BorderStyle] должно задаваться именем"_w, w + "AsAll. Не найден элемент [] enum-типа [TFORMBORDERSTYLE]"_w}},
      {"Width=1;", "", false, 0, "", {w + "Не встретилось свойства [WIDTH] у VCL-класса [TWFORM]"_w}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    FosModule f(FosHead("F") + "  " + r.line + "\r\n" + kEnd);
    EXPECT_EQ(f.Log(), r.log);
    if (r.prop.empty()) continue;
    const TQYPVCL* v = FindPVCL(ValueSetOf(&f.ext->fvi), r.prop);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->yvx, r.assigned);
    EXPECT_EQ(v->vin, r.vin);
    EXPECT_EQ(Bytes(v), r.bytes);
    EXPECT_EQ(v->ord, 1);
    EXPECT_EQ(v->inl, 2);
  }
}

// A value made by nested text macros: N(N(10)) -> N(10) -> 10, an integer.
// (Left unexpanded inside, «N(10)» was no integer: Left stayed unset with
// "свойство [Left] должно задаваться целым числом".)
TEST(FostCmp, ValueOfNestedMacroCalls) {
  FosModule f("@N(x)x@\r\n" + FosHead("F") + "  Left=N(N(10));\r\n" + kEnd);
  EXPECT_EQ(f.Log(), std::vector<std::string>{});
  const TQYPVCL* v = FindPVCL(ValueSetOf(&f.ext->fvi), "LEFT");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->yvx);
  EXPECT_EQ(v->vin, 10);
}

// Characters, sets of one and two bytes, and a nested font's values.
TEST(FostCmp, CharactersSetsAndNestedObjects) {
  struct Row {
    std::string body, prop, bytes;
    std::int32_t vin;
    std::vector<std::string> log;
  };
  const std::string w = "Warning * FostCmp[F]. ";
  const std::vector<Row> rows = {
      {"Accel=\"c\";", "ACCEL", "", 'c', {}},
      {"Accel=\"cd\";", "ACCEL", "", ' ', {}},
      {"Accel=c;", "ACCEL", "", ' ', {}},
      {"Accel=\"c\" \"d\";", "ACCEL", "", ' ', {}},
      {"+ Font<TWFont>; Style=[fsBold,fsItalic]; \\;", "FONT/STYLE", "\x03", 0, {}},
      {"+ Font<TWFont>; Style=[]; \\;", "FONT/STYLE", std::string(1, '\0'), 0, {}},
      {"+ Font<TWFont>; Style=[fsBold,fsOval]; \\;", "FONT/STYLE", "\x01", 0,
       {w + "AsBts. Не найден элемент [FSOVAL] enum-типа [TFONTSTYLE]"_w}},
      {"+ Font<TWFont>; Style=fsBold; \\;", "FONT/STYLE", std::string(1, '\0'), 0,
       {w + "свойство [Style] должно задаваться множеством"_w}},
      {"+ Font<TWFont>; Style=[fsBold] [fsItalic]; \\;", "FONT/STYLE", std::string(1, '\0'), 0,
       {w + "свойство [Style] должно задаваться множеством"_w}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.body);
    FosModule f(FosHead("F") + "  + P<TWPanel>;\r\n    " + r.body + "\r\n  " + kEnd + kEnd);
    EXPECT_EQ(f.Log(), r.log);
    TQYAVCL* set = ValueSetOf(&f.Object("P")->vis);
    std::string prop = r.prop;
    if (prop.starts_with("FONT/")) {
      const TQYPVCL* font = FindPVCL(set, "FONT");
      ASSERT_TRUE(font && font->vch);
      EXPECT_TRUE(font->yvx);
      set = font->vch->obj;
      EXPECT_EQ(PView(set->tyc->nam), "TWFONT");
      prop = prop.substr(5);
    }
    const TQYPVCL* v = FindPVCL(set, prop);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->yvx);
    EXPECT_EQ(v->vin, r.vin);
    EXPECT_EQ(Bytes(v), r.bytes);
  }
  // a set over nine values takes two bytes
  FosModule g(FosHead("F") + "  + G<TWGrid>;\r\n    Options=[dgTitles,dgAlwaysShowSelection];\r\n  " + kEnd + kEnd);
  EXPECT_EQ(Bytes(FindPVCL(ValueSetOf(&g.Object("G")->vis), "OPTIONS")), std::string("\x02\x01", 2));
}

// The value set holds every property of the class in registration order,
// unassigned ones zero; ord counts first assignments.
TEST(FostCmp, ValueSetInRegistrationOrder) {
  FosModule f(FosHead("F") + "  Top=5;\r\n  Left=4;\r\n  Top=6;\r\n" + kEnd);
  EXPECT_TRUE(f.Log().empty());
  std::vector<std::string> names;
  for (const TQYPVCL* v = ValueSetOf(&f.ext->fvi)->fir; v; v = v->nxt) names.push_back(std::string(PView(v->puc->poc->nao)));
  EXPECT_EQ(names, (std::vector<std::string>{"ALIGNWITHMARGINS", "LEFT", "TOP", "AUTOSIZE", "BORDERSTYLE", "CAPTION",
                                             "CLIENTHEIGHT", "CLIENTWIDTH", "COLOR", "FONT", "FORMSTYLE", "WIDTHSCREEN",
                                             "HEIGHTSCREEN", "DFM"}));
  const TQYAVCL* set = ValueSetOf(&f.ext->fvi);
  EXPECT_EQ(FindPVCL(set, "TOP")->vin, 6);
  EXPECT_EQ(FindPVCL(set, "TOP")->ord, 1);
  EXPECT_EQ(FindPVCL(set, "TOP")->inl, 4);
  EXPECT_EQ(FindPVCL(set, "LEFT")->ord, 2);
  EXPECT_FALSE(FindPVCL(set, "COLOR")->yvx);
  EXPECT_EQ(FindPVCL(set, "COLOR")->ord, 0);
}

// A transaction starts from the form's values, marks only what it assigns and
// numbers its assignments after the form's.
TEST(FostCmp, TransactionsMarkOnlyTheirOwnValues) {
  FosModule f(FosHead("F") + "  Left=4;\r\n  Top=5;\r\n  Caption=\"a\";\r\n" + kEnd + FosTrn("F") + "  Top=7;\r\n" + kEnd +
              FosTrn("F") + "  Color=1;\r\n" + kEnd);
  EXPECT_TRUE(f.Log().empty());
  const TQYAVCL* t1 = f.Transaction(1);
  ASSERT_NE(t1, nullptr);
  std::int32_t count = 0, assigned = 0;
  for (const TQYPVCL* v = t1->fir; v; v = v->nxt, ++count) assigned += v->yvx;
  EXPECT_EQ(count, 14);
  EXPECT_EQ(assigned, 1);
  EXPECT_TRUE(FindPVCL(t1, "TOP")->yvx);
  EXPECT_EQ(FindPVCL(t1, "TOP")->vin, 7);
  EXPECT_EQ(FindPVCL(t1, "TOP")->ord, 2);
  EXPECT_EQ(FindPVCL(t1, "LEFT")->vin, 4);
  EXPECT_EQ(Bytes(FindPVCL(t1, "CAPTION")), "a");
  const TQYAVCL* t2 = f.Transaction(2);
  EXPECT_TRUE(FindPVCL(t2, "COLOR")->yvx);
  EXPECT_EQ(FindPVCL(t2, "COLOR")->ord, 4);
  EXPECT_FALSE(FindPVCL(t2, "TOP")->yvx);
  EXPECT_EQ(FindPVCL(t2, "TOP")->vin, 5);  // the form's, before folding
}

// Blocks of one object accumulate into the first; other classes are refused.
TEST(FostCmp, SameNamedBlocksAccumulate) {
  FosModule f(FosHead("F") + "  + P<TWPanel>;\r\n    Left=1;\r\n  " + kEnd + "  + P;\r\n    Caption=\"x\";\r\n  " + kEnd +
              "  + P<TWGrid>;\r\n    Left=3;\r\n  " + kEnd + kEnd);
  EXPECT_EQ(f.Log(), (std::vector<std::string>{"Warning * FostCmp[F]. Неодинаковые предки [TWGRID] и [TWPANEL]"_w}));
  QYWOS* last = f.Object("P");
  QYWOS* first = last->prv->prv;
  EXPECT_EQ(last->vis.dat, nullptr);
  EXPECT_EQ(last->prv->vis.dat, nullptr);
  const TQYAVCL* set = ValueSetOf(&first->vis);
  EXPECT_EQ(FindPVCL(set, "LEFT")->vin, 1);
  EXPECT_EQ(Bytes(FindPVCL(set, "CAPTION")), "x");
}

// Column blocks nested in a grid chain newest first under the list property.
TEST(FostCmp, ObjectListsChainNewestFirst) {
  std::string cols;
  for (const char* c : {"A", "B", "C"}) cols += "    + Columns<TColumn>;\r\n      Name=\"" + std::string(c) + "\";\r\n    " + kEnd;
  FosModule f(FosHead("F") + "  + G<TWGrid>;\r\n" + cols + "  " + kEnd + kEnd);
  EXPECT_TRUE(f.Log().empty());
  const TQYPVCL* v = FindPVCL(ValueSetOf(&f.Object("G")->vis), "COLUMNS");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->yvx);
  EXPECT_EQ(v->ord, 1);
  std::string names;
  for (const TQYVCLItem* it = v->vch; it; it = it->nxt) {
    names += Bytes(FindPVCL(it->obj, "NAME"));
    EXPECT_TRUE(it->wos->ypr);
  }
  EXPECT_EQ(names, "CBA");
}

// What a damaged or hand-edited text gives: warnings with their texts, and no
// statement compiled where the object has no class.
TEST(FostCmp, Warnings) {
  struct Row {
    std::string text;
    std::vector<std::string> log;
  };
  const std::string w = "Warning * FostCmp[F]. ";
  const std::vector<Row> rows = {
      {FosHead("F", "TWNoSuch") + "  Left=1;\r\n" + kEnd,
       {w + "Не найден RunTime-класс VCL [TWNOSUCH]"_w, w + "Не найден предок [TWNOSUCH]"_w}},
      {FosHead("F") + "  + P<TWNoSuch>;\r\n    Left=1;\r\n  " + kEnd + kEnd,
       {w + "Не найден RunTime-класс VCL [TWNOSUCH]"_w, w + "Не найден предок [TWNOSUCH]"_w}},
      {FosHead("F") + "  + P;\r\n    Left=1;\r\n  " + kEnd + kEnd, {w + "Не установлен предок"_w}},
      {FosHead("F") + "  + Font<TWPanel>;\r\n  " + kEnd + "  + Left<TWPanel>;\r\n  " + kEnd + kEnd,
       {w + "свойство [LEFT] у VCL-класса [TWFORM] не является объектом"_w}},
      {FosHead("F") + "  Left=1; Top=2;\r\n  BorderStyle=bsDialog;\r\n  BorderStyle=bsOval;\r\n" + kEnd, {}},
      {FosHead("F") + "  a.b=1;\r\n  Left=2;\r\n" + kEnd,
       {w + "не расчитано на сложное свойство [1]"_w}},
      {FosHead("F") + "  x;\r\n" + kEnd, {w + "Тип 0 оператора недопустим"_w}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    FosModule f(r.text);
    EXPECT_EQ(f.Log(), r.log);
    EXPECT_TRUE(f.diag.Boxes().empty());
  }
}

// Ancestors that are settings types: their values are copied; chains that
// never end terminate with warnings instead of a hang or a crash.
TEST(FostCmp, SettingsAncestorsAndCycles) {
  FosModule base(FosHead("BASE") + "  Left=4;\r\n" + kEnd + FosHead("F", "BASE") + "  Top=5;\r\n" + kEnd, "F");
  EXPECT_TRUE(base.Log().empty());
  const TQYAVCL* set = ValueSetOf(&base.ext->fvi);
  EXPECT_EQ(FindPVCL(set, "LEFT")->vin, 4);
  EXPECT_FALSE(FindPVCL(set, "LEFT")->yvx);  // copies of an ancestor are not the text's own
  EXPECT_EQ(FindPVCL(set, "TOP")->ord, 2);

  const std::string w = "Warning * FostCmp[";
  FosModule self(FosHead("N", "N") + "  Left=1;\r\n  + P<TWPanel>;\r\n  " + kEnd + kEnd);
  EXPECT_EQ(self.Log(), (std::vector<std::string>{w + "N]. Необрабатываемый тип [не определено], свойство [LEFT]"_w,
                                                  w + "N]. POPT_With: ~mvcAVCL ?!"}));
  EXPECT_TRUE(self.diag.Boxes().empty());

  FosModule mutual(FosHead("A", "B") + "  Left=1;\r\n" + kEnd + FosHead("B", "A") + kEnd, "A");
  EXPECT_EQ(mutual.Log(), (std::vector<std::string>{w + "A]. Необрабатываемый тип [не определено], свойство [LEFT]"_w}));

  std::string chain;
  for (int k = 0; k < 150; ++k) chain += FosHead("T" + std::to_string(k), "T" + std::to_string(k + 1)) + kEnd;
  FosModule deep(chain + FosHead("T150") + kEnd, "T0");
  ASSERT_FALSE(deep.Log().empty());
  EXPECT_EQ(deep.Log()[0], w + "T100]. Цепочка предков длиннее 100"_w);
}

// Settings types in a chain of ancestors: kFosMaxAncestors of them compile,
// and an object of the first finds the class behind the last in the project
// mode too; one more is refused with a warning and the object has no class.
TEST(FostCmp, AncestorChainLimit) {
  for (const int types : {kFosMaxAncestors, kFosMaxAncestors + 1}) {
    SCOPED_TRACE(types);
    std::string text;  // T0 <T1>, T1 <T2>, ..., the last <TWForm> with Left=7
    for (int k = 0; k + 1 < types; ++k) text += FosHead("T" + std::to_string(k), "T" + std::to_string(k + 1)) + kEnd;
    text += FosHead("T" + std::to_string(types - 1)) + "  Left=7;\r\n" + kEnd + FosHead("G") + "  + P<T0>;\r\n  " + kEnd + kEnd;
    FosProject project;
    FosModule f(text, "T0", false, false);
    project.Compile(f);
    const bool whole = types == kFosMaxAncestors;
    if (whole) {
      EXPECT_EQ(f.Log(), std::vector<std::string>{});
      EXPECT_EQ(FindPVCL(ValueSetOf(&f.ext->fvi), "LEFT")->vin, 7);
    } else {
      EXPECT_EQ(f.Log(), std::vector<std::string>{"Warning * FostCmp[T100]. Цепочка предков длиннее 100"_w});
    }
    QYTYP* g = As<QYTYP>(f.m->lst);
    ASSERT_EQ(PView(g->nam), "G");
    project.Compile(f, g);
    const auto* p = static_cast<const QYWOS*>(g->nms->GetName("P")->adx);
    EXPECT_EQ(p->cvl != nullptr, whole);
    const std::vector<WyxBoxRec> none, noClass = {{WyxBox::Error, "FostCmp: [P] cvl=NIL ?!", "SETTS.P"}};
    EXPECT_EQ(f.diag.Boxes(), whole ? none : noClass);
  }
}

// With-blocks nest kFosMaxNesting deep in all, counted through the settings
// types nested in each other; one block more is refused with a warning.
TEST(FostCmp, NestingLimit) {
  const auto nested = [](const char* name, int depth, const std::string& cls) {
    std::string text;
    for (int k = 0; k < depth; ++k)
      text += "+ " + std::string(name) + std::to_string(k) + "<" + (k + 1 < depth ? "TWPanel" : cls) + ">;\r\n";
    for (int k = 0; k < depth; ++k) text += kEnd;
    return text;
  };
  const int outer = 56;
  for (const int inner : {kFosMaxNesting - outer, kFosMaxNesting - outer + 1}) {
    SCOPED_TRACE(inner);
    FosModule f(FosHead("INNER") + nested("P", inner, "TWPanel") + kEnd + FosHead("OUT") + nested("Q", outer, "INNER") + kEnd,
                "OUT");
    if (outer + inner == kFosMaxNesting)
      EXPECT_EQ(f.Log(), std::vector<std::string>{});
    else
      EXPECT_EQ(f.Log(), std::vector<std::string>{"Warning * FostCmp[INNER]. Вложенность больше 256 [P"_w +
                                                  std::to_string(inner - 1) + "]"});
  }
}

// A settings type compiles once; the dispatcher hands settings types to it.
TEST(FostCmp, CompilesOnce) {
  FosModule f(FosHead("F") + "  Left=1;\r\n  Width=2;\r\n" + kEnd);
  EXPECT_EQ(f.Log().size(), 1u);
  TQYAVCL* set = ValueSetOf(&f.ext->fvi);
  EXPECT_TRUE(CompileFosTYP(f.type));
  EXPECT_TRUE(CompileOprOnce(f.type));
  EXPECT_EQ(ValueSetOf(&f.ext->fvi), set);
  EXPECT_EQ(f.Log().size(), 1u);
}

}  // namespace
