// JSON text of a JSON object tree (foundation/jsonobj.h), as the update request
// is written:
//
//   TJsonObjeList req("");
//   req.FEncode = jsoncoUTF;
//   req.SValue("func", "NewExeVersion");
//   req.GObjek("params")->SValue("application", "Brenmoor.exe");
//   std::string text = req.AsJSON();  // {"func":"NewExeVersion","params":{...}}
//
// AsJSONstream walks any object of a tree and writes through the sinks of the
// tree's root (CodeJSON for names and strings, AsJSONout for text,
// DoJSONvalueOut for address parameters); only a TJsonObjeList root has sinks.
// The text is compact: the only blank is the one in ": [" before an array
// parameter's elements. Parameters come before children. Control characters
// below 32 are written as \u00XX, except that a tab becomes a blank under the
// "ansi" and "UTF-8" encodings, so every string encoding but "ascii" (which
// writes the bytes as they are) gives valid JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/jsonobj.h"

// The encoding of the texts a JSON table is written in.
enum TEncodeJsonTbl : std::uint8_t { jsoncoUNI, jsoncoANS, jsoncoACI, jsoncoUTF };
// The shape a table is written in as JSON: rows of named fields or the structure.
enum TFormatJsonTbl : std::uint8_t { jsonftNIL, jsonftFieldNamesARec, jsonftStruct };

// Quote and backslash escaped, a tab made a blank, 1251 bytes from 128 kept.
std::string JsonEscapeAnsi(std::string_view s);
// Quote and backslash escaped, every character from 128 as \uXXXX (upper-case
// hex) of its UTF-16 unit in code page 1251.
std::string JsonEscapeUnicode(std::string_view s);

void AsJSONstream(const TJObjeList& o);

// An object tree that writes itself as JSON text.
class TJsonObjeList : public TObjeListSO {
 public:
  explicit TJsonObjeList(std::string_view name);

  // The whole text of this object and everything below it; the collected text
  // is emptied afterwards, so writing again gives the same text. Empty when a
  // record source could not be read whole: FError then holds its code.
  std::string AsJSON();

  virtual std::string DoJSONvalue(std::string_view name, std::uint64_t ptr);
  virtual std::string CodeJSON(std::string_view s);
  virtual void AsJSONout(std::string_view s);
  virtual void DoJSONvalueOut(std::string_view name, std::uint64_t ptr);

  TFormatJsonTbl FTablesFormat = jsonftStruct;
  TEncodeJsonTbl FEncode = jsoncoUNI;
  // 0, or the code of the first record source of the last AsJSON that could not be read whole
  std::int32_t FError = 0;

 private:
  std::string FText;
};
