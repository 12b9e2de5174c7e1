// The one-sheet workbook over libxlsxwriter (see xlsfile.h).
#include "platform/xls/xlsfile.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "foundation/cp1251.h"
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/ospath.h"
#include "foundation/replacefile.h"
#include "foundation/syserr.h"
#include "platform/xls/xlstemp.h"

namespace {

// What a number format asks a cell to be written as.
enum class Target : std::uint8_t { Text, Number, Date, Time, Moment };

// What a number format asks for: letters inside [...] and quotes or after "\"
// are literals and do not count.
Target TargetOf(const std::string& fmt) {
  if (fmt.empty() || fmt == "@") return Target::Text;
  bool date = false, hour = false;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c == '\\') { ++i; continue; }
    if (c == '[') { while (i < fmt.size() && fmt[i] != ']') ++i; continue; }
    if (c == '"') { for (++i; i < fmt.size() && fmt[i] != '"'; ++i) {} continue; }
    c = static_cast<char>(c | 0x20);
    if (c == 'd' || c == 'y') date = true;
    if (c == 'h') hour = true;
  }
  if (date) return hour ? Target::Moment : Target::Date;
  return hour ? Target::Time : Target::Number;
}

bool ParseNumber(const std::string& text, double& v) {
  thread_local std::string t;
  t = text;
  for (char& c : t) if (c == ',') c = '.';
  std::size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  const char* first = t.data() + b;
  const char* last = t.data() + e + 1;
  auto r = std::from_chars(first, last, v);
  return r.ec == std::errc() && r.ptr == last;
}

// Reads up to three unsigned numbers separated by sep; returns how many.
int ReadParts(const std::string& t, std::size_t& i, char sep, int (&out)[3]) {
  int n = 0;
  while (n < 3) {
    std::size_t s = i;
    int v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - s < 5) v = v * 10 + (t[i++] - '0');
    if (i == s) return 0;
    out[n++] = v;
    if (i < t.size() && t[i] == sep) ++i; else break;
  }
  return n;
}

std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Whether s holds at i the file format's escape of one character, "_x" with
// four hexadecimal digits and "_"; readers turn it into that character.
bool EscapeAt(const std::string& s, std::size_t i) {
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); };
  return s.size() - i >= 7 && s[i] == '_' && s[i + 1] == 'x' && hex(s[i + 2]) && hex(s[i + 3]) && hex(s[i + 4]) &&
         hex(s[i + 5]) && s[i + 6] == '_';
}

// The text as the library takes it: without NUL bytes, in UTF-8. The
// library escapes control characters but not text that already reads as an
// escape; its underscore goes as the escape of "_", so a reader shows the
// text. The library refuses a text longer than a cell holds.
const char* CellText(const std::string& text1251, std::string& utf8) {
  std::string& t = utf8;
  std::string plain;
  for (const char c : text1251)
    if (c != '\0') plain += c;
  t.clear();
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (EscapeAt(plain, i)) t += "_x005F_";
    else t += plain[i];
  }
  if (std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    t = cp1251::Cp1251ToUtf8(t);
  return t.c_str();
}

}  // namespace

bool XlsDateSerial(const std::string& text, bool wantDate, bool wantTime, double& serial) {
  std::size_t i = 0;
  serial = 0;
  if (wantDate) {
    int p[3];
    if (ReadParts(text, i, '.', p) != 3 || p[2] < 1900 || p[2] > 9999 || p[0] < 1 || p[0] > DaysInMonth(p[1], p[2]))
      return false;
    serial = static_cast<double>(DaysFromCivil(p[2], p[1], p[0]) - DaysFromCivil(1899, 12, 30));
    if (serial < 61) return false;  // before March 1900 the spreadsheet calendar is off by one
    if (wantTime && i < text.size() && text[i] == ' ') ++i;
  }
  if (wantTime && i < text.size()) {
    int p[3] = {0, 0, 0};
    int n = ReadParts(text, i, ':', p);
    if (n < 2 || p[0] > 23 || p[1] > 59 || p[2] > 59) return false;
    serial += (p[0] * 3600 + p[1] * 60 + p[2]) / 86400.0;
  } else if (!wantDate) {
    return false;
  }
  return i == text.size();
}

TXlsFile::~TXlsFile() { Drop(); }

void TXlsFile::Drop() {
  if (wb_) lxw_workbook_free(wb_);
  wb_ = nullptr;
  // After the workbook: the files the library left open (the rows of a
  // workbook never saved, or of one whose save failed) are closed with it.
  temp_.reset();
  ws_ = nullptr;
  formats_.assign(1, nullptr);
  specs_.clear();
  targets_.clear();
  refused_ = false;
}

// The library's workbook, streaming its rows to a temporary file (constant-
// memory mode), every temporary file of it one of temp_'s. Its file name is
// set only by Save; the library opens no file of that name before
// workbook_close. A workbook whose files did not come from temp_ (the
// library's own lxw_tmpfile bound in its place) is refused: its writes would
// go unchecked.
void TXlsFile::Start() {
  temp_ = std::make_unique<XlsTemp>();
  lxw_workbook_options opt{};
  opt.constant_memory = LXW_TRUE;
  opt.tmpdir = temp_->Key();
  wb_ = workbook_new_opt("unsaved.xlsx", &opt);
  ws_ = wb_ ? workbook_add_worksheet(wb_, nullptr) : nullptr;
  refused_ = ws_ == nullptr || temp_->Files() == 0;
}

void TXlsFile::NewFile(int) {
  Drop();
  Start();
}

int TXlsFile::AddFormat(const XlsFormat& f) {
  if (!wb_) Start();
  // An equal format shares the library's format: the library never keeps the
  // index of a duplicate and would look it up again for every cell.
  lxw_format* x = nullptr;
  for (std::size_t i = 0; i < specs_.size() && !x; ++i)
    if (specs_[i] == f) x = formats_[i + 1];
  const bool fresh = !x;
  if (fresh && wb_) x = workbook_add_format(wb_);
  if (fresh && x) {
    if (!f.numFormat.empty()) format_set_num_format(x, f.numFormat.c_str());
    if (f.bold) format_set_bold(x);
    if (f.fontSize > 0) format_set_font_size(x, f.fontSize);
    if (f.fillRgb >= 0) {
      format_set_pattern(x, LXW_PATTERN_SOLID);
      format_set_bg_color(x, static_cast<lxw_color_t>(f.fillRgb));
    }
    if (f.thinBorders) format_set_border(x, LXW_BORDER_THIN);
  }
  formats_.push_back(x);
  specs_.push_back(f);
  targets_.push_back(static_cast<std::uint8_t>(TargetOf(f.numFormat)));
  return static_cast<int>(formats_.size() - 1);
}

void TXlsFile::SetCellFromString(std::int32_t row, std::int32_t col, int format, const std::string& text) {
  if (!wb_) Start();
  if (format < 0 || format >= static_cast<int>(formats_.size())) format = 0;
  if (!ws_ || row < 1 || row > kXlsMaxRows || col < 1 || col > kXlsMaxCols) {
    refused_ = true;
    return;
  }
  const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
  const lxw_col_t c = static_cast<lxw_col_t>(col - 1);
  lxw_format* f = formats_[static_cast<std::size_t>(format)];
  lxw_error e = LXW_NO_ERROR;
  if (text.empty()) {
    e = worksheet_write_blank(ws_, r, c, f);
  } else {
    const Target t = format ? static_cast<Target>(targets_[static_cast<std::size_t>(format - 1)]) : Target::Number;
    double num = 0;
    bool ok = false;
    switch (t) {
      case Target::Text: break;
      case Target::Number: ok = ParseNumber(text, num); break;
      case Target::Date: ok = XlsDateSerial(text, true, false, num); break;
      case Target::Time: ok = XlsDateSerial(text, false, true, num); break;
      case Target::Moment: ok = XlsDateSerial(text, true, true, num); break;
    }
    thread_local std::string utf8;
    e = ok ? worksheet_write_number(ws_, r, c, num, f) : worksheet_write_string(ws_, r, c, CellText(text, utf8), f);
  }
  if (e != LXW_NO_ERROR) refused_ = true;
}

void TXlsFile::SetComment(std::int32_t row, std::int32_t col, const std::string& text) {
  if (!wb_) Start();
  std::string utf8;
  if (!ws_ || row < 1 || col < 1 ||
      worksheet_write_comment(ws_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1),
                              CellText(text, utf8)) != LXW_NO_ERROR)
    refused_ = true;
}

bool TXlsFile::Save(const std::string& dest, std::uint32_t& err) {
  // The temporary file is made by us first, so that a folder that cannot take it
  // gives the system's code rather than the library's, and so that it has the
  // destination's mode before the library writes a byte into it.
  FileSave save;
  std::string os;
  if (!save.Begin(dest, err) || !OsPath(save.Temp(), os, err)) return false;
  err = kXlsSaveError;
  if (wb_ && !refused_) {
    // The library writes the file named in its workbook when it closes it. A
    // failed write of its zip layer leaves errno; one to a temporary file is temp_'s.
    std::free(wb_->filename);
    wb_->filename = lxw_strdup(os.c_str());
    errno = 0;
    lxw_error e = LXW_ERROR_MEMORY_MALLOC_FAILED;  // the workbook stays for Drop
    if (wb_->filename) e = workbook_close(std::exchange(wb_, nullptr));
    const int zipErrno = errno;
    if (e == LXW_NO_ERROR) err = 0;
    else if ((e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_ZIP_FILE_OPERATION || e == LXW_ERROR_ZIP_CLOSE) &&
             zipErrno != 0)
      err = SysErr(zipErrno);
  }
  if (temp_ && temp_->Err()) err = temp_->Err();
  Drop();
  return err == 0 && save.Commit(err);
}
