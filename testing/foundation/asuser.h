// For permission tests: runs a check as a user without root's rights, where
// modes mean what they mean to the people who use the program (root reads and
// writes whatever the mode says).
//
//   const auto dir = UserDir(P("u"));                 // a folder the user may write in
//   EXPECT_EQ(AsUser([&] { ... EXPECT_...; }), 0);    // the check, as that user
//
// When the process runs as root the check runs in a forked child that drops to
// the unprivileged user 65534 (no other groups); an unprivileged process runs
// it in a child as itself. Failures of the check are reported by the child
// (gtest prints them there) and come back as a nonzero result. A child that
// cannot drop its rights reports kCannotDrop, and the caller skips.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "testing/foundation/waits.h"

inline constexpr uid_t kTestUser = 65534;
inline constexpr int kCannotDrop = 77;

// The uid the checks run as.
inline uid_t TestUser() { return getuid() == 0 ? kTestUser : getuid(); }
inline gid_t TestGroup() { return getuid() == 0 ? static_cast<gid_t>(kTestUser) : getgid(); }

// Makes dir (with its parents) and hands it to the test user.
inline std::string UserDir(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  EXPECT_EQ(chown(dir.c_str(), TestUser(), TestGroup()), 0);
  EXPECT_EQ(chmod(dir.c_str(), 0755), 0);
  return dir.string();
}

// Runs check as the test user: 0 when it passed.
inline int AsUser(const std::function<void()>& check) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kTestUser) != 0 || setuid(kTestUser) != 0))
      _exit(kCannotDrop);
    check();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  return ExitCode(pid);
}

// In a test: runs check as the test user, skips when rights cannot be dropped.
#define EXPECT_AS_USER(check)                                             \
  do {                                                                    \
    const int asUserResult = AsUser(check);                               \
    if (asUserResult == kCannotDrop) GTEST_SKIP() << "cannot drop rights"; \
    EXPECT_EQ(asUserResult, 0) << "the check failed as an unprivileged user"; \
  } while (0)
