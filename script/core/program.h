// The program record of the project mode: a program's modules, their use lists,
// source folders, module loading and the program's error text.
//
// Modules of a program are made with NewPrgQYFRE and (re)loaded with
// LoadScanPars, which resets the module (FreeQYFRE), reads its source file, scans
// it and hands it to the parser. A stand-alone module (prg nil) never meets any of
// this. Nothing in the running system makes a program record: NewProgram is a
// small factory of our own for tests and tools, and DoneProgram releases what it
// made, the program's modules included.
//
//   QYPRG* p = NewProgram("P", {"/src/"}, 0);
//   QYUSM* e;  QYFRE* m = NewPrgQYFRE(p, "Main", e);
//   if (!LoadScanPars(m, ctx)) show(p->aer);
//   DoneProgram(p);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/core/names.h"

// Program flags, bit numbers of QYPRG.fpr.
enum QYPFC : std::uint8_t {
  fprCREATE, fprBUILD, fprBLDerr, fpr64bit, fprAnsiS, fprDvInf, fprDvFrm, fprWNDPm, fprFnSQL, fprTrFrm,
  fprMAIN, fprNEW, fprNEWS, fprFNW, fprONW, fprWEB, fprWEBACurs, fprWEBAPags, fprBreaekAB, fprOutEU,
  fprSaveAMac, fprDocs, fprDocsHTML, fprExport, fprExpWeb, fprExPars, fprExPali, fprWNFFE, fprWFSNC
};

// A used-module entry; also the parse context of every parser routine.
struct QYUSM {
  QYUSM *prv, *nxt;  // previous and next entries of the list
  PSTR nam;  // module name
  PSTR namO;  // upper-case name
  QYFRE* sre;  // the module
  QYUSM* own;  // owning entry
  std::int32_t qus;  // use count
  std::int32_t qud;  // a second use count, for modules used by generated statements
};
static_assert(std::is_trivially_destructible_v<QYUSM>);

// A resource name of the program's resource table.
struct QYRSN {
  PSTR nam;  // the resource name
  std::int32_t typ;  // its kind
  PSTR vlx;  // its value
};

// The program's resource-name table; ChkName is true when the name is PRESENT.
class TQYRsn : public TAIndex {
 public:
  TQYRsn();
  bool RegName(PSTR name, QYRSN*& entry);
  bool ChkName(PSTR name);
  QYRSN* FEch = nullptr;  // the entry found by the last check
  QYRSN* FEad = nullptr;  // the entry added by the last registration
  int CompareKeys(const void* a, const void* b) override;
  int CompareKeysShort(const void* a, const void* b) override;
};

// The program's resource table: the resource names (bitmaps the forms name) and a path.
struct QYPRR {
  TQYRsn* nar;  // the resource names
  PSTR way;  // a path; nothing in the system sets it
};

// A default define of the program.
struct QYPLD {
  QYPLD *prv, *nxt;  // previous and next entries of the list
  PSTR def;  // the define's text
};

// Program list items (list storage): procedures, newest first, and class types.
struct QYAVL {
  QYAVL* prv;  // the previous entry of the list
  QYOPR* pro;  // the procedure
};
// One class of the program's class list.
struct QYCCL {
  QYCCL *prv, *nxt;  // previous and next entries of the list
  QYOPR* typ;  // the class type node
};

struct QYWSC;
struct QYUWE;
struct QYWAP;
struct QYPPS;
struct QYTRR;
struct QYXTM;

inline constexpr int kPrgDirs = 16;

// The program record of the project mode: its modules, folders, flags and error text.
struct QYPRG {
  PSTR nam = nullptr;  // the program's name
  PSTR drs = nullptr;  // kept in the record; nothing reads it
  // program flags (fprDvInf developer information, fprDvFrm, fprTrFrm transaction members compiled)
  std::uint32_t fpr = 0;
  PSTR dip[kPrgDirs] = {};  // the source folders, each ending with a separator
  std::int32_t diq = 0;  // the number of source folders
  // the project's folder and the images folder, where the form generator looks for bitmaps
  PSTR dpr = nullptr, dmg = nullptr;
  PSTR nmc = nullptr;  // name of the module being searched for
  PSTR nmd = nullptr;  // source folder where it was found
  // kept in the record; nothing reads them
  PSTR pwb = nullptr, mip = nullptr, mmp = nullptr, ddb = nullptr;
  QYBSL bsl = {};  // the program's string pool
  QYUML uni = {};  // the program's modules (used-module entries)
  QYUML muc = {};  // the modules by name, loaded or not
  QYFRE* mxv = nullptr;  // the toolkit module
  QYNME** pss = nullptr;  // sorted array of names, with psq their count
  std::int32_t psq = 0;  // the number of names in pss
  struct {
    QYPLD *fir, *lst;
  } pld = {};  // the default defines
  QYPRR rsu = {};  // the resource table
  TQYNam* nmm = nullptr;  // table of module names
  TQYNam* nmw = nullptr;  // the program-wide name table a look-up ends in
  QYBSD* bsd = nullptr;  // the program's node pool: its newest block
  std::int32_t pnd = 0;  // bytes used in that block
  std::uint8_t* buo = nullptr;  // the export writer's output buffer
  std::int32_t bpo = 0;  // bytes pending in it
  void* men = nullptr;  // root menu item
  QYPPS* pps = nullptr;  // top of the procedure stack
  QYTRR* trac = nullptr;  // call-trace state (proctrace.h)
  // kept in the record; nothing reads them
  void *ust = nullptr, *msr = nullptr, *mSetsPro = nullptr;
  // web export lists; nothing in the system fills them
  void *WebDataFir = nullptr, *WebDataLst = nullptr, *OutputWebSources = nullptr;
  QYWSC *WebScheF = nullptr, *WebScheL = nullptr;  // web schemes by name
  // web export outputs; nothing in the system fills them
  void *OutputWebSchemes = nullptr, *OutputWebWork = nullptr;
  std::string CompileGuid;  // web export; nothing in the system sets it
  std::int32_t rbDay = 0, rbGui = 0;  // web export; nothing in the system sets them
  QYAVL* avl = nullptr;  // the program's procedures, newest first
  QYLPL *LipsFir = nullptr, *LipsLst = nullptr;  // first and last cross-module link
  QYCCL *ClcFir = nullptr, *ClcLst = nullptr;  // first and last entry of the class list
  std::int32_t ClcQ = 0;  // the number of entries of the class list
  // export: the web database name, the folder results are copied to, and the project name
  PSTR ExportWebDataBase = nullptr, ExportDirCopyResult = nullptr, ExportProject = nullptr;
  QYWET *ExportTblFir = nullptr, *ExportTblLst = nullptr;  // the export tables
  QYUWE *ExportFusFir = nullptr, *ExportFusLst = nullptr;  // export texts
  // source-path prefixes of the modules that get export parsers
  QYWAP *ExportWapFir = nullptr, *ExportWapLst = nullptr;
  QYXTM* hePars = nullptr;  // the export-parser template (exppars.h)
  void *heWorm = nullptr, *heWunc = nullptr;  // kept in the record; nothing reads them
  std::string aer;  // error text of all modules
  std::string inf;  // kept in the record
  QYOPR* twf = nullptr;  // the window class node and nwf its name entry
  QYNME* nwf = nullptr;  // name entry of the window class
  QYOPR* tcv[17] = {};  // class node of each control kind 1..16, bound once
  QYNME* ncv[17] = {};  // and its name entry
  // Timing of the build's steps: nanoseconds (zcu…) and calls (cnt…) of the whole build, the SELECT
  // generator, the scanner, the control-class look-up, the text writer, the settings parser, parser
  // and compiler, name look-ups, module uses, compiled procedures and text macros; cntLines counts
  // the lines scanned.
  std::int64_t zcuALL = 0, zcuGenSelect = 0;
  std::int32_t cntGenSelect = 0;
  std::int64_t zcuScanWyx = 0;
  std::int32_t cntScanWyx = 0;
  std::int64_t zcuFindCV = 0;
  std::int32_t cntFindCV = 0;
  std::int64_t zcuToPas = 0;
  std::int32_t cntToPas = 0, cntLines = 0;
  std::int64_t zcuParsFos = 0;
  std::int32_t cntParsFos = 0;
  std::int64_t zcuParser = 0, zcuCompil = 0;
  std::int32_t cntRName = 0;
  std::int64_t zcuRName = 0;
  std::int32_t cntTypeUseM = 0;
  std::int64_t zcuTypeUseM = 0;
  std::int32_t cntCompilePro = 0;
  std::int64_t zcuMacroT = 0;
  std::int32_t cntMacroT = 0, CntNAMcv = 0;
};

// A test and tool aid (the running system makes no program): a program with up
// to 16 source folders (each joined directly with "Wyx/", so it ends with a
// separator) and the flags word, its pool, name tables and resource table made.
QYPRG* NewProgram(std::string_view name, const std::vector<std::string>& folders, std::uint32_t flags);
// Releases the program's modules (loaded and macro modules) and the program.
void DoneProgram(QYPRG* p);

// Interns into the program's pool; nil for an empty text or one of 256 bytes or more.
PSTR PrgText(QYPRG* p, const void* buf, std::int32_t n);
// Appends a default define of the program.
void AddPldPRG(QYPRG* p, std::string_view def);
// Appends a source-path prefix of the modules that get export parsers.
void AddWapPRG(QYPRG* p, std::string_view prefix);

QYFRE* NewPrgQYFRE(QYPRG* p, std::string_view name, QYUSM*& entry);
QYUSM* NewUsmPRG(QYPRG* p);
QYUSM* GetMucPRG(QYPRG* p, PSTR name);
void DropUsmFRE(QYFRE* m);

QYUSM* FindUsm(const QYUML& list, std::string_view upName);
QYUSM* FindUsmUp(const QYUML& list, std::string_view name);
QYUSM* AddUsm(QYFRE* m, QYUML& list, QYUSM* owner);
QYUSM* AddUmcFRE(QYFRE* m, QYFRE* other);
QYUSM* GetUsmFor(QYFRE* m, QYUML& list, QYFRE* other);

void AddAVL(QYFRE* m, QYOPR* procedure);
QYCCL* AddQYCCL(QYFRE* m, QYOPR* classType);
void DropQYCCL(QYFRE* m, QYCCL* item);

std::string ModSrcName(const QYPRG* p);
std::string ModSrcPath(QYPRG* p);
std::string ModPasPath(const QYPRG* p);
std::string ModSrcFRE(QYFRE* m);
std::string FindSrcMod(QYFRE* m, PSTR name);
std::string SrcToPas(const QYFRE* m);

// Reads the module's source file (srw) as its text; a file larger than a
// module's text may be (kWyxTextMax) fails like an unreadable one.
bool LoadText(QYFRE* m);

// The parser seam: ParsWyx of the parser layer, installed by that layer. Without
// one, every parse fails.
using WyxParseFn = bool (*)(QYFRE* m, QYUSM* ctx);
WyxParseFn SetWyxParser(WyxParseFn fn);
bool ParsWyxSeam(QYFRE* m, QYUSM* ctx);

bool LoadScanPars(QYFRE* m, QYUSM* ctx);
// Resets a module of a program for a new load; the module keeps pool bsl (its
// name and path), the body buffer and its class registry.
void FreeQYFRE(QYFRE* m);

void ErrModPRG(QYPRG* p, QYFRE* m, std::int32_t code, std::string_view text);
void ErrNamPRG(QYPRG* p, std::string_view name, std::int32_t code, std::string_view text);

// Name services of the program.
QYNME* FindPrgName(const QYPRG* p, std::string_view upName);
void RegRsn(QYPRG* p, std::string_view name, std::string_view value, std::int32_t kind);
