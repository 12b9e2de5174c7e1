// Raw storage of the script language.
//
// Five counted kinds feed one MEMSTAT each (list items, owned texts, class
// property elements, module records, body buffers); module texts and macro texts
// are taken uncounted. Every block comes back zero-filled, and every give-back
// names the size the block was taken with:
//
//   auto* item = static_cast<Item*>(GetMemLst(sizeof(Item)));  ...  FreeMemLst(item, sizeof(Item));
//
// The module's own bump allocator and string pools (node blocks of 64 KB, string
// blocks of 8 KB) live here as well; see module.h for their use. Node blocks
// are the one kind that does not come back zero-filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/qbject.h"
#include "script/core/wyxtext.h"

extern MEMSTAT MemWyxLst, MemWyxTxt, MemWyxClp, MemWyxFre, MemWyxBop;

void* GetMemLst(std::size_t n);
void FreeMemLst(void* p, std::size_t n);
void* GetMemTxt(std::size_t n);
void FreeMemTxt(void* p, std::size_t n);
void* GetMemClp(std::size_t n);
void FreeMemClp(void* p, std::size_t n);
void* GetMemFre(std::size_t n);
void FreeMemFre(void* p, std::size_t n);
void* GetMemBop(std::size_t n);
void FreeMemBop(void* p, std::size_t n);
void* GetMemTex(std::size_t n);
void FreeMemTex(void* p, std::size_t n);
void* GetMemMac(std::size_t n);
void FreeMemMac(void* p, std::size_t n);

// Node blocks: a link to the previous block and the record area. Requests are
// rounded up to 8 bytes so that every record is aligned for its pointers.
inline constexpr std::size_t kNodeBlockSize = 65536;
inline constexpr std::size_t kNodeAlign = 8;
// A block of the node pool.
struct QYBSD {
  QYBSD* prv;  // the previous entry of the list
  alignas(kNodeAlign) std::uint8_t rec[kNodeBlockSize - sizeof(QYBSD*)];
};
inline constexpr std::int32_t kNodePayload = static_cast<std::int32_t>(sizeof(QYBSD::rec));
static_assert(sizeof(QYBSD) == kNodeBlockSize);

// String blocks: a link and consecutive short strings (length byte, bytes).
inline constexpr std::size_t kPoolBlockSize = 8192;
// A block of a string pool.
struct QYBST {
  QYBST* prv;  // the previous entry of the list
  std::uint8_t str[kPoolBlockSize - sizeof(QYBST*)];
};
inline constexpr std::int32_t kPoolPayload = static_cast<std::int32_t>(sizeof(QYBST::str));
static_assert(sizeof(QYBST) == kPoolBlockSize);

// A string pool: its newest block and the bytes used in it.
struct QYBSL {
  QYBST* bst;  // the newest block
  std::int32_t pnb;  // bytes used in it
};

// Takes a zero-filled string block linked to prv; gives one back.
QYBST* GetPoolBlock(QYBST* prv);
void FreePoolBlock(QYBST* b);

// Stores n bytes as a short string; nil for n = 0 or n > ShortStr::kMax. Equal texts are
// stored again each time.
PSTR PoolText(QYBSL& pool, const void* buf, std::int32_t n);
// The same for the bytes of s (nil for more than ShortStr::kMax bytes).
PSTR PoolStr(QYBSL& pool, std::string_view s);
// Frees every block of the pool, empties its head and returns the count freed.
std::int32_t FreePool(QYBSL& pool);
std::int32_t PoolBlocks(const QYBSL& pool);

// Takes a node block linked to prv (its records are not zeroed: each record is
// zeroed as it is taken from the block); gives back one block, or a chain from
// its newest block. A block may be given back on another thread than the one
// that took it.
QYBSD* GetNodeBlock(QYBSD* prv);
void FreeNodeBlock(QYBSD* b);
void FreeNodeBlocks(QYBSD* newest);
