// Settings text lines.
#include "toolkit/core/settsout.h"

#include <algorithm>

#include "foundation/numtext.h"
#include "foundation/strings.h"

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

void TSettsOut::SettsInt(std::string_view name, std::int32_t value) {
  const std::string up = UpStr(name);
  if (up == "COLOR" || up == "BACKGROUNDCOLOR") SettsText(name, IntHexH(value).view());
  else SettsText(name, StrInt(value));
}

void TSettsOut::SettsStr(std::string_view name, std::string_view text) {
  std::string q = "\"";
  for (char c : text) q += c == '"' ? ' ' : c;
  q += '"';
  SettsText(name, q);
}

void TSettsOut::SettsBool(std::string_view name, bool flag) { SettsText(name, flag ? "T" : "F"); }

void TSettsOut::SettsChar(std::string_view name, char c) {
  const char q[3] = {'"', c, '"'};
  SettsText(name, std::string_view(q, 3));
}
