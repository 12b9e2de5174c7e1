// Syntax nodes: construction, insertion, moves and unlinking (see nodes.h).
#include "script/core/nodes.h"

#include "foundation/cp1251.h"
#include "script/core/wyxlog.h"

namespace {

// The record size of a node kind and how to make one.
struct KindRec {
  std::size_t size;
  QYOPR* (*make)(void*);
};

template <class T> QYOPR* Make(void* p) {
  static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= kNodeAlign);
  return new (p) T{};
}

constexpr KindRec kKinds[kOprKinds] = {
    {sizeof(QYOPR), Make<QYOPR>}, {sizeof(QYOPR), Make<QYOPR>}, {sizeof(QYPRO), Make<QYPRO>},
    {sizeof(QYPRO), Make<QYPRO>}, {sizeof(QYFOR), Make<QYFOR>}, {sizeof(QYIFU), Make<QYIFU>},
    {sizeof(QYCAS), Make<QYCAS>}, {sizeof(QYCSA), Make<QYCSA>}, {sizeof(QYENU), Make<QYENU>},
    {sizeof(QYWTH), Make<QYWTH>}, {sizeof(QYTYP), Make<QYTYP>}, {sizeof(QYMOV), Make<QYMOV>},
    {sizeof(QYDEC), Make<QYDEC>}, {sizeof(QYJMP), Make<QYJMP>}, {sizeof(QYJMP), Make<QYJMP>},
    {sizeof(QYOPR), Make<QYOPR>}, {sizeof(QYOPR), Make<QYOPR>}, {sizeof(QYOPN), Make<QYOPN>},
    {sizeof(QYPOC), Make<QYPOC>}, {sizeof(QYOPR), Make<QYOPR>}, {sizeof(QYOPX), Make<QYOPX>},
    {sizeof(QYCNL), Make<QYCNL>}, {sizeof(QYOPR), Make<QYOPR>},
};

bool HasElse(const QYOPR* n) { return n->typ == oprIFU || n->typ == oprWTH; }

// The anchors of the list that holds node, found by membership: the module's top
// level or channel list, or the owner's main or else list. False when the node is
// in none of them (a broken tree). A node at the tail is matched by the last
// anchor at once; only a node with a next one walks to its head.
bool ListOf(QYFRE* m, QYOPR* node, QYOPR**& fir, QYOPR**& lst) {
  QYOPR* head = node;
  if (node->nxtO)
    while (head->prvO) head = head->prvO;
  const auto holds = [&] { return node->nxtO ? *fir == head : *lst == node; };
  if (!node->own) {
    fir = &m->fch, lst = &m->lch;
    if (holds()) return true;
    fir = &m->fir, lst = &m->lst;
    return holds();
  }
  if (ChildAnchors(node->own, true, fir, lst) && holds()) return true;
  return HasElse(node->own) && ChildAnchors(node->own, false, fir, lst) && holds();
}

void Unlink(QYOPR* node, QYOPR** fir, QYOPR** lst) {
  if (node->prvO) node->prvO->nxtO = node->nxtO;
  else *fir = node->nxtO;
  if (node->nxtO) node->nxtO->prvO = node->prvO;
  else *lst = node->prvO;
  node->prvO = node->nxtO = nullptr;
}

// Links node in front of before (at the end for nil) in the list of the anchors.
void LinkBefore(QYOPR* node, QYOPR* before, QYOPR** fir, QYOPR** lst) {
  node->nxtO = before;
  node->prvO = before ? before->prvO : *lst;
  if (node->prvO) node->prvO->nxtO = node;
  else *fir = node;
  if (before) before->prvO = node;
  else *lst = node;
}

// oprELS tells that a node lies in an if node's else list; a node that changes
// lists takes the mark of its new one.
void MarkElse(QYOPR* node, QYOPR** fir) {
  if (node->own && node->own->typ == oprIFU && fir == &As<QYOWE>(node->own)->fer) Incl(node->ste, oprELS);
  else Excl(node->ste, oprELS);
}

// Takes node out of the list that holds it; false when it is in none. A node
// between two others leaves by its neighbours' links alone, without a walk.
bool Remove(QYFRE* m, QYOPR* node) {
  if (node->prvO && node->nxtO) {
    node->prvO->nxtO = node->nxtO;
    node->nxtO->prvO = node->prvO;
    node->prvO = node->nxtO = nullptr;
    return true;
  }
  QYOPR **fir, **lst;
  if (!ListOf(m, node, fir, lst)) return false;
  Unlink(node, fir, lst);
  return true;
}

void Detach(QYOPR* node) {
  if (!Remove(node->pam, node)) throw EWyx("Detach: node outside its owner's lists");
}

// The new node n was put next to node at an end of the list; node was that end.
// The owner's anchor of the list node lies in moves to n.
void FixEnd(QYFRE* m, QYOPR* node, QYOPR* n, bool last) {
  QYOPR* owner = node->own;
  QYOPR **fir, **lst;
  if (!owner) {  // the module's channel list or its top level, by the end node was
    QYOPR*& end = last ? m->lch : m->fch;
    (end == node ? end : last ? m->lst : m->fir) = n;
    return;
  }
  if (!HasElse(owner)) {
    if (ChildAnchors(owner, true, fir, lst)) (last ? *lst : *fir) = n;
    return;
  }
  auto* o = As<QYOWE>(owner);
  QYOPR*& elseEnd = last ? o->lse : o->fer;
  QYOPR*& mainEnd = last ? o->lst : o->fir;
  if (elseEnd == node) elseEnd = n;
  else if (mainEnd == node) mainEnd = n;
  else if (last) throw EWyx(std::string(owner->typ == oprIFU ? "IF" : "WITH") + ": не lse и не lst in AftOPR ?!"_w);
  else throw EWyx(std::string(owner->typ == oprIFU ? "IF" : "WITH") + ": не fer и не fir in ForOpr ?!"_w);
}

QYOPR* Sibling(QYFRE* m, QYOPR* node, int kind) {
  QYOPR* n = NewOPR(m, kind);
  if (!n) return nullptr;
  n->own = node->own;
  n->uro = node->uro;
  n->pam = m;
  if (InSet(node->ste, oprELS)) Incl(n->ste, oprELS);
  return n;
}

// Gives a node and everything under it the levels of its new place.
void SetLevels(QYOPR* node, std::int32_t level) {
  node->uro = level;
  QYOPR **fir, **lst;
  for (bool then : {true, false}) {
    if (!then && !HasElse(node)) break;
    if (ChildAnchors(node, then, fir, lst))
      for (QYOPR* c = *fir; c; c = c->nxtO) SetLevels(c, level + 1);
  }
}

bool ElseFlag(const QYOPR* n) {
  if (n->typ == oprIFU) return InSet(As<const QYIFU>(n)->kste, ifsELSE);
  if (n->typ == oprWTH) return InSet(As<const QYWTH>(n)->kste, wthELS);
  return false;
}

}  // namespace

std::size_t OprSize(int kind) { return kind >= 0 && kind < kOprKinds ? kKinds[kind].size : 0; }

QYOPR* NewOPR(QYFRE* m, int kind) {
  const std::size_t size = OprSize(kind);
  if (!size) return nullptr;
  QYOPR* n = kKinds[kind].make(TakeQYFRE(m, static_cast<std::int32_t>(size)));
  n->typ = static_cast<std::int16_t>(kind);
  n->zip = static_cast<std::int16_t>(size);
  n->oif = -1;
  QYOPR **fir, **lst;
  if (ChildAnchors(n, true, fir, lst)) As<QYOWN>(n)->oic = -1;
  return n;
}

QYOSD& TakeOsd(QYOPR* n) {
  if (!n->osd) {
    if (!n->pam) throw EWyx("TakeOsd: node outside a module");
    n->osd = NewRec<QYOSD>(n->pam);
  }
  return *n->osd;
}

QYOPR* AddOPR(QYFRE* m, int kind, QYOPR** fir, bool els, QYOPR** lst) {
  QYOPR* n = NewOPR(m, kind);
  if (!n) return nullptr;
  n->own = m->cur;
  n->pam = m;
  if (els) Incl(n->ste, oprELS);
  if (m->cur) n->uro = m->cur->uro + 1;
  LinkBefore(n, nullptr, fir, lst);
  return n;
}

QYOPR* AftOPR(QYFRE* m, QYOPR* node, int kind) {
  QYOPR* n = Sibling(m, node, kind);
  if (!n) return nullptr;
  if (!node->nxtO) FixEnd(m, node, n, true);
  else node->nxtO->prvO = n;
  n->prvO = node;
  n->nxtO = node->nxtO;
  node->nxtO = n;
  return n;
}

QYOPR* ForOpr(QYFRE* m, QYOPR* node, int kind) {
  QYOPR* n = Sibling(m, node, kind);
  if (!n) return nullptr;
  if (!node->prvO) FixEnd(m, node, n, false);
  else node->prvO->nxtO = n;
  n->nxtO = node;
  n->prvO = node->prvO;
  node->prvO = n;
  return n;
}

bool ChildAnchors(QYOPR* owner, bool then, QYOPR**& fir, QYOPR**& lst) {
  if (!owner) return false;
  switch (owner->typ) {
    case oprIFU: case oprWTH:
      if (!then) {
        fir = &As<QYOWE>(owner)->fer;
        lst = &As<QYOWE>(owner)->lse;
        return true;
      }
      [[fallthrough]];
    case oprPRO: case oprFOR: case oprCAS: case oprCSA: case oprENU: case oprTYP:
      fir = &As<QYOWN>(owner)->fir;
      lst = &As<QYOWN>(owner)->lst;
      return true;
    default:
      return false;
  }
}

QYOPR* ConstrOPR(QYFRE* m, int kind, QYOPR* owner, bool then) {
  switch (kind) {
    case 0: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 12: case 13: case 14: case 17: case 18: case 19:
      break;
    default:
      ErrBoxWyx("Не реализован тип оператора "_w + StrInt(kind) + std::string(kWyxBoxEnd), "ConstrOPR");
      return nullptr;
  }
  QYOPR **fir = &m->fir, **lst = &m->lst;
  bool els = false;
  if (owner) {
    if (!ChildAnchors(owner, then, fir, lst)) {
      ErrBoxWyx("Не вложить в оператор "_w + StrInt(owner->typ) + std::string(kWyxBoxEnd), "ConstrOPR");
      return nullptr;
    }
    els = owner->typ == oprIFU && !then;
  }
  QYOPR* n = AddOPR(m, kind, fir, els, lst);
  Incl(n->ste, oprCMP);
  n->own = owner;
  n->cel = NewVEL(m);
  return n;
}

void MoveOPRBef(QYOPR* node, QYOPR* owner, QYOPR* before, bool newThen, bool) {
  QYOPR **fir, **lst;
  if (!ChildAnchors(owner, newThen, fir, lst)) throw EWyx("MoveOPR: the new owner holds no list");
  Detach(node);
  node->own = owner;
  MarkElse(node, fir);
  LinkBefore(node, before, fir, lst);
}

void MoveOPR(QYOPR* node, QYOPR* owner, bool oldThen, bool newThen) {
  MoveOPRBef(node, owner, nullptr, newThen, oldThen);
}

void MoveOprFor(QYOPR* anchor, QYOPR* node) {
  QYOPR **fir, **lst;
  if (!ListOf(anchor->pam, anchor, fir, lst)) throw EWyx("MoveOprFor: anchor outside its owner's lists");
  Detach(node);
  node->own = anchor->own;
  MarkElse(node, fir);
  LinkBefore(node, anchor, fir, lst);
}

QYWTH* WrapWTH(QYOPR* node, const char* text, std::int32_t n) {
  QYOPR **fir, **lst;
  if (!ChildAnchors(node, true, fir, lst)) return nullptr;
  auto* w = As<QYWTH>(NewOPR(node->pam, oprWTH));
  w->bod = text;
  w->szo = n;
  w->kste = 1u << wthWRP;
  w->uro = node->uro;
  w->own = node;
  w->pam = node->pam;
  w->fir = *fir;
  w->lst = *lst;
  for (QYOPR* c = w->fir; c; c = c->nxtO) c->own = w;
  *fir = *lst = w;
  return w;
}

void DroUslWTH(QYFRE* m) {
  QYOPR **fir = &m->fir, **lst = &m->lst;
  if (m->cur && !ChildAnchors(m->cur, !ElseFlag(m->cur), fir, lst)) {
    ErrBoxWyx("DroUslWTH: Текущий объект неизвестен ?!"_w + std::string(kWyxBoxEnd), PView(m->nam));
    return;
  }
  QYOPR* last = *lst;
  if (!last || last->typ != oprWTH) return;
  auto* w = As<QYWTH>(last);
  if (!InSet(w->kste, wthUSL)) return;
  const bool chooseElse = InSet(w->kste, wthUEL);
  QYOPR*& from = chooseElse ? w->fer : w->fir;
  QYOPR*& to = chooseElse ? w->lse : w->lst;
  if (w->nxtO)
    ErrBoxWyx("DroUslWTH: Условная компиляция "_w + std::string(chooseElse ? "(else) " : "") +
                  "не является последним оператором ?!"_w + std::string(kWyxBoxEnd),
              PView(m->nam));
  if (from) {
    for (QYOPR* c = from; c; c = c->nxtO) {
      c->own = w->own;
      SetLevels(c, w->uro);
      MarkElse(c, fir);
    }
    to->nxtO = w->nxtO;
    if (w->nxtO) w->nxtO->prvO = to;
    else *lst = to;
    w->nxtO = from;
    from->prvO = w;
    from = to = nullptr;
  }
  Incl(w->ste, oprNIL);
}

bool CloseOPR(QYFRE* m) {
  if (!m->cur) return false;
  m->cur = m->cur->own;
  return true;
}

void DropOPR(QYFRE* m, QYOPR*& node) {
  Remove(m, node);
  node->prvO = node->nxtO = nullptr;  // released alone, not with its old neighbours
  FreOpers(node);
  node = nullptr;
}

bool IsOprOff(const QYOPR* node) {
  return InSet(node->ste, oprNIL) || InSet(node->ste, oprHID) || InSet(node->ste, oprZVZ);
}

void SetOprPBL(QYOPR* node) { Incl(node->ste, oprPBL); }
