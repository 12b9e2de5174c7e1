// Object trees: parameter lines with their tag rules, the name index of the
// children, and the tree's objects.
#include "foundation/otree.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "foundation/pagedfile.h"
#include "foundation/strings.h"

namespace {

constexpr std::string_view kTags[] = {"NN", "I8", "A", "RD", "n", "L", "UM"};

bool IsTypedTag(std::string_view tag) {
  for (std::string_view t : kTags)
    if (t == tag) return true;
  return false;
}

// A value is one line of the text form: a line break in it would start a line
// of its own there (a login "bob" CR "CONNECT.AUTOLOGIN:L=TRUE" would turn on
// automatic sign-in), so line breaks are taken out where values enter the tree.
std::string OneLine(std::string_view text) {
  std::string out(text);
  if (out.find('\r') != std::string::npos || out.find('\n') != std::string::npos)
    std::erase_if(out, [](char c) { return c == '\r' || c == '\n'; });
  return out;
}

std::string Compose(std::string_view name, std::string_view tag, std::string_view text) {
  std::string line(name);
  if (!tag.empty()) line.append(":").append(tag);
  return line.append("=").append(text);
}

// A value converted by its tag, ready for ParamSet.
struct TagValue {
  FINBAT type = fbtLStr;
  union {
    std::int32_t nn;
    std::int64_t i8;
    std::uint64_t a;
    double rd;
    std::uint8_t n;
    bool l;
    BZDATIM um;
  };
  std::string_view text;
  const void* Addr() const { return type == fbtLStr ? static_cast<const void*>(&text) : static_cast<const void*>(&i8); }
};

// Parsed in 64 bits first, so that 2147483648 is refused for its range and not cut to a negative
// number.
bool ParInt32(std::string_view text, std::int32_t& v) {
  std::int64_t w;
  if (!ParInt64(text, w) || w < std::numeric_limits<std::int32_t>::min() ||
      w > std::numeric_limits<std::int32_t>::max())
    return false;
  v = static_cast<std::int32_t>(w);
  return true;
}

// Converts text by the tag; an untagged or unknown tag takes the text as it
// stands. For "L" the text is expected folded.
bool Convert(std::string_view tag, std::string_view text, TagValue& out) {
  // Starts from zero and plain text; a known tag then sets type before the text is parsed, so a
  // refused text still leaves the right type. SetValueT relies on this to store a typed zero.
  out.i8 = 0;
  out.text = text;
  out.type = fbtLStr;
  std::int64_t w;
  if (tag == "NN") {
    out.type = fbtLint;
    return ParInt32(text, out.nn);
  }
  if (tag == "I8") {
    out.type = fbtInt8;
    return ParInt64(text, out.i8);
  }
  if (tag == "A") {
    out.type = fbtAddr;
    return ParAddr(text, out.a);
  }
  if (tag == "RD") {
    out.type = fbtDoub;
    return ParReal(text, out.rd);
  }
  if (tag == "n") {
    out.type = fbtByte;
    if (!ParInt64(text, w)) return false;
    // Keeps the low 8 bits: "300" becomes 44 and "-1" becomes 255.
    out.n = static_cast<std::uint8_t>(w);
    return true;
  }
  if (tag == "L") {
    out.type = fbtBool;
    out.l = text == "TRUE";
    return out.l || text == "FALSE" || text.empty();
  }
  if (tag == "UM") {
    out.type = fbtDaTi;
    return ParMoment(text, out.um);
  }
  return true;
}

std::string& LineOf(void* body) { return **static_cast<std::string**>(body); }

// A converted value goes to the backing file in the form the file keeps: a
// text as a long string, an address as its low 32 bits.
void WriteThrough(TBufsOLi& file, TObjeList* obj, std::string_view name, const TagValue& v) {
  if (v.type == fbtLStr) {
    const std::string text(v.text);
    file.SaveParam(obj, name, v.type, &text);
  } else if (v.type == fbtAddr) {
    const std::uint32_t low = static_cast<std::uint32_t>(v.a);
    file.SaveParam(obj, name, v.type, &low);
  } else {
    file.SaveParam(obj, name, v.type, v.Addr());
  }
}

}  // namespace

// ---- conversions

namespace {

// The sign and magnitude of an integer text; hex tells a bit pattern.
bool ParIntParts(std::string_view s, bool& neg, std::uint64_t& u, bool& hex) {
  // Takes blanks, one sign, a prefix and digits in that order, and accepts only when the digits
  // reach the end: "-$10" gives neg, hex and 16, while "$", "+-5" and "12 " are refused.
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  if (first == last || *first == '+' || *first == '-') return false;
  auto [end, ec] = std::from_chars(first, last, u, hex ? 16 : 10);
  return ec == std::errc() && end == last;
}

}  // namespace

bool ParInt64(std::string_view s, std::int64_t& v) {
  bool neg, hex;
  std::uint64_t u;
  if (!ParIntParts(s, neg, u, hex)) return false;
  // A negative decimal may have the magnitude 2^63, one more than a positive one, so
  // -9223372036854775808 passes. Hexadecimal skips the limit and is taken as a bit pattern:
  // $FFFFFFFFFFFFFFFF gives -1.
  const std::uint64_t limit = neg ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (!hex && u > limit) return false;
  v = static_cast<std::int64_t>(neg ? 0 - u : u);
  return true;
}

bool ParAddr(std::string_view s, std::uint64_t& v) {
  bool neg, hex;
  std::uint64_t u;
  // A negative decimal wraps, so "-1" gives 2^64 - 1; its magnitude may not exceed 2^63.
  if (!ParIntParts(s, neg, u, hex) || (neg && !hex && u > std::uint64_t{1} << 63)) return false;
  v = neg ? 0 - u : u;
  return true;
}

bool ParReal(std::string_view s, double& v) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // from_chars takes no leading "+", so it is stepped over here. In "+-1" it is left standing,
  // which makes the conversion fail.
  if (i < s.size() && s[i] == '+' && i + 1 < s.size() && s[i + 1] != '-') ++i;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  if (first == last) return false;
  auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // from_chars also reads "inf" and "nan"; they are refused here, so the special texts of
  // RealText23 come back from GetValueRD as 0.0. v may be changed even when the result is false:
  // "1.5x" leaves 1.5 in it.
  return ec == std::errc() && end == last && std::isfinite(v);
}

bool ParMoment(std::string_view text, BZDATIM& v) {
  // The moment's text carries a two-digit year; the packed form holds 1998-2061,
  // so 50-61 stand for 2050-2061 and not for the 1950s.
  std::string t(text);
  const std::size_t start = t.find_first_not_of(' ');
  if (start != std::string::npos) {
    const std::size_t end = std::min(t.find_first_of(" /", start), t.size());
    const std::size_t dot = t.rfind('.', end - 1);
    // The date ends at the first blank or "/" after its start, and a dot three places before that
    // end marks a two-digit year: "01.02.55 10:00" becomes "01.02.2055 10:00". A four-digit year
    // is left alone.
    if (dot != std::string::npos && dot >= start && end - dot == 3) {
      const std::string_view year(t.data() + dot + 1, 2);
      if (year >= "50" && year <= "61") t.insert(dot + 1, "20");
    }
  }
  int err = 0;
  BZDATIM w = 0;
  if (!StrToDaTi(t, w, err) || err != 0) return false;
  v = w;
  return true;
}

std::string RealText23(double v) {
  if (std::isnan(v)) return " Nan";
  if (std::isinf(v)) return v > 0 ? " +Inf" : " -Inf";
  return ExponentText(v, 23);
}

// ---- parameter lines

bool TOparList::FindPar(std::string_view name, const std::string& line) {
  // The first "=" ends the name, so a value may hold further ones. For "LEVEL:NN=3" eq is 8, FTyp
  // becomes "NN" and FPtrVal 10, the 1-based place of the 3.
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::string_view head(line.data(), eq);
  const std::size_t colon = head.find(':');
  if (head == name) {
    FTyp.clear();
  } else if (colon != std::string_view::npos && head.substr(0, colon) == name) {
    FTyp = head.substr(colon + 1);
  } else {
    return false;
  }
  FPtrVal = static_cast<std::int32_t>(eq) + 2;
  return true;
}

// The first match wins when AddTyped has made several lines of one name. The walk moves the list's
// own position and leaves its results in FPtrVal and FTyp, so callers keep the lock until they
// have read them.
std::string* TOparList::Find(std::string_view name) {
  for (void* b = First(); b; b = Next())
    if (FindPar(name, LineOf(b))) return &LineOf(b);
  FPtrVal = -1;
  FTyp.clear();
  return nullptr;
}

void TOparList::SetValueT(std::string_view name, std::string_view tag, std::string_view text) {
  Guard g(*this);
  FPar->LoadBul();
  const std::string n = UpStr(name), clean = OneLine(text);
  text = clean;
  const std::string folded = tag == "L" ? UpStr(text) : std::string();
  if (tag == "L") text = folded;
  TagValue v;
  if (Convert(tag, text, v)) FPar->Root()->ParamSet(FPar, n, v.Addr(), v.type);

  std::string* line = Find(n);
  std::string lineTag(tag), lineText(text);
  // The line's tag outlives the value. On "LEVEL:NN=3" SetValue with "5" gives "LEVEL:NN=5" and
  // with "abc" leaves the line alone; SetValueNN on an untagged line leaves it alone too.
  if (line && FTyp != tag) {
    // An untagged value may replace a typed one only when it reads as that type.
    if (!tag.empty() || !IsTypedTag(FTyp)) return;
    lineTag = FTyp;
    lineText = lineTag == "L" ? UpStr(text) : std::string(text);
    TagValue w;
    if (!Convert(lineTag, lineText, w) || (lineTag == "L" && lineText.empty())) return;
  }
  // The file gets what the line will read as, before the line changes: a value
  // that does not convert for its tag reads as zero.
  if (FPar->FBul) {
    TagValue w;
    // A refused text can leave a partial result, such as 1.5 from "1.5x", so the value is reset;
    // the type that Convert has set stays.
    if (!Convert(lineTag, lineText, w)) w.i8 = 0;
    WriteThrough(*FPar->FBul, FPar, n, w);
  }
  if (line)
    *line = Compose(n, lineTag, lineText);
  else
    Adds(Compose(n, lineTag, lineText));
}

// On a hit tag is replaced by the line's own tag, which may differ from the one asked for, and the
// caller has to compare. On a miss tag stays as given and text comes back empty.
void TOparList::GetValueT(std::string_view name, std::string& tag, std::string& text) {
  Guard g(*this);
  FPar->LoadBul();
  const std::string n = UpStr(name);
  text.clear();
  if (const std::string* line = Find(n)) {
    text = line->substr(static_cast<std::size_t>(FPtrVal - 1));
    tag = FTyp;
  } else {
    Adds(Compose(n, tag, ""));
    if (FPar->FBul) FPar->FBul->LoadParam(FPar, n, tag);
  }
}

std::string TOparList::GetValue(std::string_view name) {
  std::string tag, text;
  GetValueT(name, tag, text);
  return text;
}

// The text of the name's line when it carries the tag; empty otherwise.
std::string TOparList::Read(std::string_view name, std::string_view tag) {
  // A missing line is appended with this same tag, so it passes the compare with an empty text. A
  // line with another tag gives an empty text too, so the typed getters do not convert across
  // tags.
  std::string t(tag), text;
  GetValueT(name, t, text);
  return t == tag ? text : std::string();
}

void TOparList::SetValueNN(std::string_view name, std::int32_t v) { SetValueT(name, "NN", std::to_string(v)); }
void TOparList::SetValueA(std::string_view name, std::uint64_t v) { SetValueT(name, "A", std::to_string(v)); }
void TOparList::SetValuen(std::string_view name, std::uint8_t v) { SetValueT(name, "n", std::to_string(v)); }
// The line holds 15 significant digits, and the backing file gets the double read back from that
// text, so line and file agree.
void TOparList::SetValueRD(std::string_view name, double v) { SetValueT(name, "RD", RealText23(v)); }
void TOparList::SetValueL(std::string_view name, bool v) { SetValueT(name, "L", v ? "TRUE" : "FALSE"); }
void TOparList::SetValueUM(std::string_view name, BZDATIM v) { SetValueT(name, "UM", DaTiToStrF(v, 17, 0)); }

std::int32_t TOparList::GetValueNN(std::string_view name) {
  std::int32_t v = 0;
  return ParInt32(Read(name, "NN"), v) ? v : 0;
}

std::uint64_t TOparList::GetValueA(std::string_view name) {
  std::uint64_t v = 0;
  return ParAddr(Read(name, "A"), v) ? v : 0;
}

std::uint8_t TOparList::GetValuen(std::string_view name) {
  std::int64_t v = 0;
  return ParInt64(Read(name, "n"), v) ? static_cast<std::uint8_t>(v) : 0;
}

double TOparList::GetValueRD(std::string_view name) {
  double v = 0;
  return ParReal(Read(name, "RD"), v) ? v : 0.0;
}

bool TOparList::GetValueL(std::string_view name) { return UpStr(Read(name, "L")) == "TRUE"; }

BZDATIM TOparList::GetValueUM(std::string_view name) {
  BZDATIM v = 0;
  return ParMoment(Read(name, "UM"), v) ? v : 0;
}

// Reads the value through a plain cast, so type must match what value points to. Unlike SetValueT
// it leaves the backing file alone: neither LoadBul nor WriteThrough is called.
void TOparList::AddTyped(std::string_view name, FINBAT type, const void* value) {
  Guard g(*this);
  std::string tag, text;
  switch (type) {
    case fbtLint: tag = "NN"; text = std::to_string(*static_cast<const std::int32_t*>(value)); break;
    case fbtInt8: tag = "I8"; text = std::to_string(*static_cast<const std::int64_t*>(value)); break;
    case fbtAddr: tag = "A"; text = std::to_string(*static_cast<const std::uint64_t*>(value)); break;
    case fbtDoub: tag = "RD"; text = RealText23(*static_cast<const double*>(value)); break;
    case fbtByte: tag = "n"; text = std::to_string(*static_cast<const std::uint8_t*>(value)); break;
    case fbtBool: tag = "L"; text = *static_cast<const bool*>(value) ? "TRUE" : "FALSE"; break;
    case fbtDaTi: tag = "UM"; text = DaTiToStrF(*static_cast<const BZDATIM*>(value), 17, 0); break;
    case fbtStrn: text = OneLine(static_cast<const ShortStr*>(value)->view()); break;
    case fbtLStr: text = OneLine(*static_cast<const std::string*>(value)); break;
    default: break;
  }
  const std::string n = UpStr(name);
  Adds(Compose(n, tag, text));
  FPar->Root()->ParamSet(FPar, n, value, type);
}

void TOparList::Lock() { FPar->Lock(); }
void TOparList::UnLock() { FPar->UnLock(); }

// ---- name index

OBLKEY TOBLIndex::Key(std::string_view name, std::uint64_t seq) {
  OBLKEY k{};
  k.len = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), sizeof k.name));
  std::memcpy(k.name, name.data(), k.len);
  k.seq = seq;
  return k;
}

int TOBLIndex::CompareKeysShort(const void* a, const void* b) {
  const auto* x = static_cast<const OBLKEY*>(a);
  const auto* y = static_cast<const OBLKEY*>(b);
  return CmpSS(std::string_view(x->name, x->len), std::string_view(y->name, y->len));
}

// Equal names are ordered by insertion number, so two children named A keep the order in which
// they were entered, and DelItem can tell them apart.
int TOBLIndex::CompareKeys(const void* a, const void* b) {
  if (int c = CompareKeysShort(a, b)) return c;
  const std::uint64_t x = static_cast<const OBLKEY*>(a)->seq, y = static_cast<const OBLKEY*>(b)->seq;
  return x < y ? -1 : x > y ? 1 : 0;
}

// FRun remembers the name for NextItem, which compares with it to see where the run ends; another
// FindItem in between starts a new run.
OBLKEY* TOBLIndex::FindItem(std::string_view name) {
  FRun = Key(name, 0);
  return static_cast<OBLKEY*>(GFirstKey(&FRun));
}

OBLKEY* TOBLIndex::NextItem() {
  auto* k = static_cast<OBLKEY*>(Next());
  return k && CompareKeysShort(k, &FRun) == 0 ? k : nullptr;
}

void TOBLIndex::AddItem(std::string_view name, std::uint64_t seq, TObjeList* child) {
  OBLKEY k = Key(name, seq);
  k.child = child;
  AddKey(&k);
}

void TOBLIndex::DelItem(std::string_view name, std::uint64_t seq) {
  OBLKEY k = Key(name, seq);
  DelKey(&k);
}

// ---- identity index

void TOPLIndex::AddItem(TObjeList* child, void* element) {
  const OPLKEY k{child, element};
  AddKey(&k);
}

int TOPLIndex::CompareKeys(const void* a, const void* b) {
  const auto x = reinterpret_cast<std::uintptr_t>(static_cast<const OPLKEY*>(a)->child);
  const auto y = reinterpret_cast<std::uintptr_t>(static_cast<const OPLKEY*>(b)->child);
  return x < y ? -1 : x > y ? 1 : 0;
}

// ---- objects

TObjeList::TObjeList(std::string_view name) : FName(UpStr(name)) {
  Focs = NewCS("TObjeList[" + std::string(name) + "]");
}

// FGross is the root, not the parent, so a child at any depth reaches the lock and the root's
// hooks in one step. A null FGross is what marks a root.
TObjeList::TObjeList(std::string_view name, TObjeList* parent, CreateSub)
    : FParent(parent), FName(UpStr(name)), FGross(parent->Root()) {}

// The backing file forgets an object that goes, so that a later object at the
// same address is never taken for it; the root's file goes after the children.
TObjeList::~TObjeList() {
  // When the root itself goes, this runs TObjeList's own SubFreed, since a derived class's part is
  // already destroyed by then.
  Root()->SubFreed(this);
  Drop();
  delete FIdx;
  FIdx = nullptr;
  delete FIda;
  FIda = nullptr;
  if (FBul) FBul->Forget(this);
  if (!FGross) delete FBul;
  // Freed last, because the Guard in Drop still enters this lock, also for the children being
  // deleted.
  if (Focs) FreeCS(Focs);
}

// Methods that hold the lock call others that take it again, as GetObjek does with AddObj, so it
// must be re-entrant for its thread.
void TObjeList::Lock() {
  if (FGross) FGross->Lock();
  else if (Focs) EnterCS(*Focs);
}

void TObjeList::UnLock() {
  if (FGross) FGross->UnLock();
  else if (Focs) LeaveCS(*Focs);
}

void TObjeList::SetName(std::string_view name) {
  if (!FParent) {
    FName = UpStr(name);
    return;
  }
  Guard g(*FParent);
  // The old entry goes before FName changes, as its key is built from the old name and number.
  // Index then hands out a new number, so the object sorts after others already entered under the
  // new name, while its place in the list stays.
  if (FParent->FIdx) FParent->FIdx->DelItem(FName, FIdxSeq);
  FName = UpStr(name);
  FParent->Index(this);
  if (FBul) FBul->NewName(this, FName);
}

void TObjeList::Index(TObjeList* child) {
  if (!FIdx) FIdx = new TOBLIndex;
  child->FIdxSeq = ++FSeq;
  FIdx->AddItem(child->FName, child->FIdxSeq, child);
}

// Children whose names agree in their first 64 bytes share index entries; the
// run is searched for the exact name.
TObjeList* TObjeList::Find(const std::string& folded) {
  if (!FIdx) {
    FIdx = new TOBLIndex;
    return nullptr;
  }
  for (OBLKEY* k = FIdx->FindItem(folded); k; k = FIdx->NextItem())
    if (k->child->FName == folded) return k->child;
  return nullptr;
}

TObjeList* TObjeList::GetObjek(std::string_view name) {
  Guard g(*this);
  // Stored children must be in before the search, or one that exists in the file would be added a
  // second time.
  LoadBul();
  const std::string n = UpStr(name);
  TObjeList* child = Find(n);
  return child ? child : AddObj(n);
}

TObjeList* TObjeList::AddObj(std::string_view name) {
  Guard g(*this);
  LoadBul();
  auto** body = static_cast<TObjeList**>(AddMem(sizeof(TObjeList*)));
  TObjeList* child = *body = new TObjeList(name, this, CreateSub{});
  Index(child);
  if (!FIda) FIda = new TOPLIndex;
  FIda->AddItem(child, body);
  if (FBul) {
    child->FBul = FBul;
    // A child that comes in during a load is not recorded again and keeps Fbly false, so its own
    // content is loaded at its first use.
    if (!FLoading) FBul->AddToObj(this, child), child->Fbly = true;  // new: nothing to load
    child->FDRa = Root()->SubAdded(child);
  }
  return child;
}

bool TObjeList::EsGibtObjek(std::string_view name) {
  Guard g(*this);
  LoadBul();
  return Find(UpStr(name)) != nullptr;
}

TObjeList* TObjeList::FirstObjek() {
  Guard g(*this);
  LoadBul();
  return Child(First());
}

TObjeList* TObjeList::NextObjek() {
  Guard g(*this);
  return Child(Next());
}

// The position lives in saved, so walks can be nested, unlike FirstObjek and NextObjek, which
// share the list's own. No Guard is taken here: the caller holds the lock over the whole walk when
// other threads use the tree.
TObjeList* TObjeList::GFirstObjekL(SLNELES& saved) {
  LoadBul();
  return Child(GFirstL(saved));
}

TObjeList* TObjeList::GNextObjekL(SLNELES& saved) { return Child(GNextL(saved)); }

// The file first: when it refuses, the tree is left as it was.
void TObjeList::Clear() {
  Guard g(*this);
  if (FBul) {
    FBul->ClearObj(this);
    // The object is now empty in the file as well, so it counts as loaded and the next use does
    // not ask the file for content.
    Fbly = true;
  }
  Drop();
}

void TObjeList::Drop() {
  Guard g(*this);
  // The indexes are emptied first because their entries point to the children deleted next.
  // Deleting a child runs its own Drop, so the call depth follows the depth of the tree.
  if (FIdx) FIdx->ClearTree();
  if (FIda) FIda->ClearTree();
  for (void* b = First(); b; b = Next()) delete Child(b);
  TXList::Clear();
  Fpars.Clear();
}

void TObjeList::SubFreed(TObjeList*) {}

void TObjeList::ParamSet(TObjeList*, std::string_view, const void*, FINBAT) {}

void TObjeList::OutProt(const std::string& text) {
  if (FGross) FGross->OutProt(text);
}

void* TObjeList::SubAdded(TObjeList*) { return nullptr; }

// ---- backing file

template <class F>
void TObjeList::ForTree(F f) {
  // An explicit stack takes the place of recursion. The list functions are called directly and not
  // GFirstObjekL, so visiting an object does not load it from the file.
  std::vector<TObjeList*> todo{this};
  while (!todo.empty()) {
    TObjeList* o = todo.back();
    todo.pop_back();
    f(o);
    SLNELES at;
    for (void* b = o->GFirstL(at); b; b = o->GNextL(at)) todo.push_back(Child(b));
  }
}

void TObjeList::SetBul(TBufsOLi* file) {
  TObjeList* root = Root();
  Guard g(*root);
  // A different file already attached is released first. Then each object gets the new one and is
  // marked as not loaded, so that its content is fetched at its next use.
  if (root->FBul && root->FBul != file) root->ClearBul();
  root->ForTree([file](TObjeList* o) {
    o->FBul = file;
    o->Fbly = false;
  });
}

void TObjeList::ClearBul() {
  TObjeList* root = Root();
  Guard g(*root);
  // Kept aside because the walk clears the pointer in every object; the file is deleted only after
  // that, so none of them still refers to it. Content not yet loaded can no longer be reached
  // through the tree.
  TBufsOLi* file = root->FBul;
  root->ForTree([](TObjeList* o) {
    o->FBul = nullptr;
    o->Fbly = false;
  });
  delete file;
}

bool TObjeList::SaveBufsFile(std::uint32_t& err) {
  Guard g(*this);
  err = 0;
  return !FBul || FBul->Save(err);
}

std::int32_t TObjeList::SavedBufsCount() const { return FBul ? FBul->SavedBufsCount() : 0; }

std::string TObjeList::DottedPath() const {
  std::string path = FName;
  // Runs from the object up to the root: SYS below DEMO gives "SYS.DEMO".
  for (const TObjeList* o = FParent; o; o = o->FParent) path += "." + o->FName;
  return path;
}

void TObjeList::LoadBul() {
  // FLoading stops re-entry: an AddObj on this object during the load comes back here and must
  // return at once.
  if (!FBul || Fbly || FLoading) return;
  FLoading = true;
  try {
    FBul->LoadObj(this);
  } catch (...) {
    // Without this reset no later call could load the object. Fbly stays false, so the next use
    // tries again.
    FLoading = false;
    OutProt("ERROR * TObjeList.LoadObj. EXCEPTION при загрузке ["_w + DottedPath() + "]");
    throw;
  }
  FLoading = false;
  Fbly = true;
}
