#include "platform/xls/xlstemp.h"

#include <xlsxwriter/utility.h>

#include <cstdio>
#include <string>

#include "foundation/sysinfo.h"
#include "testing/localdata/testenv.h"

namespace {

class XlsTempFile : public TmpFolderTest {
 protected:
  // Bytes deflate cannot shrink, so that the file holds about as many as were written.
  static std::string Noise(std::size_t n) {
    std::string s(n, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    for (char& c : s) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      c = static_cast<char>(x >> 56);
    }
    return s;
  }
  // What the temporary files hold now.
  static std::int64_t Held() {
    PrivateTmpPeak(true);
    return PrivateTmpPeak(true);
  }
};

// A file read back gives its front back to the disk a step at a time, behind
// the reader and never past it: every byte read back is the byte written,
// across a dozen steps of 64 KiB (the steps of a save are 4 MiB, which only a
// sheet of about 100,000 rows reaches), while what the folder holds shrinks.
TEST_F(XlsTempFile, AFileReadBackGivesBackOnlyWhatWasRead) {
  constexpr std::size_t kStep = 64 << 10, kSize = 13 * kStep + 1234;
  const std::string written = Noise(kSize);
  XlsTemp temp(kStep);
  std::FILE* f = lxw_tmpfile(temp.Key());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(written.data(), 1, written.size(), f), written.size());
  ASSERT_EQ(std::fseek(f, 0, SEEK_SET), 0);
  const std::int64_t full = Held();
  EXPECT_GT(full, static_cast<std::int64_t>(kSize));  // stored, hardly smaller

  std::string read(kSize, '\0');
  constexpr std::size_t kPiece = 3000;  // the library's reads do not fall on the steps either
  std::size_t at = 0;
  for (; at < kSize; at += kPiece) {
    const std::size_t n = std::min(kPiece, kSize - at);
    ASSERT_EQ(std::fread(read.data() + at, 1, n, f), n) << at;
    if (at < kSize / 2 && at + n >= kSize / 2) {
      EXPECT_LT(Held(), full - static_cast<std::int64_t>(kSize / 3));  // the front half went back
    }
  }
  EXPECT_TRUE(read == written);
  EXPECT_EQ(std::fgetc(f), EOF);
  EXPECT_EQ(temp.Err(), 0u);
  std::fclose(f);
  EXPECT_EQ(Held(), 0);
}

}  // namespace
