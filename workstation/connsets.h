// The "Connect" object of the settings tree: the last login, the server entry,
// the endpoint last used and the automatic sign-in switch.
//
//   TObjeList* c = GetConnectSets(sets);          // made on first use
//   SetConnServerName(sets, "TurvSQL(TCPIP)");  sets->Save();
//
// The workstation never stores a password here: GetConnPsw ignores a "Psw"
// found in the file (with a log line that names no secret) and gives "".
#pragma once

#include <string>

#include "foundation/otree.h"

// The settings tree of the running application; null while none runs.
TObjeList* GetApplicSets();
TObjeList* GetConnectSets(TObjeList* sets);
std::string GetConnLogin(TObjeList* sets);
void SetConnLogin(TObjeList* sets, const std::string& login);
std::string GetConnPsw(TObjeList* sets);
std::string GetConnServerName(TObjeList* sets);
void SetConnServerName(TObjeList* sets, const std::string& name);
std::string GetConnComputerName(TObjeList* sets);
void SetConnComputerName(TObjeList* sets, const std::string& name);
bool GetConnAutoLogin(TObjeList* sets);
void SetConnAutoLogin(TObjeList* sets, bool on);
