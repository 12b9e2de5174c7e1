// For the tests of the special statements (special.h): the program of
// ProjTest with the run-time modules STRADA, SORTX and UBINA (their routines as
// empty public procedures), a procedure WORK holding a transaction block, and
// names of every kind a statement refers to:
//   X integer, S string, Q of the alias XQL (a string), U untyped, N a
//   variable never compiled;
//   record R (A, B integers; G of record R2 with C, D; E integer) and its
//   descriptor FFR; V of type R, W of the pointer type PR;
//   enumeration E with its names array ItemsE; K of type E, M of its set SE;
//   handles H (a compiled handle variable) and OH (an open statement's handle
//   over R).
//
//   class MyTest : public SpecTest {};
//   QYOPR* s = Stmt("sql SELECT A FROM T", 1);   // in the transaction block
//   CompileOpr(m_, s);  Pas(s->cel)
#pragma once

#include <initializer_list>
#include <string>

#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/compiler/compile.h"
#include "testing/script/compiler/projtest.h"
#include "script/core/pastext.h"

// The test rig of special statements, over a project.
class SpecTest : public ProjTest {
 protected:
  void SetUp() override {
    ProjTest::SetUp();
    strada_ = Used("STRADA", {"ValueSQLex", "ValuesBITSET"});
    sortx_ = Used("SORTX", {"SortBlkX"});
    ubina_ = Used("UBINA", {"CreateUbnF", "TempUbnF", "LCUbnF", "CloseUbn"});
    proc_ = As<QYPRO>(ConstrOPR(m_, oprPRO, nullptr, true));
    proc_->nam = BslStr(m_, "Work");
    proc_->nms = new TQYNam;
    Entry(m_, m_->nms, "WORK", PNMT_Proc, proc_);
    trn_ = As<QYWTH>(ConstrOPR(m_, oprWTH, proc_, true));
    trn_->kste |= 1u << wthTRD;
    trd_ = NewTrnDesc(m_);
    trd_->der = Var("Err", fbtLint);
    trd_->drc = Var("Rc", fbtLint);
    trd_->dcn = Var("Cnt", fbtLint);
    trn_->ext = trd_;
    Var("X", fbtLint);
    Var("S", fbtLStr);
    QYDEC* xql = Decl(m_, nullptr, fbtLStr);
    xql->nam = BslStr(m_, "XQL");
    Entry(m_, m_->nms, "XQL", PNMT_TypeQ, xql);
    Var("Q", 0)->tps = BslStr(m_, "XQL");
    Var("U", 0);
    Excl(Var("N", fbtLint)->ste, oprCMP);

    QYTYP* r2 = Record("R2", {"C", "D"});
    r_ = Record("R", {"A", "B"});
    QYDEC* g = Field(r_, "G", 0);
    g->abt = r2;
    g->anm = m_->nms->GetName("R2");
    Field(r_, "E", fbtLint);
    Var("FFR", fbtLint);
    QYNME* rec = m_->nms->GetName("R");
    Var("V", 0, rec)->tps = BslStr(m_, "R");
    Var("W", 0, Entry(m_, m_->nms, "PR", PNMT_TQYtr, r_))->tps = BslStr(m_, "PR");

    auto* enu = As<QYENU>(ConstrOPR(m_, oprENU, nullptr, true));
    enu->nam = BslStr(m_, "E");
    enu->dit = Var("ItemsE", fbtLint);
    Entry(m_, m_->nms, "E", PNMT_Enum, enu);
    Entry(m_, m_->nms, "SE", PNMT_Bits, enu);
    Var("K", 0)->tps = BslStr(m_, "E");
    Var("M", 0)->tps = BslStr(m_, "SE");

    QYDEC* h = Var("H", 0);
    h->kste |= std::uint64_t{1} << decSRD;
    auto* open = As<QYOPN>(NewOPR(m_, oprOPN));
    Incl(open->ste, oprCMP);
    open->rct = r_;
    open->dch = Var("OHD", 0);
    Entry(m_, m_->nms, "OH", PNMT_HDsrc, open);
  }

  // A used module of Main named name whose public procedures are routines.
  QYUSM* Used(const char* name, std::initializer_list<const char*> routines) {
    QYUSM* e;
    QYFRE* mod = NewPrgQYFRE(p_, name, e);
    for (const char* r : routines) {
      auto* p = As<QYPRO>(AddOPR(mod, oprPRO, &mod->fir, false, &mod->lst));
      p->pam = mod;
      p->nam = BslStr(mod, r);
      p->nms = new TQYNam;
      Entry(mod, mod->nmp, UpStr(r).c_str(), PNMT_Proc, p);
    }
    return GetUsmFor(m_, m_->ulp, mod);
  }
  // A compiled variable of WORK (entered at module level).
  QYDEC* Var(const char* name, std::uint8_t fbt, QYNME* type = nullptr) {
    QYDEC* d = Decl(m_, nullptr, fbt, type);
    d->nam = BslStr(m_, name);
    d->pro = proc_;
    Incl(d->ste, oprCMP);
    Entry(m_, m_->nms, UpStr(name).c_str(), PNMT_Var, d);
    return d;
  }
  // A compiled record type with integer fields.
  QYTYP* Record(const char* name, std::initializer_list<const char*> fields) {
    QYTYP* t = Type(name, ConstrOPR(m_, oprTYP, nullptr, true));
    for (const char* f : fields) Field(t, f, fbtLint);
    return t;
  }
  QYDEC* Field(QYTYP* t, const char* name, std::uint8_t fbt) {
    auto* d = As<QYDEC>(ConstrOPR(m_, oprDEC, t, true));
    d->pam = m_;
    d->ktyp = pvtVAR;
    d->nam = BslStr(m_, name);
    d->fbt = fbt;
    Entry(m_, t->nms, UpStr(name).c_str(), PNMT_Var, d);
    return d;
  }

  // A plain statement of the text with operation code vop, not compiled, in
  // the transaction block (or under owner).
  QYOPR* Stmt(const std::string& text, std::int32_t vop, QYOPR* owner = nullptr) {
    QYOPR* s = ConstrOPR(m_, oprSMP, owner ? owner : trn_, true);
    Excl(s->ste, oprCMP);
    s->inl = 7;
    s->vop = vop;
    s->cel = Parse(text, s);
    if (vop == 1) s->cel->mds = strada_;
    return s;
  }
  // The list in Pascal notation; with frame, as the framed SQL text (line
  // breaks dropped).
  std::string Pas(const QYVEL* list, bool frame = false) const {
    std::string text;
    VelToPas(m_, list, false, text, frame ? 1u << ptoAPO : 0u);
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 2);
    return text;
  }

  QYUSM *strada_ = nullptr, *sortx_ = nullptr, *ubina_ = nullptr;
  QYPRO* proc_ = nullptr;
  QYWTH* trn_ = nullptr;
  QYTRD* trd_ = nullptr;
  QYTYP* r_ = nullptr;
};
