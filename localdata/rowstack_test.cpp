// Rows of texts come back last first, whole, across buffers that went to the
// unnamed file; a full disk or a failed read back is the system's code.
#include "localdata/rowstack.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/syserr.h"
#include "testing/localdata/testenv.h"

namespace {

class RowStack : public TmpFolderTest {
 protected:
  // The names the stacks left in the temporary folder.
  long TmpFiles() const { return std::distance(std::filesystem::directory_iterator(dir_ / "tmp"), {}); }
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
