// The window-message registry: the numbers 2025 to 2536 kept for handler
// objects, and the dispatcher the application's message hook asks first.
//
//   Tremult reg;                    // 512 unbound entries, 2025 .. 2536
//   if (reg.Run(msg)) return;       // a bound handler took the message
//
// An entry is bound (use, obj, the handler's Fpet pointing back) or unbound.
// Nothing in the programs binds one, so Run hands every message on; whoever
// binds must do it under the registry's lock and release the entry before the
// handler goes, which the handler's destructor does through DleWApp.
//
// Beside it: MainThrIdWApp, the main thread of the run, and OutPosStatus, the
// record position of a browse context shown in its window's status bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/karray.h"
#include "platform/vcl/controls.h"

class TMsgObject;

// One entry of the window-message registry: the message number and the object bound to it.
struct ETEMUL {
  std::int32_t num = 0;          // the window-message number
  TMsgObject* obj = nullptr;     // the bound handler
  bool use = false;              // bound
};

inline constexpr std::int32_t kRegistryFirstMsg = 2025;
inline constexpr std::int32_t kRegistryVolume = 512;

// The registry of window-message numbers handed out to objects that receive posted messages.
class Tremult : public TKArray {
 public:
  Tremult();  // the registry with its 512 unbound entries

  // Offers one message to the bound handlers, under the lock; true when the
  // first bound entry with the message's number took it. A handler's
  // exception passes through with the lock released.
  bool Run(TMessage& mess);
  // Unbinds the entry, under the lock.
  void Dle(ETEMUL* entry);
  // Entry n, 1 .. Count; not checked in release builds.
  ETEMUL* GItem(std::int32_t n) const;

  std::int32_t LastNum() const { return FLastNum; }
  std::int32_t Volu() const { return FVolu; }

 private:
  std::int32_t FLastNum = 0;
  std::int32_t FVolu = 0;
};

// A handler of registry messages; the base takes nothing. Its destructor
// unbinds its entry in the running application's registry.
class TMsgObject {
 public:
  TMsgObject();
  virtual ~TMsgObject();
  TMsgObject(const TMsgObject&) = delete;
  TMsgObject& operator=(const TMsgObject&) = delete;

  virtual void MProcSay(TMessage& mess) { (void)mess; }
  std::int32_t MessOut() const { return FMProcOut; }

  ETEMUL* Fpet = nullptr;  // the entry the object is bound to

 protected:
  std::int32_t FMProcOut = 0;
  std::uint32_t Sgnl = 0;  // the object's own event
};

// Unbinds the entry in the running application's registry; nothing outside a run.
void DleWApp(ETEMUL* entry);
// The thread that runs the application (valid once the runner set the record).
std::int32_t MainThrIdWApp();

// What a browse context tells about its position.
struct TPosStatus {
  bool hide = false;         // the context shows no position
  bool noPositions = false;  // the context keeps no positions: show the count
  std::int32_t first = 0, current = 0, last = 0;
  std::int32_t linkedCount = 0;  // records of the data handle the linked context shows
  void* statusBar = nullptr;     // the status bar of the context's window
};

// The position text of a context, "" when it shows none: the linked count, or
// the current position and the count ("5:120", "1:" when the count is 0).
std::string PosStatusText(const TPosStatus& ctx);
// Puts the position text into the second panel of the context's status bar.
void OutPosStatus(const TPosStatus& ctx);

// The status bar fills its second panel with the text and sizes it to the text
// plus 8 pixels; a bar of fewer panels is left alone. Installed by the status
// bar's unit; without it OutPosStatus shows nothing.
using TPosStatusOut = void (*)(void* statusBar, std::string_view text);
void SetPosStatusOut(TPosStatusOut out);
