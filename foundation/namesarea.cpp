// Name pool, children in name order and packed parameters.
#include "foundation/namesarea.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

MEMSTAT MemNamesObjs, MemNamesBlocks;
NAMESSTAT NamesStat;

namespace {

// No private heap is named, so blocks come from the process heap and are counted on
// MemNamesBlocks.
constexpr TMemSrc kBlocks{&MemNamesBlocks};

// Cutting to ShortStr::kMax lets the length of a parameter name fit the single byte that Append
// writes for it.
std::string Folded(std::string_view name) { return UpStr(name.substr(0, ShortStr::kMax)); }

// Binary search of count names in ascending order; pos is the match, or the place
// where the name would go.
template <class NameAt>
bool FindSorted(std::int32_t count, NameAt nameAt, std::string_view folded, std::int32_t& pos) {
  // Stored names must already be folded, as they are compared byte for byte. Looking for "D" in
  // "A", "C", "E": mid 1 is smaller, so low becomes 2; mid 2 is greater, so high becomes 1; pos is
  // 2, between "C" and "E". With count 0 the loop is skipped and pos is 0.
  std::int32_t low = 0, high = count - 1;
  while (low <= high) {
    const std::int32_t mid = (low + high) / 2;
    const int c = nameAt(mid).compare(folded);
    if (c == 0) {
      pos = mid;
      return true;
    }
    if (c < 0) low = mid + 1;
    else high = mid - 1;
  }
  pos = low;
  return false;
}

}  // namespace

// A block has at least 512 bytes, so the longest name with its length byte fits into an empty one.
// The third argument is not used.
TNamesArea::TNamesArea(std::int32_t qe, std::int32_t zb, std::string_view)
    : FLine(qe, sizeof(pstrng), kBlocks), FBody(kBlocks, kBlocks), Fzbuf(std::max(zb, 512)),
      count_(MemNamesObjs) {
  NewBuffer();
}

// The rest of the previous block stays unused; names already handed out keep pointing into their
// old blocks.
void TNamesArea::NewBuffer() {
  FBuff = static_cast<std::uint8_t*>(FBody.AddMem(Fzbuf));
  Fzfil = 0;
}

// Gives one pointer per name: a name that CmpSS finds equal returns the stored copy, otherwise the
// name is copied into the pool as a length byte and its characters, without a closing zero. The
// list of pointers is kept in CmpSS order and counted from 1.
pstrng TNamesArea::GetName(std::string_view s) {
  s = s.substr(0, ShortStr::kMax);
  const auto start = std::chrono::steady_clock::now();
  std::int32_t low = 1, high = Count();
  pstrng found = nullptr;
  while (low <= high && !found) {
    const std::int32_t mid = (low + high) / 2;
    const int c = CmpSS(PstrView(Item(mid)), s);
    if (c == 0) found = Item(mid);
    else if (c < 0) low = mid + 1;
    else high = mid - 1;
  }
  // The time covers the search alone, not the copying below. Relaxed order is enough, as nothing
  // else depends on these counters.
  NamesStat.Searches.fetch_add(1, std::memory_order_relaxed);
  NamesStat.Ticks.fetch_add(static_cast<std::uint64_t>((std::chrono::steady_clock::now() - start).count()),
                            std::memory_order_relaxed);
  if (found) return found;

  const auto need = static_cast<std::int32_t>(s.size()) + 1;
  if (Fzbuf - Fzfil < need) NewBuffer();
  pstrng p = FBuff + Fzfil;
  p[0] = static_cast<std::uint8_t>(s.size());
  if (!s.empty()) std::memcpy(p + 1, s.data(), s.size());
  Fzfil += need;
  // After a failed search low is the place that keeps the list in order, Count() + 1 when the name
  // goes last.
  FLine.Ins(&p, low);
  return p;
}

TLarObj::TLarObj() : FBody(16), FNumr(16), count_(MemNamesObjs) {}

TLarObj::~TLarObj() {
  for (std::int32_t i = 0; i < FCount; ++i) delete FBody[i];
}

bool TLarObj::Find(std::string_view folded, std::int32_t& pos) const {
  return FindSorted(FCount, [this](std::int32_t i) { return std::string_view(At(i)->Name()); }, folded, pos);
}

// Takes ownership of child, also when it throws. Children stay in FBody in order of creation, and
// only the 16-bit slot numbers in FNumr are kept sorted. If "B" came first and "A" second, FBody
// holds B, A and FNumr holds 1, 0.
void TLarObj::Insert(std::int32_t pos, TIraObj* child) {
  if (FCount >= kMaxChildren) {
    delete child;
    throw std::length_error("TLarObj: more than 65535 children");
  }
  if (FCount == FCLim) {
    FCLim += 16;
    FBody.resize(FCLim);
    FNumr.resize(FCLim);
  }
  const auto slot = static_cast<std::uint16_t>(FCount);
  FBody[slot] = child;
  // Copied from the back because source and target overlap.
  std::copy_backward(FNumr.begin() + pos, FNumr.begin() + FCount, FNumr.begin() + FCount + 1);
  FNumr[pos] = slot;
  ++FCount;
}

TPrmObj::TPrmObj() : FNumr(8), FBody(128), count_(MemNamesObjs) {}

TPrmObj::~TPrmObj() = default;

// The view points into FBody and is void once Append makes the body grow.
std::string_view TPrmObj::NameAt(std::int32_t off) const {
  return {reinterpret_cast<const char*>(&FBody[off + 1]), FBody[off]};
}

// Gives the offset of the type byte; the value starts one further. For "AB" at offset 0, byte 0 is
// the length 2, bytes 1 and 2 the name, byte 3 the type, and the value begins at 4.
std::int32_t TPrmObj::ValueAt(std::int32_t off) const { return off + 1 + FBody[off]; }

bool TPrmObj::Find(const std::string& folded, std::int32_t& pos) const {
  return FindSorted(FCount, [this](std::int32_t i) { return NameAt(FNumr[i]); }, folded, pos);
}

bool TPrmObj::Has(std::string_view name) const {
  std::int32_t pos;
  return Find(Folded(name), pos);
}

namespace {

bool IsString(int t) { return t == fbtStrn || t == fbtLStr; }

// The encoded value of an entry: a length byte or a 32-bit length for strings.
std::string Encoded(FINBAT t, std::string_view value) {
  std::string out;
  if (t == fbtStrn) {
    // The length has one byte here, so a longer value must come as fbtLStr; SetStr sees to that.
    out += static_cast<char>(value.size());
  } else if (t == fbtLStr) {
    const auto n = static_cast<std::uint32_t>(value.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
  }
  out += value;
  return out;
}

}  // namespace

// Appends an entry at the end of the body, growing it first when needed; returns
// the entry's offset.
std::int32_t TPrmObj::Append(const std::string& folded, FINBAT t, std::string_view value) {
  const std::string enc = Encoded(t, value);
  const auto need = static_cast<std::int32_t>(1 + folded.size() + 1 + enc.size());
  const auto size = static_cast<std::int32_t>(FBody.size());
  // A need of up to 128 bytes adds 128, a need of 200 adds 300, so the entry fits after one
  // growth.
  if (size - FBPnt < need) FBody.resize(size + (need <= 128 ? 128 : need + need / 2));
  const std::int32_t off = FBPnt;
  std::uint8_t* p = &FBody[off];
  *p++ = static_cast<std::uint8_t>(folded.size());
  p = std::copy(folded.begin(), folded.end(), p);
  *p++ = t;
  std::copy(enc.begin(), enc.end(), p);
  FBPnt += need;
  return off;
}

// The first Set fixes the kind of a parameter: a later value of another fixed type, or a string
// for a number, is dropped silently. The two string types may replace each other.
void TPrmObj::Set(std::string_view name, FINBAT t, std::string_view value) {
  const std::string folded = Folded(name);
  std::int32_t pos;
  if (!Find(folded, pos)) {
    if (FCount == FCLim) {
      FCLim += 8;
      FNumr.resize(FCLim);
    }
    std::copy_backward(FNumr.begin() + pos, FNumr.begin() + FCount, FNumr.begin() + FCount + 1);
    FNumr[pos] = Append(folded, t, value);
    ++FCount;
    return;
  }
  const std::int32_t off = FNumr[pos];
  const std::int32_t at = ValueAt(off);
  const FINBAT stored = static_cast<FINBAT>(FBody[at]);
  if (!IsString(t)) {
    if (stored == t) std::copy(value.begin(), value.end(), &FBody[at + 1]);
    return;
  }
  if (!IsString(stored)) return;
  const std::string enc = Encoded(t, value);
  const std::string old = GetStr(name);
  // Compares the end of the stored entry with the end of the used body. This must be known before
  // writing, as only the last entry can grow without running over another.
  if (off + static_cast<std::int32_t>(1 + folded.size() + 1 + Encoded(stored, old).size()) == FBPnt) {
    FBPnt = off;  // the last entry: written again in place
    FNumr[pos] = Append(folded, t, value);
  } else if (stored == t && value.size() <= old.size()) {
    FBody[at] = t;
    std::copy(enc.begin(), enc.end(), &FBody[at + 1]);
  } else {
    // The old bytes stay in the body as a gap; only FNumr moves to the new entry. Changing "abc"
    // to "abcd" in a middle entry does this, while "ab" fits in place.
    FNumr[pos] = Append(folded, t, value);
  }
}

// Fills all FbtSize(t) bytes of out in either case: with the value, or with zeros when the name is
// missing or has another type. memcpy is used since values lie unaligned in the body.
void TPrmObj::GetFixed(std::string_view name, FINBAT t, void* out) const {
  const auto n = static_cast<std::size_t>(FbtSize(t));
  std::int32_t pos;
  if (Find(Folded(name), pos)) {
    const std::int32_t at = ValueAt(FNumr[pos]);
    if (FBody[at] == t) {
      std::memcpy(out, &FBody[at + 1], n);
      return;
    }
  }
  std::memset(out, 0, n);
}

void TPrmObj::SetFixed(std::string_view name, FINBAT t, const void* value) {
  Set(name, t, {static_cast<const char*>(value), static_cast<std::size_t>(FbtSize(t))});
}

std::string TPrmObj::GetStr(std::string_view name) const {
  std::int32_t pos;
  if (!Find(Folded(name), pos)) return {};
  const std::int32_t at = ValueAt(FNumr[pos]);
  const auto* v = reinterpret_cast<const char*>(&FBody[at + 1]);
  // The cast keeps lengths above 127 from turning negative where char is signed.
  if (FBody[at] == fbtStrn) return std::string(v + 1, static_cast<std::uint8_t>(v[0]));
  if (FBody[at] == fbtLStr) {
    std::uint32_t n;
    std::memcpy(&n, v, sizeof n);
    return std::string(v + sizeof n, n);
  }
  return {};
}

void TPrmObj::SetStr(std::string_view name, std::string_view value) {
  Set(name, value.size() > ShortStr::kMax ? fbtLStr : fbtStrn, value);
}

TIraObj::TIraObj(std::string_view name, TIraObj* parent)
    : FName(UpStr(name)), FPar(parent), FPrm(std::make_unique<TPrmObj>()), count_(MemNamesObjs) {}

TIraObj::~TIraObj() = default;

TLarObj& TIraObj::Children() {
  if (!FLob) FLob = std::make_unique<TLarObj>();
  return *FLob;
}

// Returns the child, creating it when missing. Find sets FNcu to the match or to the place for the
// new child, so At(FNcu) is right both ways.
TIraObj* TIraObj::GObjek(std::string_view name) {
  const std::string folded = UpStr(name);
  TLarObj& kids = Children();
  if (!kids.Find(folded, FNcu)) kids.Insert(FNcu, new TIraObj(folded, this));
  return kids.At(FNcu);
}

// Creates nothing, but does move FNcu once children exist.
bool TIraObj::EsGibtObjek(std::string_view name) { return FLob && FLob->Find(UpStr(name), FNcu); }

// Gives 0 for a missing parameter too; EsGibtParam tells that from a stored 0.
std::int32_t TIraObj::GValueNN(std::string_view name) const {
  std::int32_t v;
  FPrm->GetFixed(name, fbtLint, &v);
  return v;
}

void TIraObj::SValueNN(std::string_view name, std::int32_t value) { FPrm->SetFixed(name, fbtLint, &value); }

bool TIraObj::EsGibtParam(std::string_view name) const { return FPrm->Has(name); }
