// A form class of a program compiled as the module compiler does it: the
// class type's preparing and finishing phases reach the form steps (menu,
// events, body) through the installed hooks.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cp1251.h"
#include "script/compiler/compile.h"
#include "testing/script/compiler/formgentest.h"
#include "script/core/testkit/diag.h"
#include "script/core/useload.h"
#include "testing/script/parser/parsetest.h"

namespace {

TEST(FormClass, CompiledThroughTheTypeCompiler) {
  TWyxDiag diag;
  ProgramModule pm(std::string("\x92") + "#C(Base.FORM) ! ;\r\n  MENU @F; \"Выход\" -> Close; \\; \\;\r\n\\;"_w);
  SetWyxLuse([](QYFRE* m, QYUSM* e) { return Luse(m, e, nullptr, 0); });
  for (const char* lib : {"UBINA", "KLIB", "SRUB", "CLASSES", "FORMS", "MENUS", "KRTTI", "KWIN"}) pm.Source(lib, "");
  pm.Source("ZEZA", "\x92#TObject ! ;\r\n\\;\r\n\x92#TWForm(TObject) ! ;\r\n\\;\r\n");
  pm.Source("Base.FORM", "\x92#Base<TWForm> ! *\\;\r\n");
  pm.Parse();
  QYOPR* cls = nullptr;
  for (QYOPR* n = pm.m->fir; n; n = n->nxtO)
    if (n->typ == oprTYP && InSet(As<QYTYP>(n)->kste, typCLF)) cls = n;
  ASSERT_NE(cls, nullptr);
  CompileOpr(pm.m, cls);  // (the toolkit stand-in has no CreateNew and Destroy to override: reported)
  auto* x = static_cast<QYCLD*>(As<QYTYP>(cls)->ctr);
  ASSERT_TRUE(x->fcp && x->fcp->fcn);
  GenClass view(pm.m);  // only its dumps are used
  const std::string made = view.Body(x->fcp->fcn);
  EXPECT_NE(made.find("Menu := NewMenu(Self,'"), std::string::npos) << made;
  EXPECT_NE(made.find("SettsName := 'BASE'\n"), std::string::npos) << made;
}

}  // namespace
