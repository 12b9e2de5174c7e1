// The spreadsheet export writer: all records of a data handle as a one-sheet
// workbook (Office Open XML, also for a ".xls" destination). Row 1 holds the
// field names in the header format; then the records follow in reverse order,
// row 2 holding the last record. Cell values are handed to the workbook as texts
// and typed by each column's cell format. An infinity or a NaN has no cell
// that holds it: the export stops at it with 400215, and ErrorDetail names the
// field, the record and the value.
//
//   TEXCEL x(mopNone, "");
//   if (!x.ExportToFile(&dat, dat.jes->fids, true, "out.xlsx")) report(x.Error());
#pragma once

#include <cstdint>
#include <string>

#include "localdata/bdsk.h"
#include "localdata/expconv.h"
#include "localdata/expsettings.h"
#include "platform/xls/xlsfile.h"

// The header fill: a Windows colour value (red 207, green 254, blue 254).
inline constexpr std::uint32_t kHeadFillWinColor = 16711375;
// The Russian regional short date and time: the moment format of the sheet.
inline constexpr char kRegionalMomentFormat[] = "dd.mm.yyyy h:mm";

// An export into a spreadsheet file.
class TEXCEL : public TXlsFile {
 public:
  TEXCEL(TEnumModeOutProt mode, const std::string& protFile);
  ~TEXCEL() override;

  // Note the order: ReWrite before Destination.
  bool ExportToFile(BDSK* pDat, const FISA* pFis, bool reWrite, const std::string& destination);
  std::int32_t Error() const { return FError; }
  // With 400215: the field, the record and the value that no cell takes.
  const std::string& ErrorDetail() const { return FErrorDetail; }
  TSettingsTree& SettingsTree() { return FSettingsTree; }

 private:
  bool ExportExcel(BDSK* pDat, const FISA* pFis, bool reWrite, const std::string& destination);
  bool WriteHead(const FISA* pFis);
  bool WriteBody(BDSK& dat, const FISA* pFis);
  void RegisterFormat(const char* name, const std::string& formatText, bool head);
  void WriteCell(std::int32_t row, std::int32_t col, int format, TEnumTYPFLD cls, const std::string& text);
  bool Fail(const char* tag, std::int32_t code);

  std::int32_t FError = 0;  // error code of the last export, 0 for none
  std::string FErrorDetail;  // the text that goes with the error
  ExpProt FProt;  // the protocol lines of the export
  TSettingsTree FSettingsTree;  // the export's settings
  TListFieldFormat FListFieldFormat;  // the cell formats by name
};
