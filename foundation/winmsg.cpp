// Window-message seam between the foundation and the class library.
#include "foundation/winmsg.h"

#include <atomic>

namespace {
std::atomic<const TWinMsgSeam*> gSeam{nullptr};
}  // namespace

void SetWinMsgSeam(const TWinMsgSeam* seam) { gSeam.store(seam); }

bool PostMessage(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM l) {
  const TWinMsgSeam* s = gSeam.load();
  return s && s->Post && s->Post(wnd, msg, w, l);
}

void ProcessMessages() {
  const TWinMsgSeam* s = gSeam.load();
  if (s && s->Process) s->Process();
}
