// Toolkit class binding over a hand-made toolkit module: classes bound once per
// program in their order, members compiled, mistakes reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/compiler/compile.h"
#include "testing/script/compiler/projtest.h"
#include "script/compiler/vclbind.h"
#include "script/core/testkit/diag.h"
#include "testing/script/parser/parsetest.h"

namespace {

// ZEZA holds classes (TYP nodes flagged typCLS) whose members are statement
// nodes; compiling anything records "Class" or "Class.MEMBER".
class VclTest : public ProjTest {
 protected:
  // The toolkit module is made inside the same program and stored in mxv before any test runs, and
  // m_ gets a used-module entry for it. The hooks come last; each call hands back the hook it
  // replaced, which TearDown needs.
  void SetUp() override {
    ProjTest::SetUp();
    QYUSM* e;
    zeza_ = NewPrgQYFRE(p_, "ZEZA", e);
    p_->mxv = zeza_;
    GetUsmFor(m_, m_->ulp, zeza_);
    oldSmp_ = SetCmpHook(oprSMP, Hook);
    oldTyp_ = SetCmpHook(oprTYP, Hook);
    // The list is static and outlives the fixture object, so records of the previous test must be
    // dropped here.
    seen_.clear();
  }
  // Puts the earlier hooks back before the base fixture goes down; left in place, they would keep
  // recording node texts in later tests that compile statements or types.
  void TearDown() override {
    SetCmpHook(oprSMP, oldSmp_);
    SetCmpHook(oprTYP, oldTyp_);
    ProjTest::TearDown();
  }
  // Stands in for the compilation of a node: it notes the node's text and changes nothing in the
  // node. The order of seen_ is therefore the order in which the binder asked for compilations.
  static bool Hook(QYFRE*, QYOPR* node) {
    seen_.emplace_back(node->bod, static_cast<std::size_t>(node->szo));
    return true;
  }
  QYOPR* Node(int kind, const std::string& text) {
    QYOPR* n = AddOPR(zeza_, kind, &zeza_->fir, false, &zeza_->lst);
    n->pam = zeza_;
    PSTR t = BsoStr(zeza_, text);
    // The body points at the characters of the string from BsoStr and not at the argument, which
    // is often a temporary and gone by the time Hook reads the node.
    n->bod = PView(t).data();
    n->szo = static_cast<std::int32_t>(text.size());
    return n;
  }
  // Builds a toolkit type with its own member table. With cls false the typCLS flag stays off,
  // which gives a structure that is a type but no class.
  QYTYP* Class(const char* name, const std::vector<const char*>& members, bool cls = true) {
    auto* t = As<QYTYP>(Node(oprTYP, name));
    t->nam = BslStr(zeza_, name);
    t->nms = new TQYNam;
    if (cls) Incl(t->kste, typCLS);
    for (const char* mem : members) {
      QYNME* e = t->nms->RegNameA(BslStr(zeza_, mem));
      e->typ = PNMT_Proc;
      // The member's node text carries the class name, so a recorded "TWEdit.PARENT" can be told
      // apart from the PARENT of another class.
      e->adx = Node(oprSMP, std::string(name) + "." + mem);
    }
    // The module's table gets the upper-case name while the node keeps the written one: "TWEdit"
    // is registered as "TWEDIT" but recorded as "TWEdit".
    QYNME* e = zeza_->nmp->RegNameA(BslStr(zeza_, UpStr(name)));
    e->typ = PNMT_Type;
    e->adx = t;
    return t;
  }
  TVFIN Control(const char* name, std::uint8_t kind) {
    TVFIN t{};
    t.nam = BslStr(m_, name);
    t.tpy = kind;
    t.typ = BslStr(m_, TevclClass(kind));
    return t;
  }
  // Static because Hook has no fixture object to reach.
  static inline std::vector<std::string> seen_;
  QYFRE* zeza_ = nullptr;
  TCmpHook oldSmp_ = nullptr, oldTyp_ = nullptr;
};

TEST_F(VclTest, EditBindsItsCompanionsOnce) {
  Incl(p_->fpr, fprDvInf);
  // The member lists are deliberately out of step with the expected order. TWProgressBar names
  // DEVELOPINFO last, yet it is expected right after the class, so the order must come from the
  // binder and not from the name table.
  QYTYP* edit = Class("TWEdit", {"DEVELOPINFO", "CREATEX", "PARENT", "SETDATAPOINTER"});
  Class("TWProgressBar", {"CREATEX", "PARENT", "SETDATAPOINTER", "DEVELOPINFO"});
  Class("TWTimer", {"CREATEX", "PARENT", "SETDATAPOINTER", "MODIFIED", "DEVELOPINFO"});
  // DEVELOPINFO is present here, so its absence from the record further down shows that it was
  // skipped and not that it could not be found.
  Class("TWBevel", {"CREATEX", "PARENT", "DEVELOPINFO"});
  TVFIN t = Control("Ed1", TVFINTEdit);
  CompileVCL(m_, &t);
  EXPECT_EQ(seen_, (std::vector<std::string>{
                       "TWEdit", "TWEdit.DEVELOPINFO", "TWEdit.CREATEX", "TWEdit.PARENT", "TWEdit.SETDATAPOINTER",
                       "TWProgressBar", "TWProgressBar.DEVELOPINFO", "TWProgressBar.CREATEX", "TWProgressBar.PARENT",
                       "TWProgressBar.SETDATAPOINTER", "TWTimer", "TWTimer.DEVELOPINFO", "TWTimer.CREATEX",
                       "TWTimer.PARENT", "TWTimer.SETDATAPOINTER", "TWTimer.MODIFIED"}));
  // The companion classes are bound on behalf of the same control, so its kind, class name and
  // class must still be those of the edit afterwards.
  EXPECT_EQ(t.tpy, TVFINTEdit);
  EXPECT_EQ(PView(t.typ), "TWEdit");
  EXPECT_EQ(t.tyc, edit);
  // No timer control was compiled, yet the program's cells for that kind are filled: tcv with the
  // type and ncv with its name entry.
  EXPECT_EQ(p_->tcv[TVFINTTimer], p_->ncv[TVFINTTimer]->adx);
  seen_.clear();
  TVFIN again = Control("Ed2", TVFINTEdit);  // the program's cell, no look-up
  CompileVCL(m_, &again);
  EXPECT_EQ(again.tyc, edit);
  TVFIN bevel = Control("Bv", TVFINTBevel);  // a bevel never compiles DEVELOPINFO
  CompileVCL(m_, &bevel);
  EXPECT_EQ(seen_, (std::vector<std::string>{"TWBevel", "TWBevel.CREATEX", "TWBevel.PARENT"}));
  EXPECT_TRUE(Log().empty());
}

TEST_F(VclTest, MistakesReported) {
  Class("TWComboBox", {"CREATEX", "PARENT"});
  Class("TWGrid", {"CREATEX", "PARENT"}, false);
  // The name exists but belongs to a variable, which must give a different message from a name
  // that is not found at all.
  QYNME* v = zeza_->nmp->RegNameA(BslStr(zeza_, "TWMEMO"));
  v->typ = PNMT_Var;
  TVFIN combo = Control("Cmb", TVFINTComboBox);
  CompileVCL(m_, &combo);
  TVFIN grid = Control("Grd", TVFINTGrid);
  CompileVCL(m_, &grid);
  TVFIN memo = Control("Mm", TVFINTMemo);
  CompileVCL(m_, &memo);
  EXPECT_EQ(grid.tyc, nullptr);
  // A missing member does not end the work on the combo box: its companion TWRadioGroup is still
  // looked up and reported under the same control name. The grid gets one line and no complaints
  // about its members.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Warning * CompileVCL. [Cmb] Не найден объект [SETDATAPOINTER] в классе VCL [TWComboBox]"_w,
                       "Warning * CompileVCL. [Cmb] Не найден класс VCL [TWRadioGroup]"_w,
                       "Warning * CompileVCL. [Grd] Структура [TWGrid] не является классом ООП"_w,
                       "Warning * CompileVCL. [Mm] Объект [TWMemo] не является структурой"_w}));
  diag_.Clear();
  CompilePropVCL(m_, &combo, "Text");
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Warning * CompilePropVCL. [Cmb] Не найден объект [Text] в классе VCL [TWComboBox]"_w}));
}

TEST_F(VclTest, WindowClass) {
  CompileFormVCL(m_, nullptr);
  EXPECT_EQ(p_->twf, nullptr);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * CompileFormVCL. Не найден класс формы VCL [TWForm]"_w}));
  // Four members are given and the others the binder asks for are left out, so the next call both
  // binds the class and reports gaps.
  QYTYP* form = Class("TWForm", {"SETTSNAME", "GEOMETR", "BEGINTRANSACTIONNYR", "SQLNYR"});
  diag_.Clear();
  CompileFormVCL(m_, nullptr);  // tried again while the program has no window class
  EXPECT_EQ(p_->twf, form);
  // An assertion that stops the test, because the indexed reads below need these elements to
  // exist.
  ASSERT_GE(seen_.size(), 4u);
  EXPECT_EQ(seen_[0], "TWForm");
  EXPECT_EQ(seen_[1], "TWForm.SETTSNAME");
  EXPECT_EQ(seen_[2], "TWForm.GEOMETR");
  EXPECT_EQ(Log()[0], "Warning * CompileFormVCL. Не найден объект [LOADFIELDS] формы"_w);
  // The last look-up goes to the toolkit module itself and not to the class, as the message text
  // shows.
  EXPECT_EQ(Log().back(), "Warning * CompileFormVCL. Не найден объект [SETTRANSACTION] модуля ZEZA"_w);
  diag_.Clear();
  CompileFormVCL(m_, nullptr);  // bound: nothing again
  QYOPR* with = AddOPR(m_, oprWTH, &m_->fir, false, &m_->lst);
  // CompileFormTraVCL takes no module argument, so the node has to carry its module.
  with->pam = m_;
  CompileFormTraVCL(with);
  // The second call must add nothing: each missing member appears once in the log below. That
  // exact comparison also proves the repeated CompileFormVCL above stayed silent.
  CompileFormTraVCL(with);
  EXPECT_TRUE(InSet(p_->fpr, fprTrFrm));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Warning * CompileFormTraVCL. Не найден объект [COMMITTRANSACTIONNYR] формы"_w,
                       "Warning * CompileFormTraVCL. Не найден объект [BEGINTRANSACTIONEX] формы"_w,
                       "Warning * CompileFormTraVCL. Не найден объект [COMMITTRANSACTION] формы"_w}));
  diag_.Clear();
  CompileFormObjVCL(m_, "Caption");
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * CompileFormObjVCL. Не найден объект [Caption] формы"_w}));
}

// The field behind a control: an enumeration's header declaration, the
// descriptor of a linked structure.
TEST_F(VclTest, FieldBehindTheControl) {
  // Both classes have all the members asked for, so the log lines that follow come from the field
  // step alone.
  Class("TWComboBox", {"CREATEX", "PARENT", "SETDATAPOINTER"});
  Class("TWRadioGroup", {"CREATEX", "PARENT", "SETDATAPOINTER"});
  QYOPR* enu = Node(oprENU, "Colors");
  QYOPR* hdr = Node(oprSMP, "HdrColors");
  auto* decl = As<QYDEC>(Node(oprDEC, "Paint"));
  decl->abt = enu;
  QYDEI info{};
  info.decl = decl;
  // The value 2 goes with an enumeration reached through decl->abt; the value 3 further down goes
  // with a linked structure reached through lid.
  info.vct = 2;
  TVFIN combo = Control("Cmb", TVFINTComboBox);
  combo.par = &info;
  CompileVCL(m_, &combo);  // the radio group bound along runs the same step
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * CompileVCL. [Cmb] нет дескриптора ENUM"_w,
                                             "Warning * CompileVCL. [Cmb] нет дескриптора ENUM"_w}));
  As<QYENU>(enu)->dhd = hdr;
  seen_.clear();
  CompileVCL(m_, &combo);
  // Neither class is compiled a second time, which leaves the header declaration as the single
  // record.
  EXPECT_EQ(seen_, (std::vector<std::string>{"HdrColors"}));

  QYLID link{};
  link.ali = BslStr(m_, "A");
  link.sru = BslStr(m_, "Orders");
  // The alias flag is set and an alias "A" is given, yet the name looked up is built from sru:
  // "Orders" becomes "ffOrders".
  Incl(link.ste, lidALI);
  info.vct = 3;
  info.lid = &link;
  diag_.Clear();
  CompileVCL(m_, &combo);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * CompileVCL. [Cmb] Не найден объект [ffOrders] для KernStru"_w}));
}

}  // namespace
