// The one-sheet workbook over libxlsxwriter (see xlsfile.h).
#include "platform/xls/xlsfile.h"

#include <xlsxwriter.h>

#include <charconv>
#include <cstdlib>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/ospath.h"
#include "foundation/replacefile.h"

namespace {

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

std::string CellText(const std::string& text1251) {
  std::string t = text1251.substr(0, kXlsMaxText);
  std::erase(t, '\0');
  return cp1251::Cp1251ToUtf8(t);
}

}  // namespace

bool XlsDateSerial(const std::string& text, bool wantDate, bool wantTime, double& serial) {
  std::size_t i = 0;
  serial = 0;
  if (wantDate) {
    int p[3];
    if (ReadParts(text, i, '.', p) != 3 || p[1] < 1 || p[1] > 12 || p[0] < 1 || p[0] > 31 || p[2] < 1900 ||
        p[2] > 9999)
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

void TXlsFile::NewFile(int) {
  formats_.clear();
  targets_.clear();
  cells_.clear();
  comments_.clear();
}

int TXlsFile::AddFormat(const XlsFormat& f) {
  formats_.push_back(f);
  targets_.push_back(static_cast<std::uint8_t>(TargetOf(f.numFormat)));
  return static_cast<int>(formats_.size());
}

void TXlsFile::SetCellFromString(std::int32_t row, std::int32_t col, int format, const std::string& text) {
  if (format < 0 || format > static_cast<int>(formats_.size())) format = 0;
  Cell c{row, col, format, Kind::Blank, 0, {}};
  if (!text.empty()) {
    const Target t = format ? static_cast<Target>(targets_[format - 1]) : Target::Number;
    bool ok = false;
    switch (t) {
      case Target::Text: break;
      case Target::Number: ok = ParseNumber(text, c.num); break;
      case Target::Date: ok = XlsDateSerial(text, true, false, c.num); break;
      case Target::Time: ok = XlsDateSerial(text, false, true, c.num); break;
      case Target::Moment: ok = XlsDateSerial(text, true, true, c.num); break;
    }
    if (ok) {
      c.kind = Kind::Number;
    } else {
      c.kind = Kind::Text;
      c.text = CellText(text);
    }
  }
  cells_.push_back(std::move(c));
}

void TXlsFile::SetComment(std::int32_t row, std::int32_t col, const std::string& text) {
  comments_.push_back({row, col, CellText(text)});
}

bool TXlsFile::WriteTo(const std::string& osPath) {
  lxw_workbook_options opt{};
  const char* tmpdir = std::getenv("TMPDIR");
  opt.tmpdir = const_cast<char*>(tmpdir && *tmpdir ? tmpdir : "/tmp");
  lxw_workbook* wb = workbook_new_opt(osPath.c_str(), &opt);
  if (!wb) return false;
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  std::vector<lxw_format*> fmts{nullptr};
  for (const XlsFormat& f : formats_) {
    lxw_format* x = workbook_add_format(wb);
    if (!f.numFormat.empty()) format_set_num_format(x, f.numFormat.c_str());
    if (f.bold) format_set_bold(x);
    if (f.fontSize > 0) format_set_font_size(x, f.fontSize);
    if (f.fillRgb >= 0) {
      format_set_pattern(x, LXW_PATTERN_SOLID);
      format_set_bg_color(x, static_cast<lxw_color_t>(f.fillRgb));
    }
    if (f.thinBorders) format_set_border(x, LXW_BORDER_THIN);
    fmts.push_back(x);
  }
  bool ok = ws != nullptr;
  for (const Cell& c : cells_) {
    if (!ok) break;
    if (c.row < 1 || c.row > kXlsMaxRows || c.col < 1 || c.col > kXlsMaxCols) { ok = false; break; }
    const lxw_row_t r = static_cast<lxw_row_t>(c.row - 1);
    const lxw_col_t k = static_cast<lxw_col_t>(c.col - 1);
    lxw_format* f = fmts[c.format];
    lxw_error e = LXW_NO_ERROR;
    switch (c.kind) {
      case Kind::Blank: e = worksheet_write_blank(ws, r, k, f); break;
      case Kind::Number: e = worksheet_write_number(ws, r, k, c.num, f); break;
      case Kind::Text: e = worksheet_write_string(ws, r, k, c.text.c_str(), f); break;
    }
    ok = e == LXW_NO_ERROR;
  }
  for (const Comment& c : comments_) {
    if (!ok) break;
    ok = c.row >= 1 && c.col >= 1 &&
         worksheet_write_comment(ws, static_cast<lxw_row_t>(c.row - 1), static_cast<lxw_col_t>(c.col - 1),
                                 c.text.c_str()) == LXW_NO_ERROR;
  }
  const bool closed = workbook_close(wb) == LXW_NO_ERROR;
  return ok && closed;
}

bool TXlsFile::Save(const std::string& dest, std::uint32_t& err) {
  // The temporary file is made by us first, so that a folder that cannot take it
  // gives the system's code rather than the library's.
  const std::string tmp = TempBeside(dest);
  FHANDLE h;
  if (!FCreate(h, tmp, err)) return false;
  FClose(h);
  std::string os;
  if (!OsPath(tmp, os, err)) {
    DropTemp(tmp);
    return false;
  }
  if (!WriteTo(os)) {
    DropTemp(tmp);
    err = kXlsSaveError;
    return false;
  }
  return ReplaceWith(tmp, dest, err);
}
