// Data-description records (see datadesc.h).
#include "script/core/datadesc.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/chain.h"
#include "script/core/wyxlog.h"

namespace {

// Builds and edits the data-description records of a type, taking each one from a module's node
// pool, so dropping a record only unlinks it. A type's index, table and alias lists are held by
// their newest record and walked back through prv, while item, FROM and select lists keep both
// ends and grow at the tail. Foreign-key trees are ordered by declaration name without regard to
// case and are walked with loops. The where-text marked dcaWEM lies outside the pool, so
// FreeWesTYP has to run while the type's aliases can still be reached.
template <class T> T* Newest(QYOPR* type, T*& list) {
  auto* r = NewRec<T>(type->pam);
  r->prv = list;
  if (list) list->nxt = r;
  list = r;
  return r;
}

template <class T> void DropNewest(T*& list) {
  if (!list) return;
  list = list->prv;
  if (list) list->nxt = nullptr;
}


std::string_view DeclName(const QYOPR* decl) { return decl ? PView(As<const QYDEC>(decl)->nam) : std::string_view(); }

// No alias and an alias without a table both give null, so RegQYDSET takes two such aliases for
// the same table.
PSTR TableName(const QYDDA* alias) { return alias && alias->tbl ? alias->tbl->nam : nullptr; }

}  // namespace

QYDIX* AddQYDDI(QYOPR* type) { return Newest(type, As<QYTYP>(type)->idxL); }
QYDTB* AddQYDDT(QYOPR* type) { return Newest(type, As<QYTYP>(type)->tabL); }

QYDDA* AddQYDDA(QYOPR* type) {
  QYDDA* a = Newest(type, As<QYTYP>(type)->aliL);
  a->rct = type;
  return a;
}

void DropQYDDT(QYOPR* type) { DropNewest(As<QYTYP>(type)->tabL); }
void DropQYDDA(QYOPR* type) { DropNewest(As<QYTYP>(type)->aliL); }

QYDTI* AddQYDTI(QYOPR* type, QYDTB* table) {
  auto* i = NewRec<QYDTI>(type->pam);
  Append(table->fri, table->lsi, i);
  return i;
}

// Copies the pointers as they are now: both aliases then share one table record, and a later
// change of the parent's tbl or ord does not reach the child.
void InheritDDA(QYDDA* alias) {
  if (!alias->par) return;
  alias->tbl = alias->par->tbl;
  alias->ord = alias->par->ord;
}

void SetWesDDA(QYDDA* alias, std::string_view text) {
  // Without dcaWEM, wes points into the module text and must not be freed. The old text goes
  // before the new one is copied, so the argument must not be a view of it.
  if (InSet(alias->flg, dcaWEM) && alias->wes) FreeMemTxt(const_cast<char*>(alias->wes), static_cast<std::size_t>(alias->wez));
  auto* t = static_cast<char*>(GetMemTxt(text.size()));
  if (!text.empty()) std::memcpy(t, text.data(), text.size());
  alias->wes = t;
  alias->wez = static_cast<std::int32_t>(text.size());
  Incl(alias->flg, dcaWEM);
}

void FreeWesTYP(QYOPR* type) {
  for (QYDDA* a = As<QYTYP>(type)->aliL; a; a = a->prv) {
    if (InSet(a->flg, dcaWEM) && a->wes) FreeMemTxt(const_cast<char*>(a->wes), static_cast<std::size_t>(a->wez));
    if (InSet(a->flg, dcaWEM)) a->wes = nullptr, a->wez = 0;
    Excl(a->flg, dcaWEM);
  }
}

QYDCE* AddQYDCE(QYFRE* m, QYDCL& list, QYOPR* decl, PSTR text) {
  auto* e = NewRec<QYDCE>(m);
  e->dec = decl;
  e->dop = text;
  Append(list.fir, list.lst, e);
  ++list.qel;
  return e;
}

QYDFKL* NewQYDFL(QYFRE* m) { return NewRec<QYDFKL>(m); }

// Follows the address of the link to fill, so an empty root needs no special case. Equal names go
// right, below the first one, where Find no longer reaches them.
QYDFK* InsQYDFK(QYFRE* m, QYDFK*& root, QYOPR* decl) {
  auto* k = NewRec<QYDFK>(m);
  k->dec = decl;
  QYDFK** slot = &root;
  while (*slot) slot = CmpSSI(DeclName(decl), DeclName((*slot)->dec)) < 0 ? &(*slot)->lft : &(*slot)->rgh;
  *slot = k;
  return k;
}

namespace {

QYDFK* Find(QYDFK* node, QYOPR* decl) {
  while (node) {
    const int c = CmpSSI(DeclName(decl), DeclName(node->dec));
    if (c == 0) return node;
    node = c < 0 ? node->lft : node->rgh;
  }
  return nullptr;
}

}  // namespace

// Gives the key found if it was entered explicitly, a new key marked dfcAUN if there was none, and
// null if the name was already entered automatically.
QYDFK* RegQYDFK(QYFRE* m, QYDFK*& root, QYOPR* decl) {
  if (QYDFK* k = Find(root, decl)) return InSet(k->ste, dfcAUN) ? nullptr : k;
  QYDFK* k = InsQYDFK(m, root, decl);
  Incl(k->ste, dfcAUN);
  return k;
}

QYDFK* FindQYDFK(const QYDFKL* head, QYOPR* decl) { return head ? Find(head->hed, decl) : nullptr; }

QYDFKL* CopyQYDFL(QYFRE* m, const QYDFKL* head) {
  if (!head) return nullptr;
  QYDFKL* copy = NewQYDFL(m);
  // Each entry pairs a source node with the link in the copy that must point at its duplicate,
  // which keeps the tree's shape.
  std::vector<std::pair<const QYDFK*, QYDFK**>> work;
  if (head->hed) work.emplace_back(head->hed, &copy->hed);
  while (!work.empty()) {
    auto [src, slot] = work.back();
    work.pop_back();
    auto* k = NewRec<QYDFK>(m);
    k->dec = src->dec;
    k->ali = src->ali;
    k->ste = src->ste;
    // Without the mark, RegQYDFK on the copied tree returns this key instead of null.
    Excl(k->ste, dfcAUN);
    *slot = k;
    if (src->lft) work.emplace_back(src->lft, &k->lft);
    if (src->rgh) work.emplace_back(src->rgh, &k->rgh);
  }
  return copy;
}

QYDSL* NewQYDSL(QYFRE* m) { return NewRec<QYDSL>(m); }

QYDSE* AddQYDSE(QYFRE* m, QYDSL* list, PSTR name, QYDDA* alias) {
  auto* e = NewRec<QYDSE>(m);
  e->nam = name;
  e->tbl = alias;
  Append(list->fir, list->lst, e);
  return e;
}

// Joins are matched by exact name; a hit on another table only warns and still returns the
// existing entry.
QYDSE* RegQYDSEN(QYFRE* m, QYDSE* entry, PSTR name, bool& added, QYDDA* alias) {
  if (!entry->lnk) entry->lnk = NewQYDSL(m);
  for (QYDSE* e = entry->lnk->fir; e; e = e->nxt) {
    if (PView(e->nam) != PView(name)) continue;
    added = false;
    if (PView(TableName(e->tbl)) != PView(TableName(alias))) WarnBoxWyx("Не та таблица ?!"_w + std::string(kWyxBoxEnd));
    return e;
  }
  added = true;
  return AddQYDSE(m, entry->lnk, name, alias);
}

QYDSE* RegQYDSET(QYFRE* m, QYDSL* list, QYDDA* alias, bool& added) {
  for (QYDSE* e = list->fir; e; e = e->nxt)
    if (PView(TableName(e->tbl)) == PView(TableName(alias))) {
      added = false;
      return e;
    }
  added = true;
  return AddQYDSE(m, list, nullptr, alias);
}

QYDSH* NewQYDSH(QYFRE* m) { return NewRec<QYDSH>(m); }

QYDSF* AddQYDSF(QYFRE* m, QYDSH* list, PSTR name, std::int32_t number, PSTR aliasName) {
  auto* f = NewRec<QYDSF>(m);
  f->nam = name;
  f->num = number;
  f->ali = aliasName;
  Append(list->fir, list->lst, f);
  return f;
}
