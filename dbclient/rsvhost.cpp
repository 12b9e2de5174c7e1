// Defaults of the service's side of a connection.
#include "dbclient/rsvlog.h"
#include "dbclient/rsvobj.h"
#include "dbclient/version.h"

void TRsvHost::OutProt(const std::string& s) { DbcLog(s); }

std::string TRsvHost::VersionText() { return TVersNyr().VersionTxt(); }

EUSR* TRsvHost::UsrOfHnd(TRsvObj* c, std::int32_t h) {
  EUSR* u = c->FXUsr;
  return u && u->rhnd == h ? u : nullptr;
}
