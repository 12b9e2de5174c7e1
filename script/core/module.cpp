// Module record, its bump allocator, interning, body buffer and release.
#include "script/core/module.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/cis.h"
#include "script/core/links.h"
#include "script/core/macros.h"
#include "script/core/names.h"
#include "script/core/registry.h"
#include "script/core/nodes.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"

namespace {

// "0" to "130" as short strings of up to three digits, 4 bytes each.
struct SmallInts {
  std::uint8_t s[131][4];
  constexpr SmallInts() : s{} {
    for (int n = 0; n <= 130; ++n) {
      const int len = n >= 100 ? 3 : n >= 10 ? 2 : 1;
      s[n][0] = static_cast<std::uint8_t>(len);
      for (int i = len, v = n; i >= 1; --i, v /= 10) s[n][i] = static_cast<std::uint8_t>('0' + v % 10);
    }
  }
};
constexpr SmallInts kSmallInts;

const char* Bytes(const void* buf) { return static_cast<const char*>(buf); }

}  // namespace

QYFRE* NewQYFRE(std::string_view name, std::string_view path) {
  auto* m = new (GetMemFre(sizeof(QYFRE))) QYFRE{};
  m->zbo = -1;
  m->exb = kWyxExpandBase;
  m->nbf = kWyxBuiltUnbounded;
  m->nam = BslStr(m, name);
  m->namO = BslStr(m, UpStr(name));
  m->srw = BslStr(m, path);
  m->nms = new TQYNam;
  m->nmp = new TQYNam;
  m->dfc = new TQYNam;
  m->sdn = new TQYNam;
  m->mcn = new TQYNam;
  return m;
}

namespace {

// Whether module m may take a text of n bytes: err 0, else 87 when it holds one
// and 8 when the text is too long.
bool MayTakeText(const QYFRE* m, std::size_t n, int& err) {
  err = m->tex ? 87 : n > static_cast<std::size_t>(kWyxTextMax) ? 8 : 0;
  return !err;
}

}  // namespace

bool SetTextFRE(QYFRE* m, std::string_view text, int& err) {
  if (!MayTakeText(m, text.size(), err)) return false;
  m->tex = static_cast<char*>(GetMemTex(text.size()));
  if (!text.empty()) std::memcpy(m->tex, text.data(), text.size());
  m->ztx = m->zbx = static_cast<std::int32_t>(text.size());
  TextLoadedFRE(m);
  return true;
}

// The text's size is its capacity here: a scanner's expansion that grows the
// text moves it to a buffer of its own (DropTextFRE then frees the string).
bool TakeTextFRE(QYFRE* m, std::string&& text, int& err) {
  if (!MayTakeText(m, text.size(), err)) return false;
  m->txs = new std::string(std::move(text));
  m->tex = m->txs->data();
  m->ztx = m->zbx = static_cast<std::int32_t>(m->txs->size());
  TextLoadedFRE(m);
  return true;
}

void DropTextFRE(QYFRE* m) {
  if (m->txs) delete m->txs;
  else if (m->tex) FreeMemTex(m->tex, static_cast<std::size_t>(m->zbx));
  m->txs = nullptr;
  m->tex = nullptr;
}

void TextLoadedFRE(QYFRE* m) {
  m->exb = ExpandBudget(m->ztx);
  m->nbf = m->nbq + FreeBuilt(m->ztx);  // blocks an earlier text left are not this load's
  m->txm = 0;
  Excl(m->frc, frcBADS);
}

std::int64_t TextCapacity(std::int64_t n) { return (n / 65536 + 1) * 65536; }

namespace {

std::int32_t Rounded(std::int32_t n) { return static_cast<std::int32_t>((n + kNodeAlign - 1) & ~(kNodeAlign - 1)); }

}  // namespace

void* TakeQYFRE(QYFRE* m, std::int32_t n) {
  if (n <= 0 || n > kNodePayload) return nullptr;
  n = Rounded(n);
  if (!m->bsd || m->pnd + n > kNodePayload) {
    m->bsd = GetNodeBlock(m->bsd);
    m->pnd = 0;
    PayBuilt(m, static_cast<std::int64_t>(kNodeBlockSize));  // the load's expansions and builders see it
  }
  void* p = m->bsd->rec + m->pnd;
  m->pnd += n;
  return p;
}

void PayBuilt(QYFRE* m, std::int64_t bytes) {
  const std::int64_t before = m->nbq;
  m->nbq += bytes;
  if (m->nbq <= m->nbf) return;
  const std::int64_t over = m->nbq - std::max(before, m->nbf);
  m->exb -= (over + kWyxUnitBytes - 1) / kWyxUnitBytes;
}

void CoverBuilt(QYFRE* m, std::int64_t units) {
  if (units <= 0) return;
  const std::int64_t more = units * kWyxUnitBytes;  // units stay within the 16 MB budget
  m->nbf = m->nbf > kWyxBuiltUnbounded - more ? kWyxBuiltUnbounded : m->nbf + more;
}

void* GetMemQYFRE(QYFRE* m, std::int32_t n) {
  void* p = TakeQYFRE(m, n);
  if (p) std::memset(p, 0, static_cast<std::size_t>(Rounded(n)));  // with the rounding
  return p;
}

char* CopyTextQYFRE(QYFRE* m, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(kNodeTextMax)) return nullptr;
  auto* copy = static_cast<char*>(TakeQYFRE(m, static_cast<std::int32_t>(text.size()) + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  return copy;
}

std::string TooLongForNode(std::string_view what) {
  return std::string(what) + " длиннее "_w + std::to_string(kNodeTextMax);
}

void PutBackQYFRE(QYFRE* m, void* p, std::int32_t n) {
  if (n <= 0 || !m->bsd || m->pnd < Rounded(n)) return;
  if (p == m->bsd->rec + m->pnd - Rounded(n)) m->pnd -= Rounded(n);
}

namespace {

// Text in one of the module's pools; a block the pool takes for it is paid.
PSTR Pooled(QYFRE* m, QYBSL& pool, const void* buf, std::int32_t n) {
  const QYBST* newest = pool.bst;
  PSTR s = PoolText(pool, buf, n);
  if (pool.bst != newest) PayBuilt(m, static_cast<std::int64_t>(kPoolBlockSize));
  return s;
}

// The length PoolStr gives PoolText: past the short-string limit, refused.
std::int32_t PoolLength(std::string_view s) {
  return static_cast<std::int32_t>(std::min(s.size(), ShortStr::kMax + 1));
}

}  // namespace

PSTR BslText(QYFRE* m, const void* buf, std::int32_t n) { return Pooled(m, m->bsl, buf, n); }
PSTR BslStr(QYFRE* m, std::string_view s) { return Pooled(m, m->bsl, s.data(), PoolLength(s)); }
PSTR BslPStr(QYFRE* m, PSTR s) { return BslStr(m, PView(s)); }
PSTR BsoText(QYFRE* m, const void* buf, std::int32_t n) { return Pooled(m, m->bso, buf, n); }
PSTR BsoStr(QYFRE* m, std::string_view s) { return Pooled(m, m->bso, s.data(), PoolLength(s)); }
PSTR BsmText(QYFRE* m, const void* buf, std::int32_t n) { return Pooled(m, m->bsm, buf, n); }
PSTR BsoPStr(QYFRE* m, PSTR s) { return BsoStr(m, PView(s)); }

PSTR BslTextUp(QYFRE* m, const void* buf, std::int32_t n) {
  PSTR s = BslText(m, buf, n);
  if (s) {
    auto* p = const_cast<std::uint8_t*>(s) + 1;
    for (int i = 0; i < s[0]; ++i) p[i] = static_cast<std::uint8_t>(UpChar(static_cast<char>(p[i])));
  }
  return s;
}

namespace {

// Bytes [b, e) of buf with the bytes of drop cut from both ends (or the right only).
PSTR Trimmed(QYFRE* m, const void* buf, std::int32_t n, std::string_view drop, bool left) {
  std::string_view s(Bytes(buf), n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::size_t e = s.find_last_not_of(drop);
  if (e == std::string_view::npos) return nullptr;
  const std::size_t b = left ? s.find_first_not_of(drop) : 0;
  return BslStr(m, s.substr(b, e + 1 - b));
}

}  // namespace

PSTR BslTrimR(QYFRE* m, const void* buf, std::int32_t n) { return Trimmed(m, buf, n, " ", false); }
PSTR BslTrim(QYFRE* m, const void* buf, std::int32_t n) { return Trimmed(m, buf, n, " ", true); }
PSTR BslTrimU(QYFRE* m, const void* buf, std::int32_t n) {
  return Trimmed(m, buf, n, InSet(m->frc, frcNONU) ? " " : " _", true);
}

PSTR BslInt(QYFRE* m, std::int32_t n) {
  if (n >= 1 && n <= 130) return kSmallInts.s[n];
  return BslStr(m, StrInt(n));
}

PSTR NewVName(QYFRE* m) {
  PSTR s = BslStr(m, "V" + StrInt64W(-5, m->nom));
  ++m->nom;
  return s;
}

namespace {

constexpr std::int32_t kBodyStep = 4096;

void AppendBody(QYFRE* m, const char* buf, std::int32_t n) {
  if (m->zbo == -1) {
    if (!m->bop) {
      m->bop = static_cast<char*>(GetMemBop(kBodyStep));
      m->bsz = kBodyStep;
    }
    m->zbo = 0;
  }
  if (n <= 0) return;
  const std::int64_t need = static_cast<std::int64_t>(m->zbo) + n;
  if (m->bsz < need) {
    // One replacement, rounded to the next step, instead of one per step.
    const std::int64_t size = m->bsz + (need - m->bsz + kBodyStep - 1) / kBodyStep * kBodyStep;
    auto* grown = static_cast<char*>(GetMemBop(static_cast<std::size_t>(size)));
    std::memcpy(grown, m->bop, static_cast<std::size_t>(m->zbo));
    FreeMemBop(m->bop, static_cast<std::size_t>(m->bsz));
    m->bop = grown;
    m->bsz = static_cast<std::int32_t>(size);
  }
  std::memcpy(m->bop + m->zbo, buf, static_cast<std::size_t>(n));
  m->zbo += n;
}

}  // namespace

void AddBodyBuf(QYFRE* m, const void* buf, std::int32_t n) { AppendBody(m, Bytes(buf), n); }

void AddBodyBufL(QYFRE* m, const void* buf, std::int32_t n) {
  const char* p = Bytes(buf);
  while (n > 0 && *p == ' ') ++p, --n;
  AppendBody(m, p, n);
}

QYDFM* AddDefFRE(QYFRE* m, const void* buf, std::int32_t n) {
  auto* d = NewRec<QYDFM>(m);
  d->def = BsoText(m, buf, n);
  QYNME* e;
  if (PSTR up = BslTextUp(m, buf, n)) m->dfc->RegName(up, e);
  d->prv = m->dfm.lst;
  if (m->dfm.lst) m->dfm.lst->nxt = d;
  else m->dfm.fir = d;
  m->dfm.lst = d;
  return d;
}

// The release order of a module: its export lists, the text, the macro records,
// its entry in the program, what the nodes own, the name tables, the pools, the
// body buffer, the source-edit table, the class registry, the node blocks and
// the record itself. Each part is released by the layer that makes it.
void DoneQYFRE(QYFRE* m) {
  const std::string name(PView(m->nam));  // the pool that holds it goes midway
  try {
    if (InSet(m->frc, frcExportTblSelf)) FreeExpTblFRE(m);
    FreeWLF(m->ExportHideWef);  // a module's hidden-field lists are always its own
    FreeWLF(m->ExportHideWeg);
    DropTextFRE(m);
    FreeMacRecs(m);
    DropUsmFRE(m);
    FreOpers(m->fir);
    for (TQYNam** t : {&m->nms, &m->nmp, &m->dfc, &m->sdn, &m->mcn}) {
      delete *t;
      *t = nullptr;
    }
    FreePool(m->bsm);
    FreePool(m->bsl);
    FreePool(m->bso);
    if (m->bop) FreeMemBop(m->bop, static_cast<std::size_t>(m->bsz));
    m->bop = nullptr;
    FreeQYRTV(m->rtv);
    if (m->cis) FreeCIS(m->cis);
    m->cis = nullptr;
    FreeNodeBlocks(m->bsd);
    FreeMemFre(m, sizeof(QYFRE));
  } catch (...) {
    LogWyx("EXCEPTION in DoneQYFRE модуля ["_w + name + "]");
    throw;
  }
}
