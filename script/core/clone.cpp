// Cloning of syntax nodes (see clone.h).
#include "script/core/clone.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"

namespace {

bool Clonable(int kind) {
  switch (kind) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 13:
    case 14: case 17: case 19: case 20:
      return true;
    default:
      return false;
  }
}

// A pooled text for the copy: shared within a module, copied into another.
PSTR Own(QYFRE* m, const QYOPR* src, PSTR s) { return s && src->pam != m ? BslPStr(m, s) : s; }

void Box(QYFRE* m, std::string_view text) { ErrBoxWyx(std::string(text) + std::string(kWyxBoxEnd), PView(m->nam)); }

// The body: shared within a module unless the source owns it (abd); a body of
// another module or an owned one becomes the copy's own copy.
void CopyBody(QYFRE* m, const QYOPR* s, QYOPR* c) {
  c->szo = s->szo;
  c->bod = s->bod;
  const auto b = reinterpret_cast<std::uintptr_t>(s->bod);
  const QYOSD& from = Osd(s);
  const auto a = reinterpret_cast<std::uintptr_t>(from.abd);
  const bool owned = (from.abd && b >= a && b < a + static_cast<std::uintptr_t>(from.asz)) || InSet(s->ste, oprBOM);
  if (!s->bod || s->szo <= 0 || (!owned && s->pam == m)) return;
  QYOSD& to = TakeOsd(c);
  to.abd = static_cast<char*>(GetMemFre(static_cast<std::size_t>(s->szo)));
  to.asz = s->szo;
  std::memcpy(to.abd, s->bod, static_cast<std::size_t>(s->szo));
  c->bod = to.abd;
}

void CopyNames(QYFRE* m, const QYTRL& from, QYTRL& to, const QYOPR* src) {
  for (const QYTRN* i = from.fir; i; i = i->nxt) AddTrnNam(m, to, Own(m, src, i->nam));
}

void CloneExtension(QYFRE* m, const QYOPR* s, QYOPR* c) {
  switch (s->vop) {
    case 1:
      if (auto* x = static_cast<const QYTRF*>(Osd(s).cxr)) {
        QYTRF* y = NewTrnRef(m);
        y->trd = x->trd && x->trd->clo ? x->trd->clo : x->trd;
        y->rcd = CopyVELsU(m, x->rcd);
        y->cnt = CopyVELsU(m, x->cnt);
        y->err = CopyVELsU(m, x->err);
        TakeOsd(c).cxr = y;
      }
      break;
    case 10:
      if (auto* x = static_cast<const QYTRX*>(Osd(s).cxr)) {
        QYTRX* y = NewTrnCxr(m);
        y->trd = x->trd ? x->trd->clo : nullptr;
        if (x->trd && !y->trd) {  // the block was not cloned first: keep the source's descriptor
          Box(m, "CopyQYTRX. Нет клона дескриптора транзакции ?!"_w);
          y->trd = x->trd;
        }
        CopyNames(m, x->pls, y->pls, s);
        CopyNames(m, x->mns, y->mns, s);
        y->err = CopyVELsU(m, x->err);
        TakeOsd(c).cxr = y;
      }
      break;
    case 11:
      if (Osd(s).cxr) TakeOsd(c).cxr = NewSortCxr(c);
      break;
    default:
      break;
  }
}

void CloneProcedure(QYFRE* m, QYOPR* s, QYOPR* c) {
  auto* p = As<QYPRO>(s);
  auto* q = As<QYPRO>(c);
  q->nms = new TQYNam;
  q->kste = p->kste;
  q->nam = Own(m, s, p->nam);
  q->tyr = Own(m, s, p->tyr);
  q->fbr = p->fbr;
  q->zsv = p->zsv;
  q->abt = p->abt;
  q->anm = p->anm;
  q->dru = p->dru;
  for (const QYPRA* a = p->frp; a; a = a->nxt) {
    QYPRA* b = AddPRA(c);
    b->nam = BslPStr(m, a->nam);
    b->typ = a->typ == a->nam ? b->nam : BslPStr(m, a->typ);
    b->fbt = a->fbt;
    b->zsv = a->zsv;
    b->ste = a->ste;
  }
}

void CloneWith(QYFRE* m, QYOPR* s, QYOPR* c) {
  auto* w = As<QYWTH>(s);
  auto* v = As<QYWTH>(c);
  v->kste = w->kste;
  v->wd1 = w->wd1;
  v->wd2 = w->wd2;
  if (InSet(w->kste, wthTRD) && w->ext) {
    auto* d = static_cast<QYTRD*>(w->ext);
    QYTRD* e = NewTrnDesc(m);
    d->clo = e;
    e->flg = d->flg;
    e->der = d->der;
    e->drc = d->drc;
    e->dcn = d->dcn;
    e->dst = d->dst;
    e->dbl = d->dbl;
    CopyNames(m, d->pls, e->pls, s);
    CopyNames(m, d->mns, e->mns, s);
    e->src = CopyVELsU(m, d->src);
    v->ext = e;
  }
}

void CloneType(QYFRE* m, QYOPR* s, QYOPR* c) {
  auto* t = As<QYTYP>(s);
  auto* u = As<QYTYP>(c);
  u->nms = new TQYNam;
  u->kste = t->kste;
  // The export lists stay with the source; the copy owns none of them.
  for (QYTYC f : {typExportTblSelf, typExportHideWefSelf, typExportHideWegSelf}) Excl(u->kste, f);
  u->nam = Own(m, s, t->nam);
  u->namO = Own(m, s, t->namO);
  u->npt = Own(m, s, t->npt);
  u->npp = Own(m, s, t->npp);
  u->kom = Own(m, s, t->kom);
  if (t->ctr) {
    if (InSet(t->kste, typCLS)) {
      auto* d = NewRec<QYCLD>(m);
      const auto* o = static_cast<const QYCLD*>(t->ctr);
      d->fir = o->fir;
      d->lst = o->lst;
      d->nam = o->nam;
      u->ctr = d;
    } else if (InSet(t->kste, typFOS)) {
      QYFOS* f = NewFosExt(m);
      f->fan = Own(m, s, static_cast<const QYFOS*>(t->ctr)->fan);
      u->ctr = f;
    } else {
      QYREX* r = NewRecExt(m);
      const auto* o = static_cast<const QYREX*>(t->ctr);
      r->wd1 = o->wd1;
      r->wd2 = o->wd2;
      r->wd3 = o->wd3;
      r->wd4 = o->wd4;
      u->ctr = r;
    }
  }
}

void CloneOpen(QYFRE* m, QYOPR* s, QYOPR* c) {
  auto* o = As<QYOPN>(s);
  auto* p = As<QYOPN>(c);
  p->kste = o->kste;
  p->tag = o->tag;
  p->src = Own(m, s, o->src);
  p->opv = o->opv;
  p->hnd = Own(m, s, o->hnd);
  p->dch = o->dch;
  p->rct = o->rct;
  p->dda = o->dda;
  p->opm = o->opm;
  p->opp = o->opp;
  p->ops = o->ops;
  p->dco = o->dco;
  p->dcp = o->dcp;
  p->dse = o->dse;
  p->vso = Own(m, s, o->vso);
  for (const QYOPP* a = o->frp; a; a = a->nxt) {
    QYOPP* b = AddQYOPP(c);
    b->typ = a->typ;
    b->vlp = CopyVELsU(m, a->vlp);
    b->rln = a->rln;
    b->rdc = a->rdc;
  }
  p->hni = CopyVELsU(m, o->hni);
  p->osi = CopyVELsU(m, o->osi);
  p->nhd = CopyVELsU(m, o->nhd);
  // The closing node and the if node take this copy when they are cloned.
  Excl(p->kste, opnCLX);
  if (o->cls) o->cls->aoc = p;
  if (o->ifo) o->ifo->aoc = p;
  if (o->mop) As<QYMOV>(o->mop)->amc = &p->mop;
  if (o->mpp) As<QYMOV>(o->mpp)->amc = &p->mpp;
}

void CloneKind(QYFRE* m, QYOPR* s, QYOPR* c) {
  switch (s->typ) {
    case oprPRO:
      CloneProcedure(m, s, c);
      break;
    case oprFOR: {
      auto* f = As<QYFOR>(s);
      auto* g = As<QYFOR>(c);
      g->ktyp = f->ktyp;
      g->kste = f->kste;
      g->fvr = Own(m, s, f->fvr);
      g->fvd = f->fvd;
      if (InSet(f->kste, lopSRC) && f->dol) {
        g->dol = NewForDol(m);
        g->dol->ls1 = CopyVELsU(m, f->dol->ls1);
        g->dol->ls2 = CopyVELsU(m, f->dol->ls2);
        g->dol->ls3 = CopyVELsU(m, f->dol->ls3);
      }
      break;
    }
    case oprIFU: {
      auto* f = As<QYIFU>(s);
      auto* g = As<QYIFU>(c);
      g->kste = f->kste;
      if (f->opn) {
        if (auto* copy = static_cast<QYOPN*>(f->aoc)) {
          g->opn = copy;
          copy->ifo = g;
        } else {
          Box(m, "CopyQYIFU. есть PQYOPN ..."_w);
        }
        f->aoc = nullptr;
      }
      break;
    }
    case oprCAS:
      As<QYCAS>(c)->kste = As<QYCAS>(s)->kste;
      break;
    case oprCSA:
      As<QYCSA>(c)->kste = As<QYCSA>(s)->kste;
      break;
    case oprWTH:
      CloneWith(m, s, c);
      break;
    case oprTYP:
      CloneType(m, s, c);
      break;
    case oprMOV: {
      auto* a = As<QYMOV>(s);
      auto* b = As<QYMOV>(c);
      b->vrn = Own(m, s, a->vrn);
      b->vra = a->vra;
      b->kste = a->kste;
      b->pro = a->pro;
      b->pre = Own(m, s, a->pre);
      b->vel = CopyVELsU(m, a->vel);
      if (a->amc) {
        *a->amc = b;
        a->amc = nullptr;
      }
      break;
    }
    case oprDEC:
      CopyTypDEC(m, s, c);
      break;
    case oprJMP: case oprBRK:
      As<QYJMP>(c)->tgt = As<QYJMP>(s)->tgt;
      break;
    case oprOPN:
      CloneOpen(m, s, c);
      break;
    case oprREF:  // the node referred to (owx) must have been cloned before
      if (const QYOPR* target = Osd(s).owx) TakeOsd(c).owx = Osd(target).clo;
      break;
    case oprOPX: {
      auto* x = As<QYOPX>(s);
      auto* y = As<QYOPX>(c);
      auto* copy = static_cast<QYOPN*>(x->aoc);
      if (copy && copy != x->opn) {
        y->opn = copy;
        copy->cls = y;
        Incl(copy->kste, opnCLX);
      } else {
        y->opn = x->opn;
        Box(m, "CopyQYOPX. Нет клона Open-оператора ?!"_w);
      }
      y->aoc = y->opn;
      x->aoc = x->opn;
      break;
    }
    default:
      break;
  }
}

// The copy of one node without its statements.
QYOPR* CloneOne(QYFRE* m, QYOPR* source, QYOPR* owner, bool els, QYOPR** last, QYOPR** first) {
  if (!Clonable(source->typ)) {
    ErrBoxWyx("Не реализован тип оператора "_w + StrInt(source->typ), "CloneQYOPR");
    return nullptr;
  }
  QYOPR* c = NewOPR(m, source->typ);
  c->pam = m;
  c->own = owner;
  c->uro = owner ? owner->uro + 1 : 0;
  c->prvO = *last;
  if (*last) (*last)->nxtO = c;
  else *first = c;
  *last = c;
  TakeOsd(source).clo = c;
  c->ste = source->ste;
  Excl(c->ste, oprBOM);  // a body the source owns stays the source's
  if (els) Incl(c->ste, oprELS);
  else Excl(c->ste, oprELS);
  c->vop = source->vop;
  CloneExtension(m, source, c);
  c->cel = CopyVELsU(m, source->cel);
  CopyBody(m, source, c);
  c->inl = source->inl;
  CloneKind(m, source, c);
  return c;
}

// A statement list still to be copied: the source node the copy is at and
// the owner (and its list) that receives the copies.
struct ListCopy {
  QYOPR* at;
  QYOPR* owner;
  bool els;
};

// The lists of source whose statements are copied under its copy c; the else
// list goes on the stack first, so that the main list is copied first and
// every node is copied before the nodes that follow it in the text.
void PushLists(std::vector<ListCopy>& stack, QYOPR* source, QYOPR* c) {
  switch (source->typ) {
    case oprIFU:
      stack.push_back({As<QYOWE>(source)->fer, c, true});
      [[fallthrough]];
    case oprPRO: case oprFOR: case oprCAS: case oprCSA: case oprWTH: case oprTYP:
      stack.push_back({As<QYOWN>(source)->fir, c, false});
      break;
    default:
      break;
  }
}

}  // namespace

// The walk keeps its own stack of lists, so a tree of any depth is copied
// without recursion.
QYOPR* CloneQYOPR(QYFRE* m, QYOPR* source, QYOPR* owner, bool, bool els, QYOPR** last, QYOPR** first) {
  QYOPR* top = CloneOne(m, source, owner, els, last, first);
  if (!top) return nullptr;
  std::vector<ListCopy> stack;
  PushLists(stack, source, top);
  while (!stack.empty()) {
    ListCopy& k = stack.back();
    QYOPR* s = k.at;
    if (!s) {
      stack.pop_back();
      continue;
    }
    k.at = s->nxtO;
    QYOPR* to = k.owner;
    QYOPR **fir, **lst;
    ChildAnchors(to, !k.els, fir, lst);
    if (QYOPR* c = CloneOne(m, s, to, k.els, lst, fir)) PushLists(stack, s, c);
  }
  return top;
}
