// NTX index navigation and its page cache. See ntx.h.
#include "localdata/ntx.h"

#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/lebytes.h"
#include "foundation/qbject.h"
#include "localdata/filelc.h"

namespace {

// Walks a B-tree index in key order, either way, keeping its place as a stack of page offsets and
// item numbers instead of pointers into pages. A step reloads the page of its level through the
// slot cache, then goes down into a child, returns a record number, or climbs to a level that
// still has a key to give. AttachNtx must come first and StartNtx before the first step. A page
// that cannot be loaded ends a step with status 3; running off either end sends a message and
// leaves the status alone.
MessK4Proc gMessK4 = nullptr;


std::uint16_t Count(const std::uint8_t* page) { return GetU16(page); }
std::uint16_t ItemAt(const std::uint8_t* page, std::uint16_t k) {
  return GetU16(page + 2 + 2 * (k - 1));
}

// The offset table and every item (child and record number) lie inside the page.
bool ValidPage(const std::uint8_t* page) {
  // Computed in 32 bits, so that a count of 65535 cannot wrap to 0 items and pass. A count of 600
  // needs 2 + 2 * 601 = 1204 bytes and is refused.
  const std::uint32_t items = Count(page) + 1u;
  if (2 + 2 * items > kNtxPage) return false;
  // An item offset of 1020 would end at 1028 and is refused; 1016 is the last one accepted. Key
  // bytes are not checked.
  for (std::uint16_t k = 1; k <= items; ++k)
    if (ItemAt(page, k) + 8u > kNtxPage) return false;
  return true;
}

// Needs cur to be nonzero. A failed load sets it to 0, so callers return before they touch the
// page.
const std::uint8_t* Page(const NTXCTX& ctx) { return ctx.slots[ctx.cur - 1].page; }
std::int32_t ChildOf(const NTXCTX& ctx, std::uint16_t k) {
  return GetI32(Page(ctx) + ItemAt(Page(ctx), k));
}
std::int32_t RecOf(const NTXCTX& ctx, std::uint16_t k) {
  return GetI32(Page(ctx) + ItemAt(Page(ctx), k) + 4);
}

// The status tells a failed load from the end of the index, since the step returns false with
// record 0 in both cases.
bool IoFail(NTXCTX& ctx, std::int32_t& recno) {
  ctx.status = kNtxStatusIo;
  recno = 0;
  return false;
}

// Loads the page of the current level and takes its item number.
bool Reload(NTXCTX& ctx) {
  // Needed even when the level has not changed: a cache with fewer slots than the tree has levels
  // may have replaced this page since.
  if (!LoadPageNtx(ctx, ctx.stack[ctx.level].page)) return false;
  ctx.item = ctx.stack[ctx.level].item;
  return true;
}

// One level down to child, whose item number becomes item (or its count + 1).
bool Descend(NTXCTX& ctx, std::int32_t child, bool atEnd, const char* who) {
  // The level rises only after the page has loaded, so a failed descent leaves the stack on the
  // parent. The steps rely on this: a level still at QPreRecuf means the limit was hit, a lower
  // one that the load failed.
  if (ctx.level >= QPreRecuf) {
    MessK4(std::string(who) + ": превышено ограничение QPreRecuf"_w);
    return false;
  }
  if (!LoadPageNtx(ctx, child)) return false;
  ++ctx.level;
  ctx.item = atEnd ? static_cast<std::uint16_t>(Count(Page(ctx)) + 1) : 0;
  ctx.stack[ctx.level] = {child, ctx.item};
  return true;
}

bool ValidLevel(const NTXCTX& ctx) { return ctx.level >= 1 && ctx.level <= QPreRecuf && ctx.qslot > 0; }

}  // namespace

void SetMessK4(MessK4Proc proc) { gMessK4 = proc; }
void MessK4(const std::string& text) {
  if (gMessK4)
    gMessK4(text);
  else
    LogErrData(text);
}

bool AttachNtx(NTXCTX& ctx, const std::string& path, std::uint16_t qslot, std::uint8_t mode) {
  ctx.f.name = path;
  std::uint32_t err = 0;
  ResetRecK(ctx.f, err, 1);
  ctx.open = err == 0;
  ctx.qslot = qslot;
  ctx.slots.assign(qslot, NTXSLOT{});
  // Offset -1 marks an empty slot; the default 0 would pass for a cached page at file offset 0.
  for (std::uint16_t i = 0; i < qslot; ++i) ctx.slots[i].offset = -1, ctx.slots[i].age = static_cast<std::uint16_t>(i + 1);
  ctx.mode = mode;
  ctx.cur = 0;
  ctx.level = 0;
  ctx.status = ctx.open ? 0 : kNtxStatusIo;
  return ctx.open;
}

void DetachNtx(NTXCTX& ctx) {
  // Must precede the close, because FlushPageNtx writes nothing once open is false.
  for (std::uint16_t s = 1; s <= ctx.qslot; ++s) FlushPageNtx(ctx, s, 0);
  if (ctx.open) CloseK(ctx.f);
  ctx.open = false;
}

bool StartNtx(NTXCTX& ctx, std::int32_t root, bool atEnd) {
  // If the root cannot be loaded the level stays 0, and later steps return false.
  ctx.level = 0;
  if (!Descend(ctx, root, atEnd, "StartNtx")) return false;
  return true;
}

std::uint16_t LoadPageNtx(NTXCTX& ctx, std::int32_t offset) {
  // Refused before the search, since -1 would match an empty slot.
  if (offset < 0 || ctx.qslot == 0) return ctx.cur = 0;
  for (std::uint16_t s = 1; s <= ctx.qslot; ++s)
    if (ctx.slots[s - 1].offset == offset) return ctx.cur = s;
  std::uint16_t pick = 1;
  for (std::uint16_t s = 2; s <= ctx.qslot; ++s)
    if (ctx.slots[s - 1].age < ctx.slots[pick - 1].age) pick = s;
  // If the write fails, the slot keeps its old page and its dirty mark, and the load fails.
  if (!FlushPageNtx(ctx, pick, 0)) return ctx.cur = 0;
  NTXSLOT& slot = ctx.slots[pick - 1];
  slot.offset = offset;
  slot.age = ctx.qslot;
  slot.dirty = false;
  bool ok = true;
  if (ctx.open) {
    SeekK(ctx.f, offset);
    ok = RdDsn(ctx.f, slot.page, kNtxPage) && DsnCount() == kNtxPage;
  } else {
    // Zeros read as a page with no keys and no child, so a walk without a file finds an empty
    // index.
    std::memset(slot.page, 0, kNtxPage);
  }
  // With ages 1, 2, 3, 4 a miss takes the first slot, gives it 4 and lowers the others to 1, 2, 3,
  // so the lowest age stays the oldest load.
  for (std::uint16_t s = 1; s <= ctx.qslot; ++s)
    if (s != pick && ctx.slots[s - 1].age > 0) --ctx.slots[s - 1].age;
  if (!ok || !ValidPage(slot.page)) {
    slot.offset = -1;  // a page that failed never serves a later request
    return ctx.cur = 0;
  }
  return ctx.cur = pick;
}

// A nonzero offset first moves the slot to that place in the file. True also covers having nothing
// to write; false means a failed write, after which the slot stays dirty.
bool FlushPageNtx(NTXCTX& ctx, std::uint16_t& slot, std::int32_t offset) {
  if (slot < 1 || slot > ctx.qslot) return true;
  NTXSLOT& s = ctx.slots[slot - 1];
  if (offset != 0) s.offset = offset;
  if (!s.dirty || ctx.mode != 1 || !ctx.open || s.offset <= 0) return true;
  SeekK(ctx.f, s.offset);
  if (!WrDsn(ctx.f, s.page, kNtxPage)) return false;
  s.dirty = false;
  return true;
}

// Child k holds the keys before key k, so the walk goes down first and gives key k on the way back
// up. With two keys per page, a leaf gives records 1 and 2, its item 3 has no child, and the climb
// gives the parent's key 1, record 3.
bool NextKNTX(NTXCTX& ctx, std::int32_t& recno) {
  recno = 0;
  if (!ValidLevel(ctx)) return false;
  for (;;) {
    if (!Reload(ctx)) return IoFail(ctx, recno);
    const std::uint16_t count = Count(Page(ctx));
    ctx.stack[ctx.level].item = ++ctx.item;
    const std::int32_t child = ctx.item <= count + 1 ? ChildOf(ctx, ctx.item) : 0;
    if (child == 0 && ctx.item <= count) return recno = RecOf(ctx, ctx.item), true;
    if (child != 0) {
      if (!Descend(ctx, child, false, "NextKNTX")) return ctx.level < QPreRecuf ? IoFail(ctx, recno) : false;
      continue;
    }
    for (;;) {
      if (--ctx.level == 0) {
        // Level 0 would make every later step fail; at level 1 PrevKNTX can turn back from the
        // end.
        ctx.level = 1;
        MessK4("NextKNTX: вершинная страница (qRecuf<=0)"_w);
        return false;
      }
      if (!Reload(ctx)) return IoFail(ctx, recno);
      if (ctx.item >= 1 && ctx.item <= Count(Page(ctx))) return recno = RecOf(ctx, ctx.item), true;
    }
  }
}

// Enters child k at its end; after a climb the item is lowered before it is read, which gives key
// k - 1.
bool PrevKNTX(NTXCTX& ctx, std::int32_t& recno) {
  recno = 0;
  if (!ValidLevel(ctx)) return false;
  for (;;) {
    if (!Reload(ctx)) return IoFail(ctx, recno);
    const std::uint16_t count = Count(Page(ctx));
    if (ctx.item > count + 1) ctx.item = static_cast<std::uint16_t>(count + 1);
    const std::int32_t child = ctx.item >= 1 ? ChildOf(ctx, ctx.item) : 0;
    if (child != 0) {
      if (!Descend(ctx, child, true, "PrevKNTX")) return ctx.level < QPreRecuf ? IoFail(ctx, recno) : false;
      continue;
    }
    for (;;) {
      if (ctx.item > 0) ctx.stack[ctx.level].item = --ctx.item;
      if (ctx.item != 0) return recno = RecOf(ctx, ctx.item), true;
      if (--ctx.level == 0) {
        ctx.level = 1;
        MessK4("PrevKNTX: вершинная страница (qRecuf=0)"_w);
        return false;
      }
      if (!Reload(ctx)) return IoFail(ctx, recno);
    }
  }
}

bool CurKNTX(NTXCTX& ctx, std::int32_t& recno) {
  recno = 0;
  if (!ValidLevel(ctx)) return false;
  if (!Reload(ctx)) return IoFail(ctx, recno);
  // Standing before the first key or after the last is no failure, so the status is left alone.
  if (ctx.item < 1 || ctx.item > Count(Page(ctx))) return false;
  recno = RecOf(ctx, ctx.item);
  return true;
}

// Level l starts at 4 + (l - 1) * 6, so level 3 has its page at 16 and its item at 20. Sixteen
// levels end at byte 100, where the depth goes; unused levels stay zero.
std::uint16_t TagFixPosNtx(std::int32_t recno, NTXCTX& ctx, void*& block) {
  std::uint8_t* p = nullptr;
  KGetMem(p, kNtxPosBlock);
  std::memset(p, 0, kNtxPosBlock);
  PutU32(p, static_cast<std::uint32_t>(recno));
  const std::uint16_t levels = ctx.level <= QPreRecuf ? ctx.level : QPreRecuf;
  for (std::uint16_t l = 1; l <= levels; ++l) {
    PutU32(p + 4 + (l - 1) * 6, static_cast<std::uint32_t>(ctx.stack[l].page));
    PutU16(p + 8 + (l - 1) * 6, ctx.stack[l].item);
  }
  PutU16(p + 100, levels);
  block = p;
  return kNtxPosBlock;
}

// Reads back only the record number; the saved stack is not put into the context.
std::int32_t TagPosNtx(NTXCTX&, const void* block) {
  return block ? GetI32(static_cast<const std::uint8_t*>(block)) : 0;
}
