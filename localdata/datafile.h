// The export front: writes all records of a data handle to a dBASE III file
// (".dbf") or a spreadsheet workbook (".xls", ".xlsx"), chosen by the
// destination's extension without regard to case.
//
//   TDATAFILE f(mopNone, "");
//   if (!f.ExportToFile(&dat, dat.jes->fids, "C:\\out\\grid.xlsx", true)) report(f.Error());
#pragma once

#include <cstdint>
#include <string>

#include "localdata/bdsk.h"
#include "localdata/expconv.h"
#include "localdata/expsettings.h"

// Error of a destination whose kind is not known.
inline constexpr std::int32_t kExportUnknownKind = 9999996;

// An export destination file of any kind, chosen by the file's extension.
class TDATAFILE {
 public:
  TDATAFILE(TEnumModeOutProt mode, const std::string& protErrorFile);
  ~TDATAFILE();
  TDATAFILE(const TDATAFILE&) = delete;
  TDATAFILE& operator=(const TDATAFILE&) = delete;

  bool ExportToFile(BDSK* pDat, const FISA* pFis, const std::string& destination, bool reWrite);
  std::int32_t Error() const { return FError; }
  // What the writer told of its error beyond the code (the field, record and
  // value that did not fit); empty when nothing.
  const std::string& ErrorDetail() const { return FErrorDetail; }

 private:
  // error code of the last export, 0 for none; read through the property Error
  std::int32_t FError = 0;
  std::string FErrorDetail;  // the text that goes with the error (the value that did not fit)
  ExpProt FProt;  // the protocol lines of the export
  TSettingsTree FSettingsTree;  // created by Create, freed by Destroy
};
