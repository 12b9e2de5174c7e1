// The export settings tree: field links, encoding and value formats that an
// export can be given. Every export of the system runs on an empty tree, so the
// writers work from its defaults.
//
//   TSettingsTree t;
//   t.SETTINGS()->SetValueNN("ENCODING", encWIN1251);
//   TEnumEncodings e = t.GETENCODING();
//   STRUFieldsRellation r = t.GETREC("NAME");      // a child of FIELDS
#pragma once

#include <cstdint>

#include "foundation/otree.h"
#include "localdata/expconv.h"

// Members of TEnumCorrectionErrorWrite: bits of bEnumCorrectionErrorWrite.
enum TEnumCorrectionErrorWrite : std::uint8_t {
  eDisregardNotExistsField, eDisregardEmptyNameField, eDisregardErrorReadData, eCutFieldSize, eADDHeadTable,
  eADDHintFieldHead, eADDHintFieldBody
};
using bEnumCorrectionErrorWrite = std::uint8_t;  // A set of TEnumCorrectionErrorWrite bits.

// The settings of an export: levels, corrections and field formats, as an object tree.
class TSettingsTree : public TObjeList {
 public:
  TSettingsTree() : TObjeList("SETTINGSTREE") {}
  // The levels, created when missing.
  TObjeList* SETTINGSTREE();
  TObjeList* HEAD();
  TObjeList* SETTINGS();
  TObjeList* WRITEDST();
  TObjeList* FIELDS();
  TEnumEncodings GETENCODING();
  sOUTDATA GETOUTDATA();
  bEnumCorrectionErrorWrite GETSETTINGSDST();
  STRUFieldsRellation GETREC(std::string_view id);
  // Number of FIELDS entries, without creating the level.
  std::int32_t FieldCount();
};
