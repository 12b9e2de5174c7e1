// Placing the parser's declaration, property and channel nodes.
#include "script/parser/place.h"

// Makes the nodes and records the parser adds beside a statement and links them in. Declarations
// and properties go in front of a given node through ForOpr, while channels and property
// parameters are appended to lists with a head and a tail.
QYDEC* DeclBefore(QYFRE* m, QYOPR* node) {
  auto* d = As<QYDEC>(ForOpr(m, node, oprDEC));
  if (d->own && d->own->typ == oprPRO) d->pro = d->own;
  d->ofs = -1;
  return d;
}

QYPOC* PropBefore(QYFRE* m, QYOPR* node) {
  auto* p = As<QYPOC>(ForOpr(m, node, oprPOC));
  p->inl = node->inl;
  return p;
}

void SetDeclOwner(QYDEC* d, QYOPR* owner, const QYNME* entry) {
  d->owo = owner;
  // For an owner that is not an if, or for none, decOWE keeps its earlier value.
  if (owner && owner->typ == oprIFU) {
    if (InSet(As<QYIFU>(owner)->kste, ifsELSE)) d->kste |= std::uint64_t{1} << decOWE;
    else d->kste &= ~(std::uint64_t{1} << decOWE);
  }
  if (entry) d->namO = entry->nam;
}

QYCNL* PutChannel(QYFRE* m, PSTR identifier) {
  auto* c = As<QYCNL>(NewOPR(m, oprCNL));
  c->pam = m;
  c->ide = c->nam = identifier;
  // The old tail must be read before lch moves.
  c->prvO = m->lch;
  if (m->lch) m->lch->nxtO = c;
  else m->fch = c;
  m->lch = c;
  return c;
}

QYCNL* FindChannel(QYFRE* m, std::string_view identifier) {
  for (QYOPR* c = m->fch; c; c = c->nxtO)
    if (PView(As<QYCNL>(c)->ide) == identifier) return As<QYCNL>(c);
  return nullptr;
}

QYPPA* AddPropParam(QYFRE* m, QYPOC* prop) {
  auto* a = NewRec<QYPPA>(m);
  a->prv = prop->lsp;
  if (prop->lsp) prop->lsp->nxt = a;
  else prop->frp = a;
  prop->lsp = a;
  return a;
}
