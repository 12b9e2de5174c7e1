// A form class of a program compiled as the module compiler does it: the
// class type's preparing and finishing phases reach the form steps (menu,
// events, body) through the installed hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/cp1251.h"
#include "script/compiler/compile.h"
#include "script/compiler/fos.h"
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

// A form's settings whose ancestors are settings types kFosMaxAncestors deep
// in all reach the toolkit class; one more ends the chain with the settings
// compiler's warning.
TEST(FormClass, SettingsChainToTheLimit) {
  for (const int types : {kFosMaxAncestors, kFosMaxAncestors + 1}) {
    SCOPED_TRACE(types);
    TWyxDiag diag;
    ProgramModule pm(std::string("\x92") + "#C(Base.FORM) ! ;\r\n\\;");
    SetWyxLuse([](QYFRE* m, QYUSM* e) { return Luse(m, e, nullptr, 0); });
    for (const char* lib : {"UBINA", "KLIB", "SRUB", "CLASSES", "FORMS", "MENUS", "KRTTI", "KWIN"}) pm.Source(lib, "");
    pm.Source("ZEZA", "\x92#TObject ! ;\r\n\\;\r\n\x92#TWForm(TObject) ! ;\r\n\\;\r\n");
    std::string chain;
    std::string ancestor = "TWForm";
    for (int k = 1; k < types; ++k) {
      const std::string name = "T" + std::to_string(k);
      chain += "\x92#" + name + "<" + ancestor + "> ! *\\;\r\n";
      ancestor = name;
    }
    pm.Source("Base.FORM", chain + "\x92#Base<" + ancestor + "> ! *\\;\r\n");
    pm.Parse();
    QYOPR* cls = nullptr;
    for (QYOPR* n = pm.m->fir; n; n = n->nxtO)
      if (n->typ == oprTYP && InSet(As<QYTYP>(n)->kste, typCLF)) cls = n;
    ASSERT_NE(cls, nullptr);
    diag.Clear();
    CompileOpr(pm.m, cls);
    auto* x = static_cast<QYCLD*>(As<QYTYP>(cls)->ctr);
    const bool within = types <= kFosMaxAncestors;
    EXPECT_EQ(x->anc ? std::string(PView(x->anc)) : "", within ? "TWFORM" : "Base.FORM");
    const auto logged = [&](const std::string& text) {
      return std::any_of(diag.lines.begin(), diag.lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(logged("Warning * FostCmp[T1]. Цепочка предков длиннее "_w + std::to_string(kFosMaxAncestors)), !within);
    EXPECT_EQ(logged("Error * TypyTYP.[Main].[C] Наследование от некласса [BASE.FORM]"_w), !within);
  }
}

}  // namespace
