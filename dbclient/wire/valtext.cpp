// Value texts and base-type correction.
#include "dbclient/wire/valtext.h"

#include <charconv>
#include <string_view>

#include "foundation/strings.h"

namespace {

// Turns typed date, time and date-time texts into values and picks a base type by letter. The
// parsers clear their result first and take NULL as success with that cleared value. Date and time
// parts go through ThreeNumbers and are stored once the range checks pass, so a failed parse
// leaves the cleared value. ParseValText cuts its text at a blank and gives the halves to the
// other two.
bool IsNull(std::string_view s) { return UpStr(s) == "NULL"; }

// Three decimal numbers separated by exactly two `sep`; each part at most 5 digits.
bool ThreeNumbers(std::string_view s, char sep, int (&v)[3]) {
  for (int k = 0; k < 3; ++k) {
    // The third part is the whole rest, so a further separator lands in it and fails the digit
    // check: "1.1.2000." leaves "2000.".
    const std::size_t at = k < 2 ? s.find(sep) : s.size();
    if (at == std::string_view::npos) return false;
    const std::string_view part = s.substr(0, at);
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    // No result check is needed: one to five digits, at most 99999, convert fully and fit an int.
    std::from_chars(part.data(), part.data() + part.size(), v[k]);
    s.remove_prefix(k < 2 ? at + 1 : at);
  }
  return true;
}

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool ParseDateText(BZDATEL& d, const char* s, std::int32_t n) {
  d = BZDATEL{};
  const std::string_view text(s, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (IsNull(text)) return true;
  int v[3];
  if (!ThreeNumbers(text, '.', v)) return false;
  int day = v[0], month = v[1], year = v[2];
  // February allows 29 here, and the Leap test below settles the rest.
  static const int kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month]) return false;
  // Goes by value, not by digits typed: "1.1.0049" also becomes 2049, while year 100 stays 100.
  if (year <= 99) year += year < 50 ? 2000 : 1900;
  // j has 16 bits: 99999 would be stored as 34463.
  if (year > 65535 || (month == 2 && day == 29 && !Leap(year))) return false;
  d.d = static_cast<std::uint8_t>(day);
  d.m = static_cast<std::uint8_t>(month);
  d.j = static_cast<std::uint16_t>(year);
  return true;
}

bool ParseTimeText(BZTIMEL& t, const char* s, std::int32_t n) {
  t = BZTIMEL{};
  const std::string_view text(s, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (IsNull(text)) return true;
  int v[3];
  if (!ThreeNumbers(text, ':', v) || v[0] > 23 || v[1] > 59 || v[2] > 59) return false;
  t.h = static_cast<std::uint8_t>(v[0]);
  t.m = static_cast<std::uint8_t>(v[1]);
  t.s = static_cast<std::uint8_t>(v[2]);
  return true;
}

bool ParseValText(BZDATIM& v, const char* s, std::int32_t n) {
  v = 0;
  std::string_view text(s, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (IsNull(text)) return true;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const std::size_t blank = text.find(' ');
  const std::string_view date = text.substr(0, blank);
  BZDATEL d;
  BZTIMEL t;
  // A NULL date half parses as year 0 and is stopped by the year range.
  if (!ParseDateText(d, date.data(), static_cast<std::int32_t>(date.size())) ||
      d.j < kDaTiFirstYear || d.j > kDaTiLastYear)
    return false;
  if (blank != std::string_view::npos) {
    // Exactly one blank may separate the halves: a second one, or a blank at the end, leaves a
    // time text that fails.
    const std::string_view time = text.substr(blank + 1);
    if (!ParseTimeText(t, time.data(), static_cast<std::int32_t>(time.size()))) return false;
  }
  v = DTToDaTi(d, t);
  return true;
}

FINBAT FinbatOfTyp(FINBAT base, char typ) {
  switch (typ) {
    case 'D': return fbtDate;
    case 'T': return fbtTime;
    case 'M': return fbtDaTi;
    default: return base;
  }
}
