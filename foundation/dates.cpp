// Packing, local time, text forms, parsing and picture formats of dates and times.
#include "foundation/dates.h"

#include <algorithm>
#include <ctime>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "foundation/patterns.h"
#include "foundation/qbject.h"
#include "foundation/strings.h"

// Seconds and milliseconds come from a single clock reading, so they belong to the same moment.
void GetLocalSysTime(SysTime& t) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm lt{};
  localtime_r(&ts.tv_sec, &lt);
  // tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
  t.year = static_cast<std::uint16_t>(lt.tm_year + 1900);
  t.month = static_cast<std::uint16_t>(lt.tm_mon + 1);
  t.day = static_cast<std::uint16_t>(lt.tm_mday);
  t.hour = static_cast<std::uint16_t>(lt.tm_hour);
  t.minute = static_cast<std::uint16_t>(lt.tm_min);
  t.second = static_cast<std::uint16_t>(lt.tm_sec);
  t.ms = static_cast<std::uint16_t>(ts.tv_nsec / 1000000);
}

void CodeDaTi(BZDATIM& value, std::uint8_t& hour, std::uint8_t& minute, int direction, std::uint16_t& year,
              std::uint8_t& month, std::uint8_t& day, std::uint8_t& second) {
  if (direction == 1) {
    // The masks keep each field inside its own bits, so a value out of range wraps instead of
    // spilling into its neighbour: 2062 gives 64 & 63 = 0, which reads back as 1998. Callers check
    // the year before packing where that matters.
    value = (BZDATIM{hour} & 31) << 27 | (BZDATIM{minute} & 63) << 21 | (BZDATIM{second} & 63) << 15 |
            (BZDATIM{day} & 31) << 10 | (BZDATIM{month} & 15) << 6 |
            (static_cast<BZDATIM>(year - kDaTiFirstYear) & 63);
  } else if (direction == 0) {
    // Year bits of 0 mean 1998 in any other value, so only the whole word being 0 can stand for no
    // year.
    const bool none = value == 0;
    hour = static_cast<std::uint8_t>(value >> 27);
    minute = static_cast<std::uint8_t>(value >> 21 & 63);
    second = static_cast<std::uint8_t>(value >> 15 & 63);
    day = static_cast<std::uint8_t>(value >> 10 & 31);
    month = static_cast<std::uint8_t>(value >> 6 & 15);
    year = static_cast<std::uint16_t>(none ? 0 : (value & 63) + kDaTiFirstYear);
  }
}

std::uint32_t DaTiKey(BZDATIM v) {
  // The packed word has the hour on top, so comparing it directly would put 23:00 in 1998 after
  // 01:00 in 2026. Here the year moves to bits 26-31, the month to 22-25 and the day to 17-21,
  // while hour, minute and second drop together to bits 0-16.
  return (v & 63) << 26 | (v >> 6 & 15) << 22 | (v >> 10 & 31) << 17 | v >> 15;
}

int CmpDaTi(BZDATIM a, BZDATIM b) {
  if (a == b) return 0;
  // The key only rearranges the bits, so different values have different keys. No date has key 0
  // and sorts before everything else.
  return DaTiKey(a) < DaTiKey(b) ? -1 : 1;
}

void DaTiToRec(BZDATIM value, BZTIDAT& p) {
  // DaTiToDT leaves the spare byte alone, but times() compares all four bytes, so a leftover there
  // would make midnight look like a set time.
  p.t.x = 0;
  DaTiToDT(value, p.d, p.t);
}

BZDATIM RecToDaTi(const BZTIDAT& p) {
  // CodeDaTi takes its fields as non-const references even when it only reads them, hence the
  // copy.
  BZTIDAT c = p;
  BZDATIM v = 0;
  CodeDaTi(v, c.t.h, c.t.m, 1, c.d.j, c.d.m, c.d.d, c.t.s);
  return v;
}

void DaTiToDT(BZDATIM value, BZDATEL& date, BZTIMEL& time) {
  CodeDaTi(value, time.h, time.m, 0, date.j, date.m, date.d, time.s);
}

BZDATIM DTToDaTi(const BZDATEL& date, const BZTIMEL& time) {
  // An all-zero pair has to be caught before packing: year 0 would give (0 - 1998) & 63 = 50 in
  // the year bits and no longer be 0.
  if (date.dates() == 0 && time.times() == 0) return 0;
  return RecToDaTi({time, date});
}

BZDATIM DatelToDaTi(const BZDATEL& date) { return date.dates() == 0 ? 0 : RecToDaTi({BZTIMEL{}, date}); }

int DaysInMonth(int month, int year) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // 2000 is a leap year, 1900 is not.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return days[month - 1] + (month == 2 && leap);
}

bool IsCalendarDate(const BZDATEL& date) {
  // A month outside 1..12 has 0 days, so no day passes and the month needs no check of its own.
  return date.j >= 1 && date.d >= 1 && date.d <= DaysInMonth(date.m, date.j);
}

namespace {

BZTIDAT FromSysTime(const SysTime& t) {
  BZTIDAT p;
  p.t.s = static_cast<std::uint8_t>(t.second);
  p.t.m = static_cast<std::uint8_t>(t.minute);
  p.t.h = static_cast<std::uint8_t>(t.hour);
  p.d.d = static_cast<std::uint8_t>(t.day);
  p.d.m = static_cast<std::uint8_t>(t.month);
  p.d.j = t.year;
  return p;
}

BZTIDAT Now() {
  SysTime t;
  GetLocalSysTime(t);
  return FromSysTime(t);
}

SysTime ToSysTime(BZDATIM value) {
  BZTIDAT p;
  DaTiToRec(value, p);
  // A packed value has no milliseconds, so they are 0.
  return {p.d.j, p.d.m, p.d.d, p.t.h, p.t.m, p.t.s, 0};
}

// Year minus 1900, less another 100 when that is 100 or more.
int TwoDigitYear(int year) {
  const int y = year - 1900;
  return y >= 100 ? y - 100 : y;
}

}  // namespace

BZDATIM NowDaTi() { return RecToDaTi(Now()); }
BZDATEL NowDatel() { return Now().d; }
BZTIMEL NowTimel() { return Now().t; }

ShortStr SysTimeStr(const SysTime& t, int mode) {
  // The hour is padded with a blank, the later fields with zeros. Any mode but 1 and 2 stops after
  // the minutes.
  std::string s = StrInt64W(2, t.hour) + ":" + PadNum(t.minute, 2);
  if (mode == 1 || mode == 2) s += ":" + PadNum(t.second, 2);
  if (mode == 2) s += "." + PadNum(t.ms, 3);
  return ShortStr(s);
}

ShortStr SysDateStr(const SysTime& t) {
  return ShortStr(StrInt64W(2, t.day) + "." + PadNum(t.month, 2) + "." + StrInt64W(4, t.year));
}

ShortStr NowStr() {
  SysTime t;
  // Date and time are both written from this one reading, so a midnight in between cannot pair the
  // old date with the new time.
  GetLocalSysTime(t);
  ShortStr s = SysDateStr(t);
  s += "-";
  s += SysTimeStr(t, 2);
  return s;
}

std::string DaTiStrM(BZDATIM value, int mode) {
  if (value == 0) return "NULL";
  const SysTime t = ToSysTime(value);
  return std::string(SysDateStr(t).view()) + "-" + std::string(SysTimeStr(t, mode).view());
}

ShortStr DaTiStrS(BZDATIM value) { return ShortStr(DaTiStrM(value, 2)); }
std::string DaTiStr(BZDATIM value) { return DaTiStrM(value, 1); }

std::string DatelToStr(const BZDATEL& date, int width, int) {
  if (date.dates() == 0) return {};
  std::string s = PadNum(date.d, 2) + "." + PadNum(date.m, 2);
  if (width == 8) s += "." + PadNum(TwoDigitYear(date.j), 2);
  else if (width == 10) s += "." + StrInt64W(4, date.j);
  return s;
}

std::string TimelToStr0(const BZTIMEL& time) {
  return PadNum(time.h, 2) + ":" + PadNum(time.m, 2) + ":" + PadNum(time.s, 2);
}

// Midnight counts as no time here; TimelToStr0 writes it as 00:00:00.
std::string TimelToStr(const BZTIMEL& time, int, int) { return time.times() == 0 ? std::string() : TimelToStr0(time); }

std::string DaTiToStrF(BZDATIM value, int width, int) {
  if (value == 0) return {};
  BZTIDAT p;
  DaTiToRec(value, p);
  // A nonzero value unpacks with a year of at least 1998, so DatelToStr does not return an empty
  // text here. TimelToStr0 is used so that midnight is written out.
  std::string s = DatelToStr(p.d, width == 19 ? 10 : 8, 0) + " " + TimelToStr0(p.t);
  if (width == 19 && s[0] == ' ') s[0] = '0';
  return s;
}

namespace {

// A part of digits only: 0, or the 1-based position of the first character that
// is not a digit or that carries the number past 65535 (an empty part: 1).
int ReadDec(std::string_view s, int& v) {
  v = 0;
  if (s.empty()) return 1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return static_cast<int>(i) + 1;
    v = v * 10 + (s[i] - '0');
    // Testing after each digit keeps v at 655359 or less, far from overflow. "12a" returns 3 and
    // "65536" returns 5.
    if (v > 65535) return static_cast<int>(i) + 1;
  }
  return 0;
}

// The trimmed parts read as numbers; false with err at the first bad one.
bool ReadParts(const std::string_view* parts, int n, int* values, int& err) {
  for (int i = 0; i < n; ++i)
    if (const int bad = ReadDec(parts[i], values[i])) {
      // The position counts within the part, not the whole text: "13.1x.2026" gives 2.
      err = bad;
      return false;
    }
  return true;
}

}  // namespace

bool StrToDatel(std::string_view text, BZDATEL& date, int& err) {
  err = kDaTiErrShape;
  date = {};
  PBL caps;
  if (!MatchA(text, "%.%.%", caps)) return false;
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) parts[i] = TrimView(caps.v[i].s);
  // Parts left empty become zeros, so ".." ends as no date, while "5.." goes on and fails at month
  // 0 with err 2.
  if (parts[0].empty()) parts[0] = "00";
  if (parts[1].empty()) parts[1] = "00";
  if (parts[2].empty()) parts[2] = "0000";
  // The texts are compared, not the numbers: "00.00.0000" is no date, but "0.0.0" falls through
  // and fails with err 1 for day 0.
  if (parts[0] == "00" && parts[1] == "00" && parts[2] == "0000") {
    err = 0;
    return true;
  }
  int v[3];
  if (!ReadParts(parts, 3, v, err)) return false;
  const int day = v[0], month = v[1];
  // This check is coarse: 31 passes for every month but February, and 29 passes for February in
  // any year. IsCalendarDate makes the exact test.
  if (day == 0 || day >= 32) err = 1;
  else if (month == 0 || month > 12) err = 2;
  else if (month == 2 && day > 29) err = 3;
  else err = 0;
  if (err) return false;
  // 49 becomes 2049, 50 becomes 1950, and 100 or more is taken as written. A year left empty was
  // set to "0000" above, so "5.7." means 2000.
  const int year = v[2] < 50 ? v[2] + 2000 : v[2] < 100 ? v[2] + 1900 : v[2];
  date.d = static_cast<std::uint8_t>(day);
  date.m = static_cast<std::uint8_t>(month);
  date.j = static_cast<std::uint16_t>(year);
  return true;
}

bool StrToTimel(std::string_view text, BZTIMEL& time, int& err) {
  if (TrimView(text).empty()) {
    time = {};
    return true;
  }
  err = kDaTiErrShape;
  const ShortStr s(text);
  PBS caps;
  const bool withSeconds = MatchS(s, "%:%:%", caps);
  const int n = withSeconds ? 3 : 2;
  std::string_view parts[3];
  int v[3] = {0, 0, 0};
  // The two-part shape is tried only when the three-part one failed; it fills caps anew, and the
  // seconds stay 0.
  bool ok = withSeconds || MatchS(s, "%:%", caps);
  if (ok) {
    for (int i = 0; i < n; ++i) parts[i] = TrimView(caps.v[i].view());
    ok = ReadParts(parts, n, v, err);
  }
  if (ok) {
    // The first field out of range decides the code, so "25:70" gives 1.
    err = v[0] >= 24 ? 1 : v[1] > 59 ? 2 : v[2] > 59 ? 3 : 0;
    ok = err == 0;
  }
  if (!ok) {
    time = {};
    return false;
  }
  time.h = static_cast<std::uint8_t>(v[0]);
  time.m = static_cast<std::uint8_t>(v[1]);
  time.s = static_cast<std::uint8_t>(v[2]);
  return true;
}

bool StrToDaTi(std::string_view text, BZDATIM& value, int& err) {
  err = kDaTiErrShape;
  value = 0;
  const std::string_view t = TrimView(text);
  if (t.empty()) return true;
  // A date alone gets midnight.
  std::string datePart(t), timePart = "0:00:00";
  PBS caps;
  const ShortStr s(t);
  // The blank is tried before the slash as the separator.
  if (MatchS(s, "% %", caps) || MatchS(s, "%/%", caps)) {
    datePart = caps.v[0].str();
    timePart = caps.v[1].str();
  }
  BZDATEL date;
  BZTIMEL time;
  if (!StrToDatel(datePart, date, err) || !StrToTimel(timePart, time, err)) return false;
  const BZDATIM v = DTToDaTi(date, time);
  // A packed value holds 1998-2061 only; anything else would wrap to a wrong date.
  if (v != 0 && (date.j < kDaTiFirstYear || date.j > kDaTiLastYear)) {
    err = kDaTiErrYear;
    return false;
  }
  value = v;
  return true;
}

namespace {

constexpr auto kMonRus = "мес"_w;
// In both lists a name takes three bytes, so month m starts at (m - 1) * 3. This string is in
// 1251, with one byte for each letter.
constexpr auto kRusNames = "янвфевмарапрмайиюниюлавгсеноктноядек"_w;
constexpr std::string_view kEngNames = "janfebmaraprmayjunjulaugsepoctnovdec";

// The kind of the format item at position i and the characters it covers.
DTFOMC KindAt(std::string_view f, std::size_t i, std::size_t& n) {
  // The caller moves on by n, so a month name is taken whole. Near the end substr returns fewer
  // than three characters, which match neither name.
  n = 1;
  switch (f[i]) {
    case 'Y': return dtcmdYear;
    case 'M': return dtcmdMon;
    case 'D': return dtcmdDay;
    case 'H': return dtcmdHour;
    case 'I': return dtcmdMin;
    case 'S': return dtcmdSec;
  }
  if (f.substr(i, 3) == "mon") return n = 3, dtcmdMonEng;
  if (f.substr(i, 3) == kMonRus.view()) return n = 3, dtcmdMonRus;
  return dtcmdStat;
}

constexpr unsigned Bit(DTFOMC k) { return 1u << k; }
// Literal text is in both masks, so separators are written for dates and times alike.
constexpr unsigned kDateItems =
    Bit(dtcmdYear) | Bit(dtcmdMon) | Bit(dtcmdDay) | Bit(dtcmdStat) | Bit(dtcmdMonRus) | Bit(dtcmdMonEng);
constexpr unsigned kTimeItems = Bit(dtcmdHour) | Bit(dtcmdMin) | Bit(dtcmdSec) | Bit(dtcmdStat);

// The format's characters under an item, or nothing when the item lies outside it.
std::string_view ItemText(std::string_view format, const FOMEC& it) {
  // The items may not belong to this format. substr throws for a start past the end, so that is
  // ruled out first; a length that is too long is simply cut.
  if (it.top < 1 || it.len < 0 || static_cast<std::size_t>(it.top - 1) > format.size()) return {};
  return format.substr(static_cast<std::size_t>(it.top - 1), static_cast<std::size_t>(it.len));
}

// One writer for the three value kinds; allowed says which items it may write.
void Write(std::string_view format, const FOMEC* items, int count, const BZTIDAT& p, unsigned allowed,
           std::string& text) {
  // The output is cleared first, so format must not point into text.
  text.clear();
  for (int i = 0; i < count; ++i) {
    const FOMEC& it = items[i];
    if (!(allowed & Bit(it.cmd))) {
      // One mark stands for the whole item, whatever its length.
      text += '?';
      continue;
    }
    // A month outside 1..12 has no name and falls through to the number, so month 0 under "mon" is
    // written as "000".
    const bool named = (it.cmd == dtcmdMonRus || it.cmd == dtcmdMonEng) && p.d.m >= 1 && p.d.m <= 12;
    switch (it.cmd) {
      // One or two Y give the short year: 2026 is 26 under "YY" and 2026 under "YYYY".
      case dtcmdYear: text += PadNum(it.len < 3 ? TwoDigitYear(p.d.j) : p.d.j, it.len); break;
      case dtcmdDay: text += PadNum(p.d.d, it.len); break;
      case dtcmdHour: text += PadNum(p.t.h, it.len); break;
      case dtcmdMin: text += PadNum(p.t.m, it.len); break;
      case dtcmdSec: text += PadNum(p.t.s, it.len); break;
      case dtcmdStat: text += ItemText(format, it); break;
      case dtcmdMonRus:
      case dtcmdMonEng:
        if (named) {
          // March starts at (3 - 1) * 3 = 6, which is "mar".
          text += (it.cmd == dtcmdMonRus ? kRusNames.view() : kEngNames).substr((p.d.m - 1) * 3u, 3);
          break;
        }
        [[fallthrough]];
      case dtcmdMon: text += PadNum(p.d.m, it.len); break;
      default: text += '?';
    }
  }
}

}  // namespace

// An item opens where the kind changes, and its length is set when the next change comes.
// "DD.MM.YYYY" gives day at 1, literal at 3, month at 4, literal at 6 and year at 7, with lengths
// 2, 1, 2, 1 and 4.
std::vector<FOMEC> CompFmtList(std::string_view format) {
  std::vector<FOMEC> items;
  // Indexed by DTFOMC, whose last value, dtcmdMonEng, is 9; a further kind needs a longer array.
  bool used[10] = {};
  // KindAt does not return dtcmdNIL, so the first character opens an item.
  DTFOMC run = dtcmdNIL;
  for (std::size_t i = 0, n = 1; i < format.size(); i += n) {
    const DTFOMC kind = KindAt(format, i, n);
    if (kind == run) continue;
    const auto pos = static_cast<std::int32_t>(i + 1);
    if (!items.empty()) items.back().len = pos - items.back().top;
    // A field seen before opens no item, and the open one grows over it at the next change. In
    // "DD.DD" the literal at 3 ends with length 3 and covers ".DD".
    if (kind == dtcmdStat || !used[kind]) items.push_back({kind, pos, 0});
    used[kind] = true;
    run = kind;
  }
  // No change of kind closes the last item, so the end of the format does.
  if (!items.empty()) items.back().len = static_cast<std::int32_t>(format.size() + 1) - items.back().top;
  return items;
}

FOMEC* CompFmt(std::string_view format, int& count) {
  const std::vector<FOMEC> list = CompFmtList(format);
  FOMEC* items;
  KGetMem(items, list.size() * sizeof(FOMEC));
  std::copy(list.begin(), list.end(), items);
  count = static_cast<int>(list.size());
  return items;
}

// Count must be the one CompFmt returned, because the size of the block is worked out from it
// again. The pointer is then nulled, so a second call does nothing.
void FreeFmt(FOMEC*& items, int count) {
  if (items) KFreeMem(items, static_cast<std::size_t>(count) * sizeof(FOMEC));
  items = nullptr;
}

// The negative width asks StrInt64W for zeros instead of blanks: 5 in two places is "05".
std::string PadNum(std::int64_t value, int n) { return StrInt64W(-n, value); }

// Value 0 is not written as an empty text here: "DD.MM.YYYY" gives "00.00.0000".
void FmtDaTiC(std::string_view format, const FOMEC* items, int count, BZDATIM value, std::string& text) {
  BZTIDAT p;
  DaTiToRec(value, p);
  Write(format, items, count, p, kDateItems | kTimeItems, text);
}

void FmtDatelC(std::string_view format, const FOMEC* items, int count, const BZDATEL& date, std::string& text) {
  Write(format, items, count, {BZTIMEL{}, date}, kDateItems, text);
}

void FmtTimelC(std::string_view format, const FOMEC* items, int count, const BZTIMEL& time, std::string& text) {
  Write(format, items, count, {time, BZDATEL{}}, kTimeItems, text);
}

// The format is compiled again on each call. For many values, compile it once and call FmtDaTiC.
void FmtDaTi(BZDATIM value, std::string_view format, std::string& text) {
  const std::vector<FOMEC> items = CompFmtList(format);
  FmtDaTiC(format, items.data(), static_cast<int>(items.size()), value, text);
}

void FmtDatel(const BZDATEL& date, std::string_view format, std::string& text) {
  const std::vector<FOMEC> items = CompFmtList(format);
  FmtDatelC(format, items.data(), static_cast<int>(items.size()), date, text);
}

void FmtTimel(const BZTIMEL& time, std::string_view format, std::string& text) {
  const std::vector<FOMEC> items = CompFmtList(format);
  FmtTimelC(format, items.data(), static_cast<int>(items.size()), time, text);
}

// Each item takes exactly as many characters as it has in the format, so "5.7.2026" does not fit
// "DD.MM.YYYY". Value stays 0 until the whole text has passed.
bool ParseDaTiC(std::string_view text, std::string_view format, const FOMEC* items, BZDATIM& value, int count) {
  value = 0;
  BZTIDAT p{};
  std::size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    const FOMEC& it = items[i];
    // pos never passes the end of the text, so the subtraction cannot wrap.
    if (it.len < 0 || text.size() - pos < static_cast<std::size_t>(it.len)) return false;
    const std::string_view part = text.substr(pos, static_cast<std::size_t>(it.len));
    pos += part.size();
    if (it.cmd == dtcmdStat) {
      // ItemText may come back shorter than the item when the item runs past the format, so the
      // length is compared too.
      if (part != ItemText(format, it) || part.size() != static_cast<std::size_t>(it.len)) return false;
      continue;
    }
    int v;
    if (ReadDec(part, v) != 0) return false;
    switch (it.cmd) {
      case dtcmdYear:
        // 50 becomes 2050, unlike in StrToDatel, where it is 1950. 51 to 97 become 1951 to 1997
        // and fail the range check below, so of the 19yy years only 98 and 99 pass.
        if (it.len < 3) v += v > 50 ? 1900 : 2000;
        if (v < kDaTiFirstYear || v > kDaTiLastYear) return false;
        p.d.j = static_cast<std::uint16_t>(v);
        break;
      case dtcmdMon:
        if (v < 1 || v > 12) return false;
        p.d.m = static_cast<std::uint8_t>(v);
        break;
      case dtcmdDay:
        // The day is not compared with the month, so 31.02 passes.
        if (v < 1 || v > 31) return false;
        p.d.d = static_cast<std::uint8_t>(v);
        break;
      case dtcmdHour:
        if (v > 23) return false;
        p.t.h = static_cast<std::uint8_t>(v);
        break;
      case dtcmdMin:
      case dtcmdSec:
        if (v > 59) return false;
        (it.cmd == dtcmdMin ? p.t.m : p.t.s) = static_cast<std::uint8_t>(v);
        break;
      default: return false;  // month names and unknown kinds never parse
    }
  }
  // Text left over after the last item is an error.
  if (pos != text.size()) return false;
  value = RecToDaTi(p);
  return true;
}

bool ParseDatelF(std::string_view format, std::string_view text, BZDATEL& date) {
  const std::vector<FOMEC> items = CompFmtList(format);
  BZDATIM v;
  date = {};
  // The date goes through the packed form, so the limits on its year hold here too. Time items in
  // the format must still parse, but their values are dropped below.
  if (!ParseDaTiC(text, format, items.data(), v, static_cast<int>(items.size()))) return false;
  BZTIMEL time;
  DaTiToDT(v, date, time);
  return true;
}
