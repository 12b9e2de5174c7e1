// The month calendar drawn by the toolkit, and the refusal hint box.
#include "toolkit/data/wmonthcal.h"

#include <algorithm>
#include <vector>

#include "foundation/cp1251.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wform.h"
#include "toolkit/data/wdateedit.h"

namespace {

// Draws a month calendar on a grid of equal cells, answers its clicks and keys, and draws a hint
// box for lines of text. Fit measures the cell from the font, and Paint, DayAt and DayCentre all
// work from that cell and from the column of the month's first day, so drawing and hit testing
// must change together. A click on a day goes from MouseDown through DayAt to SetDate and then to
// OnPick, whose handler can already read the new date.
constexpr int kRows = 8;  // head, weekdays, six weeks

const std::string kMonths[] = {"Январь"_w, "Февраль"_w, "Март"_w,     "Апрель"_w,  "Май"_w,    "Июнь"_w,
                               "Июль"_w,   "Август"_w,  "Сентябрь"_w, "Октябрь"_w, "Ноябрь"_w, "Декабрь"_w};
const std::string kDays[] = {"Пн"_w, "Вт"_w, "Ср"_w, "Чт"_w, "Пт"_w, "Сб"_w, "Вс"_w};

int DaysIn(int month, int year) {
  static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A century year is a leap year only if 400 divides it: 2000 has 29 days in February, 1900 has
  // 28.
  if (month == 2) return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
  return n[(month - 1) % 12];
}

// Monday 0 .. Sunday 6 (Sakamoto's rule).
int Weekday(int d, int m, int y) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day falls at the end of the counted
  // year.
  if (m < 3) y -= 1;
  // For 5 March 2021 the sum is 2021 + 505 - 20 + 5 + 2 + 5 = 2518, and 2518 % 7 = 5, a Friday
  // counted from Sunday. The next line turns it into 4, counted from Monday.
  const int sunday0 = (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
  return (sunday0 + 6) % 7;
}

}  // namespace

TWMonthCalendar::TWMonthCalendar(TComponent* owner, TWDateEdit* edit)
    : TWinControl(owner), FPar(edit), FFrm(edit->PropsFixer()) {
  const BZDATEL today = NowDatel();
  // A zero year means there is no current date, and the calendar then starts at 1 January 2000.
  date_ = today.j ? today : BZDATEL{1, 1, 2000};
  SetColor(clWindow);
  Fit();
  // Paired with DelLCtr in the destructor, so the form does not keep a calendar that is gone.
  if (FFrm) FFrm->AddLCtr(this);
}

TWMonthCalendar::~TWMonthCalendar() {
  if (FFrm) FFrm->DelLCtr(this);
}

TWMonthCalendar* TWMonthCalendar::CreateX(std::string_view name, TWDateEdit* edit, TComponent* owner,
                                          TWinControl* parent) {
  auto* c = new TWMonthCalendar(owner, edit);
  c->SetName(name);
  c->SetParent(parent);
  c->SetTabStop(false);
  return c;
}

void TWMonthCalendar::SetDate(const BZDATEL& d) {
  // An impossible month or a day 0 leaves the shown date as it is, which keeps date_.m a valid
  // index for the month names.
  if (d.m < 1 || d.m > 12 || d.d < 1) return;
  date_ = d;
  date_.d = static_cast<std::uint8_t>(std::min<int>(d.d, DaysIn(d.m, d.j)));
  Invalidate();
}

void TWMonthCalendar::FontChanged() {
  TWinControl::FontChanged();
  Fit();
}

void TWMonthCalendar::Fit() {
  cellW_ = Canvas().TextWidth("00") + 10;
  cellH_ = Canvas().TextHeight("0") + 6;
  // The 2 extra pixels are the frame, one on each side. A cell of 24 by 19 gives 7 * 24 + 2 = 170
  // by 8 * 19 + 2 = 154.
  SetBounds(Left(), Top(), 7 * cellW_ + 2, kRows * cellH_ + 2);
}

int TWMonthCalendar::FirstColumn() const { return Weekday(1, date_.m, date_.j); }

bool TWMonthCalendar::DayAt(int x, int y, BZDATEL& d) const {
  const int col = (x - 1) / cellW_, row = (y - 1) / cellH_ - 2;
  // The test on x is needed because integer division rounds towards zero: x = 0 would otherwise
  // fall into column 0.
  if (x < 1 || col > 6 || row < 0 || row > 5) return false;
  // If the month starts on a Wednesday, FirstColumn is 2: row 0, column 2 is day 1, row 1, column
  // 0 is day 6, and row 0, column 0 gives -1 and is refused.
  const int day = row * 7 + col - FirstColumn() + 1;
  if (day < 1 || day > DaysIn(date_.m, date_.j)) return false;
  d = {static_cast<std::uint8_t>(day), date_.m, date_.j};
  return true;
}

void TWMonthCalendar::DayCentre(int day, int& x, int& y) const {
  // The reverse of DayAt: with a first column of 2, day 6 is cell 7, which is column 0 of the
  // second week. The highest cell is 30 + 6 = 36, so six weeks hold any month.
  const int cell = day - 1 + FirstColumn();
  x = 1 + (cell % 7) * cellW_ + cellW_ / 2;
  y = 1 + (cell / 7 + 2) * cellH_ + cellH_ / 2;
}

void TWMonthCalendar::Paint() {
  TCanvas& cv = Canvas();
  cv.Brush.Color = clWindow;
  cv.Pen.Color = clBtnShadow;
  cv.Rectangle(0, 0, Width(), Height());
  cv.Brush.Color = clBtnFace;
  cv.FillRect({1, 1, Width() - 1, 1 + cellH_});
  const std::string head = kMonths[date_.m - 1] + " " + std::to_string(date_.j);
  cv.TextOut((Width() - cv.TextWidth(head)) / 2, 4, head);
  cv.TextOut(1 + 4, 4, "<");
  cv.TextOut(1 + 6 * cellW_ + cellW_ - 4 - cv.TextWidth(">"), 4, ">");
  cv.Brush.Color = clWindow;
  for (int c = 0; c < 7; ++c) cv.TextOut(1 + c * cellW_ + 4, 1 + cellH_ + 3, kDays[c]);
  for (int day = 1; day <= DaysIn(date_.m, date_.j); ++day) {
    int x = 0, y = 0;
    DayCentre(day, x, y);
    const TRect r{x - cellW_ / 2, y - cellH_ / 2, x + cellW_ / 2, y + cellH_ / 2};
    const bool chosen = day == date_.d;
    cv.Brush.Color = chosen ? clHighlight : clWindow;
    if (chosen) cv.FillRect(r);
    cv.Font.SetColor(chosen ? clHighlightText : clWindowText);
    const std::string t = std::to_string(day);
    cv.TextOut(r.Right - 4 - cv.TextWidth(t), r.Top + 3, t);
  }
  // Put back because the head and the weekdays of the next painting are drawn before any font
  // colour is set.
  cv.Font.SetColor(clWindowText);
}

void TWMonthCalendar::MouseDown(TMouseButton b, TShiftState, int x, int y) {
  if (b != mbLeft) return;
  if (y >= 1 && y < 1 + cellH_) {
    // The arrows turn the month; the day stays within it.
    int m = date_.m, j = date_.j;
    // The first and the last cell of the head act as the arrows; a click between them does
    // nothing.
    if (x < 1 + cellW_) --m;
    else if (x >= 1 + 6 * cellW_) ++m;
    else return;
    // Back from January gives December of the year before, and on from December gives January of
    // the next.
    if (m < 1) m = 12, --j;
    if (m > 12) m = 1, ++j;
    // SetDate shortens the day if need be: 31 March turned back becomes 28 or 29 February. Turning
    // the month does not raise OnPick.
    SetDate({date_.d, static_cast<std::uint8_t>(m), static_cast<std::uint16_t>(j)});
    return;
  }
  BZDATEL d;
  if (!DayAt(x, y, d)) return;
  SetDate(d);
  if (OnPick) OnPick(false);
}

void TWMonthCalendar::DblClick() {
  if (OnPick) OnPick(true);
}

void TWMonthCalendar::KeyPress(char& ch) {
  TWinControl::KeyPress(ch);
  if (ch == 27) SetVisible(false);
}

void TWMonthCalendar::DoExit() {
  TWinControl::DoExit();
  SetVisible(false);
}

// ---- refusal hint

TWRefusalHint::TWRefusalHint(TComponent* owner) : TWinControl(owner) { SetColor(kRefusalColor); }

void TWRefusalHint::ShowAt(std::string_view text, int x, int y, int maxWidth) {
  text_ = text;
  int w = 0, lines = 0;
  // The loop runs up to and including the text's length, so an empty text counts as one line and a
  // text ending in a line break gets an empty last line.
  for (std::size_t at = 0; at <= text_.size(); ++lines) {
    std::size_t end = text_.find("\r\n", at);
    if (end == std::string::npos) end = text_.size();
    w = std::max(w, Canvas().TextWidth(std::string_view(text_).substr(at, end - at)));
    at = end + 2;
  }
  // The 8 covers 4 pixels on each side of the text. Lines are not wrapped, so one wider than
  // maxWidth runs past the box.
  w = std::min(w + 8, maxWidth);
  SetBounds(x, y, w, lines * Canvas().TextHeight("0") + 6);
  SetVisible(true);
  Invalidate();
}

void TWRefusalHint::Paint() {
  TCanvas& cv = Canvas();
  cv.Brush.Color = kRefusalColor;
  cv.Pen.Color = clBlack;
  cv.Rectangle(0, 0, Width(), Height());
  int y = 3;
  // Must split the text just as ShowAt does, because the height of the box comes from the lines
  // counted there.
  for (std::size_t at = 0; at <= text_.size();) {
    std::size_t end = text_.find("\r\n", at);
    if (end == std::string::npos) end = text_.size();
    cv.TextOut(4, y, std::string_view(text_).substr(at, end - at));
    y += cv.TextHeight("0");
    at = end + 2;
  }
}
