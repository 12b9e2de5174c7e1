// Where the export reads a handle's records and the texts and blobs stored under
// a record's key. The record layers that keep block tables and server cursors
// install their readers here; without a reader every read fails, which the
// writers report as a record that cannot be read.
//
//   ExportReaders r;  r.InpRec = MyInpRec;  SetExportReaders(r);
//   if (!ExportInpRec(dat, 3, buf, err)) ...      // record numbers count from 1
#pragma once

#include <cstdint>
#include <string>

#include "foundation/fisa.h"
#include "localdata/bdsk.h"

struct ExportReaders {
  // Reads record n (1-based) into buf, which holds the handle's record size.
  bool (*InpRec)(BDSK& dat, std::int32_t n, std::uint8_t* buf, std::int32_t& err) = nullptr;
  // The text (memo) or bytes (blob) stored under key for the field.
  bool (*ReadKyString)(BDSK& dat, std::int64_t key, const FIPRA& fld, std::string& text, std::int32_t& err) = nullptr;
  bool (*ReadKyBlob)(BDSK& dat, std::int64_t key, const FIPRA& fld, std::string& bytes, std::int32_t& err) = nullptr;
};
void SetExportReaders(const ExportReaders& readers);

// Error of a read for which no reader is installed.
inline constexpr std::int32_t kNoExportReader = 200002;

bool ExportInpRec(BDSK& dat, std::int32_t n, std::uint8_t* buf, std::int32_t& err);
// A memo or blob field's value for the record in rec; err is the read's public code.
bool ExportStoredText(BDSK& dat, const FIPRA& fld, const std::uint8_t* rec, std::string& text, std::int32_t& err);
// The field is a memo or blob whose value lives under the record's key.
bool IsStoredField(const FIPRA& fld);
