// Paged object file: pages and their slots, lists, stored items and the object
// operations of TBufsOLi.
#include "foundation/pagedfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/gronsfeld.h"
#include "foundation/lebytes.h"
#include "foundation/logfile.h"
#include "foundation/replacefile.h"
#include "foundation/otree.h"
#include "foundation/shortstr.h"
#include "foundation/syserr.h"
#include "foundation/sysinfo.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A page is a 16-byte header, a directory of 2-byte entries growing upwards, free space, and then
// the data of the slots growing down from the page end. Header bytes: 0 kind, 1-4 previous page of
// the chain, 5-8 next page, 9-10 number of directory entries, 11-12 first free slot, 13-14 offset
// of the lowest data byte, 15 changed flag.
constexpr int kPageHead = 16;
// Two six-byte HOBPs, the name and the parameter list. A descriptor slot longer than this carries
// the object's child list right behind them.
constexpr int kDeskSize = 12;
// Name HOBP at 0, value HOBP at 6, type byte at 12.
constexpr int kParRecSize = 13;
// The longest text that a single length byte can count.
constexpr int kPiece = 255;
// The kind of a record on a page of the file.
enum Kind { kFree = 1, kObj = 2, kText = 3, kFixed = 4, kName = 5 };

HOBP GHobp(const unsigned char* p) { return {GetU32(p), GetU16(p + 4)}; }
// The slot number fills the low 16 bits, so two different places cannot share a key.
std::uint64_t Key(HOBP h) { return std::uint64_t{h.page} << 16 | h.plot; }
void PHobp(unsigned char* p, HOBP h) {
  PutU32(p, h.page);
  PutU16(p + 4, h.plot);
}

// Page header fields.
int Tag(const OPPG& p) { return p[0]; }
std::uint32_t Tnp(const OPPG& p) { return GetU32(&p[1]); }
std::uint32_t Tnn(const OPPG& p) { return GetU32(&p[5]); }
int Upn(const OPPG& p) { return static_cast<int>(GetU16(&p[9])); }
int Nup(const OPPG& p) { return static_cast<int>(GetU16(&p[11])); }
int Ofr(const OPPG& p) { return static_cast<int>(GetU16(&p[13])); }
// Slots are numbered from 1, so entry 1 lies at offset 16 and entry 3 at 20. That leaves 0 free to
// mean "no slot" at the end of the free list.
int Entry(const OPPG& p, int k) { return static_cast<int>(GetU16(&p[kPageHead + 2 * (k - 1)])); }
void SetTnp(OPPG& p, std::uint32_t v) { PutU32(&p[1], v); }
void SetTnn(OPPG& p, std::uint32_t v) { PutU32(&p[5], v); }
void SetUpn(OPPG& p, int v) { PutU16(&p[9], static_cast<std::uint16_t>(v)); }
void SetNup(OPPG& p, int v) { PutU16(&p[11], static_cast<std::uint16_t>(v)); }
void SetOfr(OPPG& p, int v) { PutU16(&p[13], static_cast<std::uint16_t>(v)); }
void SetEntry(OPPG& p, int k, int v) { PutU16(&p[kPageHead + 2 * (k - 1)], static_cast<std::uint16_t>(v)); }
// The flag lies inside the page itself, so it goes to the disk with the page; Page clears it after
// a load and Save after a successful write.
void Changed(OPPG& p) { p[15] = 1; }
// With no directory entries and ofr at the page end, everything behind the header is free. The
// kind and the chain links are wiped too, so a linked page must be unlinked first.
void EmptyPage(OPPG& p) {
  p.fill(0);
  SetOfr(p, kOpPageSize);
}
// A directory entry in use holds an offset at or above ofr; a free one holds a
// slot number, which is always below ofr on a sound page.
bool Used(const OPPG& p, int k) { return Entry(p, k) >= Ofr(p); }

[[noreturn]] void Fail(std::uint32_t code, const std::string& text) { throw EBufsOLi(code, text); }
[[noreturn]] void Corrupt(const std::string& what) {
  Fail(kOpErrCorrupt, "TBufsOLi: "_w + what);
}

std::string Caption(FINBAT t) { return t < kFinbatCount ? std::string(FinbatEnum.eca[t]) : "???"; }
bool IsText(FINBAT t) { return t == fbtStrn || t == fbtLStr; }

// Builds a length byte followed by the text. The caller keeps s within kPiece bytes: a length of
// 256 would be stored as 0.
Bytes ShortBytes(std::string_view s) {
  Bytes b(1 + s.size());
  b[0] = static_cast<unsigned char>(s.size());
  std::memcpy(b.data() + 1, s.data(), s.size());
  return b;
}

}  // namespace

std::string HobpText(HOBP p) { return std::to_string(p.page) + ":" + std::to_string(p.plot); }

// Fixed layout: sgn at 0, ver at 2, qpg at 4, root at 8 (six bytes), the eight chain heads from 14
// to 45 and fob at 46. The rest of the header is written as zeros. HfopDecode must follow the same
// offsets.
void HfopEncode(const HFOP& h, unsigned char* out) {
  std::memset(out, 0, kOpHeaderSize);
  PutU16(out, h.sgn);
  PutU16(out + 2, h.ver);
  PutU32(out + 4, h.qpg);
  PHobp(out + 8, h.root);
  for (int i = 0; i < 8; ++i) PutU32(out + 14 + 4 * i, h.enli[i]);
  PutU32(out + 46, h.fob);
}

HFOP HfopDecode(const unsigned char* in) {
  HFOP h;
  h.sgn = GetU16(in);
  h.ver = GetU16(in + 2);
  h.qpg = GetU32(in + 4);
  h.root = GHobp(in + 8);
  for (int i = 0; i < 8; ++i) h.enli[i] = GetU32(in + 14 + 4 * i);
  h.fob = GetU32(in + 46);
  return h;
}

// ---- page cache and extra files

OPPG* TPGAIdx::AddBuf(std::uint32_t n) {
  // Each page has its own heap buffer, so a reference to one page stays good while others are
  // added. Adding n again would free the buffer that older references to n point into.
  auto& slot = FBfl[n];
  slot = std::make_unique<OPPG>();
  slot->fill(0);
  return slot.get();
}

// yLoad tells the caller that the buffer is new and zeroed, and that the page's bytes still have
// to be read into it.
OPPG* TPGAIdx::GetBuf(std::uint32_t n, bool& yLoad) {
  auto it = FBfl.find(n);
  yLoad = it == FBfl.end();
  return yLoad ? AddBuf(n) : it->second.get();
}

// ---- opening

TBufsOLi::TBufsOLi(TObjeList* obj, std::string path, FHANDLE h, std::string_view key1, std::string_view key2)
    : FObj(obj), FWay(std::move(path)), Fhnd(h), Fgsf(key1), Fgst(key2) {}

TBufsOLi::~TBufsOLi() {
  if (Fhnd != kBadHandle) FClose(Fhnd);
}

// Nothing reaches path before the first Save, which writes the whole file:
// a file already there stays as it is until then.
std::unique_ptr<TBufsOLi> TBufsOLi::Create(TObjeList* obj, const std::string& path, std::string_view key1,
                                           std::string_view key2, std::uint32_t& err) {
  err = 0;
  std::unique_ptr<TBufsOLi> f(new TBufsOLi(obj, path, kBadHandle, key1, key2));
  f->Fhef.sgn = kOpSignature;
  f->Fhef.ver = kOpVersion;
  f->FIsGsf = !key1.empty();
  f->Fhef.fob = f->FIsGsf ? 1u << fobGronsfeld : 0;
  // The descriptor is stored empty first, because its slot must exist before SaveDesk can fill in
  // the place of the name.
  const unsigned char zero[kDeskSize] = {};
  const HOBP root = f->Store(kObj, zero, kDeskSize);
  f->SaveDesk(root, f->StoreName(obj->Name()), HOBP{});
  f->Fhef.root = root;
  // Marked as loaded: the file holds nothing for this object that the tree does not have.
  f->Place(obj, root, true);
  return f;
}

// Checks the header against the file size, then lets Verify walk all that the root reaches before
// any object is placed. On failure the result is null and err holds the code; obj is not given a
// place.
std::unique_ptr<TBufsOLi> TBufsOLi::Open(TObjeList* obj, const std::string& path, std::string_view key1,
                                         std::string_view key2, std::uint32_t& err) {
  FHANDLE h;
  if (!FOpen(h, path, err)) return nullptr;
  // Only for failures before the TBufsOLi exists. From then on its destructor closes the handle,
  // and calling this as well would close it twice.
  auto fail = [&](std::uint32_t code) {
    FClose(h);
    err = code;
    return nullptr;
  };
  unsigned char head[kOpHeaderSize];
  std::uint32_t got = 0;
  const std::int64_t size = FSize64(h);
  if (size < 0) return fail(SysLastError());
  if (!FRead(h, head, kOpHeaderSize, got)) return fail(SysLastError());
  if (got < static_cast<std::uint32_t>(kOpHeaderSize)) return fail(kOpErrTruncated);
  const HFOP hef = HfopDecode(head);
  if (hef.sgn != kOpSignature || hef.ver != kOpVersion) return fail(kOpErrCorrupt);
  // The size is divided rather than qpg multiplied, so a partial page at the end does not count.
  // With room for 3.5 pages, a header claiming 4 is refused.
  if (static_cast<std::int64_t>(hef.qpg) > (size - kOpHeaderSize) / kOpPageSize) return fail(kOpErrTruncated);
  if (hef.root.Nil() || hef.root.page > hef.qpg) return fail(kOpErrCorrupt);
  for (std::uint32_t e : hef.enli)
    if (e > hef.qpg) return fail(kOpErrCorrupt);
  // The flag in the file decides whether pages are unscrambled. Keys passed for a file without the
  // flag are kept but not applied.
  const bool scrambled = hef.fob & (1u << fobGronsfeld);
  if (scrambled && key1.empty()) return fail(kOpErrNoKey);
  std::unique_ptr<TBufsOLi> f(new TBufsOLi(obj, path, h, key1, key2));
  f->Fhef = hef;
  f->FIsGsf = scrambled;
  try {
    f->Verify();
  } catch (const EBufsOLi& e) {
    err = e.code();
    return nullptr;
  }
  err = 0;
  // Only the root gets a place here, not yet loaded; LoadObj brings in its parameters and places
  // its children, one level for each call.
  f->Place(obj, hef.root, false);
  return f;
}

// ---- pages

OPPG& TBufsOLi::Page(std::uint32_t n) {
  if (n == FLastN) return *FLastP;  // most steps stay on one page
  if (n < 1 || n > Fhef.qpg) Corrupt("page " + std::to_string(n) + " outside the file");
  bool load = false;
  OPPG& p = *FBfs.GetBuf(n, load);
  if (!load) return Last(n, p);
  std::uint32_t got = 0;
  // Pages are numbered from 1 and follow the header directly, so page 1 starts at kOpHeaderSize.
  const std::int64_t pos = kOpHeaderSize + static_cast<std::int64_t>(n - 1) * kOpPageSize;
  const bool ok = FSeek64(Fhnd, pos) == pos && FRead(Fhnd, p.data(), kOpPageSize, got);
  const std::uint32_t err = ok ? 0 : SysLastError();
  if (!ok || got < static_cast<std::uint32_t>(kOpPageSize)) {
    FBfs.DelBuf(n);
    // A read that succeeds but comes up short has no system error to report, so it counts as a
    // truncated file.
    Fail(ok || !err ? kOpErrTruncated : err, "TBufsOLi: page " + std::to_string(n) + " cannot be read");
  }
  if (FIsGsf) {
    // The keys come off in the reverse of the order in which DiskBytes puts them on: the second
    // key first, then the first.
    if (!Fgst.empty()) CodeGronsfeld(Fgst, kOpPageSize, p.data(), 2, p.data());
    CodeGronsfeld(Fgsf, kOpPageSize, p.data(), 2, p.data());
  }
  // WriteWhole writes pages with the flag still set, so the byte from the disk says nothing about
  // changes made since this load.
  p[15] = 0;
  try {
    CheckPage(n, p);
  } catch (...) {
    FBfs.DelBuf(n);
    throw;
  }
  return Last(n, p);
}

// A page read from the file must hold together before any slot of it is used.
// A slot ends where the next higher one begins: the ends of all slots are found
// here, by offset order, and then follow every allocation and shift.
void TBufsOLi::CheckPage(std::uint32_t n, const OPPG& p) {
  const std::string at = "page " + std::to_string(n);
  const int upn = Upn(p), ofr = Ofr(p);
  if (Tag(p) < 1 || Tag(p) > 8) Corrupt(at + " of no kind");
  if (Tnp(p) > Fhef.qpg || Tnn(p) > Fhef.qpg) Corrupt(at + " linked outside the file");
  // This must come before any entry is read: it ensures that the whole directory lies inside the
  // page and below the data.
  if (ofr > kOpPageSize || ofr < kPageHead + 2 * upn) Corrupt(at + " with a bad directory");
  std::vector<unsigned char> isFree(upn + 1, 0);
  // The free list runs through the directory entries and ends at 0. Meeting a slot a second time
  // means a ring, which would otherwise keep this loop running.
  for (int k = Nup(p); k; k = Entry(p, k)) {
    if (k > upn || isFree[k]) Corrupt(at + " with a bad free list");
    isFree[k] = 1;
  }
  std::vector<std::pair<int, int>> used;  // offset, slot
  used.reserve(upn);
  for (int k = 1; k <= upn; ++k) {
    if (isFree[k]) continue;
    if (Entry(p, k) < ofr || Entry(p, k) >= kOpPageSize) Corrupt(at + " with a slot outside its data");
    used.emplace_back(Entry(p, k), k);
  }
  std::sort(used.begin(), used.end());
  for (std::size_t i = 1; i < used.size(); ++i)
    if (used[i].first == used[i - 1].first) Corrupt(at + " with overlapping slots");
  // The lowest slot must start exactly at ofr, or bytes between ofr and that slot would belong to
  // nobody.
  if ((used.empty() ? kOpPageSize : used.front().first) != ofr) Corrupt(at + " with loose data");
  // Release drops free slots from the end of the directory, so a page kept by this code does not
  // end in one.
  if (upn && isFree[upn]) Corrupt(at + " ending in a free slot");
  // Example: with slot 1 at 900, slot 2 at 700 and a page of 1000 bytes, slot 2 ends at 900 and
  // slot 1 at 1000. Index 0 is unused, as slots count from 1.
  std::vector<std::uint16_t>& ends = FEnds[n];
  ends.assign(upn + 1, 0);
  for (std::size_t i = 0; i < used.size(); ++i)
    ends[used[i].second] = static_cast<std::uint16_t>(i + 1 < used.size() ? used[i + 1].first : kOpPageSize);
}

void TBufsOLi::Emptied(std::uint32_t n, OPPG& p) {
  EmptyPage(p);
  FEnds[n].assign(1, 0);
}

// The gap between the directory and the data. A new slot may also need two bytes of it for its own
// directory entry.
int TBufsOLi::FreeSpace(const OPPG& p) const { return Ofr(p) - 2 * Upn(p) - kPageHead; }

// Every call checks the slot anew. Offsets change whenever a slot on the page grows, shrinks or is
// released, so callers keep the slot number and ask again after such a step.
int TBufsOLi::SlotOffset(const OPPG& p, int slot) const {
  if (slot < 1 || slot > Upn(p) || !Used(p, slot) || Entry(p, slot) >= kOpPageSize)
    Corrupt("slot " + std::to_string(slot) + " not in use");
  return Entry(p, slot);
}

int TBufsOLi::SlotSize(std::uint32_t n, int slot) {
  // The page is fetched before its ends are looked up, because loading it is what fills them in.
  const int off = SlotOffset(Page(n), slot);
  return Ends(n)[slot] - off;
}

// Takes a slot off the free list or adds one to the directory, and gives it zeroed bytes just
// below the present data. Returns 0, which is no slot number, when the page lacks the room, and
// then changes nothing.
int TBufsOLi::Allocate(std::uint32_t n, int size) {
  OPPG& p = Page(n);
  // A reused slot already has its directory entry; a new one costs two bytes more. A request for
  // 14 bytes thus needs 14 or 16 free.
  if (FreeSpace(p) < size + (Nup(p) ? 0 : 2)) return 0;
  int slot = Nup(p);
  if (slot) {
    // The entry of a free slot holds the number of the next free one, so it must be read before it
    // is overwritten with the new offset.
    SetNup(p, Entry(p, slot));
  } else {
    slot = Upn(p) + 1;
    SetUpn(p, slot);
  }
  std::vector<std::uint16_t>& ends = Ends(n);  // the new slot lies below all others
  if (ends.size() <= static_cast<std::size_t>(slot)) ends.resize(slot + 1);
  ends[slot] = static_cast<std::uint16_t>(Ofr(p));
  SetOfr(p, Ofr(p) - size);
  SetEntry(p, slot, Ofr(p));
  std::memset(p.data() + Ofr(p), 0, size);
  Changed(p);
  return slot;
}

// Inserts (delta > 0) or removes (delta < 0) bytes at pos inside the slot: the
// data below moves and every entry that pointed into it follows.
void TBufsOLi::Shift(std::uint32_t n, int slot, int pos, int delta) {
  OPPG& p = Page(n);
  const int off = SlotOffset(p, slot), ofr = Ofr(p), cut = off + pos;
  unsigned char* b = p.data();
  // Both directions move the block from ofr up to the cut. In a removal it slides up over the
  // bytes being cut out; the ranges may overlap, hence memmove.
  std::memmove(b + ofr - delta, b + ofr, cut - ofr);
  if (delta > 0)
    std::memset(b + cut - delta, 0, delta);
  else
    std::memset(b + ofr, 0, -delta);
  std::vector<std::uint16_t>& ends = Ends(n);
  // The slots in use (at or above the old ofr) that start below the cut moved,
  // and so did the slot's own start; the slot keeps its end.
  for (int k = 1, upn = Upn(p); k <= upn; ++k) {
    const int at = Entry(p, k);
    // The slot itself is let through even when pos is 0 and its start equals the cut, because its
    // start has to move.
    if (at < ofr || (at >= cut && k != slot)) continue;
    SetEntry(p, k, at - delta);
    if (k != slot) ends[k] = static_cast<std::uint16_t>(ends[k] - delta);
  }
  SetOfr(p, ofr - delta);
  Changed(p);
}

// Puts the page at the head of its kind's chain. enli names the newest page; Tnp leads to older
// ones and Tnn back to newer ones.
void TBufsOLi::LinkPage(std::uint32_t n, int kind) {
  OPPG& p = Page(n);
  const std::uint32_t prev = Fhef.enli[kind - 1];
  p[0] = static_cast<unsigned char>(kind);
  SetTnp(p, prev);
  SetTnn(p, 0);
  Changed(p);
  if (prev) {
    OPPG& q = Page(prev);
    SetTnn(q, n);
    Changed(q);
  }
  Fhef.enli[kind - 1] = n;
}

// Takes the page out of the chain named by its present tag, so the tag may change only afterwards.
void TBufsOLi::UnlinkPage(std::uint32_t n) {
  OPPG& p = Page(n);
  const std::uint32_t prev = Tnp(p), next = Tnn(p);
  if (prev) {
    OPPG& q = Page(prev);
    SetTnn(q, next);
    Changed(q);
  }
  if (next) {
    OPPG& q = Page(next);
    SetTnp(q, prev);
    Changed(q);
  }
  if (Fhef.enli[Tag(p) - 1] == n) Fhef.enli[Tag(p) - 1] = prev;
  SetTnp(p, 0);
  SetTnn(p, 0);
  Changed(p);
}

// Finds a slot of the given size on a page of the kind: first the pages of its chain, newest
// first, then an emptied page, and last a new page at the end of the file.
HOBP TBufsOLi::FindSize(int kind, int size) {
  if (kind < 1 || kind > 8)
    Fail(kOpErrArgument, "TBufsOLi.FindSize: tag="_w + std::to_string(kind) +
                             " не в интервале допустимых номеров."_w);
  // The two bytes are the directory entry. The bound ensures that the Allocate on an empty page
  // further down finds room.
  if (size < 1 || size + 2 > kOpPageSize - kPageHead)
    Fail(kOpErrArgument,
         "TBufsOLi.FindSize: пустой страницы недостаточно для размещения объема "_w + std::to_string(size));
  std::uint32_t walked = 0;
  for (std::uint32_t n = Fhef.enli[kind - 1]; n; n = Tnp(Page(n))) {
    // A sound chain cannot hold more pages than the file has, so a longer walk must be going round
    // in a ring.
    if (++walked > Fhef.qpg) Corrupt("pages of kind " + std::to_string(kind) + " linked in a ring");
    if (Tag(Page(n)) != kind) Corrupt("page " + std::to_string(n) + " in the chain of another kind");
    if (const int slot = Allocate(n, size)) return {n, static_cast<std::uint16_t>(slot)};
  }
  std::uint32_t n = Fhef.enli[kFree - 1];
  if (n) {
    if (Tag(Page(n)) != kFree || Upn(Page(n)) != 0) Corrupt("page " + std::to_string(n) + " taken for free");
    UnlinkPage(n);
  } else {
    // The new page exists only in the cache, with no bytes behind it in the file until the next
    // save.
    n = ++Fhef.qpg;
    Emptied(n, *FBfs.AddBuf(n));
  }
  const int slot = Allocate(n, size);
  // Linked after the allocation, which leaves the header's kind and links alone; this sets them.
  LinkPage(n, kind);
  return {n, static_cast<std::uint16_t>(slot)};
}

// ---- slots

std::vector<unsigned char> TBufsOLi::Read(HOBP at) {
  // Returns a copy of the whole slot, so the result stays good when the page is changed
  // afterwards. The slot may be longer than the item in it, and callers check only for the minimum
  // they need.
  if (at.Nil()) Corrupt("HOBP=NIL");
  const int size = SlotSize(at.page, at.plot);
  const OPPG& p = Page(at.page);
  const int off = SlotOffset(p, at.plot);
  return Bytes(p.begin() + off, p.begin() + off + size);
}

HOBP TBufsOLi::Store(int kind, const void* data, int size) {
  const HOBP at = FindSize(kind, size);
  OPPG& p = Page(at.page);
  // Allocate has already marked the page as changed.
  std::memcpy(&p[SlotOffset(p, at.plot)], data, size);
  return at;
}

void TBufsOLi::Overwrite(HOBP at, int pos, const void* data, int size) {
  if (at.Nil()) Corrupt("HOBP=NIL");
  if (pos < 0 || pos + size > SlotSize(at.page, at.plot)) Corrupt("item larger than its slot " + HobpText(at));
  OPPG& p = Page(at.page);
  std::memcpy(&p[SlotOffset(p, at.plot) + pos], data, size);
  Changed(p);
}

// Grows or cuts the slot at its end, keeping its number and its leading bytes; added bytes are
// zero. Returns false with nothing changed when the page has no room, and the caller must then
// store the item elsewhere.
bool TBufsOLi::Resize(HOBP at, int size) {
  const int cur = SlotSize(at.page, at.plot);
  if (size > cur && FreeSpace(Page(at.page)) < size - cur) return false;
  if (size != cur) Shift(at.page, at.plot, std::min(size, cur), size - cur);
  return true;
}

// Gives back the bytes of the slot and then its number. Others may get that number from a later
// Allocate, so no HOBP to this slot may be kept.
void TBufsOLi::Release(HOBP at) {
  const int k = at.plot;
  // Removing all bytes leaves the entry pointing at the slot's old end, where it still looks in
  // use. One of the branches below must therefore overwrite it.
  Shift(at.page, k, 0, -SlotSize(at.page, k));
  OPPG& p = Page(at.page);
  if (k != Upn(p)) {
    // The slot goes to the head of the free list; the numbers of the other slots stay, since HOBPs
    // elsewhere name them.
    SetEntry(p, k, Nup(p));
    SetNup(p, k);
    return;
  }
  SetEntry(p, k, 0);
  SetUpn(p, k - 1);
  // Example: slot 1 in use, slot 2 free, slot 3 released. Slot 3 goes from the directory, then
  // slot 2 leaves the free list and goes too, and upn ends at 1.
  while (Upn(p) && !Used(p, Upn(p))) {  // trailing free slots leave the free list
    const int last = Upn(p);
    if (Nup(p) == last) {
      SetNup(p, Entry(p, last));
    } else {
      int q = Nup(p);
      while (Entry(p, q) != last) q = Entry(p, q);
      SetEntry(p, q, Entry(p, last));
    }
    SetEntry(p, last, 0);
    SetUpn(p, last - 1);
  }
  if (Upn(p) == 0) {
    // The order matters: UnlinkPage needs the tag and links that Emptied wipes, and LinkPage needs
    // the wiped page. FindSize takes pages from the kFree chain before it extends the file.
    UnlinkPage(at.page);
    Emptied(at.page, p);
    LinkPage(at.page, kFree);
  }
}

// ---- lists

struct TBufsOLi::Segment {
  HOBP at;
  int base;
  int count;  // as stored
};

// One slot of a list: its bytes, its count word (negative when the list goes on
// in a further slot) and the number of entries it holds; a slot too short for
// what its count claims is corruption. Every list ends: the open (Verify)
// claims each slot of each list once, so that a list in a ring is refused there.
TBufsOLi::ListSlot TBufsOLi::ReadListSlot(HOBP at, int base) {
  Bytes b = Read(at);
  if (static_cast<int>(b.size()) < base + 2) Corrupt("list slot too short " + HobpText(at));
  const int c = static_cast<std::int16_t>(GetU16(&b[base]));
  const int n = c >= 0 ? c : -c - 1;
  if (static_cast<int>(b.size()) < base + 2 + 6 * n + (c < 0 ? 6 : 0)) Corrupt("list slot too short " + HobpText(at));
  return {std::move(b), c, n};
}

template <class F>
void TBufsOLi::ForSegments(HOBP at, int base, F f) {
  for (;;) {
    const ListSlot s = ReadListSlot(at, base);
    if (!f(at, base, s) || s.c >= 0) return;
    at = GHobp(&s.b[base + 2 + 6 * s.n]);
    // Only the first slot can have a descriptor in front of its list.
    base = 0;
  }
}

std::vector<HOBP> TBufsOLi::ListEntries(HOBP at, int base) {
  std::vector<HOBP> out;
  ForSegments(at, base, [&](HOBP, int b0, const ListSlot& s) {
    for (int i = 0; i < s.n; ++i) out.push_back(GHobp(&s.b[b0 + 2 + 6 * i]));
    return true;
  });
  return out;
}

// Appends at the end of the list. Returns false only when the list is a single empty slot on a
// page with fewer than six bytes left; the list is then unchanged.
bool TBufsOLi::AddToList(HOBP at, int base, HOBP entry) {
  Segment prev{}, cur{};
  ForSegments(at, base, [&](HOBP p, int b0, const ListSlot& s) {
    prev = cur;
    cur = {p, b0, s.c};
    return true;
  });
  OPPG& p = Page(cur.at.page);
  unsigned char e[6], c[2];
  PHobp(e, entry);
  // There is room in place: a cell is opened behind the last entry, filled, and the count raised
  // by one.
  if (FreeSpace(p) >= 6) {
    Shift(cur.at.page, cur.at.plot, cur.base + 2 + 6 * cur.count, 6);
    Overwrite(cur.at, cur.base + 2 + 6 * cur.count, e, 6);
    PutU16(c, static_cast<std::uint16_t>(cur.count + 1));
    Overwrite(cur.at, cur.base, c, 2);
  } else if (cur.count > 0) {
    // The page is full: the last entry moves into a new slot together with the new one, and its
    // old cell becomes the link to that slot. With count 5, four entries stay, the fifth cell is
    // the link and the count becomes -5.
    const int last = cur.base + 2 + 6 * (cur.count - 1);
    unsigned char two[14];
    PutU16(two, 2);
    std::memcpy(two + 2, &p[SlotOffset(p, cur.at.plot) + last], 6);
    std::memcpy(two + 8, e, 6);
    unsigned char cont[6];
    // The continuation goes to a page of the same kind as the slot it continues; Verify insists on
    // this for lists with slots of their own.
    PHobp(cont, Store(Tag(p), two, 14));
    Overwrite(cur.at, last, cont, 6);
    PutU16(c, static_cast<std::uint16_t>(-cur.count));
    Overwrite(cur.at, cur.base, c, 2);
  } else if (!prev.at.Nil()) {
    // The last slot is empty and cannot grow: it is released, and the new entry takes the cell of
    // the link that led to it. A previous count of -5 has four entries and the link, so it becomes
    // 5.
    Release(cur.at);
    const int n = -prev.count - 1;
    Overwrite(prev.at, prev.base + 2 + 6 * n, e, 6);
    PutU16(c, static_cast<std::uint16_t>(n + 1));
    Overwrite(prev.at, prev.base, c, 2);
  } else {
    return false;
  }
  return true;
}

void TBufsOLi::AppendTo(HOBP at, int base, HOBP entry) {
  if (!AddToList(at, base, entry)) Fail(kOpErrArgument, "TBufsOLi.AddToList: нет места на странице ?!"_w);
}

// Replaces old by *with, or removes it when with is null; false when absent.
bool TBufsOLi::ChangeInList(HOBP at, int base, HOBP old, const HOBP* with) {
  bool found = false;
  ForSegments(at, base, [&](HOBP p, int b0, const ListSlot& s) {
    for (int i = 0; i < s.n && !found; ++i) {
      if (!(GHobp(&s.b[b0 + 2 + 6 * i]) == old)) continue;
      found = true;
      if (with) {
        unsigned char e[6];
        PHobp(e, *with);
        Overwrite(p, b0 + 2 + 6 * i, e, 6);
      } else {
        Shift(p.page, p.plot, b0 + 2 + 6 * i, -6);
        unsigned char cnt[2];
        // Either way one cell fewer: 5 becomes 4, and -5 becomes -4, three entries and the link.
        PutU16(cnt, static_cast<std::uint16_t>(s.c > 0 ? s.c - 1 : s.c + 1));
        Overwrite(p, b0, cnt, 2);
      }
    }
    return !found;
  });
  return found;
}

// Releases the list's own slots: every continuation, and the first slot too
// when the list has a slot of its own (base 0).
void TBufsOLi::ReleaseList(HOBP at, int base, bool firstToo) {
  // The places are collected first, because releasing a slot destroys the link to the next one.
  std::vector<HOBP> slots;
  ForSegments(at, base, [&](HOBP p, int, const ListSlot&) {
    slots.push_back(p);
    return true;
  });
  for (std::size_t i = firstToo ? 0 : 1; i < slots.size(); ++i) Release(slots[i]);
}

// ---- stored items

std::string TBufsOLi::ReadName(HOBP at) {
  if (at.Nil()) Fail(kOpErrCorrupt, "TBufsOLi.ReadName: HOBP=NIL");
  const Bytes b = Read(at);
  if (b.empty() || b[0] + 1u > b.size()) Corrupt("short string longer than its slot " + HobpText(at));
  return std::string(reinterpret_cast<const char*>(b.data()) + 1, b[0]);
}

// Names longer than 255 bytes are cut to that length.
HOBP TBufsOLi::StoreName(std::string_view name) {
  const Bytes b = ShortBytes(name.substr(0, kPiece));
  return Store(kName, b.data(), static_cast<int>(b.size()));
}

void TBufsOLi::ReadDesk(HOBP at, HOBP& name, HOBP& params) {
  if (at.Nil()) Fail(kOpErrCorrupt, "TBufsOLi.ReadDesk: HOBP=NIL");
  const Bytes b = Read(at);
  if (b.size() < static_cast<std::size_t>(kDeskSize)) Fail(kOpErrCorrupt, "TBufsOLi.AddKind: I(z)-Z(DSOJ)<0");
  name = GHobp(&b[0]);
  params = GHobp(&b[6]);
}

// Writes only the first twelve bytes, so a child list behind them is left as it is.
void TBufsOLi::SaveDesk(HOBP at, HOBP name, HOBP params) {
  if (at.Nil()) Fail(kOpErrCorrupt, "TBufsOLi.SaveDesk: HOBP=NIL");
  unsigned char d[kDeskSize];
  PHobp(d, name);
  PHobp(d + 6, params);
  Overwrite(at, 0, d, kDeskSize);
}

// Stores the value and reports in stored the type it was kept as, which for text depends on the
// length and not on type. Fixed types are copied byte for byte from value.
HOBP TBufsOLi::StoreValue(FINBAT type, const void* value, FINBAT& stored) {
  if (IsText(type)) {
    const std::string text = type == fbtStrn ? static_cast<const ShortStr*>(value)->str()
                                             : *static_cast<const std::string*>(value);
    if (text.size() <= static_cast<std::size_t>(kPiece)) {
      stored = fbtStrn;
      const Bytes b = ShortBytes(text);
      return Store(kText, b.data(), static_cast<int>(b.size()));
    }
    stored = fbtLStr;
    const unsigned char empty[2] = {};
    const HOBP list = Store(kFixed, empty, 2);
    // A text of 600 bytes becomes three pieces of 255, 255 and 90 bytes, listed in order.
    for (std::size_t i = 0; i < text.size(); i += kPiece) {
      const Bytes b = ShortBytes(std::string_view(text).substr(i, kPiece));
      AppendTo(list, 0, Store(kText, b.data(), static_cast<int>(b.size())));
    }
    return list;
  }
  const int size = FbtSize(type);
  if (size <= 0) Fail(kOpErrArgument, "TBufsOLi.ParamVal: "_w + Caption(type));
  stored = type;
  return Store(kFixed, value, size);
}

void TBufsOLi::ReleaseValue(HOBP at, FINBAT type) {
  if (type == fbtLStr) {
    // ListEntries returns a copy of the entries, so pieces can be released while going through it;
    // the list's own slots follow.
    for (HOBP piece : ListEntries(at, 0)) Release(piece);
    ReleaseList(at, 0, true);
  } else {
    Release(at);
  }
}

// Text comes back joined from its pieces. For other types the string is only a container for the
// raw bytes, cut to the size of the type.
std::string TBufsOLi::ReadValue(HOBP at, FINBAT type) {
  if (type == fbtStrn) return ReadName(at);
  if (type == fbtLStr) {
    std::string text;
    for (HOBP piece : ListEntries(at, 0)) text += ReadName(piece);
    return text;
  }
  const Bytes b = Read(at);
  const int size = FbtSize(type);
  if (size <= 0 || static_cast<int>(b.size()) < size) Corrupt("value of type " + std::to_string(type) + " at " + HobpText(at));
  return std::string(reinterpret_cast<const char*>(b.data()), static_cast<std::size_t>(size));
}

// Goes through the records in order and compares names byte for byte. rec, value and type are set
// only when the result is true.
bool TBufsOLi::FindParam(HOBP obj, std::string_view name, HOBP& rec, HOBP& value, FINBAT& type) {
  HOBP nm, params;
  ReadDesk(obj, nm, params);
  if (params.Nil()) return false;
  for (HOBP r : ListEntries(params, 0)) {
    const Bytes b = Read(r);
    if (b.size() < static_cast<std::size_t>(kParRecSize)) Corrupt("parameter record " + HobpText(r));
    if (ReadName(GHobp(&b[0])) != name) continue;
    rec = r;
    value = GHobp(&b[6]);
    type = static_cast<FINBAT>(b[12]);
    return true;
  }
  return false;
}

// ---- object operations

TBufsOLi::Placed& TBufsOLi::Known(const TObjeList* obj) {
  // Asking for an object without a place is an error of the caller, unlike PlaceOf, which answers
  // with a nil HOBP.
  auto it = FPlaces.find(obj);
  if (it == FPlaces.end()) Fail(kOpErrArgument, "TBufsOLi: "_w + obj->Name() + " не хранится в файле"_w);
  return it->second;
}

// Keeps FPlaces and FAt as inverses of each other; an earlier place of the object is dropped
// first, so that no old key still leads to it.
void TBufsOLi::Place(const TObjeList* obj, HOBP at, bool loaded) {
  Forget(obj);
  FPlaces[obj] = {at, loaded};
  FAt[Key(at)] = obj;
}

void TBufsOLi::Forget(const TObjeList* obj) {
  auto it = FPlaces.find(obj);
  if (it == FPlaces.end()) return;
  FAt.erase(Key(it->second.place));
  FPlaces.erase(it);
}

// Adds the parameter when the object has none of that name, otherwise changes its value. The two
// text types may replace each other; any other change of type is refused before anything is
// written.
void TBufsOLi::SaveParam(TObjeList* obj, std::string_view name, FINBAT type, const void* value) {
  const HOBP at = Known(obj).place;
  HOBP rec, val;
  FINBAT stored;
  if (!FindParam(at, name, rec, val, stored)) {
    const HOBP nm = StoreName(name);
    unsigned char r[kParRecSize];
    PHobp(r, nm);
    // StoreValue sets stored, so the type byte must be written after this call.
    PHobp(r + 6, StoreValue(type, value, stored));
    r[12] = stored;
    const HOBP newRec = Store(kObj, r, kParRecSize);
    HOBP objName, params;
    ReadDesk(at, objName, params);
    // The first parameter creates the list: a count word of 1 and one entry, eight bytes, which
    // the descriptor is then made to name.
    if (params.Nil()) {
      unsigned char l[8];
      PutU16(l, 1);
      PHobp(l + 2, newRec);
      SaveDesk(at, objName, Store(kObj, l, 8));
    } else if (!AddToList(params, 0, newRec)) {
      Fail(kOpErrArgument, "TBufsOLi.ParamVal: не обрабатывается пустая страница"_w);
    }
    return;
  }
  if (IsText(type) != IsText(stored) || (!IsText(type) && type != stored))
    Fail(kOpErrArgument, "TBufsOLi.ParamVal: на входе "_w + Caption(type) + ", на странице "_w + Caption(stored));
  if (!IsText(type)) {
    Overwrite(val, 0, value, FbtSize(type));
    return;
  }
  const std::string text = type == fbtStrn ? static_cast<const ShortStr*>(value)->str()
                                           : *static_cast<const std::string*>(value);
  // A short text that stays short keeps its slot if the page can hold the new length, and the
  // record needs no change. The extra byte is the length.
  if (stored == fbtStrn && text.size() <= static_cast<std::size_t>(kPiece) &&
      Resize(val, static_cast<int>(text.size()) + 1)) {
    const Bytes b = ShortBytes(text);
    Overwrite(val, 0, b.data(), static_cast<int>(b.size()));
    return;
  }
  ReleaseValue(val, stored);
  unsigned char r[7];
  PHobp(r, StoreValue(type, value, stored));
  r[6] = stored;
  // Bytes 6 to 12 of the record: the new place of the value and its type. The name stays.
  Overwrite(rec, 6, r, 7);
}

// Sets the parameter to the zero value of the type that tag stands for in the table; a tag not
// listed gives an empty string.
void TBufsOLi::LoadParam(TObjeList* obj, std::string_view name, const std::string& tag) {
  static const std::pair<std::string_view, FINBAT> kTags[] = {
      {"NN", fbtLint}, {"I8", fbtInt8}, {"RD", fbtDoub}, {"n", fbtByte},
      {"L", fbtBool},  {"A", fbtAddr},  {"UM", fbtDaTi}};
  // Eight bytes must cover the largest type in the table, since SaveParam copies as many as the
  // type takes.
  const unsigned char zero[8] = {};
  for (auto [t, type] : kTags)
    if (tag == t) return SaveParam(obj, name, type, zero);
  const ShortStr empty;
  SaveParam(obj, name, fbtStrn, &empty);
}

void TBufsOLi::LoadObj(TObjeList* obj) {
  // me is used again at the end, after Place has inserted the children into FPlaces. That map must
  // therefore keep references valid across insertions, as std::map and std::unordered_map do.
  Placed& me = Known(obj);
  if (me.loaded) return;
  const HOBP at = me.place;
  HOBP nm, params;
  ReadDesk(at, nm, params);
  std::vector<HOBP> kids;
  // A slot of exactly twelve bytes has no child list, so there is no count word to read.
  if (Read(at).size() > static_cast<std::size_t>(kDeskSize)) kids = ListEntries(at, kDeskSize);
  std::vector<std::pair<HOBP, std::string>> named;
  for (HOBP k : kids) {
    HOBP kn, kp;
    ReadDesk(k, kn, kp);
    if (kn.Nil()) Fail(kOpErrCorrupt, "TBufsOLi.LoadObjList: пустое имя"_w);
    named.emplace_back(k, ReadName(kn));
  }
  struct Par {
    std::string name;
    FINBAT type;
    std::string value;
  };
  std::vector<Par> pars;
  if (!params.Nil())
    for (HOBP r : ListEntries(params, 0)) {
      const Bytes b = Read(r);
      if (b.size() < static_cast<std::size_t>(kParRecSize)) Corrupt("parameter record " + HobpText(r));
      const auto type = static_cast<FINBAT>(b[12]);
      pars.push_back({ReadName(GHobp(&b[0])), type, ReadValue(GHobp(&b[6]), type)});
    }
  // Everything was read before the tree changes, so a bad file leaves it as it was.
  for (auto& [k, name] : named) Place(obj->AddObj(name), k, false);
  for (const Par& p : pars) {
    // The bytes are first turned into a variable of the right type, because AddTyped receives a
    // bare pointer and takes its meaning from the type.
    const unsigned char* v = reinterpret_cast<const unsigned char*>(p.value.data());
    std::int32_t i4;
    std::int64_t i8;
    std::uint64_t addr;
    double d;
    bool l;
    std::uint8_t byte;
    BZDATIM um;
    switch (p.type) {
      case fbtLint: i4 = GetI32(v); obj->Params().AddTyped(p.name, p.type, &i4); break;
      case fbtInt8: std::memcpy(&i8, v, 8); obj->Params().AddTyped(p.name, p.type, &i8); break;
      case fbtAddr: addr = GetU32(v); obj->Params().AddTyped(p.name, p.type, &addr); break;
      case fbtDoub: std::memcpy(&d, v, 8); obj->Params().AddTyped(p.name, p.type, &d); break;
      case fbtBool: l = v[0] != 0; obj->Params().AddTyped(p.name, p.type, &l); break;
      case fbtByte: byte = v[0]; obj->Params().AddTyped(p.name, p.type, &byte); break;
      case fbtDaTi: um = GetU32(v); obj->Params().AddTyped(p.name, p.type, &um); break;
      case fbtStrn: { const ShortStr s(p.value); obj->Params().AddTyped(p.name, p.type, &s); break; }
      case fbtLStr: obj->Params().AddTyped(p.name, p.type, &p.value); break;
      default: obj->Params().AddTyped(p.name, p.type, nullptr); break;
    }
  }
  me.loaded = true;
}

void TBufsOLi::NewName(TObjeList* obj, std::string_view name) {
  const HOBP at = Known(obj).place;
  HOBP nm, params;
  ReadDesk(at, nm, params);
  // The old name goes first, so its room can serve the new one. The descriptor names a released
  // slot until SaveDesk, just below, corrects it.
  if (!nm.Nil()) Release(nm);
  SaveDesk(at, StoreName(name), params);
}

// Stores a descriptor for the child and enters it in the parent's child list, which lies in the
// parent's own descriptor slot. Only the name is stored; the child is marked as loaded.
void TBufsOLi::AddToObj(TObjeList* parent, TObjeList* child) {
  const HOBP pp = Known(parent).place;
  if (SlotSize(pp.page, pp.plot) < kDeskSize) Fail(kOpErrCorrupt, "TBufsOLi.AddKind: I(z)-Z(DSOJ)<0");
  const unsigned char zero[kDeskSize] = {};
  const HOBP desk = Store(kObj, zero, kDeskSize);
  SaveDesk(desk, StoreName(child->Name()), HOBP{});
  // A child list of one: the count word and the new descriptor's place, eight bytes.
  unsigned char one[8];
  PutU16(one, 1);
  PHobp(one + 2, desk);
  // Fetched only now, because the Store calls above may have used up room on the parent's page.
  OPPG& p = Page(pp.page);
  if (SlotSize(pp.page, pp.plot) > kDeskSize) {
    AppendTo(pp, kDeskSize, desk);
  } else if (FreeSpace(p) >= 8) {
    Shift(pp.page, pp.plot, kDeskSize, 8);
    Overwrite(pp, kDeskSize, one, 8);
  } else {
    // No room to start the list in place, so the descriptor moves to a new slot of 20 bytes with
    // the list included. Its bytes are copied before the old slot is released.
    unsigned char both[kDeskSize + 8];
    std::memcpy(both, &p[SlotOffset(p, pp.plot)], kDeskSize);
    std::memcpy(both + kDeskSize, one, 8);
    const HOBP moved = Store(kObj, both, sizeof both);
    Release(pp);
    Moved(parent, pp, moved);
  }
  Place(child, desk, true);
}

// The object's descriptor moved: its parent's child list (or the header, for
// the root) learns the new place.
void TBufsOLi::Moved(TObjeList* obj, HOBP from, HOBP to) {
  Known(obj).place = to;
  FAt.erase(Key(from));
  FAt[Key(to)] = obj;
  if (Fhef.root == from) {
    Fhef.root = to;
    return;
  }
  auto it = obj->Parent() ? FPlaces.find(obj->Parent()) : FPlaces.end();
  if (it == FPlaces.end() || !ChangeInList(it->second.place, kDeskSize, from, &to))
    Fail(kOpErrCorrupt, "TBufsOLi.MoveObjList: не нашлось для замены "_w + HobpText(from));
}

void TBufsOLi::DelFromObj(HOBP parent, HOBP child) {
  if (child.Nil()) Fail(kOpErrArgument, "TBufsOLi.DelFromObj: удаляемый HOBP=NIL"_w);
  if (Read(parent).size() <= static_cast<std::size_t>(kDeskSize))
    Fail(kOpErrArgument, "TBufsOLi.DelFromObj: дочерних нет"_w);
  // The entry leaves the parent's list first; the child's slots are released only after that, so
  // the list does not go on naming them.
  if (!ChangeInList(parent, kDeskSize, child, nullptr))
    Fail(kOpErrArgument, "TBufsOLi.DeltObjList: не нашлось для удаления "_w + HobpText(child));
  DeleteObjects({child});
}

// Removes the parameters and the whole subtree from the file but keeps the descriptor and its
// name, so the object's place stays the same.
void TBufsOLi::ClearObj(TObjeList* obj) {
  const HOBP at = Known(obj).place;
  HOBP nm, params;
  ReadDesk(at, nm, params);
  std::vector<HOBP> kids;
  if (Read(at).size() > static_cast<std::size_t>(kDeskSize)) {
    kids = ListEntries(at, kDeskSize);
    // Only the continuations are released: the first slot is the descriptor itself, which is cut
    // back to twelve bytes below.
    ReleaseList(at, kDeskSize, false);
    Resize(at, kDeskSize);
  }
  if (!params.Nil()) {
    SaveDesk(at, nm, HOBP{});
    ReleaseParams(params);
  }
  DeleteObjects(std::move(kids));
  // Nothing is left in the file for LoadObj to bring in.
  Known(obj).loaded = true;
}

// Each parameter record with its name and value, then the list's own slots.
void TBufsOLi::ReleaseParams(HOBP list) {
  for (HOBP r : ListEntries(list, 0)) {
    const Bytes b = Read(r);
    if (b.size() < static_cast<std::size_t>(kParRecSize)) Corrupt("parameter record " + HobpText(r));
    Release(GHobp(&b[0]));
    ReleaseValue(GHobp(&b[6]), static_cast<FINBAT>(b[12]));
    Release(r);
  }
  ReleaseList(list, 0, true);
}

// Works through a stack instead of recursing, so deep trees do not use up the call stack. The
// caller must already have taken the given objects out of the list that names them.
void TBufsOLi::DeleteObjects(std::vector<HOBP> todo) {
  while (!todo.empty()) {
    const HOBP at = todo.back();
    todo.pop_back();
    HOBP nm, params;
    ReadDesk(at, nm, params);
    if (Read(at).size() > static_cast<std::size_t>(kDeskSize)) {
      // The children are noted before the slots that list them are released.
      for (HOBP k : ListEntries(at, kDeskSize)) todo.push_back(k);
      ReleaseList(at, kDeskSize, false);
    }
    if (!nm.Nil()) Release(nm);
    if (!params.Nil()) ReleaseParams(params);
    Release(at);
    if (auto it = FAt.find(Key(at)); it != FAt.end()) {
      // The place must be forgotten, since its slot number can be given to another item, and the
      // old key would then lead to a deleted object. FPlaces goes first because it needs the
      // object held in it.
      FPlaces.erase(it->second);
      FAt.erase(it);
    }
  }
}

// Walks everything the root reaches, without recursion: every slot is claimed
// once, on a page of the kind its item belongs to, so that a child entry that
// names an object already reached (itself, an ancestor, another's child), a
// list that comes back to one of its slots or an item shared by two owners
// ends the walk. Objects deeper than the budget may not have children.
void TBufsOLi::Verify() {
  std::unordered_set<std::uint64_t> claimed;
  const auto claim = [&](HOBP at, int kind) {
    if (at.Nil()) Corrupt("HOBP=NIL");
    const OPPG& p = Page(at.page);
    // Called for its check alone: it throws when the slot is not in use.
    SlotOffset(p, at.plot);
    if (Tag(p) != kind) Corrupt(HobpText(at) + " on a page of kind " + std::to_string(Tag(p)));
    if (!claimed.insert(Key(at)).second) Corrupt(HobpText(at) + " reached twice");
  };
  const auto list = [&](HOBP at, int base, int kind) {
    std::vector<HOBP> out;
    ForSegments(at, base, [&](HOBP seg, int b0, const ListSlot& s) {
      // With a base other than 0 the segment is the object's descriptor, claimed before; claiming
      // it here again would be taken for a double use.
      if (b0 == 0) claim(seg, kind);
      for (int i = 0; i < s.n; ++i) out.push_back(GHobp(&s.b[b0 + 2 + 6 * i]));
      return true;
    });
    return out;
  };
  const auto text = [&](HOBP at) {
    claim(at, kText);
    ReadName(at);
  };
  struct Todo {
    HOBP at;
    int depth;
  };
  claim(Fhef.root, kObj);
  std::vector<Todo> todo{{Fhef.root, 0}};
  while (!todo.empty()) {
    // A copy, so it outlives the pop on the next line.
    const auto [at, depth] = todo.back();
    todo.pop_back();
    HOBP nm, params;
    ReadDesk(at, nm, params);
    if (nm.Nil()) Fail(kOpErrCorrupt, "TBufsOLi.LoadObjList: пустое имя"_w);
    claim(nm, kName);
    ReadName(nm);
    if (!params.Nil())
      for (HOBP r : list(params, 0, kObj)) {
        claim(r, kObj);
        const Bytes b = Read(r);
        if (b.size() < static_cast<std::size_t>(kParRecSize)) Corrupt("parameter record " + HobpText(r));
        claim(GHobp(&b[0]), kName);
        ReadName(GHobp(&b[0]));
        const HOBP value = GHobp(&b[6]);
        const auto type = static_cast<FINBAT>(b[12]);
        if (type == fbtStrn) {
          text(value);
        } else if (type == fbtLStr) {
          for (HOBP piece : list(value, 0, kFixed)) text(piece);
        } else {
          claim(value, kFixed);
          // The result is dropped; the call checks that the type has a size and that the slot is
          // long enough for it.
          ReadValue(value, type);
        }
      }
    if (Read(at).size() <= static_cast<std::size_t>(kDeskSize)) continue;
    const std::vector<HOBP> kids = list(at, kDeskSize, kObj);
    if (!kids.empty() && depth >= kTreeDepthBudget) Corrupt("objects nested deeper than " + std::to_string(kTreeDepthBudget));
    for (HOBP k : kids) {
      // Claimed when pushed, not when popped, so an object listed twice is refused before it can
      // be queued a second time.
      claim(k, kObj);
      todo.push_back({k, depth + 1});
    }
  }
}

HOBP TBufsOLi::PlaceOf(const TObjeList* obj) const {
  auto it = FPlaces.find(obj);
  return it == FPlaces.end() ? HOBP{} : it->second.place;
}

// ---- saving

// A page as it goes to the disk: scrambled into the scratch buffer when the
// file scrambles its pages.
const unsigned char* TBufsOLi::DiskBytes(const OPPG& p) {
  if (!FIsGsf) return p.data();
  CodeGronsfeld(Fgsf, kOpPageSize, p.data(), 1, Fgsb.data());
  if (!Fgst.empty()) CodeGronsfeld(Fgst, kOpPageSize, Fgsb.data(), 1, Fgsb.data());
  return Fgsb.data();
}

// Page n as it lies in the file: a page never taken into the cache is copied
// as its bytes, unread.
bool TBufsOLi::ReadRaw(std::uint32_t n, OPPG& p, std::uint32_t& err) {
  const std::int64_t pos = kOpHeaderSize + static_cast<std::int64_t>(n - 1) * kOpPageSize;
  std::uint32_t got = 0;
  if (FSeek64(Fhnd, pos) == pos && FRead(Fhnd, p.data(), kOpPageSize, got) && got == kOpPageSize) return true;
  err = SysLastError() ? SysLastError() : kOpErrTruncated;
  return false;
}

// The whole file, written to h: the header, then every page, cached pages as
// they stand and the others as the file holds them. changed: the changed pages
// among those written.
bool TBufsOLi::WriteWhole(FHANDLE h, std::int32_t& changed, std::uint32_t& err) {
  unsigned char head[kOpHeaderSize];
  HfopEncode(Fhef, head);
  bool ok = FWriteAll(h, head, kOpHeaderSize, err);
  changed = 0;
  OPPG raw;
  auto& cached = FBfs.Pages();
  for (std::uint32_t n = 1; ok && n <= Fhef.qpg; ++n) {
    const auto it = cached.find(n);
    // A page made since the file was opened is in the cache, so only pages that the old file holds
    // get here.
    if (it == cached.end()) {
      ok = ReadRaw(n, raw, err) && FWriteAll(h, raw.data(), kOpPageSize, err);
      continue;
    }
    changed += (*it->second)[15] ? 1 : 0;
    ok = FWriteAll(h, DiskBytes(*it->second), kOpPageSize, err);
  }
  return ok;
}

// A new file replaces path only when complete and on the disk, so that a
// failure at any step leaves path as it was.
bool TBufsOLi::Replace(const std::string& path, std::int32_t& changed, std::int64_t& flushNs, std::uint32_t& err,
                       std::uint32_t within) {
  FileSave save;
  save.Within(within);
  if (!save.Begin(path, err) || !WriteWhole(save.Handle(), changed, err)) return false;
  // Timing starts after the pages are written, so flushNs covers Commit alone.
  std::int64_t t = QPCNow();
  if (!save.Commit(err)) return false;
  flushNs = QPCElapsedNs(t);
  return true;
}

bool TBufsOLi::AddDop(const std::string& path, std::uint32_t& err) {
  err = 0;
  if (!FLDf) FLDf = std::make_unique<TBFCOLi>();
  FLDf->Items().push_back({path, true});
  return true;
}

// An entry whose opn is false is passed over and counts as success.
bool TBufsOLi::SaveDop(ECOLB& extra, std::uint32_t& err) {
  if (!extra.opn) return true;
  std::int64_t t = QPCNow();
  std::int32_t count = 0;
  std::int64_t flushNs = 0;
  // A copy is open to no more users than the file it copies.
  struct stat own {};
  const std::uint32_t within = Fhnd != kBadHandle && fstat(static_cast<int>(Fhnd), &own) == 0
                                   ? own.st_mode & 07777
                                   : static_cast<std::uint32_t>(NewFile::kAsMade);
  if (!Replace(extra.way, count, flushNs, err, within)) return false;
  if (Fcol & ColBit(colDOB))
    FObj->OutProt("[" + extra.way + "] выгружено буферов "_w + std::to_string(count) + " за "_w +
                  NsToStr(QPCElapsedNs(t)).str());
  return true;
}

// Every copy is tried; one that cannot be written goes to the error log, and
// the last such failure is kept for DopError.
bool TBufsOLi::SaveList(std::uint32_t& err) {
  err = 0;
  if (FLDf)
    for (ECOLB& e : FLDf->Items()) {
      std::uint32_t one = 0;
      if (SaveDop(e, one)) continue;
      err = one;
      LogError("TBufsOLi.Save: [" + e.way + "] "_w + "копия не записана, ошибка ["_w +
               std::to_string(one) + "]: " + ErrorText(static_cast<std::int32_t>(one)));
    }
  return err == 0;
}

// The extra copies never take the file's own save with them: a copy whose
// folder is away leaves the main file saved and is told apart (DopError).
bool TBufsOLi::Save(std::uint32_t& err) {
  // The copies go first, while the changed flags are still set, so their reports count the same
  // pages as that of the main file. Their outcome goes into FDopErr and does not affect the result
  // here.
  SaveList(FDopErr);
  err = 0;
  std::int64_t t = QPCNow();
  std::int32_t count = 0;
  std::int64_t flushNs = 0;
  // On failure the changed flags stay set and the old handle stays in use, so a later Save starts
  // from the same state.
  if (!Replace(FWay, count, flushNs, err)) return false;
  // The pages not in the cache are read from here on from the new file; when
  // it cannot be opened, the old one serves, for they were copied unchanged.
  FHANDLE now;
  std::uint32_t ignored = 0;
  if (FOpen(now, FWay, ignored)) {
    // The old handle is closed only once the new one is open, so there is still a file to read the
    // uncached pages from.
    if (Fhnd != kBadHandle) FClose(Fhnd);
    Fhnd = now;
  }
  // Cleared only now, with the file in place; doing it before Replace would lose the count of
  // changed pages.
  for (auto& [n, page] : FBfs.Pages()) (*page)[15] = 0;
  Fsvd = count;
  if (Fcol & ColBit(colDOB)) {
    FObj->OutProt("[" + FWay + "] выгружен заголовок"_w);
    // The new file is flushed before it replaces the old one, always; colFLH
    // notes how long that took, with the rename.
    const std::string flush = (Fcol & ColBit(colFLH)) ? ", flush=" + NsToStr(flushNs).str() : "";
    FObj->OutProt("[" + FWay + "] выгружено буферов "_w + std::to_string(Fsvd) + " за "_w +
                  NsToStr(QPCElapsedNs(t)).str() + ", wth=" + ((Fcol & ColBit(colWTH)) ? "True" : "False") +
                  flush);
  }
  return true;
}
