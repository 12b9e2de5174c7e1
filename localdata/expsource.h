// Where the export reads a handle's records and the texts and blobs stored under
// a record's key. The record layers that keep server cursors install their
// readers here; a local block table (cldBLK) is read straight from its blocks
// when no reader is installed, and on any other handle a read without a reader
// fails, which the writers report as a record that cannot be read.
//
//   ExportReaders r;  r.InpRec = MyInpRec;  SetExportReaders(r);
//   if (!ExportInpRec(dat, 3, buf, err)) ...      // record numbers count from 1
//
//   ExportScan scan(dat, 100);                    // a sequential scan of every record
//   for (const std::uint8_t* rec = scan.Next(); rec; rec = scan.Next()) ...
//   if (scan.Error() != 0) ...                    // it ended short: the records are not the whole
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "localdata/bdsk.h"

// How an export reads its source: the record count and record n of a handle.
struct ExportReaders {
  // Reads record n (1-based) into buf, which holds the handle's record size.
  bool (*InpRec)(BDSK& dat, std::int32_t n, std::uint8_t* buf, std::int32_t& err) = nullptr;
  // The text (memo) or bytes (blob) stored under key for the field.
  bool (*ReadKyString)(BDSK& dat, std::int64_t key, const FIPRA& fld, std::string& text, std::int32_t& err) = nullptr;
  // the same for a blob field
  bool (*ReadKyBlob)(BDSK& dat, std::int64_t key, const FIPRA& fld, std::string& bytes, std::int32_t& err) = nullptr;
  // The record-access layer's sequential scan (server cursors read in frames of
  // n + 1 records): begin, the next record (null at the end), end. A scan that
  // cannot begin or ends short leaves its code in the handle's eFrame. Without
  // it a scan reads the records one by one through InpRec.
  bool (*BegScan)(BDSK& dat, std::int32_t n) = nullptr;
  std::uint8_t* (*NextScan)(BDSK& dat) = nullptr;  // the next record of the scan; null at the end
  void (*EndScan)(BDSK& dat) = nullptr;  // ends the scan
  // The number of records of a handle whose count the handle does not keep (a
  // server cursor opened without a counter holds 1 for "some"); -1 when it
  // cannot be had. Without it the handle's own count stands.
  std::int32_t (*Count)(BDSK& dat) = nullptr;
};
void SetExportReaders(const ExportReaders& readers);

// Error of a read for which no reader is installed.
inline constexpr std::int32_t kNoExportReader = 200002;

bool ExportInpRec(BDSK& dat, std::int32_t n, std::uint8_t* buf, std::int32_t& err);
// The number of records an export writes: every record of the handle, never
// only the ones its count happens to hold; -1 when it cannot be had.
std::int32_t ExportRecordCount(BDSK& dat);
// A memo or blob field's value for the record in rec; err is the read's public code.
bool ExportStoredText(BDSK& dat, const FIPRA& fld, const std::uint8_t* rec, std::string& text, std::int32_t& err);
// The field is a memo or blob whose value lives under the record's key.
bool IsStoredField(const FIPRA& fld);

// A sequential scan of every record of a handle from the first; it ends with
// the object. A record holds the handle's record size (rz), or its structure's
// size when the handle has no record size of its own. A record's bytes stay valid until the next call of Next.
// When Next gives null, Error tells the end of the data (0) from a scan that
// could not begin or ended short (its code, 526 when the layer gives none).
class ExportScan {
 public:
  ExportScan(BDSK& dat, std::int32_t n);
  ~ExportScan();
  ExportScan(const ExportScan&) = delete;
  ExportScan& operator=(const ExportScan&) = delete;

  // False when the scan could not begin (then Next gives null at once).
  bool Begun() const { return begun_; }
  const std::uint8_t* Next();
  // Bytes of a record that Next gives.
  std::size_t Size() const { return size_; }
  // 0, or the code of the failure that kept the scan from beginning or ended it short.
  std::int32_t Error() const { return err_; }

 private:
  void Failed();

  BDSK& dat_;  // the handle scanned
  bool begun_ = false, seam_ = false;  // the scan began; it runs through the record layer's scan
  std::int32_t n_ = 0, count_ = 0;  // records read so far; records in all
  std::int32_t err_ = 0;  // why the scan failed; 0 while it has not
  std::size_t size_ = 0;  // bytes of a record
  std::vector<std::uint8_t> rec_;  // the record buffer of a scan through InpRec
};
