// The installation settings of the workstation: the server endpoints to try, in
// order, and the guest account with which the sign-in looks an account up. The
// programs only read them.
//
//   InstallSettings s;
//   ReadInstallSettings(InstallSettingsPath(), s);
//
// The file is an object tree in its text form (foundation/otree.h) with the
// object "Install" holding ENDPOINT1, ENDPOINT2, ... (each "a.b.c.d:port"),
// GUESTLOGIN and GUESTPASSWORD. The guest account is a secret: it is taken from
// the file only when the file is owner-only (mode 0600 or stricter); from any
// other file it is refused with an error-log line that names the file and
// nothing of the secret. The environment variables BRENMOOR_WS_ENDPOINTS
// (endpoints separated by ";"), BRENMOOR_WS_GUEST_LOGIN and
// BRENMOOR_WS_GUEST_PASSWORD override the file.
#pragma once

#include <string>
#include <vector>

// The installation's settings: the server endpoints to try and the guest account.
struct InstallSettings {
  std::vector<std::string> ServerEndpoints;
  struct {
    std::string login, password;  // code page 1251
  } GuestAccount;
};

// $BRENMOOR_WS_INSTALL, else "brenmoor/workstation.ink" in the user's configuration folder.
std::string InstallSettingsPath();
// A missing file leaves the settings empty; the overrides apply either way.
void ReadInstallSettings(const std::string& path, InstallSettings& s);
