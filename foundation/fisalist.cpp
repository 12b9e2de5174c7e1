// The list of record structures registered by name.
#include "foundation/fisalist.h"

#include <atomic>
#include <new>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "foundation/strings.h"

namespace {

std::atomic<std::int32_t> gLastError{0};

// A list element's body holds only a pointer, so the FISA itself lives outside the list's memory
// and BeforeRelease has to delete it.
FISA*& Slot(void* body) { return *static_cast<FISA**>(body); }

}  // namespace

std::int32_t FisaLastError() { return gLastError.load(); }

TFisaList::~TFisaList() { ReleaseAll(); }

void TFisaList::BeforeRelease(ELES* e) {
  delete Slot(e->body);
  Slot(e->body) = nullptr;
}

void TFisaList::DelFISA(FISA*& x) {
  if (x) --x->use;
}

bool TFisaList::AddFISA(FISA*& x, std::string_view name, std::uint16_t fieldCount) {
  const std::string n = UpStr(TrimS(name).view());
  for (void* b = First(); b; b = Next()) {
    FISA* f = Slot(b);
    if (f->tit != n) continue;
    // The refusal comes before the count and x are touched, so the caller's pointer and the
    // registered structure stay as they were.
    if (f->qfl != fieldCount) {
      MessageError("Разные структуры с одинаковым именем <"_w + n + ">", "AddFISA");
      gLastError = 1;
      return false;
    }
    ++f->use;
    x = f;
    return true;
  }
  FISA* f = new FISA;
  f->use = 1;
  f->tit = n;
  f->qfl = fieldCount;
  try {
    f->paf.resize(fieldCount);
  } catch (const std::bad_alloc&) {
    delete f;
    gLastError = 3;
    return false;
  }
  // The element is added only after the fields exist, so a failed resize leaves no half-made entry
  // behind.
  Slot(AddMem(sizeof(FISA*))) = f;
  x = f;
  return true;
}

// The use count is not consulted, so other holders' pointers dangle afterwards.
void TFisaList::FreeFISA(FISA*& x) {
  if (!x) return;
  for (void* b = First(); b; b = Next()) {
    if (Slot(b) == x) {
      DelMem(b);  // BeforeRelease frees the structure
      break;
    }
  }
  x = nullptr;
}
