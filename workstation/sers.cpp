// The workstation's server-event callbacks; see sers.h.
#include "workstation/sers.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "dbclient/rsvobj.h"
#include "foundation/cp1251.h"
#include "foundation/howt.h"
#include "workstation/connect.h"

namespace {

// Guards gPending, which is filled on the service's thread and emptied by the window's.
std::mutex gMu;
// Owns each record until it is taken; the message carries only its address.
std::vector<std::unique_ptr<TStopQuery>> gPending;

}  // namespace

bool TSers::FallRegInServ(std::int32_t, const std::string&) { return true; }

bool TSers::BreakServer(std::int32_t m, std::int32_t, const std::string&) {
  // Other values of m are accepted without telling the window.
  if (m == brsERR) PostToMainWindow(WM_CONNBROKEN, 0, 0);
  return true;
}

bool TSers::QueryStopServer(std::int32_t h, std::int32_t pau) {
  if (h == CurrentConnection.load()) PostStopQuery(pau, "Клиентская база данных"_w);
  return false;
}

bool PostToMainWindow(std::uint32_t msg, WPARAM w, LPARAM l) {
  // Loaded once, so the handle tested is the handle used.
  const HWND wnd = DefOwnerWnd.load();
  return wnd != 0 && PostMessage(wnd, msg, w, l);
}

void PostStopQuery(std::int32_t pause, const std::string& text) {
  auto q = std::make_unique<TStopQuery>();
  q->pause = pause;
  q->text = text;
  TStopQuery* raw = q.get();
  {
    std::lock_guard<std::mutex> lock(gMu);
    // Listed before posting, because the window may take the record at once. The lock ends here,
    // as TakeStopQuery locks the same mutex.
    gPending.push_back(std::move(q));
  }
  // If posting fails, the record is taken back and freed with the discarded result.
  if (!PostToMainWindow(WM_STOPQUERY, reinterpret_cast<WPARAM>(raw), 0)) TakeStopQuery(reinterpret_cast<WPARAM>(raw));
}

std::unique_ptr<TStopQuery> TakeStopQuery(WPARAM w) {
  std::lock_guard<std::mutex> lock(gMu);
  // Compares addresses without following w, so a stale value just gives null.
  auto it = std::find_if(gPending.begin(), gPending.end(),
                         [w](const auto& q) { return reinterpret_cast<WPARAM>(q.get()) == w; });
  if (it == gPending.end()) return nullptr;
  std::unique_ptr<TStopQuery> q = std::move(*it);
  gPending.erase(it);
  return q;
}

int FreeStopQueries() {
  std::lock_guard<std::mutex> lock(gMu);
  const int n = static_cast<int>(gPending.size());
  gPending.clear();
  return n;
}
