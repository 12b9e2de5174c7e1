// NTX index navigation (the in-order walk of a Clipper-style B-tree of 1024-byte
// pages) through a small page cache.
//
//   NTXCTX ctx;
//   if (!AttachNtx(ctx, "orders.ntx", 4, 0)) ...      // file opened, 4 empty slots
//   StartNtx(ctx, rootOffset, false);                  // before the first key
//   for (std::int32_t rec; NextKNTX(ctx, rec);) ...    // record numbers in key order
//   DetachNtx(ctx);
//
// Page: item count (16-bit) at 0, count + 1 item offsets (16-bit) at 2; each item:
// child page offset (32-bit, 0 in a leaf), record number (32-bit), key bytes; the
// last item carries only the rightmost child. Every page is checked when it is
// loaded (offset table and item offsets inside the page, the whole page read); a
// bad page is an I/O failure: status 3 and a false step, never a read outside it.
// The cache replaces pages in the order they were loaded, not by use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "localdata/typedfile.h"

inline constexpr int kNtxPage = 1024;
inline constexpr std::uint16_t QPreRecuf = 16;   // deepest level of the descent stack
inline constexpr std::uint16_t kNtxPosBlock = 102;
inline constexpr std::uint16_t kNtxStatusIo = 3;

// A cached page of an NTX index file, with its offset and age.
struct NTXSLOT {
  std::uint8_t page[kNtxPage] = {};
  std::int32_t offset = 0;  // the page's offset in the file
  std::uint16_t age = 0;  // its age: the slot used longest ago is reloaded first
  bool dirty = false;  // changed since it was read
};

// One step of the descent through an NTX index: the page and the item in it.
struct NTXSTEP {
  std::int32_t page = 0;  // the page's offset
  std::uint16_t item = 0;  // the item number within it
};

// An open NTX index: its file, page cache and descent stack.
struct NTXCTX {
  TFileVar f;  // the index file
  bool open = false;  // the file is open
  std::uint16_t qslot = 0;  // the number of cached pages
  std::uint16_t cur = 0;                   // 1-based current slot, 0 after a failed load
  std::vector<NTXSLOT> slots;  // the page cache
  std::uint8_t mode = 0;                   // 1: dirty slots are written back
  NTXSTEP stack[QPreRecuf + 1];            // levels 1..QPreRecuf
  std::uint16_t level = 0;  // the current level of the descent
  std::uint16_t status = 0;  // 0, or kNtxStatusIo after a failed read or write
  std::uint16_t item = 0;                  // item number within the current page
};

// Opens the index file and gives the context qslot empty slots of ages 1..qslot.
bool AttachNtx(NTXCTX& ctx, const std::string& path, std::uint16_t qslot, std::uint8_t mode);
// Writes dirty slots back and closes the file.
void DetachNtx(NTXCTX& ctx);
// Places the walk at the root: before its first item, or after its last (atEnd).
bool StartNtx(NTXCTX& ctx, std::int32_t root, bool atEnd);

std::uint16_t LoadPageNtx(NTXCTX& ctx, std::int32_t offset);
bool FlushPageNtx(NTXCTX& ctx, std::uint16_t& slot, std::int32_t offset);

bool NextKNTX(NTXCTX& ctx, std::int32_t& recno);
bool PrevKNTX(NTXCTX& ctx, std::int32_t& recno);
bool CurKNTX(NTXCTX& ctx, std::int32_t& recno);
// A new 102-byte position block (KGetMem; the caller frees 102 bytes).
std::uint16_t TagFixPosNtx(std::int32_t recno, NTXCTX& ctx, void*& block);
std::int32_t TagPosNtx(NTXCTX& ctx, const void* block);

// Messages of the record layer's yellow message window (kind 4); until a window
// layer installs itself they go to the data-error log.
using MessK4Proc = void (*)(const std::string& text);
void SetMessK4(MessK4Proc proc);
void MessK4(const std::string& text);
