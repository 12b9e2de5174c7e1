// For the cursor-refresh test: the window to which the database service posts
// its cursor notices (kept apart from the record layer's headers, which name
// the service's source kinds too).
#include "dbclient/servtbl.h"
#include "dbclient/zuv.h"
#include "foundation/winmsg.h"

void SetServiceWindow(HWND wnd) { ZuvServTbl->FApplicHandle = static_cast<std::intptr_t>(wnd); }
