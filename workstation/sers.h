// The workstation's answers to the database service's server events, and the
// records they hand to the main window. The callbacks run on the service's
// read-loop thread: they only read CurrentConnection and post messages.
//
//   TSers errs;  app.ZuvErrs = &errs;                  // handed to the runner
//   ... main window, message 1528:
//   std::unique_ptr<TStopQuery> q = TakeStopQuery(m.WParam);   // owned from here
//   ... at the end of the run: FreeStopQueries();      // those never delivered
//
// A broken connection posts 1527 (wParam 0, lParam 0); a stop request for the
// current connection posts 1528 with a stop-query record and is refused. The
// records are kept in a list of their own until the window takes them, so one
// whose message is dropped (the window went first) or still queued at the end
// is freed all the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbclient/serverrs.h"
#include "foundation/winmsg.h"

inline constexpr std::uint32_t WM_CONNBROKEN = 1527;
inline constexpr std::uint32_t WM_STOPQUERY = 1528;

// What the server asks to stop.
struct TStopQuery {
  std::int32_t pause = 0;
  std::string text;  // code page 1251
};

// The workstation's answers to the access service's server events.
class TSers : public TServErrs {
 public:
  // True: the service shows no message of its own.
  bool FallRegInServ(std::int32_t ErrorConn, const std::string& s) override;
  bool BreakServer(std::int32_t m, std::int32_t err, const std::string& s) override;
  // Posts 1528 for the current connection; refuses the stop in every case.
  bool QueryStopServer(std::int32_t h, std::int32_t pau) override;
};

// Posts msg to the application's main window; false when there is none.
bool PostToMainWindow(std::uint32_t msg, WPARAM w, LPARAM l);
// A stop-query record with the pause and text, posted as 1528.
void PostStopQuery(std::int32_t pause, const std::string& text);
// The record a 1528 carries, out of the list; null when it is not (or no longer) there.
std::unique_ptr<TStopQuery> TakeStopQuery(WPARAM w);
// Frees every record no window took; the number freed.
int FreeStopQueries();
