// Time in the toolkit: the timer component (TWTimer) and the clock text
// (TWTextClock), a static text that shows the local date and time in its own
// format and rewrites itself every second.
//
//   auto* t = TWTimer::CreateX("TIMER", form);
//   t->LoadProps(kTimer, sizeof kTimer - 1);   // Interval 500
//   t->OnTimer = [](TTimer*) { ... };
//   auto* c = TWTextClock::CreateX("CLOCK", form, panel);
//   c->SetFormat("HH:II");                     // shown at once
//
// A timer is in none of the window's control lists, so the window's settings
// walks never reach it; its settings operations act only when called
// directly. Timer properties (stream numbers, script registration
// "TWTIMER"), all saved: 2 Tag, 3 Enabled, 4 Interval.
//
// The clock's format: Y year, M month, D day, H hour, I minute, S second
// (capitals), "mon" and "мес" the English and Russian month names, all else
// literal (the foundation's date formats). Its table is the static text's
// without Caption (23) and with 48 Format (saved), registered as
// "TWTEXTCLOCK"; its scaling and the rest are the static text's.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dates.h"
#include "platform/vcl/forms.h"
#include "toolkit/core/wobject.h"
#include "toolkit/core/wstatic.h"

// The toolkit's timer, with streamed properties.
class TWTimer : public TTimer, public TWStreamed<TWTimer> {
 public:
  static constexpr std::string_view kClassName = "TWTimer";
  explicit TWTimer(TComponent* owner);
  static TWTimer* CreateX(std::string_view name, TComponent* owner);
  static std::span<const TPropDesc<TWTimer>> Table();
  std::string SettsName() const { return Name(); }
};

// A static text that shows the date and time, refreshed by a timer.
class TWTextClock : public TWText {
 public:
  static constexpr std::string_view kClassName = "TWTextClock";
  // The format "DD.MM.YY HH:II:SS", shown at once; the clock's timer runs
  // from here on, every 1000 ms.
  static TWTextClock* CreateX(std::string_view name, TComponent* owner, TWinControl* parent);
  static std::span<const TPropDesc<TWTextClock>> Table();
  // Test seam: the moment the clock shows (null: NowDaTi).
  static void SetNowSource(BZDATIM (*now)());

  const std::string& Format() const { return FFormat; }
  // A new text is compiled and shown at once; the same text does nothing.
  void SetFormat(std::string_view format);
  // Shows the present moment.
  void Tick();
  TTimer& Timer() { return *FTim; }

  // ---- protocol: the static text's operations over the clock's table
  void LoadPropsIn(TPropStream& r) override;
  void FixSettingsIn(TPropStream& w) override;
  bool NewSettingsIn(TPropStream& r) override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  std::string_view SettsClass() const override { return kClassName; }
  void ForwSettsIn(const TQYAVCL* values) override;
  void RegClass(QYFRE* m, bool flag) override { RegClassQYFRE(m, flag); }
  static void RegClassQYFRE(QYFRE* m, bool flag);

 private:
  explicit TWTextClock(TComponent* owner);
  TTimer* FTim;
  std::string FFormat;
  std::vector<FOMEC> FPrg;
};
