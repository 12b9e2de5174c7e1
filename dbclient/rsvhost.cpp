// Defaults of the service's side of a connection.
#include "dbclient/rsvlog.h"
#include "dbclient/rsvobj.h"
#include "dbclient/version.h"

// Fallback answers for a host that knows at most one user per connection, the one in FXUsr, and
// logs through DbcLog.
void TRsvHost::OutProt(const std::string& s) { DbcLog(s); }

std::string TRsvHost::VersionText() { return TVersNyr().VersionTxt(); }

EUSR* TRsvHost::UsrOfHnd(TRsvObj* c, std::int32_t h) {
  EUSR* u = c->FXUsr;
  return u && u->rhnd == h ? u : nullptr;
}

std::vector<std::int32_t> TRsvHost::UsersOf(TRsvObj* c) {
  EUSR* u = c->FXUsr;
  return u ? std::vector<std::int32_t>{u->uhnd} : std::vector<std::int32_t>{};
}

bool TRsvHost::ReConnBases(TRsvObj* c) {
  EUSR* u = c->FXUsr;
  return !u || ReConnBase(c, u);
}

// Turns xhnd into the present rhnd; 0 and other handles pass unchanged.
std::int32_t TRsvHost::RenewedHandle(TRsvObj* c, std::int32_t h) {
  EUSR* u = c->FXUsr;
  return u && u->xhnd != 0 && u->xhnd == h ? u->rhnd : h;
}
