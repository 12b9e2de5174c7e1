// Error codes and their texts.
//
// Failures are integer codes, 0 meaning none. ErrorText gives the Russian text
// (code page 1251) that the user sees, usually shown as "Ошибка [%d]: %s":
//
//   std::string t;  ErrorText(PubErrorCode(err), t);
//
// Codes of the database server arrive small and are moved into the server range
// with PubErrorCode. Texts with "%s" come back with the placeholders unfilled.
#pragma once

#include <cstdint>
#include <string>

void ErrorText(std::int32_t code, std::string& text);
std::string ErrorText(std::int32_t code);
// 0 stays 0; any other code is shifted by 1000000 (wrapping, never overflowing).
std::int32_t PubErrorCode(std::int32_t code);

// Protocol mode of the export writers; only the first four are used.
enum TEnumModeOutProt : std::uint8_t {
  mopNone, mopFull, mopErr, mopServ,
  TEnumModeOutProt005, TEnumModeOutProt006, TEnumModeOutProt007, TEnumModeOutProt008,
  TEnumModeOutProt009, TEnumModeOutProt010, TEnumModeOutProt011, TEnumModeOutProt012,
  TEnumModeOutProt013, TEnumModeOutProt014, TEnumModeOutProt015, TEnumModeOutProt016
};

// The caption of a mode ("Полный протокол"); empty for the placeholder values.
std::string ModeOutProtCaption(TEnumModeOutProt mode);
