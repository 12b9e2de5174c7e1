// Reading of the update configuration with its owner-only rule for the account
// and the trust anchors.
#include "launcher/updconfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "foundation/logfile.h"
#include "foundation/sysinfo.h"
#include "launcher/inifile.h"

namespace {

// The value of BRENMOOR_UPDATE_<name> when set, else the file's.
std::string Value(const TIniFile& ini, const char* key, const char* env) {
  if (const char* v = std::getenv((std::string("BRENMOOR_UPDATE_") + env).c_str())) return v;
  return ini.ReadString("UPDATE", key, "");
}

void Number(const TIniFile& ini, const char* key, const char* env, auto& out) {
  const std::string v = Value(ini, key, env);
  auto n = out;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (!v.empty() && r.ec == std::errc() && r.ptr == v.data() + v.size() && n > 0) out = n;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool OwnerOnly(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
}

// A key that decides what code runs may be read by anyone but changed only by
// this user or the system.
bool OnlyOwnerWrites(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 022) == 0 && (st.st_uid == getuid() || st.st_uid == 0);
}

bool InFile(const TIniFile& ini, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (!ini.ReadString("UPDATE", k, "").empty()) return true;
  return false;
}

}  // namespace

std::string UpdateConfigPath() {
  if (const char* p = std::getenv("BRENMOOR_LAUNCHER_CONF"); p && *p) return p;
  std::string dir;
  int err = 0;
  GetSpecDir(1, dir, err);
  return dir + "brenmoor/launcher.ini";
}

void ReadUpdateConfig(const std::string& path, UpdateConfig& cfg) {
  const TIniFile ini(path);
  // The account, and the keys and roots that decide what code runs, come only
  // from a file no one else may read or change.
  const bool trusted = OwnerOnly(path);
  const TIniFile none = TIniFile::FromText("");
  const TIniFile& owned = trusted ? ini : none;
  if (!trusted && InFile(ini, {"LOGIN", "PASSWORD"}))
    LogError("Launcher: account in " + path + " refused: the file is readable by others");
  if (!trusted && InFile(ini, {"SIGNKEYS", "CAFILE"}))
    LogError("Launcher: signing keys and roots in " + path + " refused: the file is open to others");

  cfg.primary = Value(ini, "PRIMARY", "PRIMARY");
  cfg.fallback = Value(ini, "FALLBACK", "FALLBACK");
  cfg.http.caFile = Value(owned, "CAFILE", "CAFILE");
  Number(ini, "CONNECTMS", "CONNECT_MS", cfg.http.connectTimeoutMs);
  Number(ini, "TOTALMS", "TOTAL_MS", cfg.http.totalTimeoutMs);
  Number(ini, "MAXREPLY", "MAX_REPLY", cfg.http.maxReply);
  cfg.login = Value(owned, "LOGIN", "LOGIN");
  cfg.password = Value(owned, "PASSWORD", "PASSWORD");

  cfg.signKeys.clear();
  std::stringstream keys(Value(owned, "SIGNKEYS", "SIGNKEYS"));
  for (std::string file; std::getline(keys, file, ';');) {
    if (file.empty()) continue;
    if (OnlyOwnerWrites(file))
      cfg.signKeys.push_back(ReadWhole(file));
    else
      LogError("Launcher: signing key " + file + " refused: others may change it");
  }
}
