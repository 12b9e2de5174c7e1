// Settings text lines.
#include "toolkit/core/settsout.h"

#include <algorithm>

#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/core/pastext.h"

// Builds settings lines in text_: the typed writers turn a value into text, SettsText forms
// "name=value;" from it, and OutSetts adds the indent and the line end. A negative FsUr counts as
// level 0.
void TSettsOut::OutSetts(std::string_view text) {
  text_.append(static_cast<std::size_t>(std::max(0, FsUr) * 2), ' ');
  text_.append(text);
  text_.append("\r\n");
}

void TSettsOut::SettsText(std::string_view name, std::string_view value) {
  std::string line(name);
  line += '=';
  line += value;
  line += ';';
  OutSetts(line);
}

// Only the comparison uses the upper-case copy; the line keeps the name as the caller spelt it, so
// "color" also gets the hexadecimal form.
void TSettsOut::SettsInt(std::string_view name, std::int32_t value) {
  const std::string up = UpStr(name);
  if (up == "COLOR" || up == "BACKGROUNDCOLOR") SettsText(name, IntHexH(value).view());
  else SettsText(name, StrInt(value));
}

void TSettsOut::SettsStr(std::string_view name, std::string_view text) { SettsText(name, WyxQuoted(text)); }

void TSettsOut::SettsBool(std::string_view name, bool flag) { SettsText(name, flag ? "T" : "F"); }

// A character is a string of one: a double quote comes back as a blank.
void TSettsOut::SettsChar(std::string_view name, char c) { SettsStr(name, std::string_view(&c, 1)); }
