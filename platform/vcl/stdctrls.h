// Controls that wrap a Qt widget: the scroll bar and the progress bar.
//
// As everywhere in the library, our object holds every value as set and the
// Qt widget shows it; no setter throws. Values that contradict each other
// (Min above Max, a page larger than the range) are kept as set and shown as
// the nearest thing Qt can show.
//
//   auto* sb = new TScrollBar(grid);
//   sb->SetParent(grid); sb->SetKind(sbVertical);
//   sb->SetParams(0, 0, 99); sb->SetPageSize(10);   // positions 0..90
//   sb->OnScroll = [](TScrollBar*, TScrollCode code, int& pos) { ... };
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/textfit.h"
#include "platform/vcl/forms.h"

// Whether a scroll bar is horizontal or vertical.
enum TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };
// What a scroll event did: a line, a page, a drag or its end.
enum TScrollCode : std::uint8_t {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};

// A scroll bar with its range, position and steps.
class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* owner);

  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind k);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  int PageSize() const { return pageSize_; }
  void SetMin(int v) { SetParams(position_, v, max_); }
  void SetMax(int v) { SetParams(position_, min_, v); }
  // Kept between Min and Max when they make a range.
  void SetPosition(int v) { SetParams(v, min_, max_); }
  void SetParams(int position, int min, int max);
  // The part of the range one page shows; the last position is Max - PageSize + 1.
  void SetPageSize(int v);
  int SmallChange = 1;
  int LargeChange = 1;

  // The user moved the bar: OnScroll may change the new position, then
  // Position takes it. OnChange follows every change of Position.
  std::function<void(TScrollBar*, TScrollCode, int& position)> OnScroll;
  std::function<void(TScrollBar*)> OnChange;
  // Called by the Qt face.
  void Scrolled(TScrollCode code, int position);

 private:
  void Apply();
  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0, max_ = 100, position_ = 0, pageSize_ = 0;
};

// Whether a progress bar fills across or upwards.
enum TProgressBarOrientation : std::uint8_t { pbHorizontal, pbVertical };

// A bar that shows how far a task has come between its minimum and maximum.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v);
  void SetMax(int v);
  // Kept between Min and Max when they make a range.
  void SetPosition(int v);
  int Step = 10;
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation o);
  bool Smooth = false;

 private:
  void Apply();
  int min_ = 0, max_ = 100, position_ = 0;
  TProgressBarOrientation orientation_ = pbHorizontal;
};

// ---- Text controls: the edit, the masked edit and the memo over Qt's own.
//
// The text is 1251 as everywhere; what the user types or pastes that 1251
// lacks takes its look-alike or is taken out (foundation/textfit.h), in the
// widget at once, and one box tells what (TellTypedFit); a password takes no
// look-alikes. Setting Text by code raises OnChange at once, as typing does.
// Paste (Ctrl+V, Shift+Insert) reaches WndProc as WM_PASTE before the text
// changes, so a class may refuse or rework it.

// The box that tells the user what the fit of typed text replaced or took
// out (for a password, only that it took some out); nothing when it changed nothing.
void TellTypedFit(const TTextFit& fit, bool secret = false);

// The case an edit forces on typed letters.
enum TEditCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };
// Which scroll bars a memo shows.
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// The common part of text edits: the text, selection, maximum length, read-only and change events.
class TCustomEdit : public TWinControl {
 public:
  const std::string& Text() const { return text_; }
  void SetText(std::string_view text);
  // Empties the text (raising OnChange when it was not empty).
  virtual void Clear() { SetText({}); }
  bool Modified = false;  // set by the user's changes, cleared when code sets Text
  int MaxLength() const { return maxLength_; }  // 0: no limit
  void SetMaxLength(int n);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  // Shown instead of every character when not 0.
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);
  // Letters typed or set are turned to this case (by the system's 1251 folding).
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase c);
  // bsNone shows no frame; any other style the usual sunken one.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  // AutoSelect: entered other than by the mouse (by Tab, by code, as its
  // window's first control), the edit selects its whole text, so what the
  // user types replaces it; one clicked into or given the keys back (after a
  // box) keeps its caret.
  bool AutoSelect = true, HideSelection = true, OEMConvert = false;
  void Entering() override;

  int SelStart() const;
  int SelLength() const;
  void SetSelStart(int v);
  void SetSelLength(int v);
  void SelectAll();
  void PasteFromClipboard();

  std::function<void(TControl*)> OnChange;
  // The text changed (by the user or by code); raises OnChange.
  virtual void Change();
  void WndProc(TMessage& m) override;
  void KeyPress(char& ch) override;
  // Called by the Qt face with what the widget shows now.
  void TextFromFace(std::string text);
  // The width at which a single-line edit shows that text whole at its font,
  // none of it scrolled out of sight (a memo: 0).
  int WidthForText(std::string_view text) const;
  bool ShowsWholeText() const { return WidthForText(Text()) <= Width(); }

 protected:
  TCustomEdit(TComponent* owner, TFaceKind kind);
  void Apply();
  // Takes text the widget shows; raises Change when it differs.
  void Store(std::string text);
  // The mask the Qt widget takes ("" for none).
  virtual std::string FaceMask() const { return {}; }
  std::string Cased(std::string_view text) const;
  // The memo's look, kept here so that one Apply serves both.
  bool wordWrap_ = true, wantTabs_ = false;
  TScrollStyle scrollBars_ = ssNone;

 private:
  std::string text_;
  int maxLength_ = 0;
  bool readOnly_ = false;
  TBorderStyle borderStyle_ = bsSingle;
  char passwordChar_ = 0;
  TEditCharCase charCase_ = ecNormal;
  TAlignment alignment_ = taLeftJustify;
};

// A one-line text edit of the class library (a Qt line edit shows it), made by
// windows in code and by the toolkit's edit controls.
class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* owner);
};

// An edit that takes text through a mask of the old library's letters:
// 0 digit, 9 digit or blank, L letter, l letter or blank, A letter or digit,
// a letter, digit or blank, C any character, c any character or blank, \x
// the literal x, > and < for upper and lower case; any other character is a
// literal. ";1" after the mask keeps the literals in Text, ";0" leaves them
// out; the character after the next ";" shows an unfilled place (a blank by
// default). The user types over the places; literals are stepped over.
class TMaskEdit : public TCustomEdit {
 public:
  explicit TMaskEdit(TComponent* owner);
  const std::string& EditMask() const { return mask_; }
  void SetEditMask(std::string_view mask);

 protected:
  std::string FaceMask() const override;

 private:
  std::string mask_;
};

// A text edit of several lines.
class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* owner);
  // Entering a text of several lines keeps its caret (no AutoSelect).
  void Entering() override {}
  // The text's lines, broken at CR LF (the text's own line break).
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  // Enter makes a new line (else it goes to the dialog's default button);
  // Tab types a tab (else it moves the focus).
  bool WantReturns = true;
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool v);
  bool WantsKey(std::uint16_t vk) const override;
};

// ---- Combo box over Qt's: a list of items, one chosen, and a text.

// Whether a combo box's text is typed or only picked from its list.
enum TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// An edit with a drop-down list of items.
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);

  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);  // keeps ItemIndex when still in range
  void AddItem(std::string_view text);
  void ClearItems() { SetItems({}); }
  // -1 for none. Set by code it raises nothing; the text becomes the item's.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);
  // The edit part's text; in csDropDownList the chosen item's.
  const std::string& Text() const { return text_; }
  void SetText(std::string_view text);
  // csDropDown and csSimple take typed text; the others only choose. The
  // owner-drawn styles show as csDropDownList.
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle s);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int n);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  // Stored only.
  bool Sorted = false;
  TEditCharCase CharCase = ecNormal;

  std::function<void(TControl*)> OnChange, OnSelect;
  // The user typed (or code set Text): raises OnChange.
  virtual void Change();
  // The user chose an item: the click, then OnSelect, or Change without it.
  virtual void Select();
  // Called by the Qt face.
  void ChosenByUser(int index);
  void TextFromFace(std::string text);

 private:
  void Apply();
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  std::string text_;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8, maxLength_ = 0;
};

// ---- Check box, drawn by the library.
//
// Every change of State, by the user or by code, comes through WndProc as
// BM_SETCHECK (wParam the new state) before the box shows it, then raises the
// click. A click or the space bar runs Toggle, which a class may override.

// The state of a check box: clear, checked or grey.
enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
inline constexpr int kCheckMarkSize = 13;  // the side of a check box's square

// A check box with a caption.
class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* owner);

  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState s);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  // Toggle passes through the grey state only while this is set.
  bool AllowGrayed = false;
  // taRightJustify: the caption right of the square (the usual); else left of it.
  TAlignment Alignment = taRightJustify;
  // Unchecked -> checked (-> grayed with AllowGrayed) -> unchecked.
  virtual void Toggle();
  // While set, state changes raise no click.
  bool ClicksDisabled = false;

  void WndProc(TMessage& m) override;
  void Paint() override;
  void UserClick(int x, int y) override;
  void KeyDefault(std::uint16_t vk, TShiftState shift) override;

 private:
  TCheckBoxState state_ = cbUnchecked;
};

// ---- Check-list box over Qt's list: items with a check box each.
//
// A click on an item's square or the space bar toggles the item (as the
// check box does, through the grey state with AllowGrayed) and then calls
// ClickCheck, which a class may override; it raises OnClickCheck.

// A list of items, each with a check box.
class TCheckListBox : public TWinControl {
 public:
  explicit TCheckListBox(TComponent* owner);

  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);  // all unchecked
  void AddItem(std::string_view text);
  int Count() const { return static_cast<int>(items_.size()); }
  TCheckBoxState State(int i) const;
  void SetState(int i, TCheckBoxState s);
  bool Checked(int i) const { return State(i) == cbChecked; }
  void SetChecked(int i, bool v) { SetState(i, v ? cbChecked : cbUnchecked); }
  bool ItemEnabled(int i) const;
  void SetItemEnabled(int i, bool v);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);
  bool AllowGrayed = false;
  // bsNone shows no frame; any other style the usual sunken one.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  // Stored only.
  bool Flat = true, Sorted = false, IntegralHeight = false;
  int Columns = 0, TabWidth = 0;
  std::uint8_t Style = 0;  // lbStandard

  std::function<void(TControl*)> OnClickCheck;
  virtual void ClickCheck();
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void KeyPress(char& ch) override;
  // Called by the Qt face.
  void IndexFromFace(int i) { itemIndex_ = i; }

 private:
  void ToggleClickCheck(int i);
  void Apply();
  std::vector<std::string> items_;
  std::vector<std::uint8_t> states_;  // TCheckBoxState, and 4 when disabled
  TBorderStyle borderStyle_ = bsSingle;
  int itemIndex_ = -1;
};

// ---- Static text: a windowed control that shows one caption

// The border of a static text.
enum TStaticBorderStyle : std::uint8_t { sbsNone, sbsSingle, sbsSunken };

// The caption in the font, aligned in the client area, over the control's
// colour unless Transparent. With AutoSize (on by default) the control is as
// large as its caption and border. A single border is a black frame, a sunken
// one the sunken edge.
class TStaticText : public TWinControl {
 public:
  explicit TStaticText(TComponent* owner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  TStaticBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TStaticBorderStyle s);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  // Stored only: "&" shows as it stands.
  bool ShowAccelChar = true;
  void Paint() override;

 protected:
  void TextChanged() override { AdjustSize(); }
  void FontChanged() override;

 private:
  int BorderWidthOf() const { return borderStyle_ == sbsNone ? 0 : borderStyle_ == sbsSingle ? 1 : 2; }
  void AdjustSize();
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true, transparent_ = false;
  TStaticBorderStyle borderStyle_ = sbsNone;
};
