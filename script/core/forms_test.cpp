// Form records: kind texts, defaults, descriptor lists and the release of
// settings records by their owned flags (LeakSanitizer watches the rest).
#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/names.h"

namespace {

// Checks the form records inside a real module: kind names, default settings, the lists that
// descriptors and menus join, and what the release of a settings record gives back. A test that
// needs records declares a Mod, whose destructor releases the module at the end of the scope.
// Records may be read after FreeQYWOS because they lie in the module's pool, but not after their
// Mod is gone.
struct Mod {
  QYFRE* m = NewQYFRE("F", "");
  ~Mod() { DoneQYFRE(m); }
};

TEST(WyxForms, KindTexts) {
  EXPECT_EQ(MvcText(mvcNULL), "не определено"_w.view());
  EXPECT_EQ(MvcText(mvcGrcl), "TWGrid.Column");
  // The last kind, mvcComt, is 17, so 18 is the first number past the end; numbers out of range on
  // either side give the same marker.
  EXPECT_EQ(MvcText(18), "?QYMVC");
  EXPECT_EQ(MvcText(-1), "?QYMVC");
  EXPECT_EQ(VctText(6), "vctMemo");
  EXPECT_EQ(VctText(9), "9");
  EXPECT_EQ(TevclClass(TVFINTText), "TWText");
  EXPECT_EQ(TevclClass(0), "");
}

TEST(WyxForms, Defaults) {
  // A short string: byte 0 holds the length, here 8, and the text starts at byte 1.
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(kDefEdit.bst + 1), kDefEdit.bst[0]), "bsSingle");
  EXPECT_TRUE(kDefEdit.hdr.tbs && kDefEdit.hdr.edt && !kDefEdit.hdr.uvs);
  EXPECT_EQ(kDefButt.buc, bucYES);
  EXPECT_TRUE(kDefGrid.hdr.tbs && kDefChkb.hdr.edt);
  EXPECT_EQ(kDefForm.wid, 600);
  EXPECT_EQ(kDefForm.hig, 400);
  EXPECT_FALSE(kDefAset.tbs);
  EXPECT_EQ(kDefComm.wid, 0);
}

TEST(WyxForms, DescriptorsAndInterfaceInfo) {
  Mod t;
  TVFIN *fir = nullptr, *lst = nullptr;
  QYOPR* decl = NewDEC(t.m);
  QYDEI* info = NewDEI(decl);
  EXPECT_EQ(As<QYDEC>(decl)->itf, info);
  TVFIN* a = NewTVFIN(t.m, fir, lst, 0, nullptr, sizeof(TVFIN));
  EXPECT_EQ(a->typ, nullptr);  // kind 0: the caller names the class
  TVFIN* g = NewTVFINTGrid(t.m, fir, lst, info);
  EXPECT_EQ(PView(g->typ), "TWGrid");
  EXPECT_EQ(info->tvf, g);
  TVFIN* combo = NewTVFINTComboBox(t.m, fir, lst, nullptr);
  TVFIN* edit = NewTVFINTEdit(t.m, fir, lst, nullptr);
  EXPECT_GT(g->siz, combo->siz);  // the three size classes
  EXPECT_GT(combo->siz, edit->siz);
  EXPECT_EQ(fir, a);
  EXPECT_EQ(a->nxt, g);
  QYOPR* cls = NewOPR(t.m, oprTYP);
  As<QYTYP>(cls)->nam = BslStr(t.m, "TMYCTL");
  EXPECT_EQ(PView(NewTVFINAVCL(t.m, fir, lst, cls, nullptr)->typ), "TMYCTL");
  QYLID* l1 = NewLIDDEC(decl);
  QYLID* l2 = AddLID(t.m, l1);
  EXPECT_EQ(info->lid, l1);
  EXPECT_EQ(l1->nxt, l2);
  TVMEN* root = NewMEN(t.m);
  AddMEN(t.m, root);
  TVMEN* last = AddMEN(t.m, root);
  EXPECT_EQ(root->lst, last);
}

TEST(WyxForms, SettingsReleaseFollowsOwnership) {
  Mod t;
  for (bool owns : {true, false}) {
    QYWOS* obj = NewQYWOS(t.m, nullptr);
    EXPECT_EQ(obj->nin, -1);
    auto* grid = NewRec<TQYGrid>(t.m);
    *grid = kDefGrid;
    obj->vis.typ = mvcGrid;
    obj->vis.dat = grid;
    // ycl covers the columns and yft the title record in ttlB. The first round frees both along
    // with obj, the second leaves them to the test.
    grid->ycl = grid->yft = owns;
    TQYGrcl* c = AddGrcl(grid);
    EXPECT_TRUE(c->vis);
    EXPECT_EQ(c->wdt, 50);
    AddGrcl(grid);
    EXPECT_EQ(grid->qfl, 2);
    QYWOS* title = NewQYWOS(t.m, nullptr);
    auto* inner = NewRec<TQYGrid>(t.m);
    inner->ycl = true;
    AddGrcl(inner);
    title->vis.typ = mvcGrid;
    title->vis.dat = inner;
    grid->ttlB = title;
    FreeQYWOS(obj);
    EXPECT_EQ(grid->fir == nullptr, owns);
    if (!owns) {  // not owned: the holder gives them back
      FreeQYWOS(title);
      // The columns are still linked, so ownership is switched on for FreeQYGrid to release them.
      grid->ycl = true;
      FreeQYGrid(grid);
    }
  }
  QYFOS* ext = NewFosExt(t.m);
  auto* form = NewRec<TQYForm>(t.m);
  SetLTX(t.m, form->cap, std::string(300, 'c'));
  ext->fvi.typ = mvcForm;
  ext->fvi.dat = form;
  AddFormTrn(ext, nullptr);
  AddFormTrn(ext, nullptr);
  // The extension hangs on a settings type; the module's release frees its list.
  QYOPR* type = ConstrOPR(t.m, oprTYP, nullptr, true);
  Incl(As<QYTYP>(type)->kste, typFOS);
  As<QYTYP>(type)->ctr = ext;
  QYOPR* rec = ConstrOPR(t.m, oprTYP, nullptr, true);
  QYREX* rx = NewRecExt(t.m);
  As<QYTYP>(rec)->ctr = rx;
  // gen has its own copy of the list ends; unless both are stored back, the extension cannot reach
  // the new declaration when the module is released.
  QYGDL gen{rx->gdf, rx->gdl};
  AddGenDEC(t.m, gen);
  rx->gdf = gen.fir;
  rx->gdl = gen.lst;
}

}  // namespace
