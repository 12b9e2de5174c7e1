// Name tables of the script language and the declarations that fill them.
//
// Every scope has a TQYNam: a key tree of QYNME entries ordered bytewise by
// their pooled names (case comes from entering and looking up upper-case names).
// Entries never move while they are in the table, so their addresses may be
// kept (nch, nad, value elements); after DropName or UndoDeclName an address
// held by a caller may point at a reused entry, which the caller must not use.
//
//   QYNME* e;
//   if (!DeclName(m, m->nms, name, node, 6, e, false)) report(m->nch);
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/aindex.h"
#include "script/core/nodes.h"

// One entry of a name table: the upper-case name, its kind and its declaring node or record.
struct QYNME {
  PSTR nam;  // the name, upper case
  std::int32_t typ;  // its kind (QYPNM)
  void* adx;  // the declaring node or record
};

// Name kinds used by the core.
enum QYPNM : std::int32_t {
  PNMT_Param = 1, PNMT_Const = 2, PNMT_Type = 3, PNMT_TQYtr = 4, PNMT_TPQY = 5, PNMT_Var = 6,
  PNMT_Enum = 10, PNMT_Bits = 11, PNMT_UseM = 16, PNMT_DAli = 19, PNMT_TQYsr = 21,
  PNMT_Label = 8, PNMT_Proc = 9, PNMT_Prop = 24, PNMT_SelfP = 25, PNMT_SelfT = 26, PNMT_FOS = 33,
  PNMT_TypeQ = 7, PNMT_Elet = 12, PNMT_PrcR = 14, PNMT_HDsrc = 17, PNMT_TypeS = 20, PNMT_TPQYS = 22
};

// A name table, ordered by name.
class TQYNam : public TAIndex {
 public:
  TQYNam();
  // Adds the name when absent (true, entry new with adx nil); when present false,
  // entry nil and the existing entry in FEch.
  bool RegName(PSTR name, QYNME*& entry);
  QYNME* RegNameA(PSTR name);
  // True when the name is ABSENT; FEch := the entry found or nil.
  bool ChkName(PSTR name);
  bool DropName(PSTR name);
  QYNME* GetNameO(PSTR name);
  // Looks up an upper-cased copy of the first n bytes (cut to 255).
  QYNME* GetName(std::string_view name);
  QYNME* GetNameA(const void* buf, std::int32_t n);
  QYNME* ChkNameResult() const { return FEch; }

  QYNME* FEch = nullptr;  // the entry found by the last look-up or refused declaration
  QYNME* FEad = nullptr;  // the entry added by the last declaration

  int CompareKeys(const void* a, const void* b) override;
  int CompareKeysShort(const void* a, const void* b) override;
};

// The log name of a name kind; "?" for a code without one.
std::string_view PnmtText(std::int32_t code);

bool DeclName(QYFRE* m, TQYNam* table, const void* name, std::int32_t n, void* node, std::int32_t kind,
              QYNME*& entry, bool pub);
bool RegNameIn(QYFRE* m, TQYNam* table, const void* name, std::int32_t n, void* node, std::int32_t kind);
bool RegLastName(QYFRE* m, TQYNam* table, std::int32_t kind, void* node);
bool UndoDeclName(QYFRE* m);
bool DeclTypName(QYFRE* m, TQYNam* table, QYTYP* type);
// Binary search in an array sorted by upper-case name; the name is folded first.
QYNME* PssFind(QYNME* const* array, std::int32_t count, std::string_view name);
