// Name pool, and named objects with children and integer parameters.
//
// TNamesArea interns short strings: equal texts give one stored copy, so that
// names can be compared by address. Copies are packed into buffers and never
// move or go away before the pool does.
//
//   TNamesArea names(64, 4096, "fields");
//   pstrng a = names.GetName("KOD"), b = names.GetName("KOD");   // a == b
//
// TIraObj is a named object (names folded to upper case) with named children
// kept in name order (TLarObj) and named parameters packed into one byte body
// (TPrmObj). Names and parameters are only ever added or changed. None of these
// classes locks; a tree shared between threads is guarded by its owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/fisa.h"
#include "foundation/karray.h"
#include "foundation/strings.h"
#include "foundation/xlist.h"

// Live instances of the unit's classes, and the unit's raw blocks.
extern MEMSTAT MemNamesObjs, MemNamesBlocks;

// Searches of all name pools and their steady-clock ticks, for diagnosis.
struct NAMESSTAT {
  std::atomic<std::uint64_t> Searches{0}, Ticks{0};
};
extern NAMESSTAT NamesStat;

// A pool of short strings holding one copy of each.
class TNamesArea : public TQbject {
 public:
  // Room for qe names before the index grows, buffers of zb bytes (at least 512);
  // the name is for the reader of the code only.
  TNamesArea(std::int32_t qe, std::int32_t zb, std::string_view name);
  // The stored copy of s (cut to 255 bytes), stored now when new.
  virtual pstrng GetName(std::string_view s);
  std::int32_t Count() const { return FLine.Count(); }

 private:
  pstrng Item(std::int32_t n) const { return *static_cast<pstrng*>(FLine.GItemA(n)); }
  void NewBuffer();

  TKArray FLine;    // addresses of the stored strings, sorted
  TXList FBody;     // the buffers
  std::int32_t Fzbuf;
  std::uint8_t* FBuff = nullptr;
  std::int32_t Fzfil = 0;
  InstanceCount count_;
};

class TIraObj;

// The children of a TIraObj, in slots, with slot numbers sorted by name.
class TLarObj : public TQbject {
 public:
  // The most children: slot numbers are 16-bit. One more throws std::length_error.
  static constexpr std::int32_t kMaxChildren = 65535;
  TLarObj();
  ~TLarObj() override;
  // Position (0-based) of the name in the sorted slot numbers; false when absent,
  // pos then being where it goes.
  bool Find(std::string_view folded, std::int32_t& pos) const;
  TIraObj* At(std::int32_t pos) const { return FBody[FNumr[pos]]; }
  // Takes ownership of child and inserts it at pos.
  void Insert(std::int32_t pos, TIraObj* child);
  std::int32_t Count() const { return FCount; }

 private:
  std::int32_t FCount = 0;
  std::int32_t FCLim = 16;
  std::vector<TIraObj*> FBody;
  std::vector<std::uint16_t> FNumr;
  InstanceCount count_;
};

// Named parameters packed into one body: each entry is the folded name as a
// short string, a type byte (FINBAT) and the value.
class TPrmObj : public TQbject {
 public:
  TPrmObj();
  ~TPrmObj() override;

  bool Has(std::string_view name) const;
  // A fixed-size value (FbtSize(t) bytes); zeros when absent or of another type.
  void GetFixed(std::string_view name, FINBAT t, void* out) const;
  void SetFixed(std::string_view name, FINBAT t, const void* value);
  // A string value, short or long; "" when absent or not a string.
  std::string GetStr(std::string_view name) const;
  void SetStr(std::string_view name, std::string_view value);

  std::int32_t Count() const { return FCount; }
  std::int32_t BodyUsed() const { return FBPnt; }

 private:
  bool Find(const std::string& folded, std::int32_t& pos) const;
  std::string_view NameAt(std::int32_t off) const;
  std::int32_t ValueAt(std::int32_t off) const;  // offset of the type byte
  std::int32_t Append(const std::string& folded, FINBAT t, std::string_view value);
  void Set(std::string_view name, FINBAT t, std::string_view value);

  std::int32_t FCount = 0;
  std::int32_t FCLim = 8;
  std::vector<std::int32_t> FNumr;  // entry offsets sorted by name
  std::vector<std::uint8_t> FBody;  // FZBod bytes
  std::int32_t FBPnt = 0;
  InstanceCount count_;
};

// A named object with named children and named integer parameters, stored compactly.
class TIraObj : public TQbject {
 public:
  explicit TIraObj(std::string_view name) : TIraObj(name, nullptr) {}
  ~TIraObj() override;

  // The child of that name, made when missing.
  TIraObj* GObjek(std::string_view name);
  bool EsGibtObjek(std::string_view name);
  std::int32_t GValueNN(std::string_view name) const;
  void SValueNN(std::string_view name, std::int32_t value);
  bool EsGibtParam(std::string_view name) const;

  const std::string& Name() const { return FName; }
  TIraObj* Parent() const { return FPar; }
  TPrmObj& Params() { return *FPrm; }

 private:
  TIraObj(std::string_view name, TIraObj* parent);
  TLarObj& Children();

  std::string FName;
  TIraObj* FPar;
  std::unique_ptr<TLarObj> FLob;
  std::unique_ptr<TPrmObj> FPrm;
  std::int32_t FNcu = 0;  // position found by the last child lookup
  InstanceCount count_;
};
