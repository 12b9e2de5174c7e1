// Macro stores of the script language.
//
// TQYMacro is the compiler's table of named value lists, a key tree ordered like
// the name tables. Macro records (QYMAC) hold a module's text macros as the
// scanner collects them: name, parameters, body lines and the assembled text.
// Records, parameter and line items live in the module's node pool; only the
// assembled text is separate storage, given back by ClearMacRec and by the
// module's release, so a record may be cleared, dropped and released in any order.
//
//   QYMAC* r = AddMacFRE(m, name);  AddMacPar(m, r, par);  AddMacLine(m, r, line);
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/aindex.h"
#include "script/core/values.h"

// One macro of the macro table: its name and value list.
struct QYMAR {
  PSTR nam;  // the macro's name
  QYVEL* vel;  // its value list
  std::int32_t act;  // expansions of it being walked: inside them it is not expanded again
};

// The macro table, ordered by name.
class TQYMacro : public TAIndex {
 public:
  // payer: the module whose expansion budget pays for every element copied
  // (nil: unbounded, for tables of a fixed small size).
  explicit TQYMacro(QYFRE* payer = nullptr);
  // The existing entry, or a new one with vel nil; the name is stored as given.
  QYMAR* RegMacro(PSTR name);
  QYMAR* FindMacro(PSTR name);
  QYMAR* FirstMacro() { return static_cast<QYMAR*>(First()); }
  QYMAR* NextMacro() { return static_cast<QYMAR*>(Next()); }
  // Replaces every macro name of the tree (looked up upper-cased) by copies of
  // the macro's value list; inserted copies are not examined again, and a macro
  // is not expanded inside the sub-list of its own expansion. Every element
  // copied is paid from the payer's expansion budget; false once it is spent
  // (the rest of the tree stays as it is). Sub-lists deeper than kWyxMaxParen
  // are left alone with a log line.
  bool RunQYVEL(QYVEL* list);

  int CompareKeys(const void* a, const void* b) override;
  int CompareKeysShort(const void* a, const void* b) override;

 private:
  bool Run(QYVEL* list, std::int32_t depth);
  QYFRE* payer_;
};

// One parameter of a text macro.
struct QYMPA {  // parameter item
  QYMPA *prv, *nxt;  // previous and next entries of the list
  PSTR nam;  // the parameter's name
  std::int32_t ofs, len;  // during a call: the argument in the module text
  std::int32_t cal;       // the call (QYMAC.cal) that gave the argument
  QYFRE* mdl;             // of INCLUDE: the macro module
};
// One line item of a text macro's body: a text or a parameter reference.
struct QYMLN {  // line item
  QYMLN *prv, *nxt;  // previous and next entries of the list
  PSTR txt;  // a text piece of the macro's body
  std::int32_t wrd;  // 0 for text; else the 1-based number of the parameter referred to
  QYMPA* par;  // the parameter referred to; nil for text
};
// A text macro of the scanner: its name and the last top-level node it made.
struct QYMAC {
  QYMAC *prv, *nxt;  // previous and next entries of the list
  PSTR nam;  // the macro's name
  QYOPR* lop;  // last top-level node at the first definition
  QYMPA *frp, *lsp;  // first and last parameter
  QYMLN *frl, *lsl;  // first and last line item of its body
  std::int32_t tot;  // total of the lengths of its text pieces
  char* txt;  // the buffer an expansion is written to
  std::int32_t siz;  // its size, grown in steps of 8 bytes
  std::int32_t cal;  // calls read so far: the arguments of the latest carry its number
};

// Records are found through the module's table of macro names (mcn), which
// leads to the first record of each name.
QYMAC* AddMacFRE(QYFRE* m, PSTR name);
QYMAC* FindMacRec(QYFRE* m, PSTR name);
QYMAC* FindMacRec(QYFRE* m, std::string_view name);
QYMPA* AddMacPar(QYFRE* m, QYMAC* r, PSTR name);
QYMLN* AddMacLine(QYFRE* m, QYMAC* r, PSTR text);
void ClearMacRec(QYMAC* r);
void DropMacRec(QYFRE* m, QYMAC* r);
// Clears every macro record of the module (their texts are given back).
void FreeMacRecs(QYFRE* m);
// Copies every macro of source into target (a record of the same name is
// replaced) and records source on target's list of used macro modules. Names,
// parameters and lines are copied into target's storage, so either module may go
// first; the copy starts without an expansion buffer.
void CopyMacFRE(QYFRE* target, QYFRE* source);
