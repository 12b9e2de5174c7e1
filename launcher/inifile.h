// The launcher's read-only INI file ("Settings.ini"): sections in brackets, lines
// "key=value", ";" and "#" comment lines. Section and key names match without
// regard to ASCII letter case; names and values are trimmed of blanks and tabs;
// the first matching key of the first matching section wins. A missing file,
// section or key gives the default. Text stays single-byte, as read.
//
//   TIniFile ini(path + "Settings.ini");
//   std::string name = ini.ReadString("PROGRAM", "NAME", "Brenmoor.exe");
#pragma once

#include <string>
#include <string_view>

// A small settings file of sections and "name=value" lines, read whole and written whole.
class TIniFile {
 public:
  // Larger files are read as if empty: the launcher's settings are a few lines.
  static constexpr std::size_t kMaxSize = 1 << 20;

  explicit TIniFile(const std::string& path);
  // Over text already in memory.
  static TIniFile FromText(std::string text);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;

 private:
  TIniFile() = default;
  std::string text_;
};
