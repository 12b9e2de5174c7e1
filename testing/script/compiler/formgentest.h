// For the tests of form-class generation: a form's settings compiled against
// the registry fixture (fosfix.h, with the control classes added here), a form
// class over them in the same module made a program's module (the test-only
// program record), its constructor and control fields made (formcno.h), and
// dumps of the generated members as target text.
//
//   FormGenModule g(FosHead("F") + "  + Ed<TWEdit>; Left=10; \\;\r\n\\;\r\n");
//   FormBody(g.m, g.frame);
//   EXPECT_EQ(g.Proc("CreateNew"), "...");
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/fisa.h"
#include "testing/script/compiler/fostest.h"
#include "script/compiler/formcno.h"
#include "script/core/builders.h"
#include "script/core/pastext.h"
#include "script/core/program.h"
#include "script/parser/genvel.h"
#include "testing/script/parser/parsetest.h"

// Control classes beside the fixture's window, panel and grid.
inline void RegisterControls(QYFRE* m) {
  for (const char* cls : {"TWEdit", "TWButton", "TWTimer", "TWComboBox", "TWCheckBox", "TWCheckListBox", "TWGuider",
                          "TWToolBar", "TWRadioGroup", "TWDateEdit", "TClearEdit", "TWTreeMenu", "TWTreeView",
                          "TWTabSheet", "TWImage", "TWAction", "TWMemo", "TWLabel"}) {
    QYRTC* c = RegRtvClass(m, cls);
    AddRtvProp(m, c, "Left", fbtLint, 4);
    AddRtvProp(m, c, "Caption", fbtLStr, 10);
    AddRtvProp(m, c, "Visible", fbtBool, 13);
    AddRtvProp(m, c, "Accel", fbtChar, 9);
  }
  // a node whose Items are nodes again: sub-objects nest as deep as the text does
  QYRTC* node = RegRtvClass(m, "TNode");
  AddRtvProp(m, node, "Left", fbtLint, 4);
  SetRtvPropClass(AddRtvProp(m, node, "Items", fbtObjc, 30), node);
}

// The settings F with the node N whose Items nest levels deep, the innermost
// with Left=1.
inline std::string NestedNodes(int levels) {
  std::string text = FosHead("F") + "  + N<TNode>;\r\n";
  for (int k = 0; k < levels; ++k) text += "+ Items<TNode>;\r\n";
  text += "Left=1;\r\n";
  for (int k = 0; k <= levels + 1; ++k) text += "\\;\r\n";
  return text;
}

// A form class TFormX added to module m with an empty form-class part, and
// dumps of its members.
struct GenClass {
  explicit GenClass(QYFRE* mod) : m(mod) {
    cls = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
    cls->nam = BslStr(m, "TFormX");
    cls->pam = m;
    Incl(cls->kste, typCLS);
    cls->nms = new TQYNam;
    part = NewRec<QYFCP>(m);
    part->fcc = NewRec<QYCTB>(m);
    frame = QYFRM{cls, part};
  }
  // A method written in the class, its statements each one name.
  QYPRO* Method(const char* name, std::uint32_t flags, const std::vector<const char*>& body) {
    auto* pr = As<QYPRO>(AddOPR(m, oprPRO, &cls->fir, false, &cls->lst));
    pr->own = cls;
    pr->pam = m;
    pr->nam = BslStr(m, name);
    pr->nms = new TQYNam;
    pr->kste = flags;
    RegNameIn(m, cls->nms, name, static_cast<std::int32_t>(std::string_view(name).size()), pr, PNMT_Proc);
    for (const char* w : body) GvPut(m, ConstrSMP(m, pr, true, nullptr)->cel, tyvNAM, w);
    return pr;
  }
  // A statement as target text: «target := value», a constant with its value.
  std::string Line(const QYOPR* s) const {
    std::string a, b;
    if (s->typ == oprDEC && !As<QYDEC>(s)->mvo)
      return "var " + std::string(PView(As<QYDEC>(s)->nam)) + ": " + std::string(PView(As<QYDEC>(s)->tps));
    if (s->typ == oprDEC) {
      const auto* d = As<QYDEC>(s);
      VelToPas(m, d->dim, false, a, 0);
      if (d->mvo) VelToPas(m, d->mvo->cel, false, b, 0);
      return DropUnder(PView(d->nam)) + ": array [" + a + "] of Byte = " + b;
    }
    if (s->typ == oprMOV) {
      const auto* mv = As<QYMOV>(s);
      if (mv->vrn) a = std::string(PView(mv->vrn));
      else VelToPas(m, mv->vel, false, a, 0);
      VelToPas(m, s->cel, false, b, 0);
      return a + " := " + b;
    }
    VelToPas(m, s->cel, false, a, 0);
    return a;
  }
  // The statements of a procedure of the class, one a line.
  std::string Proc(std::string_view name) const {
    QYNME* e = cls->nms->GetName(UpStr(name));
    return e && e->adx ? Body(static_cast<const QYOPR*>(e->adx)) : "?";
  }
  std::string Body(const QYOPR* pro) const {
    std::string out;
    for (const QYOPR* s = As<QYPRO>(pro)->fir; s; s = s->nxtO)
      if (s->typ != oprMOV || !InSet(As<QYMOV>(s)->kste, mvoCNS)) out += Line(s) + "\n";
    return out;
  }
  // The class's generated methods (proMEF) with their parameters and bodies.
  std::string Methods() const {
    std::string out;
    for (const QYOPR* n = cls->fir; n; n = n->nxtO) {
      if (n->typ != oprPRO || !InSet(As<QYPRO>(n)->kste, proMEF)) continue;
      const auto* p = As<QYPRO>(n);
      out += std::string(PView(p->nam)) + "(";
      for (const QYPRA* a = p->frp; a; a = a->nxt)
        out += std::string(InSet(a->ste, pabVAR) ? "var " : "") + std::string(PView(a->nam)) + ":" +
               (a->typ ? std::string(PView(a->typ)) : std::to_string(a->fbt)) + (a->nxt ? ";" : "");
      out += ")\n";
      Lines(p->fir, "  ", out);
    }
    return out;
  }
  // Statements with the lists of if nodes indented.
  void Lines(const QYOPR* first, const std::string& indent, std::string& out) const {
    for (const QYOPR* s = first; s; s = s->nxtO) {
      if (s->typ == oprCAS || s->typ == oprCSA) {
        out += indent + (InSet(s->ste, oprHID) ? "hidden " : "") +
               (s->typ == oprCAS ? "case " + Line(s) + " of" : Line(s) + ":") + "\n";
        Lines(As<QYOWN>(s)->fir, indent + "  ", out);
        continue;
      }
      if (s->typ != oprIFU) {
        out += indent + (InSet(s->ste, oprHID) ? "hidden " : "") + Line(s) + "\n";
        continue;
      }
      out += indent + "if " + Line(s) + " then\n";
      Lines(As<QYIFU>(s)->fir, indent + "  ", out);
      if (As<QYIFU>(s)->fer) out += indent + "else\n";
      Lines(As<QYIFU>(s)->fer, indent + "  ", out);
    }
  }

  QYFRE* m;
  QYTYP* cls;
  QYFCP* part;
  QYFRM frame{nullptr, nullptr};
};

// The settings text compiled against the fixture and the control classes.
struct FosHolder {
  explicit FosHolder(std::string_view text) : fos(std::make_unique<FosModule>(text, "", true, false)) {
    RegisterControls(fos->m);
    CompileFosTYP(fos->type);
  }
  std::unique_ptr<FosModule> fos;
};

// A parsed form module and its generated class, for a test.
struct FormGenModule : FosHolder, GenClass {
  explicit FormGenModule(std::string_view text, std::uint32_t flags = 0)
      : FosHolder(text), GenClass(fos->m), p(NewProgram("P", {SystemFolder()}, flags)) {
    m->prg = p;
    part->fct = fos->type;
    const std::string up = UpStr(PView(fos->type->nam));
    part->fcc->ctn = m->nmp->GetName(up) ? m->nmp->GetName(up) : m->nms->GetName(up);
  }
  ~FormGenModule() {
    m->prg = nullptr;
    DoneProgram(p);
  }
  FormGenModule(const FormGenModule&) = delete;
  FormGenModule& operator=(const FormGenModule&) = delete;

  // Constructor, destructor and control fields, as the preparing phase makes them.
  // (The registry road leaves the class type of an object to the registry; in
  // a program the compiler sets it.)
  void Prepare() {
    for (QYWOS* w : Objects())
      if (w->vis.typ == mvcAVCL && w->vis.dat) w->cvl = static_cast<TQYAVCL*>(w->vis.dat)->tyc;
    EXPECT_TRUE(Cno(m, frame));
    Ruf(m, fos->type, frame);
  }
  // Every settings object of the form.
  std::vector<QYWOS*> Objects() const {
    std::vector<QYWOS*> out;
    Collect(fos->type->fir, out);
    return out;
  }
  static void Collect(QYOPR* first, std::vector<QYWOS*>& out) {
    for (QYOPR* n = first; n; n = n->nxtO)
      if (n->typ == oprWTH && InSet(As<QYWTH>(n)->kste, wthWOS) && As<QYWTH>(n)->ext) {
        out.push_back(static_cast<QYWOS*>(As<QYWTH>(n)->ext));
        Collect(As<QYWTH>(n)->fir, out);
      }
  }
  QYPRG* p;
};
