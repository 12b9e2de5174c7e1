// For tests of the program's work files: temporary folders a user may have.
// Each is made under root: two named outside code page 1251, and four where
// brenmoor-UID, the name a folder of the program's own once had, is already
// taken the way another local user could take it first (a link to another
// folder, a file, a folder open to all, a folder of another owner; the last
// only when the test runs as root, who alone can give a folder away).
//
//   const std::string before = Listing(dir_);
//   for (const OddTmp& t : MakeOddTmpFolders(dir_)) { setenv("TMPDIR", t.dir.c_str(), 1); ... }
//   EXPECT_EQ(Listing(dir_), before);       // nothing was made or left in any of them
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// A temporary folder of an odd kind: what it is, and the folder.
struct OddTmp {
  std::string what;
  std::filesystem::path dir;
};

inline std::vector<OddTmp> MakeOddTmpFolders(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  const std::string taken = "brenmoor-" + std::to_string(getuid());
  std::vector<OddTmp> out = {{"a folder named in Japanese", root / "一時フォルダ"},
                             {"a folder named with an accent", root / "café é"},
                             {"brenmoor-UID a link to another folder", root / "link"},
                             {"brenmoor-UID a file", root / "file"},
                             {"brenmoor-UID a folder open to all", root / "open"}};
  if (getuid() == 0) out.push_back({"brenmoor-UID a folder of another user", root / "foreign"});
  for (const OddTmp& t : out) fs::create_directories(t.dir);
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", root / "link" / taken);
  std::ofstream(root / "file" / taken) << "someone's";
  fs::create_directory(root / "open" / taken);
  chmod((root / "open" / taken).c_str(), 0777);
  if (getuid() == 0) {
    fs::create_directory(root / "foreign" / taken);
    chmod((root / "foreign" / taken).c_str(), 0700);
    if (chown((root / "foreign" / taken).c_str(), 65534, 65534) != 0) out.pop_back();
  }
  return out;
}

// Puts TMPDIR back as it was when it goes, for a test that tries several.
class TmpDirKept {
 public:
  TmpDirKept() {
    if (const char* t = std::getenv("TMPDIR")) old_ = t;
  }
  ~TmpDirKept() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }
  TmpDirKept(const TmpDirKept&) = delete;
  TmpDirKept& operator=(const TmpDirKept&) = delete;

 private:
  std::optional<std::string> old_;  // TMPDIR before, if it was set
};

// Every name under root with its kind, mode, owner and size, links not followed.
inline std::string Listing(const std::filesystem::path& root) {
  std::vector<std::string> lines;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    lines.push_back(e.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                    std::to_string(S_ISDIR(st.st_mode) ? 0 : st.st_size));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}
