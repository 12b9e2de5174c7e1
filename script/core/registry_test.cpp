// The class registry as a toolkit fills it: a form class with enumerations and
// a set, a font sub-object class and a tool bar whose list property holds
// buttons with a naming property; sizes, refusals and a clean release.
#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "script/core/registry.h"
#include "script/core/testkit/diag.h"

namespace {

TEST(WyxRegistry, FakeToolkitRegistersItsClasses) {
  TWyxDiag diag;
  auto open = [](const MEMSTAT& s) { return s.BytesGot.load() - s.BytesFreed.load(); };
  const std::uint64_t lstBefore = open(MemWyxLst), clpBefore = open(MemWyxClp), txtBefore = open(MemWyxTxt);
  QYFRE* m = NewQYFRE("M", "");
  QYRTC* form = RegRtvClass(m, "TWForm");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(RegRtvClass(m, "twform"), nullptr);
  EXPECT_EQ(PView(form->tyc->nam), "TWFORM");
  EXPECT_TRUE(InSet(form->tyc->kste, typCLS));
  EXPECT_EQ(form->tyc->ctr, form->dsc);
  QYCLP* left = AddRtvProp(m, form, "Left", fbtLint, 1);
  QYCLP* caption = AddRtvProp(m, form, "Caption", fbtLStr, 2);
  QYCLP* border = AddRtvProp(m, form, "BorderStyle", fbtNums, 3);
  AddRtvEnum(m, border, "TBorderStyle", 2, {"bsNone", "bsSingle", "bsDialog"});
  QYCLP* again = AddRtvProp(m, form, "left", fbtLint, 4);  // duplicates are kept
  EXPECT_EQ(form->cnt, 4);
  EXPECT_EQ(form->dsc->fir, left);
  EXPECT_EQ(form->dsc->lst, again);
  EXPECT_EQ(left->siz, 4);
  EXPECT_EQ(caption->siz, 4);
  EXPECT_EQ(border->siz, 1);
  EXPECT_EQ(border->anm->typ, PNMT_Enum);
  EXPECT_EQ(PView(border->anr->nam), "TBORDERSTYLE");
  EXPECT_EQ(PView(border->poc->nao), "BORDERSTYLE");
  EXPECT_EQ(PView(border->poc->nam), "BorderStyle");
  auto* bse = As<QYENU>(border->abt);
  EXPECT_EQ(bse->qen, 3);
  EXPECT_EQ(PView(As<QYDEC>(bse->lst)->namO), "BSDIALOG");

  // set sizes by value count; an enumeration shared later keeps its first values
  const std::pair<int, int> sets[] = {{8, 1}, {9, 2}, {16, 2}, {17, 3}};
  for (auto [count, size] : sets) {
    QYCLP* p = AddRtvProp(m, form, "Style", fbtBits, 10 + count);
    std::initializer_list<std::string_view> values = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                                      "j", "k", "l", "m", "n", "o", "p", "q"};
    AddRtvEnum(m, p, "TSet" + std::to_string(count), count - 1, values);
    EXPECT_EQ(p->siz, size) << count;
    EXPECT_EQ(p->anm->typ, PNMT_Bits);
  }
  QYCLP* shared = AddRtvProp(m, form, "Other", fbtNums, 30);
  AddRtvEnum(m, shared, "tborderstyle", 0, {"zzz"});
  EXPECT_EQ(shared->abt, bse);
  EXPECT_EQ(bse->qen, 3);

  // a class name used as an enumeration leaves the property untyped
  QYRTC* font = RegRtvClass(m, "TWFont");
  QYCLP* clash = AddRtvProp(m, form, "Bad", fbtBits, 40);
  AddRtvEnum(m, clash, "TWFont", 1, {"x", "y"});
  EXPECT_EQ(clash->abt, nullptr);
  EXPECT_EQ(clash->siz, 0);
  EXPECT_EQ(diag.lines.size(), 1u);
  QYCLP* fontProp = AddRtvProp(m, form, "Font", fbtObjc, 41);
  EXPECT_EQ(fontProp->siz, 4);
  (void)font;

  QYRTC* bar = RegRtvClass(m, "TWToolBar");
  QYRTC* button = RegRtvClass(m, "TWToolButton");
  QYCLP* name = AddRtvProp(m, button, "Name", fbtLStr, 1);
  SetRtvNameProp(button, name);
  QYCLP* items = AddRtvProp(m, bar, "Buttons", fbtObjc, 5);
  SetRtvPropClass(items, button);
  EXPECT_TRUE(InSet(name->poc->kste, pccNAM));
  EXPECT_EQ(button->dsc->nam, name);
  EXPECT_TRUE(InSet(items->poc->kste, pccLST));
  EXPECT_EQ(items->poc->abt, button->tyc);
  EXPECT_EQ(items->poc->anm->typ, PNMT_Type);
  // names are compared cut to 63 characters, so a long name is refused twice
  const std::string longName(70, 'Q');
  EXPECT_NE(RegRtvClass(m, longName), nullptr);
  EXPECT_EQ(RegRtvClass(m, longName + "X"), nullptr);
  // at the cut: names differing in their last kept character differ, in the first cut one not
  const std::string kept(kRtvNameMax - 1, 'K');
  EXPECT_NE(RegRtvClass(m, kept + "A"), nullptr);
  EXPECT_NE(RegRtvClass(m, kept + "B"), nullptr);
  EXPECT_NE(RegRtvClass(m, kept + "CA"), nullptr);
  EXPECT_EQ(RegRtvClass(m, kept + "CB"), nullptr);

  // compiled values: long strings and owned sub-objects are released
  auto* obj = NewRec<TQYAVCL>(m);
  auto* sub = NewRec<TQYAVCL>(m);
  auto* v = NewRec<TQYPVCL>(m);
  auto* s = NewRec<TQYPVCL>(m);
  obj->fir = obj->lst = v;
  sub->fir = sub->lst = s;
  SetPVCLString(s, "caption text");
  auto* item = NewRec<TQYVCLItem>(m);
  *item = {sub, nullptr, true, nullptr};
  v->vty = vtyChain;
  v->vch = item;
  Incl(v->ste, cpvclFAVCL);
  FreeAVCL(obj);
  FreeAVCL(obj);  // nothing is given back twice
  DoneQYFRE(m);
  EXPECT_EQ(open(MemWyxLst), lstBefore);
  EXPECT_EQ(open(MemWyxClp), clpBefore);
  EXPECT_EQ(open(MemWyxTxt), txtBefore);
}

// 255 ends a property stream: numbers outside 0..254 are refused, and the
// calls that would type the refused property do nothing.
TEST(WyxRegistry, PropertyNumbersFitTheStream) {
  TWyxDiag diag;
  QYFRE* m = NewQYFRE("M", "");
  QYRTC* cls = RegRtvClass(m, "TWPanel");
  QYRTC* item = RegRtvClass(m, "TColumn");
  EXPECT_NE(AddRtvProp(m, cls, "Last", fbtLint, kRtvPropMax), nullptr);
  QYCLP* end = AddRtvProp(m, cls, "Style", fbtNums, kRtvPropMax + 1);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(AddRtvProp(m, cls, "Columns", fbtObjc, -1), nullptr);
  AddRtvEnum(m, end, "TStyle", 1, {"a", "b"});
  SetRtvPropClass(end, item);
  SetRtvNameProp(cls, end);
  EXPECT_EQ(cls->cnt, 1);
  EXPECT_EQ(cls->dsc->nam, nullptr);
  EXPECT_EQ(FindRtv(m, "TStyle"), nullptr);
  ASSERT_EQ(diag.lines.size(), 2u);
  EXPECT_EQ(diag.lines[0].substr(10), "AddRtvProp: номер свойства [Style] 255 вне 0..254"_w);
  DoneQYFRE(m);
}

}  // namespace
