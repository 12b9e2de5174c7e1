// The body forms of record types: interface extensions «&field.rest», «G »
// lines and PUBLIC module constants, and the descriptor generator's run for
// structures marked with "$".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "script/parser/parsetest.h"

namespace {

// A field of the first type of the module, declared before the parse as a
// field line would declare it; with an interface record when asked.
QYDEC* Field(QYFRE* m, std::string_view name, bool withInterface) {
  auto* t = As<QYTYP>(m->fir);
  if (!t->nms) t->nms = new TQYNam;
  QYDEC* d = As<QYDEC>(NewDEC(m));
  QYNME* e;
  EXPECT_TRUE(DeclName(m, t->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var, e, false));
  e->adx = d;
  if (withInterface) d->itf = NewDEI(d);
  return d;
}

TEST(WyxTypeBody, InterfaceExtension) {
  TWyxDiag diag;
  ScannedModule mod("\x92R ! ;\r\n&fld.Caption \"x\" + 1.\r\n&bare.Hint.\r\n&none.y.\r\n&R.z.\r\n\\;");
  QYDEC* fld = Field(mod.m, "FLD", true);
  QYDEC* bare = Field(mod.m, "BARE", false);
  QYUSM ctx{};
  EXPECT_TRUE(ParsWyx(mod.m, &ctx));
  ASSERT_NE(fld->itf->fod, nullptr);
  EXPECT_EQ(DumpVELs(fld->itf->fod), "NAM\"Caption\" STR\"x\" ADD\"+\" CNN\"1\" NIL");
  EXPECT_EQ(bare->itf, nullptr);
  const std::vector<WyxBoxRec> boxes = {
      {WyxBox::Warn, "Интерфейс. Поле [bare] без интерфейса"_w, "MAIN.R"},
      {WyxBox::Warn, "Интерфейс. Не найдено поле [none]"_w, "MAIN.R"},
      {WyxBox::Warn, "Интерфейс. Имя [R] не принадлежит полю, а относится к объекту типа 26"_w, "MAIN.R"}};
  EXPECT_EQ(diag.Boxes(), boxes);
  EXPECT_EQ(DumpTree(mod.m), "TYP \"R\"\n  SEC[HID] \"&fld.Caption \\x22x\\x22 + 1.\"\n  SEC[HID] \"&bare.Hint.\"\n"
                             "  SEC[HID] \"&none.y.\"\n  SEC[HID] \"&R.z.\"\n");
  EXPECT_EQ(CheckTree(mod.m), "");
}

TEST(WyxTypeBody, GLinesAndPublicConstants) {
  TWyxDiag diag;
  ScannedModule mod("\x92#R ! ;\r\nG   f(1).\r\nPUBLIC a b;\r\n\\;\r\n\x92" "C(B) ! ; PUBLIC; \\;");
  QYUSM ctx{};
  EXPECT_TRUE(ParsWyx(mod.m, &ctx));
  EXPECT_EQ(DumpTree(mod.m), "TYP[PBL] \"#R\"\n  SEC[HID] \"G   f(1).\"\n  SMP \"f(1)\": NAM\"f\" CPC\"(\"(CNN\"1\")\n"
                             "  SMP[HID] \"PUBLIC a b\": NAM\"PUBLIC\" NAM\"a\" NAM\"b\"\nDEC[PBL]\nDEC[PBL]\n"
                             "TYP \"C(B)\"\n  SMP \"PUBLIC\": NAM\"PUBLIC\"\n");
  for (const char* name : {"Ra", "Rb"}) {
    QYNME* e = mod.m->nmp->GetName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->typ, PNMT_Const);
    auto* d = As<QYDEC>(static_cast<QYOPR*>(e->adx));
    EXPECT_EQ(PView(d->nam), name);
    EXPECT_EQ(d->ktyp, pvtCNS);
    EXPECT_TRUE(InDec(d->kste, decCOP));
    EXPECT_EQ(DumpVELs(d->vvc), "CNN\"0\"");
  }
  EXPECT_EQ(CheckTree(mod.m), "");
}

TEST(WyxTypeBody, DescriptorsOnceAndOnlyInAProgram) {
  static int runs = 0;
  const WyxTypeFn prev = SetWyxGenFisa([](QYFRE*, QYOPR*) { return ++runs > 0; });
  const std::string text = "\x92S ! $;\r\n\\;\r\n\x92T ! ;\r\n\\;";
  {
    ScannedModule alone(text);
    QYUSM ctx{};
    EXPECT_TRUE(ParsWyx(alone.m, &ctx));
    EXPECT_EQ(runs, 0);
  }
  ProgramModule pm(text);
  EXPECT_TRUE(pm.Parse());
  EXPECT_EQ(runs, 1);
  auto* s = As<QYTYP>(pm.m->fir);
  EXPECT_TRUE(InSet(s->kste, typFSA));
  EXPECT_FALSE(GenFisaOnce(pm.m, s));  // once
  EXPECT_FALSE(InSet(As<QYTYP>(s->nxtO)->kste, typFSA));
  EXPECT_EQ(runs, 1);
  SetWyxGenFisa(prev);
}

}  // namespace
