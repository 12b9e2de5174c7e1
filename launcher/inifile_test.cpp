// The "Settings.ini" reader.
#include "launcher/inifile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Checks the look-up rules and the size limit of TIniFile, on text in memory and on real files.
// Each look-up passes a default that differs from the stored values, so a fallback cannot be
// mistaken for a hit.
TEST(TIniFile, ReadsKeysOfTheFirstMatchingSection) {
  const TIniFile ini = TIniFile::FromText(
      "; launcher settings\r\n[other]\r\nNAME=wrong.exe\r\n"
      "[ Program ]\r\n  name = \xC1\xF0\xE5\xED.exe \r\n#VERSION=9\r\nversion=003\r\nNAME=second\r\n"
      "noequals\r\n[PROGRAM]\r\nEXTRA=1\r\n");
  const struct { const char* section; const char* key; const char* want; } cases[] = {
      {"PROGRAM", "NAME", "\xC1\xF0\xE5\xED.exe"},
      {"PROGRAM", "VERSION", "003"},
      {"program", "Version", "003"},
      {"PROGRAM", "EXTRA", "dflt"},   // only the first matching section is read
      {"PROGRAM", "noequals", "dflt"},
      {"MISSING", "NAME", "dflt"},
      {"other", "NAME", "wrong.exe"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.want) << c.section << "/" << c.key;
}

TEST(TIniFile, MissingOrOversizedFileGivesDefaults) {
  EXPECT_EQ(TIniFile("/nonexistent/Settings.ini").ReadString("PROGRAM", "NAME", "Brenmoor.exe"),
            "Brenmoor.exe");
  // The key stands at the very start and would be found if the text were cut short instead of
  // dropped; the 17 bytes before the padding put it over the limit.
  const TIniFile big = TIniFile::FromText("[PROGRAM]\nNAME=x\n" + std::string(TIniFile::kMaxSize, ' '));
  EXPECT_EQ(big.ReadString("PROGRAM", "NAME", "d"), "d");
  EXPECT_EQ(TIniFile::FromText("[PROGRAM\nNAME=x").ReadString("PROGRAM", "NAME", "d"), "d");
}

// A file of exactly the largest size is read whole, from text and from disk;
// one byte more and it reads as empty.
TEST(TIniFile, SizeLimitHoldsToTheByte) {
  // The process id keeps test runs that share a temporary directory apart.
  const std::string path = ::testing::TempDir() + "inifile-limit-" + std::to_string(getpid()) + ".ini";
  const std::string head = "[PROGRAM]\nNAME=x\n";
  const struct { std::size_t size; const char* want; } rows[] = {
      {TIniFile::kMaxSize - 1, "x"}, {TIniFile::kMaxSize, "x"}, {TIniFile::kMaxSize + 1, "d"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    // The padding is one last line of spaces, which trims to empty and is skipped, so only the
    // size differs between rows.
    const std::string text = head + std::string(row.size - head.size(), ' ');
    EXPECT_EQ(TIniFile::FromText(text).ReadString("PROGRAM", "NAME", "d"), row.want);
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the next line reads them.
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(TIniFile(path).ReadString("PROGRAM", "NAME", "d"), row.want);
  }
  std::remove(path.c_str());
}

}  // namespace
