// Small services of the framework; see dadme.h.
#include "foundation/dadme.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/kobjects.h"
#include "foundation/logfile.h"
#include "foundation/strings.h"

namespace {

// Holds a callable function from the start: SetLogFormClock turns null into NowDaTi, so
// AddToLogForm calls it without a check.
BZDATIM (*gNow)() = NowDaTi;
CheckStateFn gCheckState = nullptr;
TDrawCanvas* gCanvas = nullptr;

}  // namespace

TLogForm* CheckDBForm = nullptr;
THECSE* ThesDSAHM = nullptr;
THECSE* ThesSORT = nullptr;
THECSE* QlibZKritik2 = nullptr;
THECSE QlibSection;
TSelToolsWnd* SelToolsWnd = nullptr;

void SetLogFormClock(BZDATIM (*now)()) { gNow = now ? now : NowDaTi; }

void AddToLogForm(TLogForm& form, std::string_view text) {
  // An empty text still gives a line with the stamp and " - ", so the element added below is never
  // zero bytes long.
  const std::string line = DaTiStr(gNow()) + " - " + std::string(text);
  form.lines.Lock();
  std::memcpy(form.lines.AddMem(static_cast<std::int32_t>(line.size())), line.data(), line.size());
  form.lines.UnLock();
  // Posted and pumped only after UnLock, so a handler run by ProcessMessages does not find the
  // list still locked by this call.
  PostMessage(form.wnd, kLogFormMessage, 0, 0);
  ProcessMessages();
}

void SetCheckStateReader(CheckStateFn reader) { gCheckState = reader; }

void ShowCheckDBProgress(std::int32_t code) {
  if (!CheckDBForm || !gCheckState) return;
  std::string table;
  std::int32_t percent = 0;
  if (!gCheckState(code, table, percent)) return;
  AddToLogForm(*CheckDBForm, "[" + table + "] " + std::to_string(percent) + "%");
}

void InitThesDSAHM() { ThesDSAHM = NewCS("ThesDSAHM"); }
void DoneThesDSAHM() { FreeCS(ThesDSAHM); }
void InitThesSORT() { ThesSORT = NewCS("ThesSORT"); }
void DoneThesSORT() { FreeCS(ThesSORT); }
void InitQlib() { QlibZKritik2 = NewCS("qlib_ZKritik2"); }
void DoneQlib() { FreeCS(QlibZKritik2); }

void ShowSelTools(HWND target, std::int32_t count) {
  if (!SelToolsWnd) return;
  // A count of 1 turns the group tools off, yet the window is still shown.
  SelToolsWnd->Setup(target, count, count > 1);
  SelToolsWnd->Show();
}

void HideSelTools() {
  if (SelToolsWnd) SelToolsWnd->Hide();
}

// Callers keep the returned canvas and put it back when done, which lets drawing code nest.
TDrawCanvas* SetDrawCanvas(TDrawCanvas* canvas) { return std::exchange(gCanvas, canvas); }

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (!gCanvas) return;
  gCanvas->MoveTo(x1, y1);
  gCanvas->LineTo(x2, y2);
}

void DrawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  DrawLine(x1, y1, x2, y1);
  DrawLine(x2, y1, x2, y2);
  DrawLine(x2, y2, x1, y2);
  DrawLine(x1, y2, x1, y1);
}

void DrawRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  DrawBox(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
          static_cast<std::int16_t>(y2));
}

std::uint32_t ColorOfIndex(std::uint32_t index) {
  // Hex digits read blue-green-red; 5 and 13 repeat the red of 4 and 12.
  static constexpr std::uint32_t kPalette[16] = {
      0x000000, 0xFF0000, 0x008000, 0xFFFF00, 0x0000FF, 0x0000FF, 0x000080, 0xC0C0C0,
      0x808080, 0xFFFF00, 0x008000, 0xFFFF00, 0x0000FF, 0x0000FF, 0x00FFFF, 0xFFFFFF};
  // A colour below 16 cannot be passed through: 0x00000F is taken as index 15 and comes back
  // white.
  return index < 16 ? kPalette[index] : index;
}

std::uint32_t ScaleColor(std::uint32_t color, std::int32_t percent) {
  std::uint32_t out = color & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::int64_t c = (color >> shift) & 0xFF;
    // The 64-bit product cannot overflow for any percent. Division drops the fraction: 0x80 at 50
    // gives 128 * 150 / 100 = 192, or 0xC0. Below -100 the factor is negative and the clamp gives
    // 0.
    const std::int64_t v = std::clamp<std::int64_t>(c * (100 + std::int64_t{percent}) / 100, 0, 255);
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

void CreateNamedEvent(std::string_view name, Signal& rec) {
  // Trimming comes before the cut, so leading blanks do not use up the 32 characters.
  const ShortStr trimmed = TrimS(name);
  rec.name = trimmed.view().substr(0, kEventNameMax);
  rec.handle = InitEvent(rec.name.str());
  rec.word = 0;
}

void CloseNamedEvent(Signal& rec) {
  if (rec.handle) DoneEvent(rec.handle);
  // The cleared handle makes a second call do nothing.
  rec.handle = 0;
}

void LogExcept(const std::string& text, bool) { LogToFile(kExceptLogName, text, 0); }
