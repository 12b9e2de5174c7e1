// JSON-shaped object tree: children, properties in insertion order, release.
#include "foundation/jsonobj.h"

namespace {

// A fresh value of the type, zero or empty.
void MakeValue(HPJOU& p, FINBAT t) {
  // Type, size and value change together, because the getters judge by the alternative held in buf
  // while other readers see fbt and siz.
  p.fbt = t;
  p.siz = JPropSize(t);
  switch (t) {
    case fbtByte: p.buf = std::uint8_t{0}; break;
    case fbtBool: p.buf = false; break;
    case fbtLint: case fbtDate: case fbtDaTi: p.buf = std::int32_t{0}; break;
    case fbtLStr: p.buf = std::string(); break;
    case fbtAddr: p.buf = std::uint64_t{0}; break;
    case fbtDoub: p.buf = 0.0; break;
    case fbtInt8: p.buf = std::int64_t{0}; break;
    // With no value held, each typed getter finds no match and gives its zero value.
    default: p.buf = std::monostate{}; break;
  }
}

// Frees a chain of properties with everything nested below them.
void FreeProps(HPJOU* p) {
  while (p) {
    // The link is read before the node is deleted. Recursion goes only into nested levels, so a
    // long chain adds no stack depth.
    HPJOU* next = p->nxt;
    FreeProps(p->fdm);
    delete p;
    p = next;
  }
}

}  // namespace

std::int32_t JPropSize(FINBAT t) {
  switch (t) {
    case fbtByte: case fbtBool: return 1;
    case fbtLint: case fbtLStr: case fbtAddr: case fbtDate: case fbtDaTi: return 4;
    case fbtDoub: case fbtInt8: return 8;
    default: return 0;
  }
}

TJObjeList::TJObjeList(std::string_view name) : FName(name) {}

// Deleting a child runs this destructor for its own subtree. A child does not unlink itself from
// its parent, so it must not be deleted separately while the parent lives.
TJObjeList::~TJObjeList() {
  TJObjeList* c = FFir;
  while (c) {
    TJObjeList* next = c->Fnxt;
    delete c;
    c = next;
  }
  FreeProps(FPfir);
}

TJObjeList* TJObjeList::GObjek(std::string_view name) {
  TJObjeList* c = FFir;
  while (c && c->FName != name) c = c->Fnxt;
  if (!c) {
    c = new TJObjeList(name);
    c->FParent = this;
    c->Fprv = FLst;
    (FLst ? FLst->Fnxt : FFir) = c;
    FLst = c;
  }
  // Found or new, the child becomes the cursor, so GetNextObjek continues behind it.
  FCur = c;
  return c;
}

int TJObjeList::Count() const {
  int n = 0;
  for (TJObjeList* c = FFir; c; c = c->Fnxt) ++n;
  return n;
}

// The type counts only when the property is made; an existing one comes back with whatever type it
// has, and callers must check. Getters come through here too, so reading an unknown name appends a
// property.
HPJOU* TJObjeList::Prop(std::string_view name, FINBAT type) {
  HPJOU* p = FPfir;
  while (p && p->name != name) p = p->nxt;
  if (!p) {
    p = new HPJOU;
    p->name = name;
    MakeValue(*p, type);
    p->prv = FPlst;
    (FPlst ? FPlst->nxt : FPfir) = p;
    FPlst = p;
  }
  FPFind = p;
  return p;
}

HPJOU* TJObjeList::PropForSet(std::string_view name, FINBAT type) {
  HPJOU* p = Prop(name, type);
  // Only type, size and value are replaced; the links stay, which keeps the property's place and
  // its nested chain.
  if (p->fbt != type) MakeValue(*p, type);
  return p;
}

std::string TJObjeList::GValue(std::string_view name) {
  HPJOU* p = Prop(name, fbtLStr);
  // Null when the property holds another type, which then reads as empty text.
  const std::string* s = std::get_if<std::string>(&p->buf);
  return s ? *s : std::string();
}

void TJObjeList::SValue(std::string_view name, std::string_view text) {
  PropForSet(name, fbtLStr)->buf = std::string(text);
}

std::uint64_t TJObjeList::GValueA(std::string_view name) {
  HPJOU* p = Prop(name, fbtAddr);
  const std::uint64_t* v = std::get_if<std::uint64_t>(&p->buf);
  return v ? *v : 0;
}

void TJObjeList::SValueA(std::string_view name, std::uint64_t addr) {
  PropForSet(name, fbtAddr)->buf = addr;
}

bool TJObjeList::GValueL(std::string_view name) {
  HPJOU* p = Prop(name, fbtBool);
  const bool* v = std::get_if<bool>(&p->buf);
  return v && *v;
}

void TJObjeList::SValueL(std::string_view name, bool flag) { PropForSet(name, fbtBool)->buf = flag; }

// The object index belongs to the writer; nothing else fills it.
TObjeListSO::~TObjeListSO() {
  // Frees the array of pointers only; the objects belong to the tree, and the base destructor
  // releases them afterwards.
  delete[] FObjIdx;
  FObjIdx = nullptr;
  FQbjIdx = 0;
}
