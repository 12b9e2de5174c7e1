// Key trees: the item pool, red-black insertion, deletion without rebalancing,
// and walks that search again from the root.
#include "foundation/aindex.h"

#include <cstring>

#include "foundation/msgbox.h"

TArrayList::TArrayList(std::int32_t q, std::int32_t z, TMemSrc eles, TMemSrc mem)
    : TXList(eles, mem), FESize((z + 7) & ~7), FCLim(q < 1 ? 1 : q), acount_(MemArrayList) {
  NewBlock(FCLim);
}

TArrayList::~TArrayList() { NotifyItems(); }

void TArrayList::NewBlock(std::int32_t q) {
  FBody = static_cast<unsigned char*>(AddMemZ(q * FESize));
  FCLim = q;
  FCoty = 0;
}

void* TArrayList::AddNil() {
  // Clear leaves FBody null but keeps FCLim, so the first item after it also opens a grown block.
  // Starting at 2 with FKoef 2, the blocks hold 2, 4 and 8 items.
  if (!FBody || FCoty == FCLim) NewBlock(FCLim * FKoef);
  void* item = FBody + static_cast<std::size_t>(FCoty) * FESize;
  ++FCoty;
  ++FCount;
  return item;
}

void TArrayList::NotifyItems() {
  if (!FOnFreeItem) return;
  for (ELES* e = FFirst; e; e = e->next) {
    // A block is full before the next one is opened, so FCoty is needed for the last one only.
    const std::int32_t items = e == FLast ? FCoty : e->size / FESize;
    for (std::int32_t i = 0; i < items; ++i)
      FOnFreeItem(static_cast<unsigned char*>(e->body) + static_cast<std::size_t>(i) * FESize);
  }
}

void TArrayList::Clear() {
  Guard g(*this);
  NotifyItems();
  ReleaseAll();
  FBody = nullptr;
  FCount = 0;
  FCoty = 0;
}

void TArrayList::NilState() {
  TArrayList::Clear();
  NewBlock(FCLim);
}

TAIndex::TAIndex(std::int32_t q, std::int32_t z, TMemSrc eles, TMemSrc mem)
    : TArrayList(q < 1 ? 32 : q, static_cast<std::int32_t>(kKeyOffset) + z, eles, mem),
      FKeySize(z),
      FLastKey(static_cast<std::size_t>(z)),
      icount_(MemAIndex) {}

TAIndex::~TAIndex() { NotifyKeys(Fmain); }

void TAIndex::SKey(KAIDXNODE* node, const void* key) {
  std::memcpy(GKey(node), key, static_cast<std::size_t>(FKeySize));
}

int TAIndex::CompareKeys(const void*, const void*) { return 0; }

int TAIndex::CompareKeysShort(const void*, const void*) { return 0; }

KAIDXNODE* TAIndex::TakeNode(const void* key) {
  KAIDXNODE* n;
  if (Fnest) {
    n = Fnest;
    // Released nodes are chained through l, so the link must be read before l is cleared below.
    Fnest = GPrevNest(n);
    --FQDel;
  } else {
    n = static_cast<KAIDXNODE*>(AddNil());
  }
  n->red = true;
  n->l = n->r = nullptr;
  SKey(n, key);
  return n;
}

// Call it only once n is out of the tree, as l becomes the free-list link. The key bytes stay
// until the node is taken again, so the callback can still read them.
void TAIndex::ReleaseNode(KAIDXNODE* n) {
  SPrevNest(n, Fnest);
  Fnest = n;
  if (FOnFreeNode) FOnFreeNode(GKey(n));
  ++FQDel;
}

namespace {

void RotR(KAIDXNODE*& h) {
  KAIDXNODE* x = h->l;
  h->l = x->r;
  x->r = h;
  h = x;
}

void RotL(KAIDXNODE*& h) {
  KAIDXNODE* x = h->r;
  h->r = x->l;
  x->l = h;
  h = x;
}

KAIDXNODE* Leftmost(KAIDXNODE* n) {
  while (n && n->l) n = n->l;
  return n;
}

KAIDXNODE* Rightmost(KAIDXNODE* n) {
  while (n && n->r) n = n->r;
  return n;
}

}  // namespace

// h is the parent's own link, so a rotation here also repoints the parent; sw tells that h is a
// right child. Nodes with two red children are split on the way down, and red pairs are rotated
// away as the recursion returns. Adding 1, 2, 3 ends with RotL at 1, leaving black 2 over red 1
// and 3.
void TAIndex::Insert(KAIDXNODE*& h, const void* key, bool sw, void*& stored) {
  if (!h) {
    h = TakeNode(key);
    stored = GKey(h);
    return;
  }
  if (GRed(h->l) && GRed(h->r)) {
    h->red = true;
    h->l->red = h->r->red = false;
  }
  if (CompareKeys(key, GKey(h)) < 0) {
    Insert(h->l, key, false, stored);
    // A red pair that bends is first straightened, so that the caller finds two reds in line: with
    // 1, 3, 2 the node 3 gives way to 2 over 3, and then 1 is rotated.
    if (GRed(h) && GRed(h->l) && sw) RotR(h);
    if (GRed(h->l) && GRed(h->l->l)) {
      RotR(h);
      h->red = false;
      h->r->red = true;
    }
  } else {
    Insert(h->r, key, true, stored);
    if (GRed(h) && GRed(h->r) && !sw) RotL(h);
    if (GRed(h->r) && GRed(h->r->r)) {
      RotL(h);
      h->red = false;
      h->l->red = true;
    }
  }
}

void* TAIndex::AddKey(const void* key) {
  void* stored = nullptr;
  Insert(Fmain, key, false, stored);
  Fmain->red = false;
  return stored;
}

// The walk stood on a key that is being deleted: park it on the successor (the
// next Next returns it) or else the predecessor (the next Next searches after it).
void TAIndex::MoveWalk(KAIDXNODE* gone, KAIDXNODE* succ, KAIDXNODE* pred) {
  const auto z = static_cast<std::size_t>(FKeySize);
  // The follower is the leftmost key on the right, or else the last ancestor where the search
  // turned left. The links of gone must still be intact.
  if (KAIDXNODE* s = gone->r ? Leftmost(gone->r) : succ) {
    std::memcpy(FLastKey.data(), GKey(s), z);
    FSGutNext = 1;
  } else if (KAIDXNODE* p = gone->l ? Rightmost(gone->l) : pred) {
    std::memcpy(FLastKey.data(), GKey(p), z);
    FSGutNext = 2;
  } else {
    FSGut = false;
    FSGutNext = 0;
  }
}

bool TAIndex::DelKey(void* key) {
  KAIDXNODE* parent = nullptr;
  KAIDXNODE* succ = nullptr;
  KAIDXNODE* pred = nullptr;
  KAIDXNODE** place = &Fmain;
  KAIDXNODE* n = Fmain;
  while (n) {
    const int c = CompareKeys(key, GKey(n));
    if (c == 0) break;
    parent = n;
    if (c < 0) {
      succ = n;
      place = &n->l;
    } else {
      pred = n;
      place = &n->r;
    }
    n = *place;
  }
  if (!n) return false;

  // The key goes back to the caller before the walk moves, so that a caller who
  // passes the walk's own key buffer leaves the walk on its new key.
  std::memcpy(key, GKey(n), static_cast<std::size_t>(FKeySize));
  if (FSGut && CompareKeys(FLastKey.data(), key) == 0) MoveWalk(n, succ, pred);

  if (!n->r) {
    *place = n->l;
    // The new parent may be red, so the child is made black to avoid two reds in a row.
    if (parent) SRed(n->l, false);
  } else if (!n->l) {
    *place = n->r;
    if (parent) SRed(n->r, false);
  } else {
    // With two children, the leftmost node s of the right subtree takes n's place. Nodes are
    // relinked and keys are not copied, so pointers to the other stored keys stay valid.
    KAIDXNODE* a = nullptr;
    KAIDXNODE* s = n->r;
    while (s->l) {
      a = s;
      s = s->l;
    }
    s->l = n->l;
    SRed(s->l, false);
    if (a) {
      a->l = s->r;
      SRed(a->l, false);
      s->r = n->r;
    }
    *place = s;
    if (parent) s->red = false;
  }
  ReleaseNode(n);
  SRed(Fmain, false);
  return true;
}

void* TAIndex::Reached(KAIDXNODE* n) {
  FSGutNext = 0;
  FSGut = n != nullptr;
  if (!n) return nullptr;
  std::memcpy(FLastKey.data(), GKey(n), static_cast<std::size_t>(FKeySize));
  return GKey(n);
}

void* TAIndex::First() { return Reached(Leftmost(Fmain)); }

void* TAIndex::Next() {
  if (!FSGut) return nullptr;
  if (FSGutNext == 1) {
    FSGutNext = 0;
    // This is the walk's buffer, not a key in the tree, and a later step overwrites it.
    return FLastKey.data();
  }
  KAIDXNODE* best = nullptr;
  // The last node where the search turns left holds the smallest greater key. This step therefore
  // passes over the equals of the current key.
  for (KAIDXNODE* n = Fmain; n;) {
    if (CompareKeys(FLastKey.data(), GKey(n)) < 0) {
      best = n;
      n = n->l;
    } else {
      n = n->r;
    }
  }
  return Reached(best);
}

void* TAIndex::GFirstKey(const void* key) {
  try {
    return FindFirstKey(key);
  } catch (...) {
    MessageError("Exception on Find First Key", "TAIndex.GFirstKey");
    throw;
  }
}

void* TAIndex::FindFirstKey(const void* key) {
  KAIDXNODE* n = Fmain;
  while (n) {
    const int c = CompareKeysShort(key, GKey(n));
    if (c == 0) break;
    n = c < 0 ? n->l : n->r;
  }
  KAIDXNODE* found = n;
  // Below a match, a key to the left either matches too or is smaller, so a mismatch sends the
  // search right, towards the first match.
  while (n) {
    if (CompareKeysShort(key, GKey(n)) == 0) {
      found = n;
      n = n->l;
    } else {
      n = n->r;
    }
  }
  return Reached(found);
}

void TAIndex::NotifyKeys(KAIDXNODE* n) {
  if (!FOnFreeNode) return;
  for (; n; n = n->r) {
    NotifyKeys(n->l);
    FOnFreeNode(GKey(n));
  }
}

void TAIndex::ClearTree() {
  // Keys are reported before NilState frees the blocks they lie in.
  NotifyKeys(Fmain);
  NilState();
  Fmain = Fnest = nullptr;
  FQDel = 0;
  FSGut = false;
  FSGutNext = 0;
}
