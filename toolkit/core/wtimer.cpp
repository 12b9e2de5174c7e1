// The timer's table, and the clock's table, format and tick.
#include "toolkit/core/wtimer.h"

#include <vector>

#include "foundation/strings.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wtextrows.h"

namespace {

namespace r = ctlrows;
using T = TWTimer;
using C = TWTextClock;

// Binds numbered stream and script properties to a plain timer and to a text that shows the time.
// The clock's own timer calls Tick, and SetFormat compiles the format into FPrg and calls the same
// Tick, so both paths render in one place. The moment comes from gNow, one pointer shared by all
// clocks, or from NowDaTi while it is null.
const TPropDesc<T> kTimerRows[] = {
    r::Tag<T>(2, true),
    r::Bool<T>(3, "Enabled", true, [](const T& t) -> std::int32_t { return t.Enabled(); },
               [](T& t, std::int32_t v) { t.SetEnabled(v != 0); }),
    r::Int<T>(4, "Interval", true, [](const T& t) -> std::int32_t { return static_cast<std::int32_t>(t.Interval()); },
              [](T& t, std::int32_t v) { t.SetInterval(static_cast<std::uint32_t>(v)); }),
};

// The static text's rows less the caption, and the format.
const std::vector<TPropDesc<C>> kClockRows = [] {
  std::vector<TPropDesc<C>> rows;
  // Row 23 is the caption, which Tick rewrites, so a loaded value would not last.
  for (const TPropDesc<C>& d : r::TextRows<C>())
    if (d.num != 23) rows.push_back(d);
  rows.push_back(r::Str<C>(48, "Format", true, [](const C& c) { return c.Format(); },
                           [](C& c, std::string_view v) { c.SetFormat(v); }));
  return rows;
}();

BZDATIM (*gNow)() = nullptr;

}  // namespace

// ---- timer

std::span<const TPropDesc<TWTimer>> TWTimer::Table() { return kTimerRows; }

TWTimer::TWTimer(TComponent* owner) : TTimer(owner), TWStreamed(WindowOf(owner)) {}

TWTimer* TWTimer::CreateX(std::string_view name, TComponent* owner) {
  auto* t = new TWTimer(owner);
  t->SetName(name);
  return t;
}

// ---- clock

std::span<const TPropDesc<TWTextClock>> TWTextClock::Table() { return kClockRows; }

void TWTextClock::SetNowSource(BZDATIM (*now)()) { gNow = now; }

// The clock owns its timer as a component, so the handler may capture this.
TWTextClock::TWTextClock(TComponent* owner) : TWText(owner), FTim(new TTimer(this)) {
  FTim->SetInterval(1000);
  FTim->OnTimer = [this](TTimer*) { Tick(); };
}

TWTextClock* TWTextClock::CreateX(std::string_view name, TComponent* owner, TWinControl* parent) {
  auto* c = new TWTextClock(owner);
  c->SetName(name);
  c->SetParent(parent);
  // Comes after SetParent, because SetFormat runs Tick, which looks at Parent().
  c->SetFormat("DD.MM.YY HH:II:SS");
  return c;
}

void TWTextClock::SetFormat(std::string_view format) {
  // FFormat starts empty, so an empty format on a new clock also returns here.
  if (format == FFormat) return;
  FFormat = format;
  FPrg = CompFmtList(FFormat);
  Tick();
}

void TWTextClock::Tick() {
  std::string text;
  FmtDaTiC(FFormat, FPrg.data(), static_cast<int>(FPrg.size()), gNow ? gNow() : NowDaTi(), text);
  // A parent that lends its canvas gets a blank at the clock's corner.
  if (auto* p = dynamic_cast<IWProtocol*>(Parent()); p && p->Publishes(TWOp::UseCanvas)) {
    // Reached only with a parent: the cast of a null Parent() gives null.
    TCanvas& cv = Parent()->Canvas();
    cv.Brush.Style = bsClear;
    cv.TextOut(Left(), Top(), " ");
    cv.Brush.Style = bsSolid;
  }
  SetCaption(text);
}

void TWTextClock::LoadPropsIn(TPropStream& r) { LoadTable(Table(), *this, r); }
// The leading :: is needed, since the member hides the free function of the same name.
void TWTextClock::FixSettingsIn(TPropStream& w) { ::FixSettingsIn(Table(), *this, w); }
bool TWTextClock::NewSettingsIn(TPropStream& r) { return ::NewSettingsIn(Table(), *this, r); }
void TWTextClock::TransSettsLoop(TPropStream& r, TSettsOut& out) { ::TransSettsLoop(Table(), *this, r, out); }
void TWTextClock::ForwSettsIn(const TQYAVCL* values) { ::ForwSettsIn(Table(), *this, values); }

void TWTextClock::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE(Table(), "TWTEXTCLOCK", m, flag); }
