// Reading the installation settings with the owner-only rule for the guest; see install.h.
#include "workstation/install.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "foundation/errtext.h"
#include "foundation/logfile.h"
#include "foundation/otree.h"
#include "foundation/sysinfo.h"

namespace {

// The mask covers the group's and others' bits: 0600 leaves 0 and passes, 0640 leaves 040 and
// fails. A file that cannot be examined counts as not owner-only.
bool OwnerOnly(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
}

// A variable set to an empty text counts as unset, so it cannot blank a setting from the file.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

std::string InstallSettingsPath() {
  if (const char* p = Env("BRENMOOR_WS_INSTALL")) return p;
  std::string dir;
  int err = 0;
  GetSpecDir(1, dir, err);
  return dir + "brenmoor/workstation.ink";
}

void ReadInstallSettings(const std::string& path, InstallSettings& s) {
  s = InstallSettings();
  TObjeList root("workstation");
  std::uint32_t readErr = 0;
  const bool loaded = root.LoadFromFile(path, readErr);
  // A file that is there but was not read (unreadable, too big, in UTF-8)
  // leaves the workstation without its endpoints: the error log says why.
  if (readErr != 0 && readErr != 2 && readErr != 3)
    LogError("Workstation: installation settings in " + path + " not read: " +
             ErrorText(static_cast<std::int32_t>(readErr)));
  if (loaded && root.EsGibtObjek("Install")) {
    TObjeList* in = root.GetObjek("Install");
    // The numbering must have no gaps: with ENDPOINT1 and ENDPOINT3 only the first is taken.
    for (int i = 1;; ++i) {
      const std::string value = in->GetValue("ENDPOINT" + std::to_string(i));
      if (value.empty()) break;
      s.ServerEndpoints.push_back(value);
    }
    std::string login = in->GetValue("GUESTLOGIN"), password = in->GetValue("GUESTPASSWORD");
    // The endpoints above are kept whatever the file's mode; only the account depends on it.
    if (OwnerOnly(path)) {
      s.GuestAccount.login = login;
      s.GuestAccount.password = password;
    } else if (!login.empty() || !password.empty()) {
      LogError("Workstation: guest account in " + path + " refused: the file is readable by others");
    }
  }
  // The variable replaces the file's list rather than adding to it, and empty pieces are dropped:
  // "a;;b" gives two endpoints.
  if (const char* v = Env("BRENMOOR_WS_ENDPOINTS")) {
    s.ServerEndpoints.clear();
    std::stringstream list(v);
    for (std::string e; std::getline(list, e, ';');)
      if (!e.empty()) s.ServerEndpoints.push_back(e);
  }
  // Login and password are overridden separately, so one may come from the environment and the
  // other from the file.
  if (const char* v = Env("BRENMOOR_WS_GUEST_LOGIN")) s.GuestAccount.login = v;
  if (const char* v = Env("BRENMOOR_WS_GUEST_PASSWORD")) s.GuestAccount.password = v;
}
