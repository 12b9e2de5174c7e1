// Rows of texts come back last first, whole, across buffers that went to the
// unnamed file; a full disk or a failed read back is the system's code.
#include "localdata/rowstack.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/syserr.h"
#include "foundation/sysinfo.h"
#include "testing/localdata/testenv.h"

namespace {

class RowStack : public TmpFolderTest {
 protected:
  // The names the stacks left in the temporary folder.
  long TmpFiles() const { return std::distance(std::filesystem::directory_iterator(dir_ / "tmp"), {}); }
  // The length of the stack's file as the system has it: the one open file of
  // this process whose name was brenmoor-XXXXXX.rws; -1 when there is none.
  static std::int64_t FileLength() {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
      struct stat st {};
      if (target.ends_with(".rws (deleted)") && stat(e.path().c_str(), &st) == 0) return st.st_size;
    }
    return -1;
  }
  // What the work files hold by their own account.
  static std::int64_t Held() {
    PrivateTmpPeak(true);
    return PrivateTmpPeak(true);
  }
  static std::vector<std::string> Row(int n) {
    std::vector<std::string> cells(static_cast<std::size_t>(n % 4));
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i] = i == 1 ? std::string() : std::string(static_cast<std::size_t>(n % 29), static_cast<char>(n + i));
    return cells;
  }
};

// Buffers of 64 bytes: most rows end a buffer, some are larger than one. Rows
// of no cells, empty cells and every byte come back as they went in.
TEST_F(RowStack, RowsComeBackLastFirstAcrossBuffersAndTheFileHasNoName) {
  for (const std::size_t buffer : {std::size_t{64}, std::size_t{1} << 20}) {
    SCOPED_TRACE(buffer);
    TextRowStack stack(buffer);
    std::uint32_t err = 1;
    for (int n = 0; n < 600; ++n) ASSERT_TRUE(stack.Push(Row(n), err)) << n;
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(TmpFiles(), 0) << "the file goes with the process however it ends";
    std::vector<std::string> cells;
    for (int n = 599; n >= 0; --n) {
      ASSERT_TRUE(stack.Pop(cells, err)) << n << " " << err;
      ASSERT_EQ(cells, Row(n)) << n;
    }
    EXPECT_FALSE(stack.Pop(cells, err));
    EXPECT_EQ(err, 0u);
  }
}

// The stack reads its file back from the end, and cuts it behind each buffer
// taken, so that it holds only the rows still to come: half the rows taken, at
// most half the file and a buffer is left; all taken, nothing. The account the
// benchmarks read is the file's length all along.
TEST_F(RowStack, TheFileGivesBackWhatHasBeenTaken) {
  TextRowStack stack(64);
  std::uint32_t err = 0;
  for (int n = 0; n < 600; ++n) ASSERT_TRUE(stack.Push(Row(n), err)) << n;
  const std::int64_t full = FileLength();
  ASSERT_GT(full, 64 * 50);
  EXPECT_EQ(Held(), full);
  std::vector<std::string> cells;
  for (int n = 599; n >= 300; --n) ASSERT_TRUE(stack.Pop(cells, err)) << n;
  EXPECT_LE(FileLength(), full / 2 + 64 + 64);  // a row may be larger than a buffer
  EXPECT_EQ(Held(), FileLength());
  while (stack.Pop(cells, err)) {
  }
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(FileLength(), 0);
  EXPECT_EQ(Held(), 0);
}

// A buffer the disk takes only in part fails the push with the full disk's
// code; a read back that fails fails the pop with the read's.
TEST_F(RowStack, AFullDiskOrAFailedReadBackIsTheSystemsCode) {
  std::uint32_t err = 0;
  {
    TextRowStack stack(4096);
    FileSizeLimit limit(3000);
    bool ok = true;
    for (int n = 0; ok && n < 600; ++n) ok = stack.Push(Row(n), err);
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, kErrDiskFull);
  }
  TextRowStack stack(64);
  for (int n = 0; n < 100; ++n) ASSERT_TRUE(stack.Push(Row(n), err));
  SetFileFault([](FileOp op) { return op == FileOp::Read ? 5u : 0u; });
  std::vector<std::string> cells;
  int popped = 0;
  while (stack.Pop(cells, err)) ++popped;
  EXPECT_EQ(err, 5u);
  EXPECT_LT(popped, 100) << "the rows of the buffer in memory only";
}

}  // namespace
