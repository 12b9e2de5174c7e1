// The launcher's update configuration: the two server addresses of the update
// service, its account, the TLS trust store, the public keys trusted to sign a
// workstation build, and the transfer limits. The programs only read it.
//
//   UpdateConfig cfg;
//   ReadUpdateConfig(UpdateConfigPath(), cfg);
//
// The file is an INI file with the section "UPDATE": PRIMARY and FALLBACK (server
// addresses such as "https://upd.example:8443/"), LOGIN, PASSWORD, CAFILE (PEM
// roots; empty: the system store), SIGNKEYS (PEM public-key files separated by
// ";"), CONNECTMS, TOTALMS and MAXREPLY. The environment variables
// BRENMOOR_UPDATE_<KEY> (CONNECT_MS, TOTAL_MS and MAX_REPLY for the last three)
// override the file. The account is a secret, and CAFILE and SIGNKEYS decide
// what code runs: they are taken from the file only when the file is owner-only
// (mode 0600 or stricter); from any other file they are refused with an
// error-log line that names the file and nothing of the secret. A key file
// that others may change (group or world writable, or owned by another user
// than this one or the system) is refused the same way.
#pragma once

#include <string>
#include <vector>

#include "platform/http/http.h"

// Where and as whom the launcher asks for updates: the two server addresses, the account and the
// connection options.
struct UpdateConfig {
  std::string primary, fallback;
  std::string login, password;
  HttpOptions http;
  std::vector<std::string> signKeys;  // PEM texts
};

// $BRENMOOR_LAUNCHER_CONF, else "brenmoor/launcher.ini" in the user's
// configuration folder.
std::string UpdateConfigPath();

// A missing file leaves the defaults; the overrides apply either way.
void ReadUpdateConfig(const std::string& path, UpdateConfig& cfg);
