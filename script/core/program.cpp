// The program record, its modules and module loading (see program.h).
#include "script/core/program.h"

#include <algorithm>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/sysinfo.h"
#include "script/core/cis.h"
#include "script/core/exppars.h"
#include "script/core/links.h"
#include "script/core/macros.h"
#include "script/core/proctrace.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"

namespace {

// Builds and releases the program record, keeps its module lists, finds source files in the
// program's folders and takes modules through loading. LoadScanPars is the main path: it resets
// the module with FreeQYFRE, reads the text with LoadText, scans it, then calls the parser
// installed through SetWyxParser. Load failures and reported errors gather in the program's single
// error text, aer. Source searches pass their input and result through nmc and nmd of the program,
// so a search within another has to save and restore them, as FindSrcMod does.
WyxParseFn gParser = nullptr;

// Sets prv but leaves nxt alone, so a new element must arrive with nxt null or walks of the list
// run on past its end.
template <class T> void Append(QYUML& list, T* e) {
  e->prv = list.lst;
  if (list.lst) list.lst->nxt = e;
  else list.fir = e;
  list.lst = e;
}

// Only takes the entry out of the list; freeing it is left to the caller, since storage differs
// between lists.
void Unlink(QYUML& list, QYUSM* e) {
  if (e->prv) e->prv->nxt = e->nxt;
  else list.fir = e->nxt;
  if (e->nxt) e->nxt->prv = e->prv;
  else list.lst = e->prv;
  e->prv = e->nxt = nullptr;
}

// The entry comes from GetMemFre, so whoever unlinks it must give it back with FreeMemFre and the
// same size.
QYUSM* NewPrgEntry(QYUML& list) {
  auto* e = new (GetMemFre(sizeof(QYUSM))) QYUSM{};
  Append(list, e);
  return e;
}

// The program's stored copy of a name: the one in the module-name table, or a
// new pooled copy registered there.
PSTR PrgName(QYPRG* p, std::string_view name) {
  // Cut to 255 bytes because PrgText refuses a text of 256 or more.
  PSTR s = PrgText(p, name.data(), static_cast<std::int32_t>(std::min<std::size_t>(name.size(), 255)));
  if (!s) return nullptr;
  QYNME* e;
  // A refused registration means the name is known; returning the table's own text lets equal
  // names share one pointer.
  if (!p->nmm->RegName(s, e)) return p->nmm->FEch->nam;
  return s;
}

// Put before each message, so every error appended to aer starts on a line of its own.
const std::string kSep = "          \r\n";

void RegPldDefines(QYFRE* m) {
  // A define's text carries its length in byte 0 and its characters from byte 1.
  for (QYPLD* d = m->prg->pld.fir; d; d = d->nxt) {
    QYNME* e;
    if (PSTR up = BslTextUp(m, d->def + 1, d->def[0])) m->dfc->RegName(up, e);
  }
}

std::string PrgLine(std::string_view name, std::int32_t code, std::string_view text) {
  return kSep + "[" + std::string(name) + "] " + StrInt(code) + ": " + std::string(text);
}

}  // namespace

TQYRsn::TQYRsn() : TAIndex(8, sizeof(QYRSN)) { MonoSize(true); }

// Compares the text and not the pointers, so a temporary key built around any copy of the name
// finds the entry.
int TQYRsn::CompareKeys(const void* a, const void* b) {
  return CmpSS(PView(static_cast<const QYRSN*>(a)->nam), PView(static_cast<const QYRSN*>(b)->nam));
}
int TQYRsn::CompareKeysShort(const void* a, const void* b) { return CompareKeys(a, b); }

// Overwrites FEch on every call, with null when the name is absent.
bool TQYRsn::ChkName(PSTR name) {
  QYRSN key{name, 0, nullptr};
  FEch = static_cast<QYRSN*>(GFirstKey(&key));
  return FEch != nullptr;
}

// For a name already present, entry comes back null and the existing record is left in FEch. The
// key carries just a pointer, so the name's text must outlive the table.
bool TQYRsn::RegName(PSTR name, QYRSN*& entry) {
  entry = nullptr;
  if (ChkName(name)) return false;
  QYRSN key{name, 0, nullptr};
  entry = FEad = static_cast<QYRSN*>(AddKey(&key));
  return true;
}

QYPRG* NewProgram(std::string_view name, const std::vector<std::string>& folders, std::uint32_t flags) {
  auto* p = new QYPRG;
  p->nam = PrgText(p, name.data(), static_cast<std::int32_t>(std::min<std::size_t>(name.size(), 255)));
  for (const std::string& d : folders) {
    // Folders past the sixteenth are dropped without a message.
    if (p->diq == kPrgDirs) break;
    p->dip[p->diq++] = PrgText(p, d.data(), static_cast<std::int32_t>(std::min<std::size_t>(d.size(), 255)));
  }
  p->fpr = flags;
  p->nmm = new TQYNam;
  p->nmw = new TQYNam;
  p->rsu.nar = new TQYRsn;
  return p;
}

// Modules go first, while the lists and links they are tied to still exist; the text pool goes
// near the end, after the tables whose entries point into it.
void DoneProgram(QYPRG* p) {
  for (QYUML* list : {&p->uni, &p->muc}) {
    // Takes the head afresh each round, so the loop ends only because every pass removes an entry,
    // either through DoneQYFRE or by unlinking it here.
    while (QYUSM* e = list->fir) {
      if (e->sre) {
        DoneQYFRE(e->sre);  // gives its entry back
      } else {
        Unlink(*list, e);
        FreeMemFre(e, sizeof(QYUSM));
      }
    }
  }
  while (p->LipsFir) DropLPL(p, p->LipsFir);
  for (QYCCL* c = p->ClcFir; c;) {
    QYCCL* next = c->nxt;
    FreeMemLst(c, sizeof(QYCCL));
    c = next;
  }
  for (QYAVL* a = p->avl; a;) {
    QYAVL* next = a->prv;
    FreeMemLst(a, sizeof(QYAVL));
    a = next;
  }
  for (QYPLD* d = p->pld.fir; d;) {
    QYPLD* next = d->nxt;
    FreeMemLst(d, sizeof(QYPLD));
    d = next;
  }
  DoneTrace(p);
  DoneExportPRG(p);
  for (QYWAP* w = p->ExportWapFir; w;) {
    QYWAP* next = w->nxt;
    FreeMemLst(w, sizeof(QYWAP));
    w = next;
  }
  delete p->nmm;
  delete p->nmw;
  delete p->rsu.nar;
  FreePool(p->bsl);
  FreeNodeBlocks(p->bsd);
  delete p;
}

PSTR PrgText(QYPRG* p, const void* buf, std::int32_t n) { return PoolText(p->bsl, buf, n); }

void AddWapPRG(QYPRG* p, std::string_view prefix) {
  // The cut is at 256, one more than PrgText accepts, so an overlong prefix is left out and not
  // shortened: 300 bytes become 256, PrgText gives nil and nothing is added, while 255 bytes are
  // stored whole.
  PSTR s = PrgText(p, prefix.data(), static_cast<std::int32_t>(std::min<std::size_t>(prefix.size(), 256)));
  if (!s) return;
  auto* w = static_cast<QYWAP*>(GetMemLst(sizeof(QYWAP)));
  w->txt = s;
  w->prv = p->ExportWapLst;
  if (p->ExportWapLst) p->ExportWapLst->nxt = w;
  else p->ExportWapFir = w;
  p->ExportWapLst = w;
}

// Affects modules made or reset afterwards, since RegPldDefines copies the defines into a module
// at those moments. As in AddWapPRG, a text of 256 bytes or more is ignored.
void AddPldPRG(QYPRG* p, std::string_view def) {
  PSTR s = PrgText(p, def.data(), static_cast<std::int32_t>(std::min<std::size_t>(def.size(), 256)));
  if (!s) return;
  auto* d = static_cast<QYPLD*>(GetMemLst(sizeof(QYPLD)));
  d->def = s;
  d->prv = p->pld.lst;
  if (p->pld.lst) p->pld.lst->nxt = d;
  else p->pld.fir = d;
  p->pld.lst = d;
}

QYFRE* NewPrgQYFRE(QYPRG* p, std::string_view name, QYUSM*& entry) {
  QYFRE* m = NewQYFRE({}, {});
  entry = NewUsmPRG(p);
  entry->nam = PrgName(p, name);
  // Cut to 255 before upper-casing, to match the cut made for nam.
  entry->namO = PrgName(p, UpStr(name.substr(0, 255)));
  entry->sre = m;
  if (PView(entry->namO) == "ZEZA") p->mxv = m;
  m->prg = p;
  // The module shares the entry's name pointers, which belong to the program's pool and so survive
  // a reset of the module.
  m->nam = entry->nam;
  m->namO = entry->namO;
  if (InSet(p->fpr, fprWEB)) {
    Incl(m->frc, frcARPI);
    Incl(m->frc, frcPMOV);
  }
  // Has to follow the setting of prg, through which the defines are reached.
  RegPldDefines(m);
  return m;
}

QYUSM* NewUsmPRG(QYPRG* p) { return NewPrgEntry(p->uni); }

// Finds by exact spelling or adds an entry with no module yet. One pointer serves as both nam and
// namO, so the name must outlive the entry, and FindUsm will see it just as spelt.
QYUSM* GetMucPRG(QYPRG* p, PSTR name) {
  for (QYUSM* e = p->muc.fir; e; e = e->nxt)
    if (PView(e->nam) == PView(name)) return e;
  QYUSM* e = NewPrgEntry(p->muc);
  e->nam = e->namO = name;
  return e;
}

void DropUsmFRE(QYFRE* m) {
  if (!m->prg) return;
  for (QYUML* list : {&m->prg->uni, &m->prg->muc})
    for (QYUSM* e = list->fir; e; e = e->nxt)
      if (e->sre == m) {
        Unlink(*list, e);
        FreeMemFre(e, sizeof(QYUSM));
        // Returns at once, because the entry was freed and the loop could not step on from it.
        return;
      }
}

// Expects a name already in upper case; FindUsmUp converts one first.
QYUSM* FindUsm(const QYUML& list, std::string_view upName) {
  for (QYUSM* e = list.fir; e; e = e->nxt)
    if (PView(e->namO) == upName) return e;
  return nullptr;
}

QYUSM* FindUsmUp(const QYUML& list, std::string_view name) { return FindUsm(list, UpStr(name)); }

// The record is allocated from the module, unlike the program's own entries, so it must not be
// handed to FreeMemFre.
QYUSM* AddUsm(QYFRE* m, QYUML& list, QYUSM* owner) {
  auto* e = NewRec<QYUSM>(m);
  e->own = owner;
  Append(list, e);
  return e;
}

namespace {

QYUSM* UsmOf(QYFRE* m, QYUML& list, QYFRE* other) {
  QYUSM* e = AddUsm(m, list, nullptr);
  e->sre = other;
  e->nam = other->nam;
  e->namO = other->namO;
  return e;
}

}  // namespace

// Adds an entry even when the other module is already listed; GetUsmFor is the variant that reuses
// one.
QYUSM* AddUmcFRE(QYFRE* m, QYFRE* other) { return UsmOf(m, m->umc, other); }

QYUSM* GetUsmFor(QYFRE* m, QYUML& list, QYFRE* other) {
  // Compares the module pointer, so two modules of the same name keep separate entries.
  for (QYUSM* e = list.fir; e; e = e->nxt)
    if (e->sre == other) return e;
  return UsmOf(m, list, other);
}

void AddAVL(QYFRE* m, QYOPR* procedure) {
  auto* a = static_cast<QYAVL*>(GetMemLst(sizeof(QYAVL)));
  a->pro = procedure;
  a->prv = m->prg->avl;
  m->prg->avl = a;
}

QYCCL* AddQYCCL(QYFRE* m, QYOPR* classType) {
  QYPRG* p = m->prg;
  auto* c = static_cast<QYCCL*>(GetMemLst(sizeof(QYCCL)));
  c->typ = classType;
  c->prv = p->ClcLst;
  if (p->ClcLst) p->ClcLst->nxt = c;
  else p->ClcFir = c;
  p->ClcLst = c;
  ++p->ClcQ;
  // The class node points back to its entry; DropQYCCL clears this link again.
  As<QYTYP>(classType)->llo = c;
  return c;
}

void DropQYCCL(QYFRE* m, QYCCL* item) {
  QYPRG* p = m->prg;
  if (item->prv) item->prv->nxt = item->nxt;
  else p->ClcFir = item->nxt;
  if (item->nxt) item->nxt->prv = item->prv;
  else p->ClcLst = item->prv;
  --p->ClcQ;
  // Cleared only while the class still points to this item, so a later entry for the same class
  // keeps its link.
  if (item->typ && As<QYTYP>(item->typ)->llo == item) As<QYTYP>(item->typ)->llo = nullptr;
  FreeMemLst(item, sizeof(QYCCL));
}

std::string ModSrcName(const QYPRG* p) {
  std::string s(PView(p->nmc));
  // Changes a copy; nmc itself keeps the original byte, and only the file name gets the
  // underscore.
  std::replace(s.begin(), s.end(), '\x96', '_');
  return s;
}

// Tries the folders in order and the first that holds the file wins. The folder is left in nmd, or
// null when none has it, and callers depend on that side effect.
std::string ModSrcPath(QYPRG* p) {
  const std::string name = ModSrcName(p);
  for (int i = 0; i < p->diq; ++i) {
    const std::string path = std::string(PView(p->dip[i])) + "Wyx\\" + name + ".wyx";
    if (FileExist(path)) {
      p->nmd = p->dip[i];
      return path;
    }
  }
  p->nmd = nullptr;
  return {};
}

// Uses the folder left by the latest ModSrcPath, so that search has to succeed first.
std::string ModPasPath(const QYPRG* p) { return std::string(PView(p->nmd)) + "PAS\\" + ModSrcName(p); }

std::string ModSrcFRE(QYFRE* m) {
  std::string path = ModSrcPath(m->prg);
  m->wmd = m->prg->nmd;
  return path;
}

// Lends nmc to the search for another name and then puts nmc and nmd back, so a search in progress
// is not disturbed. The folder found stays in the module's wmd.
std::string FindSrcMod(QYFRE* m, PSTR name) {
  QYPRG* p = m->prg;
  const PSTR nmc = p->nmc, nmd = p->nmd;
  p->nmc = name;
  std::string path = ModSrcFRE(m);
  p->nmc = nmc;
  p->nmd = nmd;
  return path;
}

std::string SrcToPas(const QYFRE* m) {
  const std::string_view wum = PView(m->wum);
  if (!m->prg || wum.empty()) return {};
  for (int i = 0; i < m->prg->diq; ++i) {
    const std::string_view d = PView(m->prg->dip[i]);
    const std::string prefix = std::string(d) + "Wyx\\";
    // Needs at least one character between the folder prefix and the four-character extension.
    // With folder "D\" and wum "D\Wyx\Main.wyx", 14 exceeds 6 + 4, the middle 4 characters are
    // "Main" and the result is "D\PAS\Main".
    if (wum.size() > prefix.size() + 4 && CmpSSI(wum.substr(0, prefix.size()), prefix) == 0)
      return std::string(wum.substr(0, d.size())) + "PAS\\" +
             std::string(wum.substr(prefix.size(), wum.size() - prefix.size() - 4));
  }
  return {};
}

bool LoadText(QYFRE* m) {
  const std::string path(PView(m->srw));
  m->mom = FileDaTi(path);
  // A zero file time is taken to mean that the file does not exist.
  if (m->mom == 0) {
    LogWyx("Error * LoadText [" + std::string(PView(m->nam)) + "] нет файла ["_w + path + "]");
    return false;
  }
  FHANDLE h;
  std::uint32_t err;
  if (!FOpenRd(h, path, err)) return false;
  const std::int64_t size = FSize64(h);
  // The size is checked before it is narrowed to 32 bits and before the old text is dropped, so an
  // oversized file leaves the module's text as it was.
  bool ok = size >= 0 && size <= kWyxTextMax;
  if (ok) {
    DropTextFRE(m);
    m->zbx = static_cast<std::int32_t>(TextCapacity(size));
    m->tex = static_cast<char*>(GetMemTex(static_cast<std::size_t>(m->zbx)));
    ok = FReadAll(h, m->tex, static_cast<std::size_t>(size), err);
    // After a failed read the buffer stays with the module but counts as holding no text.
    m->ztx = ok ? static_cast<std::int32_t>(size) : 0;
    TextLoadedFRE(m);
  }
  FClose(h);
  return ok;
}

// Returns the previous parser so that a caller can put it back later.
WyxParseFn SetWyxParser(WyxParseFn fn) {
  WyxParseFn old = gParser;
  gParser = fn;
  return old;
}

bool ParsWyxSeam(QYFRE* m, QYUSM* ctx) { return gParser && gParser(m, ctx); }

bool LoadScanPars(QYFRE* m, QYUSM* ctx) {
  // Guards against modules that reach each other while loading. The first call raises rlq from 0
  // to 1 and goes on; a nested one finds 1, restores it and returns true, which means loading is
  // under way, not finished.
  if (m->rlq++ != 0) {
    --m->rlq;
    return true;
  }
  QYPRG* p = m->prg;
  const std::string name(PView(m->nam));
  bool ok = true;
  FreeQYFRE(m);
  for (QYFRC f : {frcNEWB, frcCREF, frcFRMN, frcCMPE, frcSUSE}) Excl(m->frc, f);
  // Started before the file is read, so zcuParsFos covers reading and scanning as well as parsing.
  std::int64_t t = QPCNow();
  if (!LoadText(m)) {
    ok = false;
    p->aer += kSep + "Ошибка загрузки текста из "_w + std::string(PView(m->srw));
  } else {
    LogWyx("[" + name + "] loaded");
    if (!ScanWyx(m)) {
      ok = false;
      p->aer += kSep + "Ошибка сканирования текста модуля ["_w + name + "]";
    } else {
      LogWyx("[" + name + "] scaned");
      // A module flagged frcMACU is done after scanning and still counts as a success.
      if (!InSet(m->frc, frcMACU)) {
        if (ParsWyxSeam(m, ctx)) {
          LogWyx("[" + name + "]. parsed");
          if (InSet(m->frc, frcFOSU)) {
            p->zcuParsFos += QPCElapsedNs(t);
            ++p->cntParsFos;
          }
        } else {
          ok = false;
          p->aer += kSep + "Ошибка парсера модуля ["_w + name + "]";
          LogWyx("[" + name + "]. errors in parsing");
        }
      }
    }
  }
  Excl(m->frc, frcNEWT);
  // Reached after failures too; if the count stayed up, every later load would return true without
  // doing anything.
  --m->rlq;
  return ok;
}

// Lets go of the text, nodes, name tables and links, and resets the fields that pointed into them
// so the next load starts empty. Records in the use lists are not freed one by one; the list heads
// are just cleared.
void FreeQYFRE(QYFRE* m) {
  const std::string name(PView(m->nam));
  const std::string head = ".. FreeQYFRE. [" + name + "] строковых буферов "_w;
  if (InSet(m->frc, frcExportTblSelf)) {
    FreeExpTblFRE(m);
    FreeWLF(m->ExportHideWef);
    FreeWLF(m->ExportHideWeg);
  }
  Excl(m->frc, frcOVEL);
  m->nom = 0;
  DropTextFRE(m);
  m->ztx = m->zbx = 0;
  FreeMacRecs(m);
  m->fim = m->lcm = nullptr;
  FreOpers(m->fir);
  m->fir = m->lst = m->cur = nullptr;
  m->zbo = -1;
  for (TQYNam** t : {&m->nms, &m->nmp, &m->dfc, &m->sdn, &m->mcn}) {
    delete *t;
    *t = new TQYNam;
  }
  // Has to come after the tables are remade, since the new dfc has lost the program's defines.
  if (m->prg) RegPldDefines(m);
  m->dfm = {};
  LogWyx(head + StrInt(PoolBlocks(m->bsl)));
  LogWyx(head + StrInt(FreePool(m->bso)) + " free");
  m->uli = m->ulp = {};
  if (m->cis) FreeCIS(m->cis);
  m->cis = nullptr;
  m->ifi = nullptr;
  m->soj = m->sdf = m->ssfL = nullptr;
  FreeNodeBlocks(m->bsd);
  m->bsd = nullptr;
  m->pnd = 0;
  // A stand-alone module has no program to hold links, so its count is 0.
  const std::int32_t links = m->prg ? DropLinksOf(m->prg, m) : 0;
  LogWyx(head + StrInt(FreePool(m->bsm)) + ", ссылок "_w + StrInt(links));
  m->sym = m->vcm = nullptr;
  m->pse = nullptr;
  m->nhd = nullptr;
  m->nho = nullptr;
  m->clb = nullptr;
  m->umc = {};
  m->fch = m->lch = nullptr;
}

// Besides adding the message it flags the module with frcCMPE, which stays set until LoadScanPars
// clears it for the next load.
void ErrModPRG(QYPRG* p, QYFRE* m, std::int32_t code, std::string_view text) {
  p->aer += PrgLine(PView(m->nam), code, text);
  Incl(m->frc, frcCMPE);
}

// For errors known by name alone: the text is added, but no module is flagged.
void ErrNamPRG(QYPRG* p, std::string_view name, std::int32_t code, std::string_view text) {
  p->aer += PrgLine(name, code, text);
}

QYNME* FindPrgName(const QYPRG* p, std::string_view upName) {
  // A null program or one without a name array gives null.
  return p && p->pss ? PssFind(p->pss, p->psq, upName) : nullptr;
}

void RegRsn(QYPRG* p, std::string_view name, std::string_view value, std::int32_t kind) {
  PSTR n = PrgText(p, name.data(), static_cast<std::int32_t>(std::min<std::size_t>(name.size(), 256)));
  if (!n) return;
  QYRSN* e;
  // The first registration wins; a repeated name leaves the earlier kind and value unchanged.
  if (!p->rsu.nar->RegName(n, e)) return;
  e->typ = kind;
  // A value of 256 bytes or more becomes nil, yet the name stays registered with its kind.
  e->vlx = PrgText(p, value.data(), static_cast<std::int32_t>(std::min<std::size_t>(value.size(), 256)));
}
