// The records of a data handle as JSON text: the value that a JSON writer
// (TJsonObjeList) writes for a parameter of type fbtAddr holding the address of
// a BDSK.
//
//   BDSK dat;  ... opened over a local table or a cursor ...
//   list.SValueA("rows", reinterpret_cast<std::uintptr_t>(&dat));
//   list.AsJSON();   // {"rows":{"encode":"unicode","struct":[...],"records":[...]}}
//
// The records are read with the export's sequential scan (localdata/expsource.h);
// a scan that cannot begin or ends short fails the text with the scan's code.
// A handle without a record structure takes one from its structure function,
// registered with CheckStruFISA in the writer's structure list; which function
// belongs to a handle is a seam that the record-access layer fills.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/fisa.h"
#include "launcher/jsontext.h"
#include "launcher/strufisa.h"
#include "localdata/bdsk.h"

// The whole text, "{" ... "}"; "{}" when the handle is null or has no structure.
// err is 0, or the scan's code when the records could not all be read; the text
// is then empty, never a shorter list that would pass for the whole.
std::string JsonRecords(BDSK* dat, TFormatJsonTbl layout, TEncodeJsonTbl encode, std::int32_t& err);

// One field of a record as JSON text; rec holds the record's bytes (a field
// reaching past them reads the missing bytes as zeros).
std::string JsonFieldValue(const FIPRA& fld, std::string_view rec, TEncodeJsonTbl encode);

// The structure function of a handle that carries no structure (null: none).
using TStruFuncOf = TStruFunc (*)(const BDSK& dat);
void SetJsonStruFuncOf(TStruFuncOf of);
