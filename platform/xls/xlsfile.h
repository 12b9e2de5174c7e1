// The workbook layer of the spreadsheet export: one sheet of cells set from text,
// a list of cell formats and cell comments, saved as an Office Open XML workbook
// whatever the destination's extension. Rows stream: cells go to the library
// row by row, and a row is out of memory, in an unnamed temporary file
// (deflated, every write checked: xlstemp.h), once a later row is begun, so
// memory does not grow with the rows. Cells and comments are therefore set in row order; one above the row
// being written is refused, and the save fails rather than lose it. Nothing reaches
// the destination before Save, which writes a temporary file beside it and
// renames it over the destination only when the workbook is complete: every
// write of the library's temporary files and of the file itself went whole,
// and what the files held came back whole; otherwise Save fails with the
// system's code (112 for a full disk) and the destination stays as it was. A
// workbook is saved once: Save ends it, and NewFile starts the next.
//
//   TXlsFile x;  x.NewFile(1);
//   XlsFormat f = x.GetDefaultFormat();  f.numFormat = "0.0000";  int i = x.AddFormat(f);
//   x.SetCellFromString(2, 1, i, "2,5000");      // rows and columns count from 1
//   if (!x.Save("out.xls", err)) ...
//
// Texts are code page 1251. A cell's text becomes a number, a date serial or a
// string by the number format of its cell format (see SetCellFromString).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/xls/xlstemp.h"

// A cell format: the library's default cell format with these changes.
struct XlsFormat {
  std::string numFormat;          // empty: General
  bool bold = false;
  double fontSize = 0;            // points; 0 keeps the default
  std::int32_t fillRgb = -1;      // solid fill in 0xRRGGBB; -1 none
  bool thinBorders = false;       // thin borders on all four sides
  bool operator==(const XlsFormat&) const = default;
};

// A Windows colour value (0x00BBGGRR) as 0xRRGGBB.
constexpr std::int32_t WinColorToRgb(std::uint32_t bgr) {
  return static_cast<std::int32_t>(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

// Error of a failed save that is not the system's (the library refused the workbook).
inline constexpr std::uint32_t kXlsSaveError = 900000;
inline constexpr std::int32_t kXlsMaxRows = 1048576, kXlsMaxCols = 16384;
inline constexpr std::size_t kXlsMaxText = 32767;

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// A spreadsheet file being written: sheets, cells and formats, saved as a whole.
class TXlsFile {
 public:
  TXlsFile() = default;
  virtual ~TXlsFile();
  TXlsFile(const TXlsFile&) = delete;
  TXlsFile& operator=(const TXlsFile&) = delete;

  // Starts a new workbook of sheetCount sheets (only one is kept); drops the old one.
  void NewFile(int sheetCount);
  void SetActiveSheet(int) {}
  XlsFormat GetDefaultFormat() const { return {}; }
  // Registers a format; its index counts from 1 (0 is "no format").
  int AddFormat(const XlsFormat& f);
  // By the cell format's number format: "@" or none gives a string; a format
  // with day or year gives a date serial ("DD.MM.YYYY", optionally followed by a
  // time), one with hours alone a time ("HH:MM[:SS]"); any other a number ("," or
  // "." as decimal separator). A text that does not fit (a date no calendar
  // has among them) gives a string, an empty text a blank cell. A cell the
  // library refuses (a row or column out of range, a row above the one being
  // written, a text longer than 32,767 characters) makes the save fail.
  void SetCellFromString(std::int32_t row, std::int32_t col, int format, const std::string& text);
  void SetComment(std::int32_t row, std::int32_t col, const std::string& text);
  bool Save(const std::string& dest, std::uint32_t& err);

 private:
  void Start();
  void Drop();

  lxw_workbook* wb_ = nullptr;
  lxw_worksheet* ws_ = nullptr;
  std::unique_ptr<XlsTemp> temp_;              // the library's temporary files
  std::vector<lxw_format*> formats_{nullptr};  // by index; 0 is "no format"
  std::vector<XlsFormat> specs_;               // the registered formats, by index - 1
  std::vector<std::uint8_t> targets_;          // what each format's cells become, by index - 1
  bool refused_ = false;                       // the library refused a cell or a comment
};

// Reads "DD.MM.YYYY", "HH:MM[:SS]" or both joined by a blank as a spreadsheet
// date serial (days since 30 December 1899); false when the text is none of
// these, or names a day its month does not have.
bool XlsDateSerial(const std::string& text, bool wantDate, bool wantTime, double& serial);
