// Test data files, made once per name in a folder of this process and copied.
#include "testing/testdata.h"

#include <stdlib.h>

#include <filesystem>
#include <map>

#include "server/access.h"
#include "server/users.h"

namespace {

namespace fs = std::filesystem;

// The made files of this process, removed when it ends.
class Kept {
 public:
  ~Kept() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  // The kept copy of name, or an empty path.
  fs::path Find(const std::string& name) const {
    const auto it = files_.find(name);
    return it == files_.end() ? fs::path() : it->second;
  }
  void Keep(const std::string& name, const fs::path& made) {
    if (dir_.empty()) {
      char tmpl[] = "/tmp/turvsql_data_XXXXXX";
      if (!mkdtemp(tmpl)) return;
      dir_ = tmpl;
    }
    const fs::path copy = dir_ / std::to_string(files_.size());
    if (CopyData(made, copy)) files_[name] = copy;
  }
  // A closed data file is the file alone; a write-ahead log left beside it goes along.
  static bool CopyData(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    const fs::path wal = from.string() + "-wal";
    if (!ec && fs::exists(wal)) fs::copy_file(wal, to.string() + "-wal", fs::copy_options::overwrite_existing, ec);
    return !ec;
  }

 private:
  fs::path dir_;
  std::map<std::string, fs::path> files_;
};

Kept& KeptFiles() {
  static Kept kept;
  return kept;
}

}  // namespace

bool MakeTestData(const std::string& path, const std::string& shareAs, const TestDataFill& fill, std::int32_t& err) {
  err = 0;
  if (!shareAs.empty()) {
    const fs::path kept = KeptFiles().Find(shareAs);
    if (!kept.empty()) {
      if (Kept::CopyData(kept, path)) return true;
      err = 5;
      return false;
    }
  }
  {
    TSqlStore store;
    if (!store.Open(path, err)) return false;
    TUserStore users(store, 1000);
    if (!users.AddUser("IVANOV", "secret", err) || !users.SetRole("IVANOV", kRoleAdmin, err)) return false;
    if (!fill(store)) return false;
  }
  if (!shareAs.empty()) KeptFiles().Keep(shareAs, path);
  return true;
}
