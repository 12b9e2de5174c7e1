// What the export writers share: the value classes and encodings, the value-to-
// text settings, the conversion of a record field to text, the conversions
// between code pages 866 and 1251, the cell-format list and the protocol-line rule.
//
//   sOUTDATA out;  out.DecimalSeparator = ",";  out.Decimal = 4;
//   std::string text;  int32_t err = 0;
//   if (ValueToTextX(rec, fld, err, "", mopNone, out, text)) ...
//   ExpProt prot{mopFull, "prot.txt", true, 20};  prot.Line("TDBF.Create", "...", false);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dates.h"
#include "foundation/errtext.h"
#include "foundation/fisa.h"
#include "foundation/shortstr.h"

// The encoding an exported text is written in.
enum TEnumEncodings : std::uint8_t { encNone, encCP866, encWIN1251, encUTF8 };

// The type of an exported field.
enum TEnumTYPFLD : std::uint8_t {
  tfNone, tfStrg, tfIntg, tfExtd, tfBool, tfDate, tfTime, tfDaTi, tfMemo, tfBlob, tfNums, tfFind
};
// "тип не указан" ... "тип не определен", by value.
std::string TypFldCaption(TEnumTYPFLD t);

// Value-to-text settings; texts are code page 866.
struct sOUTDATA {
  ShortStr DecimalSeparator, yTRUE, yFALSE;  // decimal separator; the texts of true and false
  std::int32_t Letters = 0, Decimal = 0;  // letters and decimals of numbers
  // formats of dates, times and moments; the head's and body's names; the separator
  ShortStr DateFormat, TimeFormat, MomentFormat, NameHead, NameBody, Separator;
};

// The link of one destination field as the settings tree describes it.
struct STRUFieldsRellation {
  std::int32_t NUMFLDDST = 0;  // number of the destination field
  ShortStr NAMFLDDST, CAPFLDDST;  // its name and caption
  TEnumTYPFLD TYPFLDDST = tfNone;  // its type
  ShortStr SIZFLDDST;  // its size, "length.decimals"
  std::int32_t OFSFLDDST = 0;  // its offset
  bool NEEDEDDST = false, NOTFNDDST = false;  // it must be written; it was not found
  std::int32_t NUMFLDSRC = 0;  // number of the source field
  ShortStr NAMFLDSRC, CAPFLDSRC;  // its name and caption
  TEnumTYPFLD TYPFLDSRC = tfNone;  // its type
  ShortStr SIZFLDSRC;  // its size
  std::int32_t OFSFLDSRC = 0;  // its offset
  bool NEEDEDSRC = false, NOTFNDSRC = false;  // it must be present; it was not found
  ShortStr DFLVAL;  // a fixed value written instead of the source field's
  bool INVERT = false;  // a Boolean is written inverted
};

// The per-column link the dBASE writer keeps.
struct sExpFile {
  std::int32_t NUMFLDSRC = 0;  // number of the source field
  ShortStr NAMFLDSRC, CAPFLDSRC;  // its name and caption
  const FIPRA* FIPFLDSRC = nullptr;  // its descriptor in the source's structure
  bool FNDSRC = false;  // the source field was found
  std::int32_t NUMFLDDST = 0;  // number of the destination field
  ShortStr NAMFLDDST, CAPFLDDST;  // its name and caption
  std::int32_t DBFFLDDST = 0;  // index of the destination descriptor
  bool FNDDST = false;  // the destination field was found
  ShortStr DFLVAL;  // a fixed value written instead of the source field's
  bool INVERT = false;  // a Boolean is written inverted
};

// A numbered format of exported values, by name.
struct sFieldFormat {
  std::int32_t SerNum = 0;  // the format's number
  ShortStr FormatName;  // its name, upper case
};

// Cell formats by name, kept in upper case; names compare without regard to case.
class TListFieldFormat {
 public:
  void AddRec(const sFieldFormat& f);
  bool SearchByName(std::string_view name, const sFieldFormat*& found) const;
 private:
  std::vector<sFieldFormat> items_;  // the formats, in the order added
};

// The protocol-line rule of the export objects: a line goes to the protocol file
// only when a file is named and the mode is full, or the mode is errors-only and
// the line is an error line. With FyOutNameFunction on, the routine tag leads,
// left-aligned in tagWidth characters, then " | ".
struct ExpProt {
  TEnumModeOutProt FMode = mopNone;  // which lines go to the protocol file
  std::string FProtErrorFile;  // the protocol file's name; empty for none
  bool FyOutNameFunction = true;  // the routine's tag leads each line
  int tagWidth = 20;  // width of that tag
  void Line(std::string_view tag, const std::string& text, bool isError) const;
  // "Ошибка [code]: " and the code's text, as an error line.
  void Error(std::string_view tag, std::int32_t code) const;
  // "Объект создан: Режим [caption] [file]" / "Объект разрушен".
  void Created(std::string_view tag) const;
  void Destroyed(std::string_view tag) const;
};

TEnumTYPFLD FieldClass(const FIPRA& fld);

// rec is the whole record; fld's 1-based offset locates the value. Empty date and
// time formats in out are set to their defaults.
// The value of an integer field (byte, short, word, integer, long integer,
// 64-bit integer, comp) at p; false for any other type.
bool IntegerValue(const std::uint8_t* p, FINBAT t, std::int64_t& v);
// Integer and floating-point field types, whose texts NumberChars makes.
bool IsNumberType(FINBAT t);
// The text of a number field at p with the decimals and separator, as
// ValueToTextX writes it, into buf; its length (0 for a type that is no number).
inline constexpr std::size_t kNumberChars = 400;
std::size_t NumberChars(const std::uint8_t* p, FINBAT t, int decimals, char sep, char (&buf)[kNumberChars]);
// The same text written so that it ends right before end, for what the short
// route takes: integers, and floating-point values whose product with
// 10^decimals lies below 2^52 and not near a half, with at most 15 decimals. Its
// start, or null with nothing written (the general route of NumberChars then
// serves). It takes at most QuickNumberWidth(t, decimals) chars, 0 for a type or
// decimals the short route never takes.
char* QuickNumberBefore(const std::uint8_t* p, FINBAT t, int decimals, char sep, char* end);
std::size_t QuickNumberWidth(FINBAT t, int decimals);
// A number field at p into a dBASE number field of len chars at at: the text
// of NumberChars at the field's decimals (a real rounded to them), right-
// aligned after blanks. False, the field as it was, when the value is not
// finite, its whole part does not fit, or t holds no number; text then names
// the value (empty for no number). The one rule of every writer of dBASE
// number fields: rounding to the declared decimals is what the field means.
bool PutDbfNumber(const std::uint8_t* p, FINBAT t, int decimals, std::uint8_t* at, std::size_t len, std::string& text);
// A text into a dBASE character field of len chars at at, blanks after it.
// False, the field as it was, when the text is longer than the field: no
// writer of dBASE character fields cuts a text.
bool PutDbfText(std::string_view text, std::uint8_t* at, std::size_t len);
// A date into a dBASE date field (8 chars at at) as YYYYMMDD, for any year
// its four digits hold; the zero date is the empty date and leaves the
// field's blanks. False, the field as it was, for a date no calendar has
// (31.04.2021) or a year past 9999.
bool PutDbfDate(const BZDATEL& date, std::uint8_t* at);
// "D.M.Y" (day and month of one or two digits, the year of one to five) as a
// date; false, date zero, for any other text.
bool ReadDayMonthYear(std::string_view text, BZDATEL& date);
// True for an infinity or a NaN of a floating-point field at p: no dBASE
// reader nor workbook takes such a value, so an export stops at it as at a
// value that does not fit. text: how the message names it ("+Inf", "-Inf", "Nan").
bool NotFiniteValue(const std::uint8_t* p, FINBAT t, std::string& text);
// The detail of a value that does not fit (400215): "поле F, запись N, значение [V]".
std::string NoFitDetail(std::string_view field, std::int32_t recNo, const std::string& value);
bool ValueToTextX(const std::uint8_t* rec, const FIPRA& fld, std::int32_t& err, const std::string& protFile,
                  TEnumModeOutProt mode, sOUTDATA& out, std::string& text);

std::string Cp866ToWin1251(std::string_view text);
std::string Win1251ToCp866(std::string_view text);
void Recode(std::string_view text, TEnumEncodings from, TEnumEncodings to, std::string& out);
void InvertBoolText(std::string_view text, TEnumEncodings enc, TEnumEncodings encOut, std::string& out);
std::int32_t IntPartOf(std::string_view text);
std::int32_t FracPartOf(std::string_view text);
bool ReformatDate(std::string& text, std::string_view fromFormat, std::string_view toFormat, std::int32_t& err);
