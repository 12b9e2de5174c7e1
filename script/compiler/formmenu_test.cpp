// The main menu of a form class: unnamed items nested in one statement, named
// items assigned inner first, separators, include items with their arguments
// substituted (a macro inside a macro through the outer table first), an
// include of a procedure without menu as a plain item, a self-including menu
// reported, a taken item name reported and local variables of MENU warned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/script/compiler/formgentest.h"
#include "script/compiler/formmenu.h"
#include "script/core/testkit/diag.h"
#include "testing/script/parser/parsetest.h"

namespace {

// The writer's line breaks taken out.
std::string Flat(std::string s) {
  for (std::size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 2);
  return s;
}

QYFRE* Parsed(ProgramModule& pm) {
  EXPECT_TRUE(pm.Parse());
  return pm.m;
}

struct MenuModule {
  explicit MenuModule(const std::string& text) : pm(text), g(Parsed(pm)) {
    auto* p = As<QYPRO>(pm.m->fir);
    g.part->fmr = p->men;
    g.part->fmp = p;
  }
  std::string Run() {
    EXPECT_TRUE(Cno(g.m, g.frame));
    GenMenu(g.m, g.frame);
    return Flat(g.Proc("CreateNew") + g.Methods());
  }
  ProgramModule pm;
  GenClass g;
};

TEST(GenMenu, ItemsIncludesAndSeparators) {
  TWyxDiag diag;
  MenuModule mm("MENU @F; -NN v; mFile \"Файл\" -> mOpen \"Открыть\" -> a; \\; mSave \"Сохранить\" -> b; \\; \\;"
                " \"--\" -> \\; \"Ещё\" ->> q(1); \\; \"Сам\" ->> r; \\; \"Без\" ->> z; \\; \\;\r\n"
                "q @F(x:NN); \"Один\" -> c(x); \\; \"Глубже\" ->> s(x); \\; \\;\r\n"
                "s @F(y:NN); \"Два\" -> d(y); \\; \\;\r\n"
                "r @F; \"Снова\" ->> r; \\; \\;\r\nz @; \\;"_w);
  mm.g.Method("mSave", 0, {});  // the name is taken
  EXPECT_EQ(mm.Run(),
            std::string("inherited CreateNew(AOwner,Dummy)\n") +
                "MSAVE := NewItem('Сохранить',TextToShortCut(''),False,True,V00016,0,'mSave')\n"_w +
                "MOPEN := NewItem('Открыть',TextToShortCut(''),False,True,V00015,0,'mOpen')\n"
                "MFILE := NewSubMenu('Файл',0,'mFile',[MOPEN,MSAVE],True)\n"_w +
                "Menu := NewMenu(Self,'V00000',[MFILE,"
                "NewItem('-',TextToShortCut(''),False,True,V00017,0,'V00004'),"
                "NewSubMenu('Ещё',0,'V00005',[NewItem('Один',TextToShortCut(''),False,True,V00018,0,'V00009'),"_w +
                "NewSubMenu('Глубже',0,'V00010',[NewItem('Два',TextToShortCut(''),False,True,V00019,0,'V00012')],"
                "True)],True),NewSubMenu('Сам',0,'V00006',[],True),"_w +
                "NewItem('Без',TextToShortCut(''),False,True,V00020,0,'V00007')])\n"_w +
                "V00020(Sender:TObject)\n  z\nV00019(Sender:TObject)\n  d(1)\nV00018(Sender:TObject)\n  c(1)\n"
                "V00017(Sender:TObject)\nV00016(Sender:TObject)\n  b\nV00015(Sender:TObject)\n  a\n");
  EXPECT_EQ(diag.lines.size(), 2u);
  EXPECT_EQ(diag.lines[0].substr(10), "Error * TypyTYP.[Main].[TFormX] Имя пункта меню [MSAVE] принадлежит другому объекту"_w);
  EXPECT_EQ(diag.lines[1].substr(10), "Error * TypyTYP.[Main].[TFormX] Меню процедуры [r] включает само себя"_w);
  EXPECT_NE(mm.pm.p->aer.find("Меню процедуры [r] включает само себя"_w), std::string::npos);
  EXPECT_EQ(diag.Boxes(), (std::vector<WyxBoxRec>{{WyxBox::Warn,
                                                   "Недопустимо использовать локальные переменные на ветках меню.          \r\n"
                                                   "Объявлены такие переменные:          \r\nv"_w,
                                                   "Main.TFormX"}}));
  // the branches stay as written
  EXPECT_EQ(VText(As<QYCSA>(mm.g.part->fmr->fir->csa)->cel), "mFile");
}

// A menu of unnamed items is one statement; a bad argument list gives the box
// and the included menu without substitution.
TEST(GenMenu, UnnamedItemsAndFailedSubstitution) {
  TWyxDiag diag;
  MenuModule mm("MENU @F; \"Все\" ->> q(,1); \\; \"Файл\" -> \"Выход\" -> e; \\; \\; \\;\r\nq @F(x:NN); \"Один\" -> c(x); \\; \\;"_w);
  const std::string made = mm.Run();
  EXPECT_NE(made.find("\nMenu := NewMenu(Self,'V00000',[NewSubMenu('Все',0,'V00001',[NewItem('Один',"_w), std::string::npos)
      << made;
  EXPECT_NE(made.find("  c(x)\n"), std::string::npos) << made;
  ASSERT_EQ(diag.Boxes().size(), 1u);
  EXPECT_EQ(diag.Boxes()[0].text.find("Ошибки макроподстановки ["_w), 0u);
  EXPECT_EQ(diag.Boxes()[0].caption, "Main");
}

// An argument that holds the parameter's own name, «q((x))»: inside the copy
// of its value the parameter is not substituted again (it once was, level by
// level, down to the depth bound).
TEST(GenMenu, ArgumentHoldingTheParameterIsSubstitutedOnce) {
  TWyxDiag diag;
  MenuModule mm("MENU @F; \"A\" ->> q((x)); \\; \\;\r\nq @F(x:NN); \"B\" -> c(x); \\; \\;"_w);
  const std::string made = mm.Run();
  EXPECT_NE(made.find("  c((x))\n"), std::string::npos) << made;
  EXPECT_TRUE(diag.lines.empty()) << ::testing::PrintToString(diag.lines);
}

// A chain of includes, each passing «(x,x)» of its own parameter to the next,
// doubles the substituted list at every level: what the substitutions copy is
// paid from the module's expansion budget, so a budget one unit short of the
// chain's cost refuses the module.
TEST(GenMenu, IncludeChainPaysTheBudget) {
  const int levels = 8;
  std::string text = "MENU @F; \"A\" ->> q0(1); \\; \\;\r\n";
  for (int k = 0; k < levels; ++k)
    text += "q" + std::to_string(k) + " @F(x:NN); \"B\" ->> q" + std::to_string(k + 1) + "((x,x)); \\; \\;\r\n";
  text += "q" + std::to_string(levels) + " @F(x:NN); \"C\" -> c(x); \\; \\;";
  std::int64_t cost = 0;
  {
    TWyxDiag diag;
    MenuModule mm(text);
    const std::int64_t before = mm.g.m->exb;
    const std::string made = mm.Run();
    cost = before - mm.g.m->exb;
    EXPECT_EQ(made.find("(x"), std::string::npos) << made;  // every level substituted
    EXPECT_TRUE(diag.lines.empty());
  }
  EXPECT_GT(cost, std::int64_t{1} << levels);
  EXPECT_LT(cost, std::int64_t{16} << levels);
  for (const std::int64_t budget : {cost, cost - 1}) {
    SCOPED_TRACE(budget);
    TWyxDiag diag;
    MenuModule mm(text);
    mm.g.m->exb = budget;
    mm.Run();
    EXPECT_EQ(InSet(mm.g.m->frc, frcBADS), budget < cost);
    EXPECT_EQ(diag.lines.empty(), budget == cost) << ::testing::PrintToString(diag.lines);
  }
}

// Includes nest kMenuIncludeMax procedures deep; one more is reported as an
// include of itself.
TEST(GenMenu, IncludeDepthBound) {
  for (const int levels : {kMenuIncludeMax, kMenuIncludeMax + 1}) {
    SCOPED_TRACE(levels);
    std::string text = "MENU @F; \"A\" ->> q0; \\; \\;\r\n";
    for (int k = 0; k + 1 < levels; ++k)
      text += "q" + std::to_string(k) + " @F; \"B\" ->> q" + std::to_string(k + 1) + "; \\; \\;\r\n";
    text += "q" + std::to_string(levels - 1) + " @F; \"C\" -> c; \\; \\;";
    TWyxDiag diag;
    MenuModule mm(text);
    const std::string made = mm.Run();
    EXPECT_EQ(made.find("  c\n") != std::string::npos, levels == kMenuIncludeMax) << made;
    const std::string deepest = "q" + std::to_string(levels - 1);
    EXPECT_EQ(diag.lines.size(), levels == kMenuIncludeMax ? 0u : 1u);
    if (levels > kMenuIncludeMax && !diag.lines.empty()) {
      EXPECT_NE(diag.lines[0].find("Меню процедуры ["_w + deepest + "] включает само себя"_w), std::string::npos)
          << diag.lines[0];
    }
  }
}

}  // namespace
