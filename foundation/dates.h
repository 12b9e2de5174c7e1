// Dates and times: the three small stored types, their packing and order, the
// current local time, the fixed text forms, typed-text parsing and picture
// formats such as "DD.MM.YYYY".
//
//   BZDATEL  4 bytes: day, month, year word           (all 0: no date)
//   BZTIMEL  4 bytes: spare 0, second, minute, hour   (all 0: no time)
//   BZDATIM  32 bits: year-1998 in bits 0-5, month 6-9, day 10-14, second 15-20,
//            minute 21-26, hour 27-31; 0 means no date and time. Years 1998-2061.
//
//   BZDATIM v;  int err;
//   if (StrToDaTi("13.12.2026 17:37", v, err)) log << DaTiStrS(v);   // "13.12.2026-17:37:00.000"
//   std::string s;  FmtDaTi(v, "D мес YYYY"_w, s);                      // "13 дек 2026" in 1251
//
// Parsers return false with err holding the reason: 1000 no date/time shape, 1 day
// (or hour), 2 month (or minute), 3 February day (or second), 1001 a year outside
// 1998-2061 for a packed value, or else the 1-based position of the first
// character of a trimmed part that is not a decimal digit. Signs are not digits.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shortstr.h"

// A date in four bytes: day, month and year.
struct BZDATEL {
  std::uint8_t d = 0, m = 0;
  std::uint16_t j = 0;
  // The four bytes as one integer.
  std::uint32_t dates() const { std::uint32_t v; std::memcpy(&v, this, 4); return v; }
};
// A time in four bytes: spare, second, minute and hour.
struct BZTIMEL {
  std::uint8_t x = 0, s = 0, m = 0, h = 0;
  std::uint32_t times() const { std::uint32_t v; std::memcpy(&v, this, 4); return v; }
};
static_assert(sizeof(BZDATEL) == 4 && sizeof(BZTIMEL) == 4);
using BZDATIM = std::uint32_t;  // A date and time packed in 32 bits (years 1998 to 2061).

// The unpacked form of a BZDATIM: time, then date.
struct BZTIDAT {
  BZTIMEL t;
  BZDATEL d;
};

// The local clock's reading in its fields, as GetLocalSysTime gives it for
// today's date, log stamps and file names.
struct SysTime {
  std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
};
void GetLocalSysTime(SysTime& t);

constexpr int kDaTiErrShape = 1000;
constexpr int kDaTiErrYear = 1001;
constexpr int kDaTiFirstYear = 1998, kDaTiLastYear = 2061;

// direction 0 unpacks value (0 gives all fields 0, year 0 too), 1 packs.
void CodeDaTi(BZDATIM& value, std::uint8_t& hour, std::uint8_t& minute, int direction, std::uint16_t& year,
              std::uint8_t& month, std::uint8_t& day, std::uint8_t& second);
// Orders by year, month, day, hour, minute, second as an unsigned number.
std::uint32_t DaTiKey(BZDATIM value);
int CmpDaTi(BZDATIM a, BZDATIM b);
BZDATIM NowDaTi();
BZDATEL NowDatel();
BZTIMEL NowTimel();
// The time's spare byte is left as it was.
void DaTiToDT(BZDATIM value, BZDATEL& date, BZTIMEL& time);
// 0 when both are all zero.
BZDATIM DTToDaTi(const BZDATEL& date, const BZTIMEL& time);
void DaTiToRec(BZDATIM value, BZTIDAT& pair);
BZDATIM RecToDaTi(const BZTIDAT& pair);
BZDATIM DatelToDaTi(const BZDATEL& date);
// The days of a month of the Gregorian calendar; 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
// Whether the date is a day of the calendar (year from 1, month 1..12, a day its
// month has): date entry stores 31.04.2021 too, which no calendar holds.
bool IsCalendarDate(const BZDATEL& date);

// " 9:05" (mode 0), " 9:05:03" (1), " 9:05:03.007" (2).
ShortStr SysTimeStr(const SysTime& t, int mode);
// " 5.07.2021": blank-padded day, year right-aligned in four.
ShortStr SysDateStr(const SysTime& t);
ShortStr NowStr();
// "NULL" for 0, else SysDateStr "-" SysTimeStr mode 2 with ".000".
ShortStr DaTiStrS(BZDATIM value);
std::string DaTiStrM(BZDATIM value, int mode);
std::string DaTiStr(BZDATIM value);
// "" for no date; width 8 "05.07.21", 10 "05.07.2021", other "05.07".
std::string DatelToStr(const BZDATEL& date, int width, int mode);
// "" for no time, else "hh:mm:ss".
std::string TimelToStr(const BZTIMEL& time, int width, int mode);
std::string TimelToStr0(const BZTIMEL& time);
// "" for 0; width 19 "dd.mm.yyyy hh:mm:ss", other "dd.mm.yy hh:mm:ss".
std::string DaTiToStrF(BZDATIM value, int width, int mode);

// "d.m.y": a year below 50 is 20yy, 50-99 19yy; "." alone or ".." is no date.
bool StrToDatel(std::string_view text, BZDATEL& date, int& err);
// "h:m:s" or "h:m"; a blank text is no time and true with err untouched.
bool StrToTimel(std::string_view text, BZTIMEL& time, int& err);
// A date, then a blank or "/" and a time, or a date alone; a blank text gives 0
// and true with err 1000.
bool StrToDaTi(std::string_view text, BZDATIM& value, int& err);

// The kinds of items of a date format.
enum DTFOMC : std::uint8_t {
  dtcmdNIL, dtcmdYear, dtcmdMon, dtcmdDay, dtcmdHour, dtcmdMin, dtcmdSec, dtcmdStat, dtcmdMonRus, dtcmdMonEng
};
// One item of a compiled format: its kind, 1-based position and length in the
// format text.
struct FOMEC {
  DTFOMC cmd;
  std::int32_t top;
  std::int32_t len;
};

// Y M D H I S (upper case only), "mon" and "мес" (lower case) are fields; all
// else is literal. A field met again lengthens the item before it.
std::vector<FOMEC> CompFmtList(std::string_view format);
// The same items in a counted block; release with FreeFmt.
FOMEC* CompFmt(std::string_view format, int& count);
void FreeFmt(FOMEC*& items, int count);
std::string PadNum(std::int64_t value, int n);

void FmtDaTiC(std::string_view format, const FOMEC* items, int count, BZDATIM value, std::string& text);
// Only date items (time items only); any other item writes "?".
void FmtDatelC(std::string_view format, const FOMEC* items, int count, const BZDATEL& date, std::string& text);
void FmtTimelC(std::string_view format, const FOMEC* items, int count, const BZTIMEL& time, std::string& text);
void FmtDaTi(BZDATIM value, std::string_view format, std::string& text);
void FmtDatel(const BZDATEL& date, std::string_view format, std::string& text);
void FmtTimel(const BZTIMEL& time, std::string_view format, std::string& text);
// Reads exactly the whole text by the items; month names never parse. A year
// item of fewer than three characters reads 51-99 as 19yy and 0-50 as 20yy. A
// year read outside 1998-2061 fails rather than wrapping; false leaves value 0.
bool ParseDaTiC(std::string_view text, std::string_view format, const FOMEC* items, BZDATIM& value, int count);
// The date part of ParseDaTiC; a zero date on failure.
bool ParseDatelF(std::string_view format, std::string_view text, BZDATEL& date);
