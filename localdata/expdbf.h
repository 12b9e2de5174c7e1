// The dBASE III export writer and the dBASE file layout.
//
// TDBF writes all records of a data handle as a dBASE III file: the header and
// field descriptors, then the rows, made in blocks of about a mebibyte, go to a
// temporary file beside the destination, which replaces the destination only when
// complete; any failure removes the temporary file. Field texts stay in the
// record's code page 866. A value longer than its field is never cut nor
// marked, and an infinity or a NaN never written: the export stops with
// 400215, and ErrorDetail names the field, the record and the value.
//
//   TDBF d(mopNone, "");
//   if (!d.ExportToFile(&dat, dat.jes->fids, "out.dbf", true)) report(d.Error());
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/dates.h"
#include "localdata/bdsk.h"
#include "localdata/expconv.h"
#include "localdata/expsettings.h"

// The 32-byte file header of a dBASE file, as the dBASE export writes it and
// rewrites it with the record count when it ends.
struct sDBFHDR {
  // file type (3) and the date of the last update: year since 1900, month, day
  std::uint8_t hT = 3, hY = 0, hM = 0, hD = 0;
  std::uint32_t rq = 0;  // number of records
  std::uint16_t ro = 0, rz = 0;  // header size and record size in bytes
  std::uint8_t cpg = 0;  // language driver, byte 29
  std::array<std::uint8_t, 32> Bytes() const;
};

// One 32-byte field descriptor of a dBASE file's header, as the dBASE export
// writes it (Bytes gives its bytes on disk).
struct sDBFFLD {
  char tit[11] = {};
  char typ = 0;  // field type letter
  std::uint32_t ofs = 0;  // offset in the record
  std::uint8_t len = 0, decl = 0;  // length and decimals
  std::array<std::uint8_t, 32> Bytes() const;
};

inline constexpr std::uint8_t kDbfLdid866 = 0x65, kDbfLdid1251 = 0xC9;

// The field descriptors of a dBASE file being written.
class TListDBFFLD {
 public:
  void AddRec(const sDBFFLD& f) { items_.push_back(f); }
  std::size_t Count() const { return items_.size(); }
  const sDBFFLD& operator[](std::size_t i) const { return items_[i]; }
  void Clear() { items_.clear(); }
 private:
  std::vector<sDBFFLD> items_;  // the descriptors, in order
};

// An export into a dBASE file.
class TDBF {
 public:
  TDBF(TEnumModeOutProt mode, const std::string& protFile);
  ~TDBF();
  TDBF(const TDBF&) = delete;
  TDBF& operator=(const TDBF&) = delete;

  bool ExportToFile(BDSK* pDat, const FISA* pFis, const std::string& destination, bool reWrite);
  std::int32_t Error() const { return FError; }
  // With 400215: the field, the record and the value that did not fit.
  const std::string& ErrorDetail() const { return FErrorDetail; }
  TSettingsTree& SettingsTree() { return FSettingsTree; }

 private:
  bool ExportDBF(BDSK* pDat, const FISA* pFis, const std::string& destination, bool reWrite);
  bool CreateHeaderDBF(const FISA* pFis);
  bool AddDescriptor(const std::string& name, char typ, int len, int decl);
  bool CreateBodyDBF(BDSK& dat, const FISA* pFis);
  bool WriteRows(std::size_t bytes);
  struct ColPlan;
  std::vector<ColPlan> PlanColumns(const std::vector<sExpFile>& links) const;
  bool FillRow(BDSK& dat, const std::vector<ColPlan>& plans, const std::vector<sExpFile>& links,
               std::vector<sOUTDATA>& outs, const std::uint8_t* rec, std::int32_t recNo, std::uint8_t* row);
  bool PlaceText(BDSK& dat, const sExpFile& link, sOUTDATA& out, const std::uint8_t* rec, std::int32_t recNo,
                 std::uint8_t* at);
  bool Place(const sDBFFLD& d, const sExpFile& link, std::string& text, std::int32_t recNo, std::uint8_t* at);
  // A value longer than its field: 400215 with the detail; false.
  bool NoFit(const sDBFFLD& d, const std::string& text, std::int32_t recNo);
  bool WriteDBF(BDSK& dat, const FISA* pFis, const std::string& destination);
  bool WriteHeaderDBF();
  bool WriteEndDBF();
  bool Fail(const char* tag, std::int32_t code);
  void Note(const char* tag, const std::string& text) const { FProt.Line(tag, "[" + text + "]", false); }

  std::int32_t FError = 0;  // error code of the last export, 0 for none
  std::string FErrorDetail;  // the text that goes with the error
  ExpProt FProt;  // the protocol lines of the export
  TSettingsTree FSettingsTree;  // the export's settings
  std::string FNameFile;  // the destination file's name
  FHANDLE FHandle = kBadHandle;  // the temporary file beside the destination, while it is written
  sDBFHDR FHead;  // the file header
  TListDBFFLD FListDBFFLD;  // the field descriptors
  std::vector<std::uint8_t> FRows;  // the block of rows being made, FSizeRec bytes each
  // columns, header size, record size and rows written
  std::int32_t FColCount = 0, FSizeHead = 32, FSizeRec = 1, FRowCount = 0;
};
