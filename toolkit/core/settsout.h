// The writer of settings text lines: what a window and its controls write for
// every value that differs from its snapshot.
//
//   out.IndSetts(1);
//   out.SettsInt("Left", 395);            // "  Left=395;" CR LF
//   out.SettsInt("Color", 0xB8B8B0);      // "  Color=00B8B8B0H;"
//   out.SettsText("Style", "[fsBold]");
//
// Lines are indented by two blanks per level and end with CR LF; texts are
// 1251 bytes. Integers named Color or BackgroundColor (any case) are written
// in the colour form: eight hexadecimal digits, a "0" before a leading letter,
// and "H". Strings and characters are written between double quotes, a double
// quote in them as a blank (the language cannot write one there), so every
// line reads back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes a settings text line by line with its indentation.
class TSettsOut {
 public:
  void OutSetts(std::string_view text);
  void IndSetts(std::int32_t delta) { FsUr += delta; }
  void SettsInt(std::string_view name, std::int32_t value);
  void SettsStr(std::string_view name, std::string_view text);
  void SettsBool(std::string_view name, bool flag);
  void SettsChar(std::string_view name, char c);
  // The value text as it is: enumeration names and set texts.
  void SettsText(std::string_view name, std::string_view value);

  // The text written so far, and its start afresh.
  const std::string& SettsTextSoFar() const { return text_; }
  void ClearSetts() { text_.clear(); FsUr = 0; }

  std::int32_t FsUr = 0;  // the indent level

 private:
  std::string text_;
};
