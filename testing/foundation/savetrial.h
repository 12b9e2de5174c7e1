// For tests of a writer of a user's file: the trial every such writer must
// pass. The file the writer saves to is made a symbolic link into a folder of
// its own, its target closed to all but the owner (0600) under umask 022; the
// writer runs, and then
//   - the link is still the same link, and the file it points to was replaced
//     (new content, still 0600, or 0700 for a program);
//   - every file that appeared meanwhile in either folder (the temporary file)
//     was owner-only at every file operation the writer made, its first write
//     included;
//   - no file is left behind but the link and its target.
//
//   const std::string dest = P("t.dbf");
//   ... make dest as the writer expects it ...
//   TrySaveThroughLink(dest, [&] { return SaveIt(dest); });
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/files.h"

namespace savetrial {

inline std::set<std::string> Names(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The files without a name (made for a save, not yet named) that this process
// holds open in dir, each as the name through which the process reaches it.
inline std::vector<std::string> Unnamed(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string to = std::filesystem::read_symlink(e.path(), ec).string();
    if (!ec && to.starts_with(dir.string() + "/#") && to.ends_with(" (deleted)")) found.push_back(e.path().string());
  }
  return found;
}

// Where a test reaches the file a save writes at temp: that name once the file
// has it, else the file without a name in its folder; empty when there is none.
inline std::string SaveFile(const std::string& temp) {
  if (std::filesystem::exists(std::filesystem::symlink_status(temp))) return temp;
  const std::vector<std::string> unnamed = Unnamed(std::filesystem::path(temp).parent_path());
  return unnamed.size() == 1 ? unnamed.front() : std::string();
}

inline std::string Bytes(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace savetrial

// dest must exist; save runs the writer and says whether it reported success.
inline void TrySaveThroughLink(const std::string& dest, const std::function<bool()>& save) {
  namespace fs = std::filesystem;
  const fs::path link(dest), home = link.parent_path(), kept = home / "kept";
  fs::create_directories(kept);
  const fs::path target = kept / link.filename();
  fs::rename(link, target);
  fs::create_symlink(target, link);
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  const std::string before = savetrial::Bytes(target);
  const std::set<std::string> homeBefore = savetrial::Names(home), keptBefore = savetrial::Names(kept);

  std::set<std::string> wide;  // new files seen open to others, with the step that saw them
  int steps = 0;
  const auto look = [&](const fs::path& dir, const std::set<std::string>& old) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      struct stat st {};
      if (old.contains(e.path().filename().string()) || lstat(e.path().c_str(), &st) != 0) continue;
      if (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) wide.insert(e.path().filename().string());
    }
    for (const std::string& f : savetrial::Unnamed(dir)) {
      struct stat st {};
      if (stat(f.c_str(), &st) == 0 && (st.st_mode & 077) != 0) wide.insert("the unnamed file in " + dir.string());
    }
  };
  const mode_t mask = umask(022);
  SetFileFault([&](FileOp, const std::string&) -> std::uint32_t {
    ++steps;
    look(home, homeBefore);
    look(kept, keptBefore);
    return 0;
  });
  const bool ok = save();
  SetFileFault(nullptr);
  umask(mask);

  EXPECT_TRUE(ok) << "the save through a link reported a failure";
  EXPECT_GT(steps, 0) << "the writer made no operation of the file layer";
  EXPECT_TRUE(wide.empty()) << "open to others before the rename: " << *wide.begin();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << "the link was replaced by a plain file";
  if (fs::is_symlink(fs::symlink_status(link))) {
    EXPECT_EQ(fs::read_symlink(link), target);
  }
  EXPECT_NE(savetrial::Bytes(target), before) << "the file the link points to was not replaced";
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07677, 0600u) << "closed to others as it was (a program may run by its owner)";
  EXPECT_EQ(savetrial::Names(kept), keptBefore) << "a file was left beside the target";
  EXPECT_EQ(savetrial::Names(home), homeBefore) << "a file was left beside the link";
}
