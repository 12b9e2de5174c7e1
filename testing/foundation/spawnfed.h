// For tests: starts a program as a user at a terminal would run it, its
// standard input fed with a text and closed, its standard output on a pipe
// the test reads.
//
//   TChild c = SpawnFed(PATH, {"--data", data}, "s3cret\n");
//   EXPECT_EQ(LineWithin(c.out), "signed out");
//   EXPECT_EQ(EndOf(c), 0);  // the exit code; -1 for a signal or a hang
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/foundation/waits.h"

extern char** environ;

struct TChild {
  pid_t pid = -1;
  int out = -1;  // the child's standard output
};

// Starts path with args and input on its standard input; with quiet, its
// standard error goes to /dev/null, else it is the test's own.
inline TChild SpawnFed(const char* path, const std::vector<std::string>& args, const std::string& input,
                       bool quiet = false) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  // The child keeps no end of its own pipes, so that its standard input ends.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&fa, fd);
  if (quiet) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(path)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  TChild c;
  EXPECT_EQ(posix_spawn(&c.pid, path, &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in[1]);
  c.out = out[0];
  return c;
}

// The child's exit code, its output pipe closed; -1 when a signal ended it or
// it ran past kHangMs.
inline int EndOf(TChild& c) {
  const int code = ExitCode(c.pid);
  close(c.out);
  return code;
}
