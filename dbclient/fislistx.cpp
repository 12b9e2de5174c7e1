// Shared record structures, handle registries and the transaction record.
#include "dbclient/fislistx.h"

#include <cstring>

#include "dbclient/rsvlog.h"
#include "dbclient/wire/valtext.h"
#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "foundation/threads.h"

// Keeps record structures in a locked list, shared by use count, and server handles in locked
// arrays. AddFISAfi and GetFisaEx both go through AddFISA, which finds a structure or makes an
// empty one. They fill the fields of a new structure, but compare those of a found one and give
// the use back through DelFISA when they differ. DelFISA passes a temporary structure without uses
// to DeleteFisa, which removes its entry. These methods call each other while holding the list's
// lock, so that lock must be re-entrant.
MEMSTAT MemTransact;

namespace {
// A list entry holds a pointer to the structure, not the structure itself, hence the double step.
FISA* BodyFisa(void* body) { return body ? *static_cast<FISA**>(body) : nullptr; }
bool Temporary(std::string_view name) { return !name.empty() && name[0] == '-'; }
}  // namespace

void TFisListZ::OutProt(const std::string& s) { DbcLog(s); }

// Both objects are only borrowed, and FUniq must be there whenever temporary structures are
// registered or deleted.
TFisListX::TFisListX(TNamesArea* nams, TUniqueNums* unum) : FNames(nams), FUniq(unum) {}

// Clear has to run here, because in a base destructor virtual calls no longer reach this class's
// BeforeRelease.
TFisListX::~TFisListX() { Clear(); }

void TFisListX::BeforeRelease(ELES* e) {
  FISA* x = BodyFisa(e->body);
  if (x) FreeStructure(x);
}

void TFisListX::FreeStructure(FISA* x) {
  for (auto& f : x->paf)
    if (f.sycr) FreeCopyDoma(f.logf, f.doma);
  delete x;
}

void TFisListX::Clear() {
  // Use counts are not consulted, so structure pointers handed out earlier must not be used
  // afterwards.
  Guard g(*this);
  TFisListZ::Clear();
}

// Compares exactly and adds no use. AddFISA stores permanent names trimmed and in upper case, so a
// direct caller must pass that form.
FISA* TFisListX::FindTit(std::string_view s, std::string_view sd) {
  Guard g(*this);
  SLNELES c;
  for (void* p = GFirstL(c); p; p = GNextL(c)) {
    FISA* x = BodyFisa(p);
    if (x->tit == s && x->tdb == sd) return x;
  }
  return nullptr;
}

FISA* TFisListX::AddFISA(std::string_view s, std::string_view sd, std::uint16_t z, std::uint16_t qf, bool yFnd,
                         bool* made) {
  Guard g(*this);
  if (made) *made = false;
  if (s.empty()) {
    OutProt("ERROR * TFisListX.AddFISA. Пустое имя структуры запрещено !"_w);
    return nullptr;
  }
  std::string name(s);
  // A temporary name with yFnd false skips the search: a new structure is made each time and the
  // name is kept as given.
  if (yFnd || !Temporary(s)) {
    name = UpStr(TrimView(s));
    if (FISA* x = FindTit(name, sd)) {
      // Only the number of fields is checked here; AddFISAfi and GetFisaEx compare the fields
      // themselves.
      if (x->qfl != qf) {
        OutProt("ERROR * TFisListX.AddFISA. Разные структуры с одинаковым именем ["_w + name + "]");
        return nullptr;
      }
      // Finding a temporary structure through yFnd takes no use, so such a lookup must not be
      // paired with DelFISA.
      if (!(yFnd && Temporary(name))) ++x->use;
      return x;
    }
  }
  auto* x = new FISA;
  x->use = 1;
  x->qfl = qf;
  x->siz = z;
  x->tit = name;
  x->tdb = std::string(sd);
  x->utg = -1;
  // The array gets its final size here, since SpecFields keeps pointers into it that a later
  // resize would invalidate.
  x->paf.resize(qf);
  for (std::uint16_t i = 0; i < qf; ++i) x->paf[i].ordn = static_cast<std::uint16_t>(i + 1);
  *static_cast<FISA**>(AddMemZ(sizeof(FISA*))) = x;
  if (made) *made = true;
  return x;
}

// If several fields share a special type, the last one passed in wins.
void TFisListX::SpecFields(FISA& x, std::int32_t n) {
  if (n < 1 || n > x.qfl) return;
  FIPRA* f = &x.paf[static_cast<std::size_t>(n - 1)];
  switch (f->logf) {
    case lbtKEY: x.kem = f; x.iem = static_cast<std::uint16_t>(n); break;
    case lbtMOMINP: x.dam = f; break;
    case lbtHOST: x.uam = f; break;
    case lbtMOMEDT: x.dem = f; break;
    case lbtLINK: x.uem = f; break;
    case lbtRAD: x.rad = f; break;
    default: break;
  }
}

FIDOMA* TFisListX::CopyDoma(LOGBAT logf, const FIDOMA* src) {
  // Only bit-set and class domains are copied; for others the null result leaves sycr false in
  // AddFISAfi.
  if (!src || (logf != lbtBITSET && logf != lbtCLASS)) return nullptr;
  auto* d = new FIDOMA;
  d->nam = src->nam;
  d->qel = src->qel;
  d->kw = src->kw;
  d->tw = src->tw;
  d->itm = src->itm;
  return d;
}

void TFisListX::FreeCopyDoma(LOGBAT logf, FIDOMA*& src) {
  if (logf != lbtBITSET && logf != lbtCLASS) return;
  delete src;
  src = nullptr;
}

namespace {
std::string Diff(const char* what, long a, long b) {
  return std::string(what) + std::to_string(a) + " и"_w + " " + std::to_string(b) + "\r\n";
}
}  // namespace

bool TFisListX::SameFields(const FISA& old, const FISA& fi) {
  // One index serves both arrays, so fi must hold at least as many fields as old. AddFISA has
  // already compared the qfl counts.
  for (std::size_t i = 0; i < old.paf.size(); ++i) {
    const FIPRA& a = old.paf[i];
    const FIPRA& b = fi.paf[i];
    const std::string bn = UpStr(b.tit);
    // The stored type went through FinbatOfTyp when the structure was made, so the received one
    // must too before they are compared.
    const FINBAT bt = FinbatOfTyp(b.tfbs, b.typ);
    if (UpStr(a.tit) == bn && a.ofset == b.ofset && a.lenf == b.lenf && a.tfbs == bt && a.logf == b.logf)
      continue;
    std::string d;
    if (UpStr(a.tit) != bn) {
      d = "[" + a.tit + "] # [" + bn + "]";
    } else {
      d = "[" + a.tit + "]:\r\n" + Diff("ofset: ", a.ofset, b.ofset) + Diff("lenf: ", a.lenf, b.lenf) +
          Diff("tfbs: ", a.tfbs & 0x7F, bt & 0x7F) + Diff("logf: ", a.logf, b.logf);
    }
    OutProt("ERROR * TFisListX.AddFISAfi. Поля одноименных структур ["_w + old.tit + "] не совпадают."_w + "\r\n" + d);
    return false;
  }
  return true;
}

FISA* TFisListX::AddFISAfi(const FISA& fi) {
  Guard g(*this);
  std::string name = fi.tit;
  std::int32_t uniq = 0;
  if (Temporary(name)) {
    uniq = FUniq->GetUnique();
    // The received temporary name is replaced, so number 17 gives "-17" and names from different
    // servers cannot clash.
    name = "-" + std::to_string(uniq);
  }
  bool made = false;
  FISA* x = AddFISA(name, fi.tdb, fi.siz, fi.qfl, false, &made);
  if (!x) {
    // No structure was made to carry the number, so it goes back here; otherwise utg keeps it
    // until DeleteFisa.
    if (uniq > 0) FUniq->FreeUnique(uniq);
    return nullptr;
  }
  if (made) {
    x->utg = uniq > 0 ? uniq : -1;
    for (std::size_t i = 0; i < x->paf.size(); ++i) {
      const FIPRA& r = fi.paf[i];
      FIPRA& f = x->paf[i];
      f.tit = r.tit;
      f.typ = r.typ;
      f.ofset = r.ofset;
      f.lenf = r.lenf;
      f.tfbs = FinbatOfTyp(r.tfbs, r.typ);
      f.logf = r.logf;
      f.doma = CopyDoma(r.logf, r.doma);
      f.sycr = f.doma != nullptr;
      SpecFields(*x, static_cast<std::int32_t>(i + 1));
      // Structures whose name starts with "_" are exempt from these warnings, which are only
      // logged: the domain stays set.
      if (f.doma && (x->tit.empty() || x->tit[0] != '_')) {
        const std::string at = "Warning * TFisListX.AddFISAfi. Поле ["_w + x->tit + "." + f.tit + "]. ";
        OutProt(at + "Домен ["_w + f.doma->nam + "] установлен НЕ через системный каталог, а это опасно"_w);
        // The child is read from the received domain because CopyDoma does not copy that link.
        if (r.doma->child) OutProt(at + "Домен-потомок ["_w + r.doma->child->nam + "]");
      }
    }
  } else if (!SameFields(*x, fi)) {
    // Gives back the use AddFISA has just added; a named structure stays in the list with its old
    // fields.
    DelFISA(x);
    return nullptr;
  }
  // A key number from the peer is trusted only inside the field array.
  if (fi.iem > 0 && fi.iem <= x->qfl) {
    FIPRA* k = &x->paf[fi.iem - 1u];
    x->kem = k;
    x->iem = fi.iem;
    // A key field of another type is only logged and remains the key.
    if (k->logf != lbtKEY) OutProt("WARNING-DEBUG * TFisListX.AddFISAfi. #lbt_KEY ...");
  }
  return x;
}

void TFisListX::UNISTRtoFIPRA(const BZUNISTR& x, FIPRA& y) { UNISTRtoFLD(x, y); }

FISA* TFisListX::GetFisaEx(BZInifType Inif, std::string_view sd, std::string_view nam) {
  Guard g(*this);
  BZSTRUPAR par;
  std::vector<BZUNISTR> all;
  // When mode 1 fails, nothing was taken, so mode 0 is not called.
  if (!Inif(1, par, all)) return nullptr;
  std::vector<const BZUNISTR*> fields;
  for (const auto& d : all)
    if (d.usta.len != 0) fields.push_back(&d);
  const std::string name = std::string(nam) + std::string(par.nStruct.view());
  bool made = false;
  FISA* x = AddFISA(name, sd, par.zStruct, static_cast<std::uint16_t>(fields.size()), false, &made);
  if (x) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      FIPRA& f = x->paf[i];
      if (made) {
        UNISTRtoFIPRA(*fields[i], f);
        SpecFields(*x, static_cast<std::int32_t>(i + 1));
        continue;
      }
      std::string text;
      if (!CmpUNISTRFld(*fields[i], f, text)) {
        OutProt("Error * TFisListX.GetFisaEx. Разные структуры с одним именем ["_w + x->tit + "]\r\n" + text);
        DelFISA(x);
        x = nullptr;
        break;
      }
    }
  }
  // Reached on success and on refusal alike, and only after the last use of fields, which points
  // into all.
  Inif(0, par, all);
  return x;
}

void TFisListX::DelFISA(FISA* x) {
  if (!x) return;
  Guard g(*this);
  if (x->use > 0) --x->use;
  // A named structure stays listed with a use count of 0, so a later AddFISA finds it again.
  if (x->use == 0 && Temporary(x->tit)) DeleteFisa(x);
}

void TFisListX::DeleteFisa(FISA* x) {
  Guard g(*this);
  SLNELES c;
  for (void* p = GFirstL(c); p; p = GNextL(c)) {
    if (BodyFisa(p) != x) continue;
    // The number is returned before DelMem, which frees x and utg with it.
    if (x->utg > 0) FUniq->FreeUnique(x->utg);
    DelMem(p);  // BeforeRelease frees the structure
    return;
  }
}

THandleRsv::THandleRsv(HHEAP hMem, std::string_view cls)
    : TKArray(32, 4, hMem ? HeapMem(hMem) : GeneralMem()), FCls(cls) {}

void THandleRsv::OutProt(const std::string& s) { DbcLog(s); }

void THandleRsv::Registr(std::int32_t hnd) {
  // Duplicates are not checked: a handle registered twice needs two calls of UnRegistr.
  Lock();
  Add(&hnd);
  UnLock();
}

bool THandleRsv::UnRegistr(std::int32_t hnd) {
  Lock();
  // From the newest: handles mostly go in the reverse order of their coming.
  for (std::int32_t i = Count(); i >= 1; --i) {
    std::int32_t v;
    std::memcpy(&v, GItemA(i), 4);
    if (v == hnd) {
      DelNum(i);
      UnLock();
      return true;
    }
  }
  // The lock is released before the warning, so it is not held while OutProt writes.
  UnLock();
  OutProt("Warning * " + FCls + ".UnRegistr. Не удалить hnd="_w + std::to_string(hnd));
  return false;
}

std::int32_t THandleRsv::GItem(std::int32_t n) {
  Lock();
  std::int32_t v = 0;
  if (n >= 1 && n <= Count()) std::memcpy(&v, GItemA(n), 4);
  UnLock();
  return v;
}

bool THandleRsv::Has(std::int32_t hnd) {
  Lock();
  bool found = false;
  // GItem takes the lock again on each step, which works only because the lock is re-entrant.
  for (std::int32_t i = 1; i <= Count() && !found; ++i) found = GItem(i) == hnd;
  UnLock();
  return found;
}

TTransact::TTransact(std::int64_t n) : Fid(n), Ftid(CurThreadID()), Ftih(CurThreadID()), count_(MemTransact) {}

// Of the raw pointers in the record only FLAtr is owned; FIps, FTDsk and FRNode are not freed
// here.
TTransact::~TTransact() { delete FLAtr; }

TCbastList::TCbastList(std::string_view nam, TNamesArea* nams) : TIraObj(nam), FNames(nams) {}
