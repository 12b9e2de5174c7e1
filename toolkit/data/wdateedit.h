// The date edit (TWDateEdit) and the date-interval edit (TWDateIntervalEdit).
//
// A date edit is a bound edit of a 4-byte date field (fbtDate) that shows the
// date through the mask "cc\.cc\.cc;1; " (Letters 8; "cc\.cc\.cccc;1; " for
// Letters 10), with a calendar button (TCButton) at its right edge and a
// drop-down month calendar that opens under it, in front of the nearest tab
// sheet or window so that panels do not clip it.
//
//   auto* d = TWDateEdit::CreateX("DATEB", form, panel, "Дата"_w, "");
//   d->SetDataPointer(fbtDate, 0, &rec.dateb, nullptr);
//
// An interval is two date edits in a row: the control itself is the start part,
// RDate() the end part (named "<name>_RIGHT", a control of the window of its
// own whose settings travel inside the interval's). Typing keeps start <= end:
// a refused date shows a red hint under the part and is not stored. Dates
// compare as signed integers of their four bytes, so no date (0) comes first.
//
// Date edit properties ("TWDATEEDIT"): TWEdit's 2 to 64 (Height saved) and
// 65 CalendarButton. Interval ("TWDATEINTERVALEDIT"): 2 to 67 (Height saved),
// 70 CalendarButton, 71 RDate.
#pragma once

#include <span>
#include <string_view>

#include "foundation/dates.h"
#include "toolkit/data/wcbutton.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wmonthcal.h"

// The toolkit's date edit with its calendar button.
class TWDateEdit : public TWEdit {
 public:
  static constexpr std::string_view kClassName = "TWDateEdit";
  explicit TWDateEdit(TComponent* owner) : TWEdit(owner) {}
  ~TWDateEdit() override;
  static TWDateEdit* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                             std::string_view caption, std::string_view hint);

  // The bound date (fbtDate only, else 0); writing it touches neither the key
  // copy nor the text.
  BZDATEL Value() const;
  void SetValue(const BZDATEL& d);
  TCButton* CalendarButton() const { return FCalBut; }
  TWMonthCalendar* Calendar() const { return FCal; }
  TWinControl* CalParent() const { return FCalParent; }
  // The refusal hint's text while it shows; "" otherwise.
  std::string RefusalText() const;

  // The calendar: in front, placed under (or above) the edit, on the stored date.
  void OpenCalendar();
  void PlaceCalendar();
  // A day chosen in the calendar.
  void TakeDate(bool dbl);

  // ---- overridden slots and setters
  void SetLetters(std::int32_t n) override;
  void SetDecimals(std::int32_t n) override;
  void TopChanged(int v) override;
  void LeftChanged(int v) override;
  void WidthDragged() override;
  void SetVisible(bool v) override;
  void SetEnabled(bool v) override;
  void ValueChanged(TControl* sender) override;
  void Masht(TMashtMode mode) override;
  void SetHeight(int v) override;
  void SetReadOnly(bool v) override;
  void SetAnchors(TAnchors a) override;
  void SetParent(TWinControl* p) override;
  void KeyPress(char& ch) override;
  void DoExit() override;

  // ---- protocol
  std::span<const TPropDesc<TWEdit>> PropTable() const override;
  std::string_view SettsClass() const override { return kClassName; }
  static void RegClassQYFRE(QYFRE* m, bool flag);
  void AfterLoad() override;
  void FixSettings() override;
  bool NewSettings() override;
  void TransSetts() override;
  void ForwSettsEnd() override;
  static const TNestedOps Ops;

  TWDateEdit* FIntv = nullptr;  // the end part's start part
  std::int32_t FRightMost = 0;
  bool FInline = false;

 protected:
  // TWEdit's creation, then Letters and Decimals 8, the width by its sample and the mask.
  void InitDate(std::string_view name, TWinControl* parent, std::string_view caption, std::string_view hint);
  void BuildMask();
  // The message, CR LF, "осталось значение: " and the stored date, under the edit.
  void ShowRefusal(std::string_view message);
  void HideRefusal();
  // The check of a typed date against the other part: true when it may be
  // stored; otherwise the hint shows. later: the other part must not be earlier.
  bool CheckAgainst(const BZDATEL& other, bool otherIsEnd);

  TCButton* FCalBut = nullptr;
  TWMonthCalendar* FCal = nullptr;
  TWinControl* FCalParent = nullptr;
  TGuarded<TWRefusalHint> FHie;
  bool FOpening = false;  // the calendar is taking the focus from the edit
};

// A date edit that holds an interval of two dates.
class TWDateIntervalEdit : public TWDateEdit {
 public:
  static constexpr std::string_view kClassName = "TWDateIntervalEdit";
  explicit TWDateIntervalEdit(TComponent* owner) : TWDateEdit(owner) {}
  static TWDateIntervalEdit* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                     std::string_view caption, std::string_view hint);

  TWDateEdit* RDate() const { return FRDate; }

  void ValueChanged(TControl* sender) override;
  void DragStarted(int x, int y) override;
  void DragMoved(int x, int y) override;
  void Masht(TMashtMode mode) override;
  std::span<const TPropDesc<TWEdit>> PropTable() const override;
  std::string_view SettsClass() const override { return kClassName; }
  static void RegClassQYFRE(QYFRE* m, bool flag);
  void ForwSettsEnd() override;

 private:
  TWDateEdit* FRDate = nullptr;
};

// Signed order of two dates' four bytes.
int CmpDatel(const BZDATEL& a, const BZDATEL& b);
