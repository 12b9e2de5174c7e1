// The date edit's drop-down month calendar (TWMonthCalendar) and its refusal
// hint (TWRefusalHint), both drawn by the toolkit.
//
// The calendar shows one month: a head with the month and year between two
// arrows, the weekdays from Monday, and six rows of days. A click on a day
// chooses it and raises OnPick (a double click with dbl true); a click on an
// arrow turns the month. Esc and the loss of the focus hide it. Its size
// follows its font (AutoSize).
//
//   cal->SetDate({5, 3, 2021});
//   cal->OnPick = [](bool dbl) { ... cal->Date() ... };
//
// The refusal hint is a small box in the hint colour under an edit, in the
// edit's window, showing lines of text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "platform/vcl/controls.h"
#include "toolkit/core/protocol.h"

class TWForm;
class TWDateEdit;

// The month calendar a date edit drops down.
class TWMonthCalendar : public TWinControl, public IWProtocol {
 public:
  TWMonthCalendar(TComponent* owner, TWDateEdit* edit);
  ~TWMonthCalendar() override;
  // Name, date edit, owner and parent; hidden until opened.
  static TWMonthCalendar* CreateX(std::string_view name, TWDateEdit* edit, TComponent* owner, TWinControl* parent);

  TWKind WKind() const override { return TWKind::MonthCalendar; }
  const BZDATEL& Date() const { return date_; }
  // A day past the month's end shows as its last day.
  void SetDate(const BZDATEL& d);
  std::function<void(bool dbl)> OnPick;

  // The day under a point; false outside the days.
  bool DayAt(int x, int y, BZDATEL& d) const;
  // Centre of a day's cell of the shown month.
  void DayCentre(int day, int& x, int& y) const;

  void Paint() override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void DblClick() override;
  void KeyPress(char& ch) override;
  void DoExit() override;
  void FontChanged() override;

  TWDateEdit* const FPar;
  TWForm* const FFrm;

 private:
  void Fit();
  int FirstColumn() const;  // the weekday column of the month's first day
  BZDATEL date_;
  int cellW_ = 0, cellH_ = 0;
};

// The small window that says why a typed value was refused.
class TWRefusalHint : public TWinControl {
 public:
  explicit TWRefusalHint(TComponent* owner);
  // Shows the text's lines at x, y of the parent, the box as wide as its
  // widest line up to maxWidth.
  void ShowAt(std::string_view text, int x, int y, int maxWidth);
  const std::string& Text() const { return text_; }
  void Paint() override;

 private:
  std::string text_;
};

// The colour of refusal hints: red 255, green 168, blue 122.
inline constexpr TColor kRefusalColor = 8038655;
