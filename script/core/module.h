// The Wyx module QYFRE: one loaded script text and everything built from it.
//
// A module owns all its storage: a bump allocator over zero-filled 64 KB node
// blocks for records, three append-only pools of short strings (bsm links, bsl
// names, bso other texts), the module text, the body buffer, the source-edit
// table and the owned parts of its nodes. Nothing is freed record by record; the
// module is released whole:
//
//   QYFRE* m = NewQYFRE(name, {});  SetTextFRE(m, text, err);  ...  DoneQYFRE(m);
//
// Records are taken typed and zeroed with NewRec<T>(m); every pool record is
// trivially destructible, which is what lets the module drop them unwalked.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "script/core/storage.h"
#include "script/core/wyxtext.h"

struct QYPRG;
struct QYUSM;
struct QYNME;
class TQYNam;
struct QYRTV;
struct QYCIS;
struct QYOPR;
struct QYVEL;
struct QYMAC;
struct QYWET;
struct QYWEF;

// Module flags, bit numbers of QYFRE.frc.
enum QYFRC : std::uint8_t {
  frcNEWT, frcNEWB, frcMAIN, frcCREF, frcFRMN, frcCMPE, frcBADS, frcBTXT, frcSUSE, frcOVEL,
  frcEXTU, frcFOSU, frcWEBU, frcPHPU, frcMACU, frcCSSU, frcASUF, frcPNOM, frcROUT, frcINIM,
  frcNONU, frcARPI, frcPMOV, frcAPOS, frcExportTblSelf, frcUsedWebDataBaseName
};

// Sets of flags are 32-bit words of bits named by an enumeration.
template <class E> constexpr bool InSet(std::uint32_t set, E bit) { return (set >> static_cast<unsigned>(bit)) & 1u; }
template <class E> constexpr void Incl(std::uint32_t& set, E bit) { set |= 1u << static_cast<unsigned>(bit); }
template <class E> constexpr void Excl(std::uint32_t& set, E bit) { set &= ~(1u << static_cast<unsigned>(bit)); }

// A define of the module (list dfm).
struct QYDFM {
  QYDFM* prv;  // the previous entry of the list
  QYDFM* nxt;  // the next entry of the list
  PSTR def;  // the define's text
};

struct QYDFL { QYDFM* fir; QYDFM* lst; };  // The module's defines: first and last.
struct QYUML { QYUSM* fir; QYUSM* lst; };  // The used modules of a list: first and last.
struct QYWLF { QYWEF* fir; QYWEF* lst; };  // A list of export fields: first and last.

// The module record: one loaded Wyx text with its nodes, names and memory, made
// by NewQYFRE and released whole by DoneQYFRE.
struct QYFRE {
  QYPRG* prg;  // owning program record QYPRG; nil for a stand-alone module
  // last-write moment of the source file as BZDATIM (set when the text is loaded from a file)
  std::uint32_t mom;
  std::uint32_t frc;  // module flags, set QYFRB of QYFRC
  // nam: module name as given; namO: module name in upper case; wum: full path of the module's
  // source file under a source folder; wmd: source folder in which the module was found; cmm, dcw:
  // two further texts of the project mode
  PSTR nam, namO, wum, wmd, cmm, dcw;
  std::int32_t scp;  // scan position: offset in the text of the statement being cut
  char* tex;  // the module text (bytes, code page 1251)
  std::string* txs;  // the string whose buffer tex is, when the text was taken over
  // ztx: text length in bytes; zbx: capacity of the text buffer; laq: kept for the scanner;
  // txm: times the scan of this text moved it to a larger buffer
  std::int32_t ztx, zbx, laq, txm;
  std::int64_t exb;  // bytes that expansions may still add in this load of the text
  PSTR srw;  // source file path
  // first top-level node, current open node of the scan, last top-level node
  QYOPR *fir, *cur, *lst;
  QYOPR *fch, *lch;  // first and last channel node (kind 21)
  // scanner header state; 1 while a procedure header is open (no statement may be opened under it)
  std::int32_t ste;
  char* bop;  // body buffer (pending text of a statement that spans several pieces)
  // bsz: capacity of the body buffer; zbo: bytes pending in the body buffer; -1 when nothing is
  // pending
  std::int32_t bsz, zbo;
  QYBSL bsm, bsl, bso;  // the three string pools (links, names, other texts)
  QYBSD* bsd;  // newest node block (QYBSD)
  std::int32_t pnd;  // bytes used in the newest node block
  // nbq: bytes of node and string blocks taken; nbf: the bytes up to which they
  // are free, past which each block is paid from exb (see kWyxUnitBytes)
  std::int64_t nbq, nbf;
  std::uint32_t fhd, fhe;  // kept for the project mode
  std::int32_t iot;  // kept for the project mode
  QYDFL dfm;  // list of defines (QYDFM: prv, nxt, def pooled)
  QYUML ulp, uli, umc;  // used-module lists
  QYUSM* sym;  // used-module entry of the SYSTEM module
  QYUSM* vcm;  // used-module entry kept for the compiler
  TQYNam *nms, *nmp;  // private and public name tables of the module
  std::int32_t nom;  // counter of generated names
  QYFRE* pse;  // module kept for the parser
  PSTR nhd;  // kept for the parser
  QYOPR* nho;  // kept for the parser
  QYVEL* clb;  // kept for the parser
  PSTR lsn;  // last name interned by a declaration (upper case)
  QYNME* nch;  // entry found when the last declaration was refused, or found by the last look-up
  QYNME* nad;  // entry added by the last successful declaration
  TQYNam* ncm;  // table into which the last declaration went
  TQYNam* dfc;  // table of defines
  TQYNam* sdn;  // the names of the define stack sdf, each with its topmost item
  TQYNam* mcn;  // the names of the macro records, each with its first record
  void *prp, *maf;  // kept for the compiler
  QYUSM* fno;  // used-module entry kept for the parser
  QYOPR* fcl;  // type node kept for the compiler
  QYCIS* cis;  // source-edit table QYCIS, nil until needed
  QYRTV* rtv;  // run-time class registry QYRTV, nil until the first class registers
  QYOPR* ifi;  // if node kept for the parser
  void *soj, *sdf, *ssfL;  // kept for the compiler
  QYMAC *fim, *lcm;  // first and last macro record of the scanner
  std::int32_t rlq;  // re-entry counter of LoadScanPars
  std::int32_t qToDoc;  // kept for the project mode
  PSTR WebDataBaseName;  // web export
  QYWET *ExportTblFir, *ExportTblLst;  // export-table list
  QYWLF ExportHideWef, ExportHideWeg;  // export field lists
};
static_assert(std::is_trivially_destructible_v<QYFRE>);

// The largest module text accepted: a settings file is outside input.
inline constexpr std::int32_t kWyxTextMax = 16 * 1024 * 1024;
// The expansion budget of one load of a text, in units of about a byte of text
// made or parsed again: text macros, defines and the compiler's macro tables
// together may spend kWyxExpandBase units and kWyxExpandPerByte more for each
// byte of the loaded text, at most kWyxExpandMax in all, so that what a load
// builds stays linear in the text's size. The factor leaves room for texts made
// mostly of macro calls (a column macro of 90 bytes called from a line of 14
// spends about 7 units a byte), the base for a few thousand calls of nested
// ones (a grid macro called from a line of 31 bytes that calls the column
// macro three times spends about 13).
inline constexpr std::int64_t kWyxExpandBase = 512 * 1024;
inline constexpr std::int64_t kWyxExpandPerByte = 8;
inline constexpr std::int64_t kWyxExpandMax = kWyxTextMax;
// The budget of a load of a text of n bytes.
inline constexpr std::int64_t ExpandBudget(std::int64_t n) {
  return n < (kWyxExpandMax - kWyxExpandBase) / kWyxExpandPerByte ? kWyxExpandBase + kWyxExpandPerByte * n
                                                                   : kWyxExpandMax;
}
// What a load builds is paid too, not only what it expands: node blocks and
// string blocks alike, in every stage (scan, parse, compile). A text's own
// statements, parsed and compiled, fill at most about 50 bytes of blocks a
// byte, so a load may take kWyxBuiltBase and kWyxBuiltPerByte bytes of blocks
// a byte of its text for nothing; every unit an expansion pays covers
// kWyxUnitBytes bytes of what the inserted text builds; and every block past
// those costs a unit for each kWyxUnitBytes of its size. Each unit of the
// budget so buys kWyxUnitBytes bytes at most once, whether spent on text or on
// blocks: a load of n bytes holds at most kWyxBuiltBase + kWyxBuiltPerByte n +
// kWyxUnitBytes ExpandBudget(n) bytes of blocks (about 270 MB at 1 MB), and
// ordinary macros, whose text builds about 25 bytes a byte inserted, load.
inline constexpr std::int64_t kWyxBuiltBase = 4 << 20;
inline constexpr std::int64_t kWyxBuiltPerByte = 128;
inline constexpr std::int64_t kWyxUnitBytes = 16;
// The bytes of blocks a load of a text of n bytes takes for nothing.
inline constexpr std::int64_t FreeBuilt(std::int64_t n) { return kWyxBuiltBase + kWyxBuiltPerByte * n; }
// The free share of a module without a text: it pays for nothing.
inline constexpr std::int64_t kWyxBuiltUnbounded = INT64_MAX;

QYFRE* NewQYFRE(std::string_view name, std::string_view path);
// Copies the text into the module; refused (false, err 8) for a text over
// kWyxTextMax and (false, err 87) for a module that already holds a text.
bool SetTextFRE(QYFRE* m, std::string_view text, int& err);
// The same, taking the text's buffer over instead of copying it: a settings
// text read whole is then held once, not twice, while it is loaded.
bool TakeTextFRE(QYFRE* m, std::string&& text, int& err);
// Gives back the module's text (copied or taken over) and makes tex nil.
void DropTextFRE(QYFRE* m);
// A new text is in place (tex, ztx): its load starts with an expansion budget
// and free node blocks made from its length, no moves of the text, and forgets
// the refusal (frcBADS) of an earlier text. A module without a text pays
// nothing for its node blocks.
void TextLoadedFRE(QYFRE* m);
// Buffer size for a text of n bytes read from a file: always room to grow.
std::int64_t TextCapacity(std::int64_t n);
// n zero-filled bytes from the node pool (rounded up to 8); nil for 0 or more
// than kNodePayload.
void* GetMemQYFRE(QYFRE* m, std::int32_t n);
// The same, not zero-filled: for records that are constructed (and so zeroed) in place.
void* TakeQYFRE(QYFRE* m, std::int32_t n);

// The longest text a node block holds together with its closing zero.
inline constexpr std::int32_t kNodeTextMax = kNodePayload - 1;
// A copy of text and a closing zero in the node pool, for value elements and
// statements that point into it; nil for a text longer than kNodeTextMax,
// which the caller refuses whole in its own log style (words from TooLongForNode).
char* CopyTextQYFRE(QYFRE* m, std::string_view text);
// "<what> длиннее 65527": why a text was refused by CopyTextQYFRE.
std::string TooLongForNode(std::string_view what);

// Gives back the record of n bytes at p when it is the last one taken, so that
// the next record takes its place; any other record stays until the module goes.
// For a node dropped as soon as it was made (the scanner's statement of closing
// backslashes alone), which a large text makes by the ten thousand.
void PutBackQYFRE(QYFRE* m, void* p, std::int32_t n);

// A zeroed record of type T from the module's node pool.
template <class T> T* NewRec(QYFRE* m) {
  static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= kNodeAlign);
  return new (TakeQYFRE(m, static_cast<std::int32_t>(sizeof(T)))) T{};
}

// Pays for bytes of blocks the load took: past the free share (nbf) a unit of
// exb for each kWyxUnitBytes.
void PayBuilt(QYFRE* m, std::int64_t bytes);
// Adds to the free share what units paid by an expansion cover.
void CoverBuilt(QYFRE* m, std::int64_t units);

// Interning; each gives nil for an empty text or one of 256 bytes or more.
// A new string block is paid like a node block (PayBuilt).
PSTR BslText(QYFRE* m, const void* buf, std::int32_t n);
PSTR BslStr(QYFRE* m, std::string_view s);
PSTR BslPStr(QYFRE* m, PSTR s);
PSTR BslTextUp(QYFRE* m, const void* buf, std::int32_t n);
PSTR BslTrimR(QYFRE* m, const void* buf, std::int32_t n);
PSTR BslTrim(QYFRE* m, const void* buf, std::int32_t n);
PSTR BslTrimU(QYFRE* m, const void* buf, std::int32_t n);
PSTR BsoText(QYFRE* m, const void* buf, std::int32_t n);
PSTR BsoStr(QYFRE* m, std::string_view s);
PSTR BsoPStr(QYFRE* m, PSTR s);
PSTR BsmText(QYFRE* m, const void* buf, std::int32_t n);

// Decimal text of n; 1..130 from a constant table, everything else pooled.
PSTR BslInt(QYFRE* m, std::int32_t n);
// "V" and the module's counter in five digits; the counter then advances.
PSTR NewVName(QYFRE* m);

// Appends to the body buffer (the second drops leading blanks first).
void AddBodyBuf(QYFRE* m, const void* buf, std::int32_t n);
void AddBodyBufL(QYFRE* m, const void* buf, std::int32_t n);
// Appends a define with its text pooled in bso and registers it, upper-cased,
// in the define table dfc.
QYDFM* AddDefFRE(QYFRE* m, const void* buf, std::int32_t n);

// Releases the module and everything it owns.
void DoneQYFRE(QYFRE* m);
