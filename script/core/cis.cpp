// Source-edit table (see cis.h).
#include "script/core/cis.h"

#include <cstring>

#include "script/core/module.h"

namespace {

// Keeps the entries in a growable array searched by key, each heading a two-way chain of edits,
// and the new texts in one growing buffer. Growing replaces the array or the buffer, so callers
// should hold indexes and offsets across calls, not pointers into them. Blocks are given back with
// their size, so cap and bcp must match what was allocated.
constexpr std::int32_t kCisStep = 8;
constexpr std::int32_t kCisTextStep = 1024;

// A linear search; PushCIS itself does not look for duplicates, so a key pushed twice is found at
// its lower index.
std::int32_t FindOrPush(QYCIS* t, QYVEL* key) {
  for (std::int32_t i = 0; i < t->cnt; ++i)
    if (t->ent[i].key == key) return i;
  return PushCIS(t, key);
}

QYCIE* NewEdit(std::int32_t index, QYVEL* element) {
  // The code relies on zeroed storage: the links and dat are not set here but are read as null
  // later.
  auto* e = static_cast<QYCIE*>(GetMemLst(sizeof(QYCIE)));
  e->idx = index;
  e->vel = element;
  return e;
}

}  // namespace

QYCIS* NewCIS(QYFRE* m) {
  if (m->cis) return m->cis;
  auto* t = static_cast<QYCIS*>(GetMemLst(sizeof(QYCIS)));
  GrowCIS(t, kCisStep);
  m->cis = t;
  return t;
}

// n is the number of entries to add, not the new total. Edits stay where they are; only the
// entries heading them move.
void GrowCIS(QYCIS* t, std::int32_t n) {
  if (n <= 0) return;
  const std::int32_t cap = t->cap + n;
  auto* ent = static_cast<QYCIT*>(GetMemLst(sizeof(QYCIT) * static_cast<std::size_t>(cap)));
  if (t->ent) {
    std::memcpy(ent, t->ent, sizeof(QYCIT) * static_cast<std::size_t>(t->cnt));
    FreeMemLst(t->ent, sizeof(QYCIT) * static_cast<std::size_t>(t->cap));
  }
  t->ent = ent;
  t->cap = cap;
}

std::int32_t PushCIS(QYCIS* t, QYVEL* key) {
  if (t->cnt == t->cap) GrowCIS(t, kCisStep);
  t->ent[t->cnt].key = key;
  return t->cnt++;
}

void SetCIS(QYCIS* t, QYVEL* key, QYVEL* paired) {
  const std::int32_t i = FindOrPush(t, key);  // first: a new key may move the entries
  t->ent[i].par = paired;
}

// A second edit with the same key and data replaces the element of the first. Null data also
// matches an edit made by position.
QYCIE* AddCISEdit(QYCIS* t, QYVEL* key, QYVEL* element, const void* data) {
  const std::int32_t i = FindOrPush(t, key);
  for (QYCIE* e = t->ent[i].fir; e; e = e->nxt)
    if (e->dat == data) {
      e->vel = element;
      return e;
    }
  QYCIE* e = AddCISEditAt(t, i, element);
  e->dat = data;
  return e;
}

QYCIE* AddCISEditAt(QYCIS* t, std::int32_t index, QYVEL* element) {
  if (index < 0 || index >= t->cnt) return nullptr;
  QYCIT& entry = t->ent[index];
  QYCIE* e = NewEdit(index, element);
  e->prv = entry.lst;
  if (entry.lst) entry.lst->nxt = e;
  else entry.fir = e;
  entry.lst = e;
  return e;
}

// The edit must belong to this table, as its idx picks the entry. The entry's lst stays, since the
// new edit is never last.
QYCIE* InsCISEdit(QYCIS* t, QYCIE* edit, QYVEL* element) {
  QYCIE* e = NewEdit(edit->idx, element);
  e->nxt = edit;
  e->prv = edit->prv;
  if (edit->prv) edit->prv->nxt = e;
  else t->ent[edit->idx].fir = e;
  edit->prv = e;
  return e;
}

std::int32_t PutCISText(QYCIS* t, std::string_view text) {
  const auto n = static_cast<std::int32_t>(text.size());
  if (t->bln + n > t->bcp) {
    const std::int32_t missing = t->bln + n - t->bcp;
    // Rounds the shortage up to whole steps: 3000 bytes at bln 1025 and bcp 2048 lack 1977, so two
    // steps give 4096.
    const std::int32_t cap = t->bcp + (missing + kCisTextStep - 1) / kCisTextStep * kCisTextStep;
    auto* buf = static_cast<char*>(GetMemLst(static_cast<std::size_t>(cap)));
    if (t->buf) {
      std::memcpy(buf, t->buf, static_cast<std::size_t>(t->bln));
      FreeMemLst(t->buf, static_cast<std::size_t>(t->bcp));
    }
    t->buf = buf;
    t->bcp = cap;
  }
  const std::int32_t at = t->bln;
  // An empty text may come before any buffer exists.
  if (n) std::memcpy(t->buf + at, text.data(), text.size());
  t->bln += n;
  return at;
}

void FreeCIS(QYCIS* t) {
  for (std::int32_t i = 0; i < t->cnt; ++i)
    for (QYCIE* e = t->ent[i].fir; e;) {
      QYCIE* nxt = e->nxt;
      FreeMemLst(e, sizeof(QYCIE));
      e = nxt;
    }
  FreeMemLst(t->ent, sizeof(QYCIT) * static_cast<std::size_t>(t->cap));
  if (t->buf) FreeMemLst(t->buf, static_cast<std::size_t>(t->bcp));
  FreeMemLst(t, sizeof(QYCIS));
}
