// Name tables and declarations (see names.h).
#include "script/core/names.h"

#include <algorithm>
#include <chrono>

#include "foundation/shortstr.h"
#include "foundation/sysinfo.h"
#include "script/core/program.h"

namespace {

// Keeps upper-case names in key trees and records declarations in them. A declaration is interned
// in upper case, checked against the module's other table where one applies, then registered. The
// module record carries the outcome between calls: lsn is the last interned name, nch the entry
// that blocked a declaration, and nad with ncm the last entry added and its table, which undo
// relies on. Kind texts and a sorted-array search complete it.
constexpr std::string_view kPnmt[] = {
    "?", "PNMT_Param", "PNMT_Const", "PNMT_Type", "PNMT_TQYtr", "PNMT_TPQY", "PNMT_Var", "PNMT_TypeQ",
    "PNMT_Label", "PNMT_Proc", "PNMT_Enum", "PNMT_Bits", "PNMT_Elet", "?", "PNMT_PrcR", "PNMT_VCL",
    "PNMT_UseM", "PNMT_HDsrc", "PNMT_DTbl", "PNMT_DAli", "PNMT_TypeS", "PNMT_TQYsr", "PNMT_TPQYS",
    "PNMT_StdT", "PNMT_Prop", "PNMT_SelfP", "PNMT_SelfT", "PNMT_SelfN", "?", "?", "?", "?",
    "PNMT_PTFrm", "PNMT_FOS", "PNMT_MCls", "PNMT_LabS", "PNMT_SysC", "PNMT_RecGE", "PNMT_RcoGE",
    "PNMT_Known", "PNMT_VarSL"};

QYNME* Find(TQYNam& t, PSTR name) {
  QYNME key{name, 0, nullptr};
  return static_cast<QYNME*>(t.GFirstKey(&key));
}

// Interns the name in bsl and folds the pooled copy to upper case.
PSTR InternUp(QYFRE* m, const void* name, std::int32_t n) {
  m->lsn = BslTextUp(m, name, n);
  return m->lsn;
}

// A refusal leaves nad and ncm alone, so undo still refers to the last successful declaration. A
// null name returns before nch is touched.
bool Register(QYFRE* m, TQYNam* table, PSTR name, void* node, std::int32_t kind, QYNME*& entry) {
  entry = nullptr;
  if (!name) return false;
  const bool added = table->RegName(name, entry);
  m->nch = table->FEch;
  if (!added) return false;
  m->nad = entry;
  m->ncm = table;
  entry->typ = kind;
  entry->adx = node;
  return true;
}

}  // namespace

TQYNam::TQYNam() : TAIndex(8, sizeof(QYNME)) { MonoSize(true); }

int TQYNam::CompareKeys(const void* a, const void* b) {
  // Only nam takes part, so a probe key with zero kind and null node finds the full entry.
  return CmpSS(PView(static_cast<const QYNME*>(a)->nam), PView(static_cast<const QYNME*>(b)->nam));
}
int TQYNam::CompareKeysShort(const void* a, const void* b) { return CompareKeys(a, b); }

bool TQYNam::RegName(PSTR name, QYNME*& entry) {
  entry = nullptr;
  FEch = Find(*this, name);
  if (FEch) return false;
  // The key holds the pointer, not the text, so the name must outlive the entry.
  QYNME key{name, 0, nullptr};
  entry = FEad = static_cast<QYNME*>(AddKey(&key));
  return true;
}

QYNME* TQYNam::RegNameA(PSTR name) {
  QYNME* e;
  return RegName(name, e) ? e : FEch;
}

bool TQYNam::ChkName(PSTR name) {
  FEch = Find(*this, name);
  return !FEch;
}

bool TQYNam::DropName(PSTR name) {
  QYNME key{name, 0, nullptr};
  if (!Find(*this, name)) return false;
  return DelKey(&key);
}

QYNME* TQYNam::GetNameO(PSTR name) { return Find(*this, name); }

QYNME* TQYNam::GetName(std::string_view name) {
  // Cutting before the cast keeps a huge size from turning negative.
  return GetNameA(name.data(), static_cast<std::int32_t>(std::min(name.size(), ShortStr::kMax)));
}

QYNME* TQYNam::GetNameA(const void* buf, std::int32_t n) {
  n = std::clamp(n, 0, static_cast<std::int32_t>(ShortStr::kMax));
  std::uint8_t key[ShortStr::kMax + 1];
  // Builds the length-prefixed form on the stack: "abc" becomes 3, 'A', 'B', 'C'. A negative n was
  // clamped to 0 and looks up the empty name.
  key[0] = static_cast<std::uint8_t>(n);
  const auto* p = static_cast<const char*>(buf);
  for (std::int32_t i = 0; i < n; ++i) key[i + 1] = static_cast<std::uint8_t>(UpChar(p[i]));
  return Find(*this, key);
}

std::string_view PnmtText(std::int32_t code) {
  return code > 0 && code < static_cast<std::int32_t>(std::size(kPnmt)) ? kPnmt[code] : "?";
}

namespace {

bool Declare(QYFRE* m, TQYNam* table, const void* name, std::int32_t n, void* node, std::int32_t kind,
             QYNME*& entry, bool pub) {
  entry = nullptr;
  // Must precede the choice of the other table: a public name moves to nmp and is then checked
  // against nms. Tables other than these two get no cross-check.
  if (pub && table == m->nms) table = m->nmp;
  PSTR up = InternUp(m, name, n);
  if (!up || !table) return false;
  TQYNam* other = table == m->nms ? m->nmp : table == m->nmp ? m->nms : nullptr;
  if (other) {
    m->nch = other->GetNameO(up);
    if (m->nch) return false;
  }
  return Register(m, table, up, node, kind, entry);
}

}  // namespace

bool DeclName(QYFRE* m, TQYNam* table, const void* name, std::int32_t n, void* node, std::int32_t kind,
              QYNME*& entry, bool pub) {
  std::int64_t t = QPCNow();
  const bool ok = Declare(m, table, name, n, node, kind, entry, pub);
  if (m->prg) {  // declaration time is a program total
    m->prg->zcuRName += QPCElapsedNs(t);
    // Refused declarations count too.
    ++m->prg->cntRName;
  }
  return ok;
}

// Unlike DeclName, does no public redirect, cross-check or timing.
bool RegNameIn(QYFRE* m, TQYNam* table, const void* name, std::int32_t n, void* node, std::int32_t kind) {
  QYNME* e;
  return Register(m, table, InternUp(m, name, n), node, kind, e);
}

// Reuses lsn, so call it before another name is interned.
bool RegLastName(QYFRE* m, TQYNam* table, std::int32_t kind, void* node) {
  QYNME* e;
  return Register(m, table, m->lsn, node, kind, e);
}

bool UndoDeclName(QYFRE* m) {
  if (!m->nad || !m->ncm) return false;
  const bool done = m->ncm->DropName(m->nad->nam);
  // Clearing nad allows one undo per declaration; a second call returns false.
  m->nad = nullptr;
  return done;
}

bool DeclTypName(QYFRE* m, TQYNam* table, QYTYP* type) {
  QYNME* e;
  const std::string_view name = PView(type->nam);
  if (DeclName(m, table, name.data(), static_cast<std::int32_t>(name.size()), type, PNMT_Type, e,
               InSet(type->ste, oprPBL))) {
    type->namO = e->nam;
    return true;
  }
  // A refused inner type may still take over the name if its owning with block's table also has
  // it.
  if (!InSet(type->kste, typITY) || !m->nch || !type->own || type->own->typ != oprWTH) return false;
  TQYNam* ownTable = As<QYWTH>(type->own)->nms;
  QYNME* inOwner = ownTable ? ownTable->GetNameO(m->nch->nam) : nullptr;
  if (!inOwner) return false;
  // Both entries are rebound in place, so look-ups through either table reach the new type.
  for (QYNME* x : {m->nch, inOwner}) {
    x->typ = PNMT_Type;
    x->adx = type;
  }
  type->namO = m->nch->nam;
  return true;
}

QYNME* PssFind(QYNME* const* array, std::int32_t count, std::string_view name) {
  // With count 0, hi is -1 and the result is null. For "Gamma" in ALPHA, BETA, GAMMA, mid 1
  // compares lower, lo becomes 2, and mid 2 matches.
  std::int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const std::int32_t mid = (lo + hi) / 2;
    const int c = CmpSSU(PView(array[mid]->nam), name);
    if (c == 0) return array[mid];
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}
