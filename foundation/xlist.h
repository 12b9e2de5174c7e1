// Linked lists: the framework's workhorse container.
//
// TXList is a doubly linked list of elements, each owning one body of raw bytes
// that the caller fills; a body never moves while its element lives. One built-in
// cursor with a direction serves the common walk:
//
//   for (auto* p = list.First(); p; p = list.Next()) ...   // forward
//   for (auto* p = list.Last(); p; p = list.Next()) ...    // backward
//
// Nested or concurrent walks keep their cursor in an SLNELES of their own:
//
//   SLNELES c;  for (auto* p = list.GFirstL(c); p; p = list.GNextL(c)) ...
//
// Positions are 1-based. Released bodies and headers are zero-filled. Bodies are
// raw bytes: only trivially copyable data may be kept in them.
//
// TPList adds a re-entrant lock taken by every change and by the caller-held
// walks. A caller-held cursor only names an element; a thread that deletes
// elements while others walk must hold Lock around each whole walk.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/memsrc.h"
#include "foundation/qbject.h"
#include "foundation/threads.h"

// Element header: what a TXList keeps in front of each element (body, size,
// neighbours, use count), taken from the list's memory when the element is added.
struct ELES {
  void* body;
  std::int32_t size;  // body size in bytes
  ELES* prev;
  ELES* next;
  std::int32_t eus;   // use count: an element in use elsewhere may not be deleted
};

// A saved cursor: the element and the direction (true = forward).
struct SLNELES {
  ELES* tel = nullptr;
  bool por = true;
};

// Lists made and lists destroyed, for diagnosis.
extern std::atomic<std::uint64_t> ListsMade, ListsDestroyed;

// A doubly linked list of variable-size element bodies with a built-in cursor.
class TXList : public TQbject {
 public:
  // Headers come from eles, bodies from mem.
  explicit TXList(TMemSrc eles = ElesMem(), TMemSrc mem = ElesMem());
  TXList(const TXList&) = delete;
  TXList& operator=(const TXList&) = delete;
  ~TXList() override;

  // Built-in cursor; each returns the body reached or null.
  void* First();
  void* Last();
  void* Next();
  void* NextPh();
  void* PrevPh();
  void* Flow() const { return Ftelek ? Ftelek->body : nullptr; }
  std::int32_t SizeFlow() const { return Ftelek ? Ftelek->size : 0; }
  // The element under the built-in cursor, for its use count.
  ELES* Telek() const { return Ftelek; }

  // Appends an element with an n-byte body and moves the cursor to it.
  void* AddMem(std::int32_t n);
  void* AddMemZ(std::int32_t n);
  // Deletes the first element with this body; the cursor becomes null.
  void DelMem(const void* body);
  // The n-th body (n <= 1 gives the first), null past the end.
  void* GetNum(std::int32_t n);

  virtual void Clear();
  virtual void Lock() {}
  virtual void UnLock() {}

  void LockNext(SLNELES& saved);
  void UnLockNext(const SLNELES& saved);
  void* GFirstL(SLNELES& saved);
  void* GLastL(SLNELES& saved);
  void* GNextL(SLNELES& saved);

  std::int32_t Count() const { return FQnt; }

 protected:
  // Holds the list's lock for a scope.
  using Guard = ScopedLock<TXList>;

  // Called for each element just before it is released; lets a list that keeps
  // owned data behind its bodies give it back.
  virtual void BeforeRelease(ELES*) {}
  // Releases every element; used by Clear and by the destructors.
  void ReleaseAll();

  ELES* FFirst = nullptr;
  ELES* FLast = nullptr;
  std::int32_t FQnt = 0;
  ELES* Ftelek = nullptr;
  bool FFor = true;
  std::int64_t FMemEles = 0;  // bytes held in headers
  std::int64_t FMemUse = 0;   // bytes held in bodies

 private:
  void* Reach(ELES* e) {
    Ftelek = e;
    return e ? e->body : nullptr;
  }
  void* Walked(SLNELES& saved, void* body);
  void DelCurrent();
  void Release(ELES* e);

  TMemSrc eles_, mem_;
  InstanceCount count_;
};

// A list shared between threads.
class TPList : public TXList {
 public:
  explicit TPList(TMemSrc eles = ElesMem(), TMemSrc mem = ElesMem());
  ~TPList() override;
  void Lock() override { EnterCS(FTes); }
  void UnLock() override { LeaveCS(FTes); }

 private:
  THECSE FTes;
  InstanceCount pcount_;
};

// A list whose headers and bodies live on private heaps.
class THList : public TXList {
 public:
  THList(HHEAP eles, HHEAP mem) : TXList(HeapMem(eles), HeapMem(mem)) {}
};

// A list of text lines.
class TSList : public TXList {
 public:
  TSList() = default;
  ~TSList() override;

  // Appends a line and makes it the current one.
  void Adds(const std::string& s);
  // The first or next line by the built-in cursor; "" with EOL() true past the end.
  std::string FirstS();
  std::string NextS();
  bool EOL() const { return FEOL; }
  // The current line, replaceable in place; null before the first line and
  // after the current line is deleted.
  std::string* PTekStr() const { return FPTekStr; }

 protected:
  void BeforeRelease(ELES* e) override;

 private:
  std::string Line(void* body);
  void DropLine(ELES* e);

  bool FEOL = false;
  std::string* FPTekStr = nullptr;
};

// A stack of pointers kept as the elements of a TXList: Push adds one at the
// end, Pop takes the last one back.
class TStackList : public TXList {
 public:
  void Push(void* p);
  // The last pushed pointer, removed from the stack; null when empty.
  void* Pop();
};
