// The window-message registry, its handler objects and the position text of
// browse contexts.
#include "toolkit/core/tremult.h"

#include <cassert>

#include "foundation/kobjects.h"
#include "foundation/numtext.h"
#include "localdata/recutil.h"
#include "localdata/valtext.h"
#include "toolkit/core/wapp.h"

// Offers window messages to bound handler objects and formats browse positions. FLastNum starts at
// 2024 and is raised before each use, so entry 1 gets 2025 and entry 512 gets 2536. Run and Dle
// share one lock, and a handler's destructor reaches Dle through DleWApp.
Tremult::Tremult() : TKArray(kRegistryVolume, sizeof(ETEMUL)) {
  FVolu = kRegistryVolume;
  FLastNum = kRegistryFirstMsg - 1;
  for (int i = 0; i < FVolu; ++i) {
    auto* e = static_cast<ETEMUL*>(AddNil());
    e->num = ++FLastNum;
    e->use = false;
    e->obj = nullptr;
  }
}

ETEMUL* Tremult::GItem(std::int32_t n) const {
  assert(n >= 1 && n <= Count());
  return static_cast<ETEMUL*>(GItemA(n));
}

bool Tremult::Run(TMessage& mess) {
  // Held while the handler runs, so another thread's Dle waits until MProcSay has returned.
  ScopedLock l(*this);
  for (std::int32_t i = 1; i <= Count(); ++i) {
    ETEMUL* e = GItem(i);
    if (e->use && static_cast<std::uint32_t>(e->num) == mess.Msg) {
      e->obj->MProcSay(mess);
      return true;
    }
  }
  return false;
}

void Tremult::Dle(ETEMUL* entry) {
  ScopedLock l(*this);
  entry->use = false;
  entry->obj = nullptr;
}

void DleWApp(ETEMUL* entry) {
  if (WAppCurrent && WAppCurrent->ListMessObr) WAppCurrent->ListMessObr->Dle(entry);
}

std::int32_t MainThrIdWApp() { return WAppCurrent ? WAppCurrent->MainThrId : 0; }

TMsgObject::TMsgObject() : Sgnl(InitEvent("")) {}

TMsgObject::~TMsgObject() {
  // Unbinding comes before the event is released, so Run cannot find the entry bound after that.
  if (Fpet) DleWApp(Fpet);
  DoneEvent(Sgnl);
}

// ---- position text

namespace {

TPosStatusOut gPosStatusOut = nullptr;

}  // namespace

void SetPosStatusOut(TPosStatusOut out) { gPosStatusOut = out; }

std::string PosStatusText(const TPosStatus& ctx) {
  if (ctx.hide) return "";
  if (ctx.noPositions) return StrInt(ctx.linkedCount);
  // Both ends count: first 10, current 12 and last 19 give position 3 of 10, while last 9 gives a
  // count of 0.
  const std::int32_t p = ctx.current - ctx.first + 1;
  const std::int32_t n = ctx.last - ctx.first + 1;
  ShortStr text;
  TextOfTyp('l', 7, 7, text, &p);
  text += ":";
  if (n != 0) text += StrInt(n);
  TrimK(text);
  return std::string(text.view());
}

void OutPosStatus(const TPosStatus& ctx) {
  if (ctx.hide || !gPosStatusOut) return;
  gPosStatusOut(ctx.statusBar, PosStatusText(ctx));
}
