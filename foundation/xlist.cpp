// Linked lists: elements, the built-in cursor, caller-held cursors and the
// descendants (locked list, text lines, pointer stack).
#include "foundation/xlist.h"

#include <stdexcept>

std::atomic<std::uint64_t> ListsMade{0}, ListsDestroyed{0};

TXList::TXList(TMemSrc eles, TMemSrc mem) : eles_(eles), mem_(mem), count_(MemXList) {
  ListsMade.fetch_add(1, std::memory_order_relaxed);
}

TXList::~TXList() {
  // By now BeforeRelease resolves to the empty base version, so a descendant with data behind its
  // bodies must free it in its own destructor.
  ReleaseAll();
  ListsDestroyed.fetch_add(1, std::memory_order_relaxed);
}

void* TXList::First() {
  FFor = true;
  return Reach(FFirst);
}

void* TXList::Last() {
  FFor = false;
  return Reach(FLast);
}

void* TXList::Next() {
  if (!Ftelek) return nullptr;
  return Reach(FFor ? Ftelek->next : Ftelek->prev);
}

void* TXList::NextPh() { return Ftelek ? Reach(Ftelek->next) : nullptr; }

void* TXList::PrevPh() { return Ftelek ? Reach(Ftelek->prev) : nullptr; }

void* TXList::AddMem(std::int32_t n) {
  if (n < 0) throw std::length_error("TXList.AddMem: negative size");
  Guard g(*this);
  // Both blocks are obtained before any link or counter changes, so a failed allocation leaves the
  // list as it was.
  void* body = MemGet(mem_, static_cast<std::size_t>(n));
  ELES* e;
  try {
    e = static_cast<ELES*>(MemGet(eles_, sizeof(ELES)));
  } catch (...) {
    MemFree(mem_, body, static_cast<std::size_t>(n));
    throw;
  }
  *e = ELES{body, n, FLast, nullptr, 0};
  (FLast ? FLast->next : FFirst) = e;
  FLast = e;
  ++FQnt;
  FMemUse += n;
  FMemEles += sizeof(ELES);
  Ftelek = e;
  return body;
}

void* TXList::AddMemZ(std::int32_t n) {
  // Held across AddMem, which takes the lock again, so no thread using the lock reaches the body
  // before it is zeroed.
  Guard g(*this);
  void* body = AddMem(n);
  FillMem(body, static_cast<std::size_t>(n), 0);
  return body;
}

void TXList::DelMem(const void* body) {
  if (!body) return;
  Guard g(*this);
  // Searches from the head by body address, so the cost grows with the position. If DelCurrent
  // throws, the cursor stays on the element in use.
  for (First(); Ftelek; Next()) {
    if (Ftelek->body == body) {
      DelCurrent();
      break;
    }
  }
  Ftelek = nullptr;
  FFor = true;
}

void TXList::DelCurrent() {
  ELES* e = Ftelek;
  // Checked before any link changes, so a refusal leaves the list whole.
  if (e->eus != 0)
    throw std::runtime_error("TXList.Del. Ftelek^.eus=" + std::to_string(e->eus) + "(<>0)");
  (e->prev ? e->prev->next : FFirst) = e->next;
  (e->next ? e->next->prev : FLast) = e->prev;
  --FQnt;
  Ftelek = nullptr;
  Release(e);
}

void TXList::Release(ELES* e) {
  // The hook runs while the body is still intact; the size is read before the header is wiped.
  BeforeRelease(e);
  const auto n = static_cast<std::size_t>(e->size);
  WipeMem(e->body, n);
  MemFree(mem_, e->body, n);
  FMemUse -= e->size;
  WipeMem(e, sizeof(ELES));
  MemFree(eles_, e, sizeof(ELES));
  FMemEles -= sizeof(ELES);
}

// Leaves the cursor on the element found: n = 3 takes First and two Next calls, and a later Next
// gives the fourth.
void* TXList::GetNum(std::int32_t n) {
  void* p = First();
  for (std::int32_t i = 1; i < n && p; ++i) p = Next();
  return p;
}

void TXList::ReleaseAll() {
  for (ELES* e = FFirst; e;) {
    // Release wipes the header, so the neighbour is read first.
    ELES* next = e->next;
    Release(e);
    e = next;
  }
  FFirst = FLast = Ftelek = nullptr;
  FQnt = 0;
}

void TXList::Clear() {
  Guard g(*this);
  ReleaseAll();
}

void TXList::LockNext(SLNELES& saved) {
  Guard g(*this);
  saved = SLNELES{Ftelek, FFor};
}

void TXList::UnLockNext(const SLNELES& saved) {
  Guard g(*this);
  Ftelek = saved.tel;
  FFor = saved.por;
}

void* TXList::Walked(SLNELES& saved, void* body) {
  // At the end the saved cursor keeps the last element reached, so a later GNextL on a forward
  // walk picks up elements appended since.
  if (body) saved = SLNELES{Ftelek, FFor};
  return body;
}

void* TXList::GFirstL(SLNELES& saved) {
  Guard g(*this);
  return Walked(saved, First());
}

void* TXList::GLastL(SLNELES& saved) {
  Guard g(*this);
  return Walked(saved, Last());
}

void* TXList::GNextL(SLNELES& saved) {
  Guard g(*this);
  // The step is made with the built-in cursor, so a held walk moves that one too.
  Ftelek = saved.tel;
  FFor = saved.por;
  return Walked(saved, Next());
}

TPList::TPList(TMemSrc eles, TMemSrc mem) : TXList(eles, mem), pcount_(MemPList) {}

TPList::~TPList() {
  // Empties the list while FTes still exists; the base destructor then finds nothing to release.
  CSLock l(FTes);
  ReleaseAll();
}

// The base destructor releases the elements; the lines behind them go first.
TSList::~TSList() {
  for (ELES* e = FFirst; e; e = e->next) DropLine(e);
}

void TSList::Adds(const std::string& s) {
  auto* line = new std::string(s);
  try {
    *static_cast<std::string**>(AddMemZ(sizeof(std::string*))) = line;
  } catch (...) {
    delete line;
    throw;
  }
  FPTekStr = line;
}

std::string TSList::Line(void* body) {
  // FEOL tells the end from a stored empty line, as both return "".
  FEOL = body == nullptr;
  return body ? **static_cast<std::string**>(body) : std::string();
}

std::string TSList::FirstS() { return Line(First()); }

std::string TSList::NextS() { return Line(Next()); }

void TSList::DropLine(ELES* e) {
  auto*& line = *static_cast<std::string**>(e->body);
  if (line == FPTekStr) FPTekStr = nullptr;
  delete line;
  line = nullptr;
}

void TSList::BeforeRelease(ELES* e) { DropLine(e); }

void TStackList::Push(void* p) { *static_cast<void**>(AddMem(sizeof(void*))) = p; }

void* TStackList::Pop() {
  void* body = Last();
  if (!body) return nullptr;
  // Read before DelMem, which wipes and frees the body.
  void* p = *static_cast<void**>(body);
  DelMem(body);
  return p;
}
