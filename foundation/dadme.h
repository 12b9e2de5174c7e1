// Small services of the framework: log-window lines, the selection-tools
// window, drawing on a current canvas with the 16-colour palette, events from
// trimmed names, the exception log line and the process-wide sections.
//
//   TLogForm log{wnd};  AddToLogForm(log, "Start");   // "13.12.2026-17:37:46 - Start", message 3055
//   TDrawCanvas* old = SetDrawCanvas(&c);  DrawBox(0, 0, 10, 5);  SetDrawCanvas(old);
//   Signal e;  CreateNamedEvent("  Stop ", e);  ...  CloseNamedEvent(e);
//
// The foundation has no windows: a log window is a window handle with its list
// of lines, messages go through the seam of winmsg.h, and the canvas and the
// selection-tools window are interfaces the class library fills. The
// routines that use the check-progress and selection-tools windows do nothing
// while no one has set them (the program sets the tool window).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "foundation/shortstr.h"
#include "foundation/threads.h"
#include "foundation/winmsg.h"
#include "foundation/xlist.h"

// Posted to a log window after a line was added.
inline constexpr std::uint32_t kLogFormMessage = 3055;

// A log window: its handle and its lines, each element one line's bytes without a terminator.
struct TLogForm {
  HWND wnd = 0;
  TPList lines;
};

void AddToLogForm(TLogForm& form, std::string_view text);
// Test seam: the clock read for the line's time; null restores NowDaTi.
void SetLogFormClock(BZDATIM (*now)());

// The check-progress window (null: none) and the reader of a check's state
// (table name and percentage of the code; false when unknown).
extern TLogForm* CheckDBForm;
// Reads the state of a database check: the table and how far it has come.
using CheckStateFn = bool (*)(std::int32_t code, std::string& table, std::int32_t& percent);
void SetCheckStateReader(CheckStateFn reader);
// Adds "[table] percent%" to the check-progress window when it exists.
void ShowCheckDBProgress(std::int32_t code);

// The sections the application runner makes at start and frees at end.
extern THECSE* ThesDSAHM;
extern THECSE* ThesSORT;
void InitThesDSAHM();
void DoneThesDSAHM();
void InitThesSORT();
void DoneThesSORT();

// The query unit's two sections: "qlib_ZKritik2", made at the unit's start and
// freed at its end, and one embedded in the unit for the program's life.
extern THECSE* QlibZKritik2;
extern THECSE QlibSection;
void InitQlib();
void DoneQlib();

// The layout editor's selection-tools window as the class library shows it;
// its commands go to the window target as messages.
class TSelToolsWnd {
 public:
  virtual ~TSelToolsWnd() = default;
  // Stores target and count and enables its nine group tools when enabled is true.
  virtual void Setup(HWND target, std::int32_t count, bool enabled) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};
extern TSelToolsWnd* SelToolsWnd;
void ShowSelTools(HWND target, std::int32_t count);
void HideSelTools();

// The platform's drawing surface under the line-drawing routines (DrawBox): a
// caller puts one in with SetDrawCanvas for as long as it draws.
class TDrawCanvas {
 public:
  virtual ~TDrawCanvas() = default;
  virtual void MoveTo(std::int16_t x, std::int16_t y) = 0;
  virtual void LineTo(std::int16_t x, std::int16_t y) = 0;
};
// Makes canvas current (null: none) and returns the previous one.
TDrawCanvas* SetDrawCanvas(TDrawCanvas* canvas);
void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Top, right, bottom, left side, each from the previous corner on.
void DrawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// DrawBox with the coordinates cut to 16 bits.
void DrawRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// Colours: red in the low byte, then green, then blue; the top byte is carried along.
// Palette indices 0-15 give their colour; any other value is a colour already.
std::uint32_t ColorOfIndex(std::uint32_t index);
// Red, green and blue times (100 + percent) / 100, each kept within 0-255.
std::uint32_t ScaleColor(std::uint32_t color, std::int32_t percent);

// An auto-reset event made from a name; blanks around the name do not count.
struct Signal {
  std::uint32_t handle = 0;
  std::uint32_t word = 0;
  ShortStr name;  // at most 32 characters
};
inline constexpr std::size_t kEventNameMax = 32;
// The event is named when the trimmed name is not empty; handle 0 on failure.
void CreateNamedEvent(std::string_view name, Signal& rec);
void CloseNamedEvent(Signal& rec);

inline constexpr char kExceptLogName[] = "\\Vontel\\Zuv\\SYS\\except.txt";
// Appends a time-stamped line to the exception log; flag is not used.
void LogExcept(const std::string& text, bool flag);
