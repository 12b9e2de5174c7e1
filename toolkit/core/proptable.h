// The settings protocol of streamed toolkit classes, driven by one property
// table per class.
//
// A class lists its properties once, with the numbers of its byte stream:
//
//   const TPropDesc<TFont> kRows[] = {
//     {.num = 6, .name = "Size", .code = pcInt, .saved = true,
//      .get = [](const TFont& f) { return f.Size(); }, .set = [](TFont& f, std::int32_t v) { f.SetSize(v); }},
//     ...};
//
// and every operation of the protocol follows from the table: reading a stream
// (LoadPropsIn), the snapshot (FixSettingsIn, saved rows in table order, then
// 255; every readable row for a control a settings text made), the change test (NewSettingsIn), the settings lines of changed values
// (TransSettsLoop, TransSettsIn for a nested block), applying compiled
// settings by upper-case name and type code (ForwSettsIn) and the registration
// with the script language (RegClassQYFRE, table order, each enumeration right
// after its property, a nested class right after its property). Rows that are
// not saved are only read from streams and registered.
//
// Values of types 2, 7, 10, 29 and 30 pass through get/set as integers (a set
// as member bits; an integer held first within its name's range, propnums.h);
// strings through getS/setS; a nested object (33) through its class's
// TNestedOps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "script/core/registry.h"
#include "toolkit/core/propnums.h"
#include "toolkit/core/propstream.h"
#include "toolkit/core/settsout.h"

// The operations of a nested object's class on an object of it.
struct TNestedOps {
  std::string_view className;  // in block heads: "TWFont"
  void (*load)(void* obj, TPropStream& s);
  void (*fix)(const void* obj, TPropStream& s);
  bool (*newIn)(const void* obj, TPropStream& s);
  void (*transIn)(const void* obj, TPropStream& s, TSettsOut& out, std::string_view name);
  void (*forw)(void* obj, const TQYAVCL* values);
  void (*reg)(QYFRE* m, bool flag);
};

// One row of a class's property table: the property's number, name, type and how to read and set
// it.
template <class T>
struct TPropDesc {
  std::uint8_t num;
  std::string_view name;
  std::uint8_t code;
  bool saved;
  std::int32_t (*get)(const T&) = nullptr;
  void (*set)(T&, std::int32_t) = nullptr;
  std::string (*getS)(const T&) = nullptr;
  void (*setS)(T&, std::string_view) = nullptr;
  std::string_view enumType = {};
  std::span<const std::string_view> enumNames = {};
  // Settings lines name the ordinal taken modulo 128.
  bool enumMod128 = false;
  // Settings lines name only the first n values (0: all); the rest write nothing.
  std::uint8_t enumWritten = 0;
  // The line is written in every block, changed or not (an item's name,
  // which tells whose block it is).
  bool always = false;
  const TNestedOps* nested = nullptr;
  void* (*obj)(T&) = nullptr;
};

// What a reader does with a number its table does not list: pass over the
// number alone, or end the stream (its value cannot be skipped).
enum class TUnknownProp : std::uint8_t { kPassOver, kStop };

namespace proptable {

template <class T>
const TPropDesc<T>* Find(std::span<const TPropDesc<T>> table, std::uint8_t num) {
  for (const TPropDesc<T>& d : table)
    if (d.num == num) return &d;
  return nullptr;
}

template <class T>
void* ObjOf(const TPropDesc<T>& d, const T& o) {
  return d.obj(const_cast<T&>(o));
}

inline std::uint32_t MemberMask(std::size_t count) {
  return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

// Reads a stored set and compares it member by member with bits of count
// members (a stored member beyond them differs when set); reads all its bytes.
bool SetDiffers(TPropStream& s, std::uint32_t bits, std::size_t count);
// "[a,b]" of the members set in bits.
std::string SetText(std::uint32_t bits, std::span<const std::string_view> names);
// Member bits of a compiled set value.
std::uint32_t SetOfValue(const TQYPVCL* v);
// The upper-case property name of a compiled value.
std::string_view ValueName(const TQYPVCL* v);
bool SameUpName(std::string_view name, std::string_view upper);
// A registered property of a class by its number; null when there is none.
QYCLP* RegisteredProp(QYFRE* m, std::string_view cls, std::int32_t num);

// Whether row d takes part in the open snapshot: a saved row, or, in the
// snapshot of a control a settings text made, any row whose value can be read.
template <class T>
bool Taken(const TPropDesc<T>& d, const TPropStream& s) {
  return d.saved || (s.EveryRow() && (d.get || d.getS || d.nested));
}

// Reads the snapshot value of row d and tells whether the current value
// differs: whether the settings hold a line of the row. A number the entry
// stands for (a given one) is held while the value is still the one the
// window showed; a value the user gave since forgets it.
template <class T>
bool ValueDiffers(const TPropDesc<T>& d, const T& o, TPropStream& s) {
  switch (d.code) {
    case pcChar: return static_cast<std::uint8_t>(s.PropChar()) != static_cast<std::uint8_t>(d.get(o));
    case pcInt:
      if (s.PropInt() == d.get(o)) return s.Given().has_value();
      s.ForgetGiven();
      return true;
    case pcBool: return s.PropByte() != (d.get(o) ? 1 : 0);
    case pcEnum: return s.PropByte() != static_cast<std::uint8_t>(d.get(o));
    case pcSet: return SetDiffers(s, static_cast<std::uint32_t>(d.get(o)), d.enumNames.size());
    case pcStr: return s.PropStr() != d.getS(o);
    default: return false;
  }
}

// The line of row d: its value, or the number its snapshot's entry stands
// for while the window still shows the entry's value (ValueDiffers read it).
template <class T>
void WriteLine(const TPropDesc<T>& d, const T& o, TSettsOut& out, const TPropStream& s) {
  switch (d.code) {
    case pcChar: out.SettsChar(d.name, static_cast<char>(d.get(o))); break;
    case pcInt: out.SettsInt(d.name, s.Given() ? *s.Given() : d.get(o)); break;
    case pcBool: out.SettsBool(d.name, d.get(o) != 0); break;
    case pcStr: out.SettsStr(d.name, d.getS(o)); break;
    case pcSet: out.SettsText(d.name, SetText(static_cast<std::uint32_t>(d.get(o)), d.enumNames)); break;
    case pcEnum: {
      std::uint32_t v = static_cast<std::uint32_t>(d.get(o));
      if (d.enumMod128) v %= 128;
      if (v < (d.enumWritten ? d.enumWritten : d.enumNames.size())) out.SettsText(d.name, d.enumNames[v]);
      break;
    }
    default: break;
  }
}

}  // namespace proptable

template <class T>
void LoadPropsIn(std::span<const TPropDesc<T>> table, T& o, TPropStream& s, TUnknownProp unknown) {
  for (std::uint8_t n; s.NextProp(n);) {
    const TPropDesc<T>* d = proptable::Find(table, n);
    if (!d) {
      if (unknown == TUnknownProp::kStop) return;
      continue;
    }
    switch (d->code) {
      case pcChar: d->set(o, static_cast<std::uint8_t>(s.PropChar())); break;
      case pcInt: d->set(o, HeldNum(d->name, s.PropInt())); break;
      case pcBool: d->set(o, s.PropBool()); break;
      case pcEnum: {
        // An ordinal beyond the enumeration is not stored.
        const std::uint8_t v = s.PropByte();
        if (d->enumNames.empty() || v < d->enumNames.size()) d->set(o, v);
        break;
      }
      case pcSet:
        d->set(o, static_cast<std::int32_t>(s.PropSet() & proptable::MemberMask(d->enumNames.size())));
        break;
      case pcStr: d->setS(o, s.PropStr()); break;
      case pcObject: d->nested->load(d->obj(o), s); break;
      default: return;
    }
  }
}

namespace proptable {

// The snapshot entry of row d.
template <class T>
void FixValue(const TPropDesc<T>& d, const T& o, TPropStream& s) {
  switch (d.code) {
    case pcChar: s.FixChar(d.num, static_cast<char>(d.get(o))); break;
    case pcInt: s.FixInt(d.num, d.get(o)); break;
    case pcBool: s.FixBool(d.num, d.get(o) != 0); break;
    case pcEnum: s.FixByte(d.num, static_cast<std::uint8_t>(d.get(o))); break;
    case pcSet: s.FixSet(d.num, static_cast<std::uint32_t>(d.get(o)), static_cast<int>(d.enumNames.size())); break;
    case pcStr: s.FixStr(d.num, d.getS(o)); break;
    case pcObject:
      s.FixB(d.num);
      d.nested->fix(ObjOf(d, o), s);
      break;
    default: break;
  }
}

}  // namespace proptable

template <class T>
void FixSettingsIn(std::span<const TPropDesc<T>> table, const T& o, TPropStream& s) {
  for (const TPropDesc<T>& d : table)
    if (proptable::Taken(d, s)) proptable::FixValue(d, o, s);
  s.FixEnd();
}

// True at the first saved value that differs from the open snapshot; false at
// its end, the reader then standing after the end byte.
template <class T>
bool NewSettingsIn(std::span<const TPropDesc<T>> table, const T& o, TPropStream& s) {
  for (std::uint8_t n; s.NextProp(n);) {
    const TPropDesc<T>* d = proptable::Find(table, n);
    if (!d || !proptable::Taken(*d, s)) continue;
    if (d->code == pcObject) {
      if (d->nested->newIn(proptable::ObjOf(*d, o), s)) return true;
    } else if (proptable::ValueDiffers(*d, o, s)) {
      return true;
    }
  }
  return false;
}

template <class T>
void TransSettsLoop(std::span<const TPropDesc<T>> table, const T& o, TPropStream& s, TSettsOut& out) {
  for (std::uint8_t n; s.NextProp(n);) {
    const TPropDesc<T>* d = proptable::Find(table, n);
    if (!d || !proptable::Taken(*d, s)) continue;
    if (d->code == pcObject) d->nested->transIn(proptable::ObjOf(*d, o), s, out, d->name);
    else if (proptable::ValueDiffers(*d, o, s) || d->always) proptable::WriteLine(*d, o, out, s);
  }
}

// A nested object's block inside its owner's: nothing when all its values
// equal the snapshot (the reader then stands after its end byte).
template <class T>
void TransSettsIn(std::span<const TPropDesc<T>> table, std::string_view className, const T& o, TPropStream& s,
                  TSettsOut& out, std::string_view name) {
  const std::int32_t at = s.Pos();
  if (!NewSettingsIn(table, o, s)) return;
  s.SetPos(at);
  out.OutSetts("+ " + std::string(name) + "<" + std::string(className) + ">;");
  out.IndSetts(1);
  TransSettsLoop(table, o, s, out);
  out.OutSetts("\\;");
  out.IndSetts(-1);
}

// Applies the assigned compiled values whose name and type code a saved row has.
template <class T>
void ForwSettsIn(std::span<const TPropDesc<T>> table, T& o, const TQYAVCL* values) {
  if (!values) return;
  for (const TQYPVCL* v = values->fir; v; v = v->nxt) {
    if (!v->yvx || !v->puc) continue;
    const std::string_view up = proptable::ValueName(v);
    const TPropDesc<T>* d = nullptr;
    for (const TPropDesc<T>& r : table)
      if (r.saved && proptable::SameUpName(r.name, up)) d = &r;
    if (!d || d->code != v->puc->fbt) continue;
    switch (d->code) {
      case pcChar:
      case pcEnum: d->set(o, static_cast<std::uint8_t>(v->vin)); break;
      case pcInt: d->set(o, HeldNum(d->name, v->vin)); break;
      case pcBool: d->set(o, v->vin != 0); break;
      case pcSet:
        d->set(o, static_cast<std::int32_t>(proptable::SetOfValue(v) & proptable::MemberMask(d->enumNames.size())));
        break;
      case pcStr: d->setS(o, v->vax ? std::string_view(v->vax, static_cast<std::size_t>(v->vaz)) : ""); break;
      case pcObject:
        if (v->vch && v->vch->obj) d->nested->forw(d->obj(o), v->vch->obj);
        break;
      default: break;
    }
  }
}

// Registers the class and its properties once per module; nothing when flag is false.
template <class T>
void RegClassQYFRE(std::span<const TPropDesc<T>> table, std::string_view className, QYFRE* m, bool flag) {
  if (!flag) return;
  QYRTC* cls = RegRtvClass(m, className);
  if (!cls) return;
  for (const TPropDesc<T>& d : table) {
    QYCLP* p = AddRtvProp(m, cls, d.name, d.code, d.num);
    if (!d.enumType.empty())
      AddRtvEnum(m, p, d.enumType, static_cast<std::int32_t>(d.enumNames.size()) - 1, d.enumNames);
    if (d.nested) d.nested->reg(m, true);
  }
}
