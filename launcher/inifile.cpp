// Line-by-line look-up over the whole text of the INI file.
#include "launcher/inifile.h"

#include <fstream>

namespace {

// Keeps the settings text whole in text_ and answers each look-up by scanning it from the top, so
// nothing is parsed ahead or cached. Both ways in apply the same size limit, and rejected input
// leaves text_ empty, which makes ReadString return the caller's default. ReadString cuts the text
// into lines, and Trim also drops the carriage return that a CRLF line keeps.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only a to z are folded, so bytes above 127 must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

TIniFile::TIniFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return;
  std::string text(kMaxSize + 1, '\0');
  // Asking for one byte over the limit tells a file of exactly kMaxSize from a larger one.
  f.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto got = static_cast<std::size_t>(f.gcount());
  if (got <= kMaxSize) text_.assign(text.data(), got);
}

TIniFile TIniFile::FromText(std::string text) {
  TIniFile ini;
  if (text.size() <= kMaxSize) ini.text_ = std::move(text);
  return ini;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  std::string_view rest = text_;
  bool inSection = false;
  while (!rest.empty()) {
    const std::size_t eol = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, eol));
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      if (inSection) break;  // the first matching section only
      // The bracket at index 0 makes close at least 1, so close - 1 cannot wrap.
      inSection = close != std::string_view::npos && SameName(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && SameName(Trim(line.substr(0, eq)), key))
      return std::string(Trim(line.substr(eq + 1)));
  }
  return std::string(def);
}
