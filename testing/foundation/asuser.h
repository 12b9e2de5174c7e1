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
// cannot drop its rights reports kCannotDrop, and the caller skips. Tests of
// a folder two users share run each user in turn with AsUid (root only).
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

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

// Runs check in a child as uid with its own group (gid = uid) and, besides it,
// the groups given; root only. 0 when it passed.
inline int AsUid(uid_t uid, std::initializer_list<gid_t> groups, const std::function<void()>& check) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::vector<gid_t> more(groups);
    if (getuid() != 0 || setgroups(more.size(), more.data()) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
      _exit(kCannotDrop);
    check();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  return ExitCode(pid);
}

// Runs check as the test user: 0 when it passed.
inline int AsUser(const std::function<void()>& check) {
  if (getuid() == 0) return AsUid(kTestUser, {}, check);
  const pid_t pid = fork();
  if (pid == 0) {
    check();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  return ExitCode(pid);
}

// In a test: runs check as the test user, skips when rights cannot be dropped.
#define EXPECT_AS_USER(check) EXPECT_RUN_AS(AsUser(check))
// In a test: EXPECT_RUN_AS(AsUid(uid, {group}, check)) runs check as that user.

#define EXPECT_RUN_AS(run)                                                 \
  do {                                                                     \
    const int asUserResult = (run);                                        \
    if (asUserResult == kCannotDrop) GTEST_SKIP() << "cannot drop rights"; \
    EXPECT_EQ(asUserResult, 0) << "the check failed as an unprivileged user"; \
  } while (0)
