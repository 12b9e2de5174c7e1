// Reading of the update configuration with its owner-only rule for the account.
#include "launcher/updconfig.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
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
  cfg.primary = Value(ini, "PRIMARY", "PRIMARY");
  cfg.fallback = Value(ini, "FALLBACK", "FALLBACK");
  cfg.http.caFile = Value(ini, "CAFILE", "CAFILE");
  Number(ini, "CONNECTMS", "CONNECT_MS", cfg.http.connectTimeoutMs);
  Number(ini, "TOTALMS", "TOTAL_MS", cfg.http.totalTimeoutMs);
  Number(ini, "MAXREPLY", "MAX_REPLY", cfg.http.maxReply);

  const bool fileSecret = !ini.ReadString("UPDATE", "LOGIN", "").empty() ||
                          !ini.ReadString("UPDATE", "PASSWORD", "").empty();
  const bool trusted = OwnerOnly(path);
  if (fileSecret && !trusted) LogError("Launcher: account in " + path + " refused: the file is readable by others");
  const TIniFile none = TIniFile::FromText("");
  cfg.login = Value(trusted ? ini : none, "LOGIN", "LOGIN");
  cfg.password = Value(trusted ? ini : none, "PASSWORD", "PASSWORD");

  cfg.signKeys.clear();
  std::stringstream keys(Value(ini, "SIGNKEYS", "SIGNKEYS"));
  for (std::string file; std::getline(keys, file, ';');)
    if (!file.empty()) cfg.signKeys.push_back(ReadWhole(file));
}
