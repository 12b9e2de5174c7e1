// Form class constructor and control fields: the generated CreateNew with its
// parameters and inherited call, Destroy kept or made (its «inherited Destroy»
// found anywhere in the body), a written CreateNew hidden and rebound, one
// field and CreateX statement per settings object (declared once), moved
// declarations, and SourceField bindings with their faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/formcno.h"
#include "script/core/builders.h"
#include "script/core/pastext.h"
#include "script/core/registry.h"
#include "script/core/testkit/diag.h"
#include "script/parser/genvel.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Checks the generated members by building a form class in memory and comparing a text dump of it.
// The fixture parses a small settings type with a nested button and an edit written in two blocks,
// gives the objects their control classes, and adds an empty class TFormX to the same module.
// Tests add written methods and fields, run Cno and then Ruf on one frame, and read the result
// through Members. The second test also builds record types by hand, so that SourceField paths
// have something to resolve against.
struct FormClass {
  FormClass()
      : mod("\x92#F<TWForm> !\r\n  + Ed<TWEdit>;\r\n  \\;\r\n  + Pn<TWPanel>;\r\n    + Bt<TWButton>;\r\n    \\;\r\n"
            "  \\;\r\n  + Ed<TWEdit>;\r\n  \\;\r\n\\;\r\n") {
    QYUSM ctx{};
    EXPECT_TRUE(ParsWyx(mod.m, &ctx));
    m = mod.m;
    settings = As<QYTYP>(m->fir);
    for (auto [obj, cls] : {std::pair{"ED", "TWEdit"}, {"PN", "TWPanel"}, {"BT", "TWButton"}}) {
      QYRTC* c = FindRtv(m, cls) ? FindRtv(m, cls) : RegRtvClass(m, cls);
      // Ed is written twice, so the class is set on each block along prv; Docl reads it from the
      // root block and would otherwise warn that the class is not defined.
      for (QYWOS* w = static_cast<QYWOS*>(settings->nms->GetName(obj)->adx); w; w = w->prv) w->cvl = c->tyc;
    }
    cls = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
    cls->nam = BslStr(m, "TFormX");
    Incl(cls->kste, typCLS);
    cls->nms = new TQYNam;
    part = NewRec<QYFCP>(m);
  }
  // A written method with the flags and statements given as names.
  QYPRO* Method(const char* name, std::uint32_t flags, const std::vector<std::vector<const char*>>& body) {
    auto* p = As<QYPRO>(AddOPR(m, oprPRO, &cls->fir, false, &cls->lst));
    p->own = cls;
    p->nam = BslStr(m, name);
    p->nms = new TQYNam;
    p->kste = flags;
    // Registered in the class's table as a written method would be, which is how Cno finds it.
    RegNameIn(m, cls->nms, name, static_cast<std::int32_t>(std::string_view(name).size()), p, PNMT_Proc);
    for (const auto& words : body) {
      QYOPR* s = ConstrSMP(m, p, true, nullptr);
      QYVEL* v = nullptr;
      // The word inherited gets its own element kind, as the search for «inherited Destroy» goes
      // by kind and not by text.
      for (const char* w : words)
        v = v ? GvAdd(m, v, std::string_view(w) == "inherited" ? tyvINH : tyvNAM, w)
              : GvPut(m, s->cel, std::string_view(w) == "inherited" ? tyvINH : tyvNAM, w);
    }
    return p;
  }
  QYDEC* Field(const char* name) {
    auto* d = As<QYDEC>(AddDEC(m, cls, false));
    d->nam = BslStr(m, name);
    d->ktyp = pvtVAR;
    RegNameIn(m, cls->nms, name, static_cast<std::int32_t>(std::string_view(name).size()), d, PNMT_Var);
    return d;
  }
  // The members as «kind name» and each procedure's statements as target text.
  std::string Members() const {
    // Hidden procedures are listed with a prefix, so a test can see that a written method was kept
    // but switched off.
    std::string out;
    for (const QYOPR* n = cls->fir; n; n = n->nxtO) {
      std::string pas;
      if (n->typ == oprDEC) out += "var " + std::string(PView(As<QYDEC>(n)->nam)) +
                                   (As<QYDEC>(n)->tps ? ": " + std::string(PView(As<QYDEC>(n)->tps)) : "") + "\n";
      if (n->typ == oprSMP) out += "section " + std::to_string(n->vop) + "\n";
      if (n->typ != oprPRO) continue;
      out += std::string(InSet(n->ste, oprHID) ? "hidden " : "") + "proc " + std::string(PView(As<QYPRO>(n)->nam)) + "\n";
      for (const QYOPR* s = As<QYPRO>(n)->fir; s; s = s->nxtO) {
        // An assignment prints its target here and its value below with two leading spaces, hence
        // the double space after := in the expected texts.
        if (s->typ == oprMOV) out += "  " + std::string(PView(As<QYMOV>(s)->vrn)) + " :=";
        VelToPas(m, s->cel, false, pas, 0);
        out += "  " + pas + "\n";
      }
    }
    return out;
  }
  ScannedModule mod;
  QYFRE* m;
  QYTYP* settings;
  QYTYP* cls;
  QYFCP* part;
};

// The three flags Cno demands of a written destructor; without one of them it reports an error and
// makes its own.
constexpr std::uint32_t kDestructor = 1u << proMET | 1u << proOVR | 1u << proDES;

TEST(WyxFormCno, ConstructorDestructorAndControlFields) {
  TWyxDiag diag;
  FormClass f;
  f.Method("Destroy", kDestructor, {{"Free", "x"}, {"inherited", "Destroy"}});  // cleaned up first
  // Has no override flag, which is accepted: a written CreateNew is only hidden and replaced, not
  // checked as Destroy is.
  f.Method("CreateNew", 1u << proMET, {{"Written"}});
  // Added after the two methods, yet expected in front of them under the private section line.
  f.Field("x");
  QYFRM frame{f.cls, f.part};
  EXPECT_TRUE(Cno(f.m, frame));
  Ruf(f.m, f.settings, frame);
  // The control fields follow x because they are inserted right before CreateNew. BT has PN as its
  // parent, while the top-level controls have Self. «Free x» prints as Freex, as the dump puts no
  // space between two names.
  EXPECT_EQ(f.Members(),
            "section 3\nvar x\nvar ED: TWEDIT\nvar PN: TWPANEL\nvar BT: TWBUTTON\n"
            "proc CreateNew\n  inherited CreateNew(AOwner,Dummy)\n"
            "  ED :=  TWEDIT.CreateX('ED',Self,Self,'','')\n"
            "  PN :=  TWPANEL.CreateX('PN',Self,Self,'','')\n"
            "  BT :=  TWBUTTON.CreateX('BT',Self,PN,'','')\n"
            "proc Destroy\n  Freex\n  inherited Destroy\n"
            "hidden proc CreateNew\n  Written\n");
  auto* k = As<QYPRO>(f.part->fcn);
  // The class's entry must lead to the generated constructor and not to the hidden one.
  EXPECT_EQ(f.cls->nms->GetName("CREATENEW")->adx, k);
  EXPECT_EQ(PView(k->frp->nam), "AOwner");
  EXPECT_EQ(PView(k->frp->typ), "TComponent");
  EXPECT_EQ(PView(k->lsp->nam), "Dummy");
  EXPECT_EQ(VText(k->lsp->din), "0");
  EXPECT_EQ(f.part->fci, As<QYPRO>(f.part->fcx)->lst);  // no second «inherited Destroy»
  // The second block of Ed must be passed over silently, without the box for a name already in
  // use.
  EXPECT_TRUE(diag.Boxes().empty());
}

TEST(WyxFormCno, DoCreateAndSourceFields) {
  TWyxDiag diag;
  FormClass f;
  f.part->fcf = 4;  // the settings carry a DFM property
  // the record field Rec with a nested record Sub holding Fld, and a method Go
  QYOPR* sub = AddOPR(f.m, oprTYP, &f.m->fir, false, &f.m->lst);
  As<QYTYP>(sub)->nms = new TQYNam;
  auto* fld = As<QYDEC>(AddDEC(f.m, sub, false));
  fld->nam = BslStr(f.m, "Fld");
  // No explicit size is given, so the binding has to take 4 from the basic type.
  fld->fbt = fbtLint;
  RegNameIn(f.m, As<QYTYP>(sub)->nms, "Fld", 3, fld, PNMT_Var);
  QYOPR* rec = AddOPR(f.m, oprTYP, &f.m->fir, false, &f.m->lst);
  As<QYTYP>(rec)->nms = new TQYNam;
  auto* subField = As<QYDEC>(AddDEC(f.m, rec, false));
  subField->nam = BslStr(f.m, "Sub");
  subField->abt = sub;
  RegNameIn(f.m, As<QYTYP>(rec)->nms, "Sub", 3, subField, PNMT_Var);
  // Stands for a method in the middle of a path. The path check rejects it by its kind before
  // looking at the node, so any node will do here.
  RegNameIn(f.m, As<QYTYP>(rec)->nms, "Go", 2, rec, PNMT_Proc);
  f.Field("Rec")->abt = rec;
  // SourceField settings of the edit, the button (no binding for its class) and the panel
  auto source = [&](const char* obj, const char* cls, const char* text) {
    // Goes back to the first block, because Docl reads the settings of the root.
    QYWOS* w = static_cast<QYWOS*>(f.settings->nms->GetName(obj)->adx);
    while (w->prv) w = w->prv;
    auto* set = NewRec<TQYAVCL>(f.m);
    auto* v = NewRec<TQYPVCL>(f.m);
    v->puc = AddRtvProp(f.m, FindRtv(f.m, cls), "SourceField", fbtLStr, 1);
    SetPVCLString(v, text);
    // Docl passes over a property value that is not marked as set.
    v->yvx = true;
    set->fir = set->lst = v;
    w->vis.typ = mvcAVCL;
    w->vis.dat = set;
  };
  source("ED", "TWEdit", "Rec.Sub.Fld");
  source("PN", "TWPanel", "Rec.Go.Fld");
  source("BT", "TWButton", "Rec.Sub.Fld");
  QYFRM frame{f.cls, f.part};
  EXPECT_TRUE(Cno(f.m, frame));
  // With the DFM flag the creation statements belong in DoCreate, not in CreateNew.
  EXPECT_EQ(frame.cre, f.part->fcr);
  Ruf(f.m, f.settings, frame);
  const std::string members = f.Members();
  // InDoCreate comes first, and the control is created before its data pointer is set.
  EXPECT_NE(members.find("proc DoCreate\n  InDoCreate\n  ED :=  TWEDIT.CreateX('ED',Self,Self,'','')\n"
                         "  ED.SetDataPointer(fbt_Lint,4,Addr(REC.SUB.FLD),NIL)\n"),
            std::string::npos)
      << members;
  EXPECT_NE(members.find("proc Destroy\n  inherited Destroy\n"), std::string::npos);
  // ED binds without a message. PN fails at GO, a middle part, so the text says Поле and not
  // SourceField-поле; BT fails because its class has no binding form. Names appear in upper case
  // since Bind converts the setting first.
  EXPECT_EQ(diag.lines, (std::vector<std::string>{
                            "      1.  Error * Ruf. [MAIN.TFormX] [PN].SetDataPointer: Поле [GO] у [REC] оказалось не полем"_w,
                            "      2.  Error * Ruf. [MAIN.TFormX] [BT].SetDataPointer: Не реализован алгоритм для "
                            "SourceField-поля объекта TWBUTTON"_w}));
}

}  // namespace
