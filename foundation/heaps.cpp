// Private heaps over malloc; see heaps.h.
#include "foundation/heaps.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>

#include "foundation/cp1251.h"
#include "foundation/handles.h"
#include "foundation/msgbox.h"
#include "foundation/qbject.h"

namespace {

// Every block carries this header, linking it into its heap's list.
struct alignas(std::max_align_t) BlockHead {
  BlockHead* prev;
  BlockHead* next;
  std::uint64_t size;
  // Handle of the heap that gave the block; Free refuses when it differs from the handle passed
  // in.
  HHEAP heap;
};

// A private heap: the blocks it gave and whether a failure raises.
class KHeap : public KObject {
 public:
  explicit KHeap(bool raise) : raise_(raise) {}
  // Unlink moves head_ on, so the loop ends with an empty list. No lock is needed: callers of
  // Alloc and Free hold a shared_ptr to the heap, so none can still be inside.
  ~KHeap() override {
    while (head_) Unlink(head_);
  }

  void* Alloc(HHEAP self, std::int64_t size) {
    // The range is checked before the cast, as a negative size would turn into a huge unsigned
    // one. Size 0 still allocates the header and so yields a non-null block.
    void* raw = size >= 0 && size <= kHeapBlockMax ? std::malloc(sizeof(BlockHead) + static_cast<std::size_t>(size))
                                               : nullptr;
    if (!raw) return nullptr;
    auto* b = new (raw) BlockHead{nullptr, nullptr, static_cast<std::uint64_t>(size), self};
    std::lock_guard<std::mutex> lock(mu_);
    b->next = head_;
    if (head_) head_->prev = b;
    head_ = b;
    CntGet(MemHeapBlocks, b->size);
    return b + 1;
  }

  // The block must be a live one from Alloc, because its header is read from the bytes just before
  // it.
  bool Free(HHEAP self, void* block) {
    BlockHead* b = static_cast<BlockHead*>(block) - 1;
    std::lock_guard<std::mutex> lock(mu_);
    if (b->heap != self) return false;
    Unlink(b);
    return true;
  }

  bool raise() const { return raise_; }

 private:
  // Free calls this with mu_ held. The size is counted before the header is freed with its block.
  void Unlink(BlockHead* b) {
    if (b->prev) b->prev->next = b->next;
    else head_ = b->next;
    if (b->next) b->next->prev = b->prev;
    CntFree(MemHeapBlocks, b->size);
    b->heap = 0;
    std::free(b);
  }

  std::mutex mu_;
  BlockHead* head_ = nullptr;
  bool raise_;
};

}  // namespace

HHEAP HeapData = 0, HeapJes = 0, HeapSpare = 0, HeapHDL = 0;

HHEAP KHeapCreate(std::uint32_t /*initialSize: the heap grows on demand*/, bool raise) {
  return KHandleAdd(std::make_shared<KHeap>(raise));
}

HHEAP KHeapCreate1M() { return KHeapCreate(1048576, true); }

// The type check keeps a handle of some other kernel object from being removed here.
bool KHeapDestroy(HHEAP heap) { return KHandleAs<KHeap>(heap) && KHandleRemove(heap); }

void* KHeapAlloc(HHEAP heap, std::int64_t size) {
  auto h = KHandleAs<KHeap>(heap);
  void* p = h ? h->Alloc(heap, size) : nullptr;
  if (p) return p;
  // An unknown heap has no raise flag to ask, so it throws std::bad_alloc too.
  if (!h || h->raise()) throw std::bad_alloc();
  MessageError("Выделение памяти закончилось неудачей."_w + std::string(10, ' ') + "\r\n" +
                   "Программа будет остановлена."_w,
               "KHeapAlloc");
  throw std::runtime_error("KHeapAlloc");
}

bool KHeapFree(HHEAP heap, void*& block) {
  auto h = KHandleAs<KHeap>(heap);
  // The heap is looked up before the block is touched, since a destroyed heap has already freed
  // its headers. On failure the caller's pointer is kept.
  if (!block || !h || !h->Free(heap, block)) return false;
  block = nullptr;
  return true;
}

void InitHeapData() { HeapData = KHeapCreate(1048576, true); }
void InitHeapJes() { HeapJes = KHeapCreate(100000, true); }
void InitHeapSpare() { HeapSpare = KHeapCreate(100000, true); }
void InitHeapHDL() { HeapHDL = KHeapCreate(100000, true); }
void DoneHeapData() { KHeapDestroy(HeapData); HeapData = 0; }
void DoneHeapJes() { KHeapDestroy(HeapJes); HeapJes = 0; }
void DoneHeapSpare() { KHeapDestroy(HeapSpare); HeapSpare = 0; }
void DoneHeapHDL() { KHeapDestroy(HeapHDL); HeapHDL = 0; }
