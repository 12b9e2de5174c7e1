// The "Connect" settings; see connsets.h.
#include "workstation/connsets.h"

#include "foundation/apsets.h"
#include "foundation/logfile.h"
#include "toolkit/core/wapp.h"

// Gives the sign-in settings as named values of one child object of the settings tree. Each
// accessor looks that object up again, so no pointer to it is kept between calls. The accessors
// use the tree they are given without a null check, so a result of GetApplicSets must be tested
// first.
TObjeList* GetApplicSets() { return WAppCurrent ? WAppCurrent->Sets : nullptr; }

TObjeList* GetConnectSets(TObjeList* sets) { return sets->GetObjek("Connect"); }

std::string GetConnLogin(TObjeList* sets) { return GetConnectSets(sets)->GetValue("Login"); }
void SetConnLogin(TObjeList* sets, const std::string& login) { GetConnectSets(sets)->SetValue("Login", login); }

std::string GetConnPsw(TObjeList* sets) {
  TObjeList* c = GetConnectSets(sets);
  // The value is only tested for being non-empty and never reaches the log; the caller gets ""
  // either way.
  if (!c->GetValue("Psw").empty()) LogError("Connect: a password in the settings file is ignored");
  return {};
}

std::string GetConnServerName(TObjeList* sets) { return GetConnectSets(sets)->GetValue("Server_NAME"); }
void SetConnServerName(TObjeList* sets, const std::string& name) {
  GetConnectSets(sets)->SetValue("Server_NAME", name);
}

std::string GetConnComputerName(TObjeList* sets) { return GetConnectSets(sets)->GetValue("Computer_Name"); }
void SetConnComputerName(TObjeList* sets, const std::string& name) {
  GetConnectSets(sets)->SetValue("Computer_Name", name);
}

bool GetConnAutoLogin(TObjeList* sets) { return GetConnectSets(sets)->GetValueL("AutoLogin"); }
void SetConnAutoLogin(TObjeList* sets, bool on) { GetConnectSets(sets)->SetValueL("AutoLogin", on); }
