// Replacing files: the new file keeps the mode the user gave the old one, a new
// file is owner-only where asked, and names up to the system's limit (counted in
// UTF-8 bytes, so Cyrillic letters count twice) can be replaced at all.
#include "foundation/replacefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include <filesystem>

#include "foundation/cp1251.h"
#include "testing/foundation/testdir.h"

namespace {

class ReplaceFile : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    oldMask_ = umask(022);
  }
  void TearDown() override {
    umask(oldMask_);
    ScratchTest::TearDown();
  }
  // Writes text to a temporary file beside dest and renames it over dest.
  bool Replace(const std::string& dest, const std::string& text, NewFile fresh = NewFile::kAsMade) {
    const std::string tmp = TempBeside(dest);
    FHANDLE h;
    std::uint32_t err = 0, written = 0;
    if (!FCreate(h, tmp, err)) return false;
    const bool ok = FWrite(h, text.data(), static_cast<std::uint32_t>(text.size()), written);
    FClose(h);
    return ok && ReplaceWith(tmp, dest, err, fresh);
  }
  static unsigned Mode(const std::string& os) {
    struct stat st {};
    return stat(os.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
  }
  mode_t oldMask_ = 0;
};

TEST_F(ReplaceFile, TheNewFileTakesTheOldFilesMode) {
  for (unsigned mode : {0600u, 0640u, 0604u, 0755u, 0400u, 0666u}) {
    SCOPED_TRACE(mode);
    const std::string dest = P("export.dbf");
    Spit(dest, "old");
    ASSERT_EQ(chmod(dest.c_str(), mode), 0);
    ASSERT_TRUE(Replace(dest, "new"));
    EXPECT_EQ(Slurp(dest), "new");
    EXPECT_EQ(Mode(dest), mode);
    std::filesystem::remove(dest);
  }
}

TEST_F(ReplaceFile, ANewFileIsAsMadeOrOwnerOnly) {
  ASSERT_TRUE(Replace(P("public.xls"), "x"));
  EXPECT_EQ(Mode(P("public.xls")), 0644u);
  ASSERT_TRUE(Replace(P("settings.ink"), "x", NewFile::kOwnerOnly));
  EXPECT_EQ(Mode(P("settings.ink")), 0600u);

  FHANDLE h;
  std::uint32_t err = 0;
  const std::string tmp = TempBeside(P("secret.ink"));
  ASSERT_TRUE(CreateOwnerOnly(h, tmp, err));
  EXPECT_EQ(Mode(tmp), 0600u);
  FClose(h);
  ASSERT_TRUE(ReplaceWith(tmp, P("secret.ink"), err));
  EXPECT_EQ(Mode(P("secret.ink")), 0600u);
}

// Every name the system takes as a destination can be replaced: 255 bytes of
// Latin, Cyrillic (two bytes each) and euro signs (three bytes each).
TEST_F(ReplaceFile, TemporaryNamesFitWhereverTheNameFits) {
  const std::string cyr = "Я"_w, euro = "€"_w;
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string names[] = {
      std::string(251, 'a') + ".dbf", times(cyr, 120) + ".ink", times(cyr, 125) + "x.ink",
      times(euro, 84) + "abc", times(cyr, 3) + "." + times(cyr, 20), "a", ".ink"};
  for (const std::string& leaf : names) {
    const std::string utf8 = cp1251::Cp1251ToUtf8(leaf);
    SCOPED_TRACE(utf8);
    ASSERT_LE(utf8.size(), 255u);
    const std::string dest = dir_.string() + "/" + leaf;
    const std::string a = TempBeside(dest), b = TempBeside(dest);
    EXPECT_NE(a, b);
    for (const std::string& t : {a, b}) {
      EXPECT_EQ(t.rfind(dir_.string() + "/", 0), 0u);
      EXPECT_LE(cp1251::Cp1251ToUtf8(t.substr(dir_.string().size() + 1)).size(), 255u);
    }
    ASSERT_TRUE(Replace(dest, "one"));
    ASSERT_TRUE(Replace(dest, "two"));
    EXPECT_EQ(Slurp(std::filesystem::path(dir_) / utf8), "two");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);  // "run" and the file
    std::filesystem::remove(dir_ / utf8);
  }
  // The temporary name of a name at the system's limit is cut to the limit, not below it.
  const std::string full(NAME_MAX, 'n');
  const std::string tmp = TempBeside(dir_.string() + "/" + full);
  EXPECT_EQ(tmp.size() - dir_.string().size() - 1, std::size_t{NAME_MAX});
  EXPECT_EQ(tmp.substr(dir_.string().size() + 1, 200), full.substr(0, 200));
}

}  // namespace
