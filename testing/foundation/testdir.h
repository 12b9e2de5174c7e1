// For tests: a scratch folder per test process that also serves as the log root
// and the runtime folder, so that files, pipes and named objects of one test
// never meet those of another test running at the same time.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "testing/foundation/waits.h"

// The test rig with a scratch folder of its own.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("brenmoor-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "run");
    for (auto& [name, value] : saved_) {
      const char* v = std::getenv(name);
      value = v ? std::optional<std::string>(v) : std::nullopt;
    }
    setenv("BRENMOOR_ROOT", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    // The folders named here are gone: later tests of the process see the old ones.
    for (const auto& [name, value] : saved_)
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    // Named objects of this process's unique names, left in the shared-memory folder.
    const std::string mine = "brenmoor-" + std::to_string(getuid()) + "-", pid = std::to_string(getpid());
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
      std::string f = e.path().filename().string();
      if ((f.rfind(mine, 0) == 0 || f.rfind("sem." + mine, 0) == 0) &&
          NamesNumber(f.substr(f.find(mine) + mine.size()), pid))
        std::filesystem::remove(e.path(), ec);
    }
  }

  // Whether number stands in name whole, not as a part of a longer number.
  static bool NamesNumber(const std::string& name, const std::string& number) {
    auto digit = [&](std::size_t i) { return i < name.size() && name[i] >= '0' && name[i] <= '9'; };
    for (std::size_t at = name.find(number); at != std::string::npos; at = name.find(number, at + 1))
      if ((at == 0 || !digit(at - 1)) && !digit(at + number.size())) return true;
    return false;
  }

  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void Spit(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }
  // Runs a Python script with the arguments; its standard output and errors.
  std::string Py(const std::string& script, const std::string& args = "") const {
    Spit(P("check.py"), script);
    std::string out;
    FILE* f = popen(("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + P("check.py") + " " + args + " 2>&1").c_str(), "r");
    char buf[4096];
    for (std::size_t n; f && (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    if (f) pclose(f);
    return out;
  }
  // A unique object name for this process.
  static std::string Unique(const std::string& stem) { return stem + std::to_string(getpid()); }

  std::filesystem::path dir_;
  // The variables SetUp points at the scratch folder, with their values before.
  std::pair<const char*, std::optional<std::string>> saved_[2] = {{"BRENMOOR_ROOT", {}}, {"XDG_RUNTIME_DIR", {}}};
};

// Runs fn in a child process and waits for it; the child's result is its exit code.
inline int InChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  return ExitCode(pid);
}
