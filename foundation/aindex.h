// Key trees: an ordered index of fixed-size keys.
//
// TArrayList hands out fixed-size zero-filled items that never move, carved out
// of blocks that are the bodies of a list; each new block is twice as large as
// the last unless MonoSize is set.
//
// TAIndex is a red-black tree over such items. A descendant defines the order:
//
//   class TNameIndex : public TAIndex {
//    public:
//     TNameIndex() : TAIndex(0, sizeof(Entry)) {}
//     int CompareKeys(const void* a, const void* b) override { ... }
//     int CompareKeysShort(const void* a, const void* b) override { ... }
//   };
//   idx.AddKey(&entry);
//   for (auto* k = idx.First(); k; k = idx.Next()) ...
//
// Equal keys are kept in insertion order. Insertion is the top-down red-black
// insertion; deletion relinks without rebalancing, so a tree that sees many
// deletions may lose its height bound. A walk keeps a copy of the key it stands
// on and searches from the root for each next key, so it survives insertions
// and deletions made during the walk.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/xlist.h"

// A list of fixed-size items kept in blocks, numbered from 1.
class TArrayList : public TXList {
 public:
  // Called with an item that leaves the list.
  using ItemEvent = std::function<void(void* item)>;

  // A first block of q items (1 when q < 1) of z bytes each.
  TArrayList(std::int32_t q, std::int32_t z, TMemSrc eles = ElesMem(), TMemSrc mem = ElesMem());
  ~TArrayList() override;

  void* AddNil();
  void MonoSize(bool on) { FKoef = on ? 1 : 2; }
  // Releases every block and starts a new first block of the current capacity.
  void NilState();
  // Calls OnFreeItem for every item handed out, then releases every block.
  void Clear() override;
  void OnFreeItem(ItemEvent ev) { FOnFreeItem = std::move(ev); }

 private:
  void NewBlock(std::int32_t q);
  void NotifyItems();

  std::int32_t FCount = 0;   // items handed out
  std::int32_t FESize;       // item size, rounded up for alignment
  std::int32_t FCLim;        // capacity of the current block
  std::int32_t FKoef = 2;    // growth factor
  unsigned char* FBody = nullptr;
  std::int32_t FCoty = 0;    // items used in the current block
  ItemEvent FOnFreeItem;
  InstanceCount acount_;
};

// A tree node; the key bytes follow the header.
struct KAIDXNODE {
  bool red;
  KAIDXNODE* l;
  KAIDXNODE* r;
};

// The framework's ordered index: a red-black tree of fixed-size keys ordered by overridable
// comparisons.
class TAIndex : public TArrayList {
 public:
  // Called with a key that leaves the index.
  using KeyEvent = std::function<void(void* key)>;

  // Keys of z bytes, q nodes in the first block (32 when q < 1).
  TAIndex(std::int32_t q, std::int32_t z, TMemSrc eles = ElesMem(), TMemSrc mem = ElesMem());
  // Each key still in the tree is reported to OnFreeNode once.
  ~TAIndex() override;

  // Inserts a copy of the key after any equal keys; returns the stored key.
  void* AddKey(const void* key);
  // Removes one key equal to the given one and copies it back into key.
  bool DelKey(void* key);
  void* First();
  void* Next();
  // The first key whose leading part equals the given one; starts a walk there.
  // An exception from a comparison is shown in an error box and passed on.
  void* GFirstKey(const void* key);
  virtual void ClearTree();
  void OnFreeNode(KeyEvent ev) { FOnFreeNode = std::move(ev); }

  virtual void SKey(KAIDXNODE* node, const void* key);
  virtual int CompareKeys(const void* a, const void* b);
  virtual int CompareKeysShort(const void* a, const void* b);

  static void* GKey(KAIDXNODE* n) { return reinterpret_cast<unsigned char*>(n) + kKeyOffset; }
  static bool GRed(const KAIDXNODE* n) { return n && n->red; }
  static void SRed(KAIDXNODE* n, bool red) { if (n) n->red = red; }
  static KAIDXNODE* GLeft(const KAIDXNODE* n) { return n->l; }
  static void SLeft(KAIDXNODE* n, KAIDXNODE* x) { n->l = x; }
  static KAIDXNODE* GRight(const KAIDXNODE* n) { return n->r; }
  static void SRight(KAIDXNODE* n, KAIDXNODE* x) { n->r = x; }
  static KAIDXNODE* GPrevNest(const KAIDXNODE* n) { return n->l; }
  static void SPrevNest(KAIDXNODE* n, KAIDXNODE* x) { n->l = x; }

  std::int32_t KeySize() const { return FKeySize; }
  KAIDXNODE* Root() const { return Fmain; }

 private:
  static constexpr std::size_t kKeyOffset = (sizeof(KAIDXNODE) + 7) & ~std::size_t{7};

  KAIDXNODE* TakeNode(const void* key);
  void ReleaseNode(KAIDXNODE* n);
  void Insert(KAIDXNODE*& h, const void* key, bool sw, void*& stored);
  void MoveWalk(KAIDXNODE* gone, KAIDXNODE* succ, KAIDXNODE* pred);
  void* Reached(KAIDXNODE* n);
  void* FindFirstKey(const void* key);
  void NotifyKeys(KAIDXNODE* n);

  std::int32_t FKeySize;
  KAIDXNODE* Fmain = nullptr;
  KAIDXNODE* Fnest = nullptr;
  std::vector<unsigned char> FLastKey;
  bool FSGut = false;
  std::int32_t FQDel = 0;
  KeyEvent FOnFreeNode;
  // How the next Next resumes after the walk's key was deleted: 0 normally,
  // 1 the key buffer already holds the successor, 2 search after the buffer.
  std::int32_t FSGutNext = 0;
  InstanceCount icount_;
};

// A key tree whose list headers and node blocks live on private heaps.
class THAIndex : public TAIndex {
 public:
  THAIndex(std::int32_t q, std::int32_t z, HHEAP eles, HHEAP mem) : TAIndex(q, z, HeapMem(eles), HeapMem(mem)) {}
};
