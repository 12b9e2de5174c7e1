/*
 * Checks the errno table, the choice between 2 and 3 for a missing path, and that the last error
 * belongs to one thread. The path test needs a real temporary folder, since SysErrPath asks the
 * file system.
 */
#include "foundation/syserr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <thread>

namespace {

TEST(SysErr, MapsErrnoToSystemNumbers) {
  struct Case {
    int errnum;
    ErrKind kind;
    std::uint32_t code;
  } cases[] = {
      {0, ErrKind::File, 0},           {ENOENT, ErrKind::File, 2},       {ENOTDIR, ErrKind::File, 3},
      {EACCES, ErrKind::File, 5},      {EPERM, ErrKind::File, 5},        {EISDIR, ErrKind::File, 5},        {EBADF, ErrKind::File, 6},
      {ENOMEM, ErrKind::File, 8},      {EEXIST, ErrKind::File, 80},      {EEXIST, ErrKind::Object, 183},
      {EPIPE, ErrKind::File, 109},     {ENOSPC, ErrKind::File, 112},     {ECONNRESET, ErrKind::File, 10054},
      {ETIMEDOUT, ErrKind::File, 10060}, {ECONNREFUSED, ErrKind::File, 10061},
      // Unmapped numbers stay clear of the system's own codes.
      {EXDEV, ErrKind::File, 20000 + EXDEV}, {EXDEV, ErrKind::Object, 20000 + EXDEV},
  };
  for (const Case& c : cases) EXPECT_EQ(SysErr(c.errnum, c.kind), c.code) << c.errnum;
}

TEST(SysErr, MissingFolderOnThePathGivesThree) {
  auto dir = std::filesystem::temp_directory_path();
  EXPECT_EQ(SysErrPath(ENOENT, (dir / "no-such-file").string()), 2u);
  EXPECT_EQ(SysErrPath(ENOENT, (dir / "no-such-folder" / "file").string()), 3u);
  // The folder is missing here too, but only ENOENT makes SysErrPath look at it.
  EXPECT_EQ(SysErrPath(EACCES, (dir / "no-such-folder" / "file").string()), 5u);
}

TEST(SysErr, LastErrorIsPerThread) {
  SetSysLastError(33);
  // Starts at 1 so that the 0 read by the new thread can be told from a value never written.
  std::uint32_t other = 1;
  std::thread([&] { other = SysLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(SysLastError(), 33u);
}

}  // namespace
