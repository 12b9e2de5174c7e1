// Node builders of the parser and the compiler (see builders.h).
#include "script/core/builders.h"

#include <string>

#include "foundation/cp1251.h"
#include "script/core/chain.h"
#include "script/core/names.h"
#include "script/core/scanopr.h"
#include "script/core/wyxlog.h"

namespace {

// Pooled-string layout written by hand: a length byte, then the characters. Static storage lets
// nodes keep pointers to these texts without a pool copy.
constexpr std::uint8_t kTextX[] = {1, 'x'};
constexpr std::uint8_t kTextC[] = {1, 'C'};
constexpr std::uint8_t kText0[] = {1, '0'};


// With a nil text the element keeps the type NewVEL gave it; a caller that wants an empty name
// element sets the type itself, as ConstrMOV does.
QYVEL* NameVEL(QYFRE* m, PSTR text) {
  QYVEL* e = NewVEL(m);
  if (text) {
    e->typ = tyvNAM;
    SetVELText(e, text);
  }
  return e;
}

// Returns nil when ConstrOPR refuses the node. Otherwise the text goes into the first value
// element that ConstrOPR has already attached.
QYOPR* Generated(QYFRE* m, int kind, QYOPR* owner, bool then, PSTR text) {
  QYOPR* n = ConstrOPR(m, kind, owner, then);
  if (n && text) {
    n->cel->typ = tyvNAM;
    SetVELText(n->cel, text);
  }
  return n;
}

// A node next to node (before or after), compiled-marked for the For and Aft families.
QYOPR* Beside(QYFRE* m, QYOPR* node, int kind, bool before, bool compiled = true) {
  // The mark tells that the node needs no compiling from source text. InsMOV switches it off
  // because its node carries a raw body.
  QYOPR* n = before ? ForOpr(m, node, kind) : AftOPR(m, node, kind);
  if (n && compiled) Incl(n->ste, oprCMP);
  return n;
}

// Asks only whether the node has child lists; the anchors found are thrown away. The cast is there
// because ChildAnchors takes a non-const node, and nothing is written through it here.
bool HoldsLists(const QYOPR* owner) {
  QYOPR **fir, **lst;
  return ChildAnchors(const_cast<QYOPR*>(owner), true, fir, lst);
}

// Tells whether new children of an IF or WITH currently belong to its ELSE branch. Other kinds
// answer false.
bool ElseFilling(const QYOPR* n) {
  if (n->typ == oprIFU) return InSet(As<const QYIFU>(n)->kste, ifsELSE);
  if (n->typ == oprWTH) return InSet(As<const QYWTH>(n)->kste, wthELS);
  return false;
}

// Where declarations made beside a node would be lost: its owner holds no lists.
QYOPR* Declaration(QYFRE* m, QYOPR* node, bool before) {
  // Must be worked out before the insertion: afterwards the new declaration is itself the
  // neighbour of node, and the test would never see the end of the list.
  const bool end = before ? !node->prvO : !node->nxtO;
  QYOPR* owner = node->own;
  QYOPR* d = before ? ForOpr(m, node, oprDEC) : AftOPR(m, node, oprDEC);
  if (owner && owner->typ == oprPRO) As<QYDEC>(d)->pro = owner;
  As<QYDEC>(d)->ofs = -1;
  // Inside a list the neighbours' links are enough to hold the declaration; at an end the owner's
  // anchor would have to take it. The warning does not stop anything: the declaration is still
  // returned.
  if (end && owner && !HoldsLists(owner))
    WarnBoxWyx(std::string(before ? "AOprDCL" : "NOprDCL") + ": ... ?!" + std::string(kWyxBoxEnd), PView(m->nam));
  else if (end && before && owner && owner->typ == oprWTH && InSet(As<QYWTH>(owner)->kste, wthELS) &&
           As<QYWTH>(owner)->fer == d)
    WarnBoxWyx("AOprDCL: ELSE-POPT_With ?!" + std::string(kWyxBoxEnd), PView(m->nam));
  return d;
}

// Links n into the owner's list as its first or last node.
void LinkEnd(QYOPR* n, QYOPR** fir, QYOPR** lst, bool first) {
  // Expects a node whose sibling links are both nil, since only the link towards the old end is
  // written. In an empty list both anchors become n.
  if (first) {
    n->nxtO = *fir;
    if (*fir) (*fir)->prvO = n;
    else *lst = n;
    *fir = n;
  } else {
    n->prvO = *lst;
    if (*lst) (*lst)->nxtO = n;
    else *fir = n;
    *lst = n;
  }
}

// Makes the child one level below its owner and in the owner's module, but does not link it into a
// list; TextChild does that through LinkAfter.
QYOPR* Child(QYOPR* owner, int kind) {
  QYOPR* n = NewOPR(owner->pam, kind);
  n->own = owner;
  n->pam = owner->pam;
  n->uro = owner->uro + 1;
  return n;
}

// Links n behind after in the owner's main list (at the start for nil).
void LinkAfter(QYOPR* owner, QYOPR* n, QYOPR* after) {
  // The follower is read from after before after->nxtO is overwritten. Inserting N behind A in the
  // list A, B gives A, N, B; behind the last node, or in an empty list, the owner's last anchor
  // moves to N.
  auto* o = As<QYOWN>(owner);
  n->prvO = after;
  n->nxtO = after ? after->nxtO : o->fir;
  if (n->nxtO) n->nxtO->prvO = n;
  else o->lst = n;
  if (after) after->nxtO = n;
  else o->fir = n;
}

// The node refers to the caller's characters, so they must live as long as the node.
QYOPR* TextChild(QYOPR* owner, const char* text, std::int32_t n, QYOPR* after) {
  QYOPR* s = Child(owner, oprSMP);
  s->bod = text;
  s->szo = n;
  LinkAfter(owner, s, after);
  return s;
}

}  // namespace

void SetVELText(QYVEL* e, PSTR s) {
  e->txt = s ? reinterpret_cast<const char*>(s + 1) : nullptr;
  // The length comes from one byte, so a text has at most 255 characters; it is found by count and
  // not by a closing zero.
  e->szt = s ? s[0] : 0;
}

QYOPR* ConstrSMP(QYFRE* m, QYOPR* owner, bool then, PSTR text) { return Generated(m, oprSMP, owner, then, text); }

QYOPR* ConstrMOV(QYFRE* m, QYOPR* owner, bool then, QYTYV kind, PSTR target) {
  QYOPR* n = ConstrOPR(m, oprMOV, owner, then);
  if (!n) return nullptr;
  // A target name goes to vrn. Without one, vel gets a name element that is still empty, for the
  // caller to fill. The comma joins both assignments so that they stay under the else.
  if (target) As<QYMOV>(n)->vrn = target;
  else As<QYMOV>(n)->vel = NameVEL(m, nullptr), As<QYMOV>(n)->vel->typ = tyvNAM;
  n->cel->typ = kind;
  return n;
}

QYOPR* ConstrMOVNam(QYFRE* m, QYOPR* owner, bool then, PSTR value, PSTR target) {
  QYOPR* n = ConstrMOV(m, owner, then, tyvNAM, target);
  if (n) SetVELText(n->cel, value);
  return n;
}

QYOPR* ConstrMOVNN(QYFRE* m, QYOPR* owner, bool then, PSTR value, PSTR target) {
  // Nil is passed on purpose: it makes ConstrMOV create the vel element, which then takes the
  // target. ConstrMOVNam leaves the target in vrn instead.
  QYOPR* n = ConstrMOV(m, owner, then, tyvNAM, nullptr);
  if (n) {
    SetVELText(n->cel, value);
    SetVELText(As<QYMOV>(n)->vel, target);
  }
  return n;
}

QYOPR* ConstrBRK(QYFRE* m, QYOPR* owner, bool then) { return ConstrOPR(m, oprBRK, owner, then); }

QYOPR* ConstrFOR(QYFRE* m, QYOPR* owner, bool then, PSTR text, QYLTY loop) {
  QYOPR* n = Generated(m, oprFOR, owner, then, text);
  if (n) As<QYFOR>(n)->ktyp = loop;
  return n;
}

QYOPR* ConstrIFU(QYFRE* m, QYOPR* owner, bool then, PSTR c) { return Generated(m, oprIFU, owner, then, c); }
QYOPR* ConstrCAS(QYFRE* m, QYOPR* owner, bool then, PSTR s) { return Generated(m, oprCAS, owner, then, s); }
QYOPR* ConstrCSA(QYFRE* m, QYOPR* owner, bool then, PSTR b) { return Generated(m, oprCSA, owner, then, b); }
QYOPR* ConstrWTH(QYFRE* m, QYOPR* owner, bool then, PSTR h) { return Generated(m, oprWTH, owner, then, h); }

QYOPR* InsMOV(QYFRE* m, QYOPR* node, bool before, std::int32_t n, const char* body, PSTR target) {
  // Not marked as compiled, because the right side is given as n characters of source text and not
  // as value elements.
  QYOPR* a = Beside(m, node, oprMOV, before, false);
  As<QYMOV>(a)->vrn = target;
  a->bod = body;
  a->szo = n;
  return a;
}

QYOPR* ForMOV(QYFRE* m, QYOPR* node, PSTR target, PSTR value) {
  QYOPR* a = Beside(m, node, oprMOV, true);
  As<QYMOV>(a)->vel = NameVEL(m, target);
  a->cel = NameVEL(m, value);
  return a;
}

QYOPR* ForSMP(QYFRE* m, QYOPR* node, PSTR text) {
  QYOPR* s = Beside(m, node, oprSMP, true);
  s->cel = NameVEL(m, text);
  return s;
}

QYOPR* AftSMP(QYFRE* m, QYOPR* node, PSTR text) {
  QYOPR* s = Beside(m, node, oprSMP, false);
  s->cel = NameVEL(m, text);
  return s;
}

namespace {

QYOPR* Procedure(QYFRE* m, QYOPR* node, PSTR name, bool before) {
  QYOPR* p = Beside(m, node, oprPRO, before);
  // The table has to exist before parameters are added: AddParPRO registers a name only if the
  // procedure has one.
  As<QYPRO>(p)->nms = new TQYNam;
  As<QYPRO>(p)->nam = name;
  return p;
}

}  // namespace

QYOPR* AftPRO(QYFRE* m, QYOPR* node, PSTR name) { return Procedure(m, node, name, false); }
QYOPR* ForPRO(QYFRE* m, QYOPR* node, PSTR name) { return Procedure(m, node, name, true); }

QYOPR* ForPOC(QYFRE* m, QYOPR* node) {
  QYOPR* p = Beside(m, node, oprPOC, true);
  p->inl = node->inl;
  return p;
}

QYOPR* ForOPN(QYFRE* m, QYOPR* node) { return Beside(m, node, oprOPN, true); }
QYOPR* AOprDCL(QYFRE* m, QYOPR* node) { return Declaration(m, node, true); }
QYOPR* NOprDCL(QYFRE* m, QYOPR* node) { return Declaration(m, node, false); }

QYOPR* ForENU(QYFRE* m, QYOPR* node, TQYNam*& table) {
  // Climbs out of nested classes so that the enumeration lands in front of the outermost one. For
  // a node in class B inside class A, the loop ends at A. The counter bounds the climb at
  // kWyxMaxNest levels.
  QYOPR* at = node;
  for (int guard = 0; at->own && at->own->typ == oprTYP && InSet(As<QYTYP>(at->own)->kste, typCLS) &&
                      guard < kWyxMaxNest;
       ++guard)
    at = at->own;
  QYOPR* e = Beside(m, at, oprENU, true);
  // Gives the caller the name table of the level reached: the module's, or the procedure's. Under
  // any other owner it is nil, and the caller must be ready for that. The name itself is not
  // registered here.
  table = !at->own ? m->nms : at->own->typ == oprPRO ? As<QYPRO>(at->own)->nms : nullptr;
  As<QYENU>(e)->nam = NewVName(m);
  // Visibility follows the node the enumeration is placed before, which may be the outer class and
  // not the node passed in.
  if (InSet(at->ste, oprPBL)) Incl(e->ste, oprPBL);
  return e;
}

QYOPR* AddDEC(QYFRE* m, QYOPR* owner, bool first) {
  QYOPR* d = NewOPR(m, oprDEC);
  d->pam = m;
  d->own = owner;
  As<QYDEC>(d)->ofs = -1;
  // Without an owner the declaration goes into the module's own list. With one, ChildAnchors
  // redirects both anchors, to the ELSE list if that branch is being filled.
  QYOPR **fir = &m->fir, **lst = &m->lst;
  bool linked = true;
  if (owner) {
    d->uro = owner->uro + 1;
    if (owner->typ == oprPRO) As<QYDEC>(d)->pro = owner;
    const bool els = (owner->typ == oprIFU || owner->typ == oprWTH) && ElseFilling(owner);
    linked = ChildAnchors(owner, !els, fir, lst);
    if (els && owner->typ == oprIFU) Incl(d->ste, oprELS);
  }
  // If the owner has no such list the declaration is still returned, but it hangs in no list; its
  // own pointer remains the one link to the owner.
  if (linked) LinkEnd(d, fir, lst, first);
  return d;
}

QYOPR* AddVarDEC(QYFRE* m, QYOPR* owner, bool first, std::uint8_t baseType, PSTR name) {
  auto* d = As<QYDEC>(AddDEC(m, owner, first));
  d->ktyp = pvtVAR;
  d->nam = name;
  d->fbt = baseType;
  Incl(d->ste, oprCMP);
  return d;
}

QYOPR* NewDEC(QYFRE* m) {
  QYOPR* d = NewOPR(m, oprDEC);
  d->pam = m;
  return d;
}

// Collects declarations in the caller's list, outside the module's tree. They have no owner yet,
// and their order is the order of the calls.
QYOPR* AddGenDEC(QYFRE* m, QYGDL& list) {
  QYOPR* d = NewDEC(m);
  LinkEnd(d, &list.fir, &list.lst, false);
  return d;
}

QYOPR* InsTxtOPR(QYOPR* owner, const char* text, std::int32_t n, bool flag) {
  QYOPR* after = nullptr;
  // Skips the leading section nodes so that they stay in front: with SEC, SEC, SMP the new node
  // becomes the third. Sections further down do not count, and after stays nil if there are none
  // at the start.
  for (QYOPR* c = As<QYOWN>(owner)->fir; c && c->typ == oprSEC; c = c->nxtO) after = c;
  QYOPR* s = TextChild(owner, text, n, after);
  if (flag) Incl(s->ste, oprPRR);
  return s;
}

QYOPR* InsFirSMP(QYOPR* owner, const char* text, std::int32_t n) {
  QYOPR* s = TextChild(owner, text, n, nullptr);
  if (owner->typ == oprENU && (As<QYENU>(owner)->kste & 2u)) Incl(s->ste, oprZVZ);
  return s;
}

// Successive texts keep their order because loo remembers the last one inserted: the first call
// puts its node at the start while loo is nil, and the second goes right behind it, ahead of the
// older children.
QYOPR* AddTxtTYP(QYOPR* type, const char* text, std::int32_t n) {
  auto* t = As<QYTYP>(type);
  QYOPR* s = TextChild(type, text, n, t->loo);
  if (InSet(t->kste, typZVZ)) Incl(s->ste, oprZVZ);
  t->loo = s;
  return s;
}

// These nodes live in a chain of their own and not in the module's main list. Duplicates are not
// checked; FindCNL would return the earlier one.
QYOPR* AddCNL(QYFRE* m, PSTR identifier) {
  QYOPR* c = NewOPR(m, oprCNL);
  c->pam = m;
  As<QYCNL>(c)->ide = As<QYCNL>(c)->nam = identifier;
  LinkEnd(c, &m->fch, &m->lch, false);
  return c;
}

// Compares the characters and not the pointers, so equal names from different strings match.
// Returns nil if nothing fits.
QYOPR* FindCNL(QYFRE* m, PSTR identifier) {
  for (QYOPR* c = m->fch; c; c = c->nxtO)
    if (PView(As<QYCNL>(c)->ide) == PView(identifier)) return c;
  return nullptr;
}

// The record comes from the module in the procedure's pam, so pam must be set before the first
// parameter is added.
QYPRA* AddPRA(QYOPR* procedure) {
  auto* p = As<QYPRO>(procedure);
  auto* a = NewRec<QYPRA>(procedure->pam);
  a->pro = procedure;
  Append(p->frp, p->lsp, a);
  return a;
}

QYPPA* AddQYPPA(QYOPR* property) {
  auto* p = As<QYPOC>(property);
  auto* a = NewRec<QYPPA>(property->pam);
  Append(p->frp, p->lsp, a);
  return a;
}

QYOPP* AddQYOPP(QYOPR* open) {
  auto* o = As<QYOPN>(open);
  auto* a = NewRec<QYOPP>(open->pam);
  Append(o->frp, o->lsp, a);
  return a;
}

// Creates the closing node of an open node at most once. A repeated call finds opnCLX set and
// returns the node kept in cls; with opnIFU set nothing is created either, and cls is returned as
// it is.
QYOPR* GetOpenOPX(QYFRE* m, QYOPR*& last, QYOPR* open) {
  auto* o = As<QYOPN>(open);
  if (InSet(o->kste, opnCLX) || InSet(o->kste, opnIFU)) return o->cls;
  auto* x = As<QYOPX>(AftOPR(m, last, oprOPX));
  // Moving last forward keeps the closing nodes in call order: starting at S, opens A and B give
  // S, close of A, close of B.
  last = x;
  o->cls = x;
  x->aoc = o;
  x->opn = o;
  Incl(o->kste, opnCLX);
  if (InSet(open->ste, oprNIL)) Incl(x->ste, oprNIL);
  return x;
}

QYFDL* NewForDol(QYFRE* m) { return NewRec<QYFDL>(m); }
QYWPR* NewWthPair(QYFRE* m) { return NewRec<QYWPR>(m); }
QYWBY* NewWthByte(QYFRE* m) { return NewRec<QYWBY>(m); }

QYTRD* NewTrnDesc(QYFRE* m) {
  auto* d = NewRec<QYTRD>(m);
  d->nms = new TQYNam;
  return d;
}

QYTRN* AddTrnNam(QYFRE* m, QYTRL& list, PSTR name) {
  auto* i = NewRec<QYTRN>(m);
  i->nam = name;
  Append(list.fir, list.lst, i);
  return i;
}

void CopyTrnNams(QYFRE* m, const QYTRL& source, QYTRL& target) {
  // Appends to whatever target already holds. Each item is a new record, but the name strings are
  // shared with the source.
  for (const QYTRN* i = source.fir; i; i = i->nxt) AddTrnNam(m, target, i->nam);
}

QYTRX* NewTrnCxr(QYFRE* m) { return NewRec<QYTRX>(m); }
QYTRF* NewTrnRef(QYFRE* m) { return NewRec<QYTRF>(m); }

QYSRX* NewSortCxr(QYOPR* statement) {
  auto* x = NewRec<QYSRX>(statement->pam);
  // Must be set before keys or aggregates are added, since both take their module from ext->sta.
  x->sta = statement;
  return x;
}

QYSRK* AddSortKey(QYSRX* ext, std::int32_t field) {
  auto* k = NewRec<QYSRK>(ext->sta->pam);
  k->fld = field;
  Append(ext->kfr, ext->klr, k);
  return k;
}

QYSRA* AddSortAgg(QYSRX* ext, std::int32_t field, std::uint8_t function) {
  auto* a = NewRec<QYSRA>(ext->sta->pam);
  a->fld = field;
  a->fnc = function;
  // Added at the front, unlike the keys: fields 1, 2, 3 are later read as 3, 2, 1.
  a->nxt = ext->agf;
  ext->agf = a;
  return a;
}

void SetOwoDEC(QYOPR* decl, QYOPR* owner, QYNME* entry) {
  auto* d = As<QYDEC>(decl);
  d->owo = owner;
  if (owner && owner->typ == oprIFU) {
    // The bit is written both ways, so moving a declaration from the ELSE branch to the THEN
    // branch clears it. Owners of other kinds leave it untouched. The shift is made in 64 bits to
    // match kste.
    if (InSet(As<QYIFU>(owner)->kste, ifsELSE)) d->kste |= std::uint64_t{1} << decOWE;
    else d->kste &= ~(std::uint64_t{1} << decOWE);
  }
  // Without an entry the previous namO stays.
  if (entry) d->namO = entry->nam;
}

void CopyTypDEC(QYFRE* m, const QYOPR* source, QYOPR* target) {
  const auto* s = As<const QYDEC>(source);
  auto* t = As<QYDEC>(target);
  t->ktyp = s->ktyp;
  // These bits are only added: one that is already set in the target stays set even if the source
  // lacks it.
  for (QYDCC bit : {decPNT, decARO, decLOP, decVSR, decVSX})
    if (InDec(s->kste, bit)) t->kste |= std::uint64_t{1} << bit;
  // The name is taken over along with the type, so a caller that wants its own name must set it
  // after this call.
  t->nam = s->nam;
  t->fbt = s->fbt;
  t->lbt = s->lbt;
  t->zsv = s->zsv;
  // The type text and the dimension elements are produced anew for module m, while the remaining
  // pointers are shared with the source declaration.
  t->tps = BslPStr(m, s->tps);
  t->abt = s->abt;
  t->anm = s->anm;
  t->dim = CopyVELs(m, s->dim);
  t->kom = s->kom;
  t->mvo = s->mvo;
}

QYPRA* AddParPRO(QYFRE* m, QYOPR* procedure, PSTR name, std::uint8_t baseType, PSTR typeName) {
  QYPRA* a = AddPRA(procedure);
  a->nam = name ? name : NewVName(m);
  // A base type takes precedence: typeName is then ignored and the fixed text "x" stands in its
  // place.
  if (baseType) {
    a->fbt = baseType;
    a->typ = kTextX;
  } else {
    a->typ = typeName;
  }
  if (TQYNam* table = As<QYPRO>(procedure)->nms)
    RegNameIn(m, table, a->nam + 1, a->nam[0], a, PNMT_Param);
  return a;
}

QYOPR* DeclStrCns(QYFRE* m, QYOPR* node, bool pub, PSTR text, PSTR name) {
  QYNME* entry;
  // The name is claimed first, so a nil or refused name returns before any node has been put into
  // the tree.
  if (!name || !DeclName(m, m->nms, name + 1, name[0], nullptr, PNMT_Var, entry, pub)) return nullptr;
  auto* d = As<QYDEC>(NOprDCL(m, node));
  entry->adx = d;
  if (pub) Incl(d->ste, oprPBL);
  d->nam = name;
  d->ktyp = pvtVAR;
  d->fbt = 2;
  // The length byte becomes a number text used twice, as the upper bound and in the value. For
  // "abc" it is "3" and the dimension reads 0, tyvDTP, 3.
  PSTR len = BslInt(m, text ? text[0] : 0);
  d->dim = NewVEL(m);
  d->dim->typ = tyvCNN;
  SetVELText(d->dim, kText0);
  QYVEL* e = AppVEL(d->dim, tyvDTP);
  SetVELText(AppVEL(e, tyvCNN), len);
  // Placed behind the declaration it fills, and tied to it through mvo.
  auto* a = As<QYMOV>(AftOPR(m, d, oprMOV));
  a->vrn = name;
  a->kste |= 1u << mvoCNS;
  d->mvo = a;
  a->cel = NameVEL(m, kTextC);
  e = AppVEL(a->cel, tyvCPC);
  // The length goes into the element's sub-list and e stays where it was, so the plus sign follows
  // the element itself. For "abc" the chain is C, tyvCPC holding 3, tyvADD, then the text.
  SetVELText(SubVEL(e, tyvCNN), len);
  e = AppVEL(e, tyvADD);
  SetVELText(AppVEL(e, tyvSTR), BslPStr(m, text));
  return d;
}
