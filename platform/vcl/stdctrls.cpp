// The scroll bar and the progress bar: the object model.
#include "platform/vcl/stdctrls.h"

#include <algorithm>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "platform/vcl/face.h"

namespace {

// When lo is above hi the value comes back as it is: std::clamp has undefined behaviour for such a
// pair, and setters that change one end at a time can pass through that state.
int Clamp(int v, int lo, int hi) { return lo <= hi ? std::clamp(v, lo, hi) : v; }

}  // namespace

// ---- TScrollBar

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner, TFaceKind::ScrollBar) {
  SetBounds(0, 0, 121, 17);
  Apply();
}

void TScrollBar::SetKind(TScrollBarKind k) {
  // Without this return, setting the same kind twice would swap the sides again. A real change
  // turns a 121 by 17 bar into 17 by 121, so bounds meant for the new kind have to be set after
  // it.
  if (k == kind_) return;
  kind_ = k;
  SetBounds(Left(), Top(), Height(), Width());  // turned, as the old library does
  Apply();
}

void TScrollBar::SetParams(int position, int min, int max) {
  // The position is held to the new range, not the one still stored: at position 80, a new max of
  // 50 gives 50 and counts as a change.
  position = Clamp(position, min, max);
  const bool changed = position != position_;
  min_ = min;
  max_ = max;
  position_ = position;
  Apply();
  // Raised last, when the fields and the widget already agree, so a handler may read the bar or
  // call its setters again.
  if (changed && OnChange) OnChange(this);
}

void TScrollBar::SetPageSize(int v) {
  pageSize_ = std::max(0, v);
  Apply();
}

void TScrollBar::Scrolled(TScrollCode code, int position) {
  // The handler gets the local position by reference, and what it leaves there goes on to
  // SetPosition, which still clamps it and raises OnChange only if Position really moves.
  if (OnScroll) OnScroll(this, code, position);
  SetPosition(position);
}

void TScrollBar::Apply() {
  // SmallChange and LargeChange are plain fields with no setter, so a new value reaches the widget
  // with the next call of Apply.
  FaceScrollBarSet(Face(), kind_ == sbVertical, min_, max_, position_, pageSize_, SmallChange, LargeChange);
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner, TFaceKind::ProgressBar) {
  SetBounds(0, 0, 150, 16);
  Apply();
}

void TProgressBar::SetMin(int v) {
  min_ = v;
  // Moving one end can carry the position along. With 0..100 and position 0, SetMin(200) makes no
  // range and leaves 0; SetMax(300) then makes one and lifts the position to 200.
  position_ = Clamp(position_, min_, max_);
  Apply();
}

void TProgressBar::SetMax(int v) {
  max_ = v;
  position_ = Clamp(position_, min_, max_);
  Apply();
}

void TProgressBar::SetPosition(int v) {
  position_ = Clamp(v, min_, max_);
  Apply();
}

void TProgressBar::SetOrientation(TProgressBarOrientation o) {
  orientation_ = o;
  Apply();
}

void TProgressBar::Apply() { FaceProgressSet(Face(), orientation_ == pbVertical, min_, max_, position_); }

// ---- text controls

namespace {

// Case folding of 1251 text: Latin, Cyrillic and the letter yo.
char Up1251(char c) {
  // Where char is signed, bytes from 0x80 up are negative, and the range tests below would fail
  // without this cast.
  const auto b = static_cast<unsigned char>(c);
  // The lower-case Cyrillic block 0xE0..0xFF lies 32 above the capitals, as in Latin: 0xE0 becomes
  // 0xC0. The yo pair, 0xB8 and 0xA8, lies outside both blocks and is only 16 apart, hence the
  // separate test.
  if ((b >= 'a' && b <= 'z') || b >= 0xE0) return static_cast<char>(b - 32);
  return b == 0xB8 ? static_cast<char>(0xA8) : c;
}

char Low1251(char c) {
  const auto b = static_cast<unsigned char>(c);
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) return static_cast<char>(b + 32);
  return b == 0xA8 ? static_cast<char>(0xB8) : c;
}

}  // namespace

void TellTypedFit(const TTextFit& fit, bool secret) {
  if (fit.Changed()) MessageWarning(FitNotice(fit, secret), "Ввод текста"_w);
}

TCustomEdit::TCustomEdit(TComponent* owner, TFaceKind kind) : TWinControl(owner, kind) {
  SetColor(clWindow);
  SetTabStop(true);
  // During this constructor FaceMask is still the base version, so the widget starts with no mask
  // whatever class is being built.
  Apply();
}

std::string TCustomEdit::Cased(std::string_view text) const {
  std::string s(text);
  if (charCase_ == ecUpperCase) std::transform(s.begin(), s.end(), s.begin(), Up1251);
  if (charCase_ == ecLowerCase) std::transform(s.begin(), s.end(), s.begin(), Low1251);
  // One byte is one character in 1251, so cutting by bytes cannot split a letter. A limit of 0
  // skips the cut.
  if (maxLength_ > 0 && static_cast<int>(s.size()) > maxLength_) s.resize(maxLength_);
  return s;
}

// The widget gets the text before Store does, because with a mask the stored text is read back
// from it. OnChange comes from Store, and only when the result differs from the text held.
void TCustomEdit::SetText(std::string_view text) {
  const std::string s = Cased(text);
  FaceSetText(Face(), s);
  // A mask shapes the text: the control holds what the widget shows.
  Store(FaceMask().empty() ? s : FaceText(Face()));
  // Cleared after Store, so whatever an OnChange handler did to the flag is overwritten.
  Modified = false;
}

void TCustomEdit::TextFromFace(std::string text) {
  // Set before Store so that an OnChange handler already sees the edit as modified by the user.
  Modified = true;
  Store(std::move(text));
}

void TCustomEdit::Store(std::string text) {
  // This comparison also ends recursion: a handler that sets the same text again stops here. The
  // new text is in place before Change runs, so handlers read the new value.
  if (text == text_) return;
  text_ = std::move(text);
  Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::SetMaxLength(int n) {
  maxLength_ = std::max(0, n);
  Apply();
}

void TCustomEdit::SetReadOnly(bool v) {
  readOnly_ = v;
  Apply();
}

void TCustomEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  Apply();
}

void TCustomEdit::SetCharCase(TEditCharCase c) {
  charCase_ = c;
  // Text already held is folded again through SetText, which clears Modified and raises OnChange
  // if a letter changed. Cased copies its argument first, so passing a view of text_ itself holds.
  // Going back to ecNormal leaves the text alone, as the former case is not kept.
  if (c != ecNormal) SetText(text_);
}

void TCustomEdit::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  Apply();
}

int TCustomEdit::WidthForText(std::string_view text) const { return FaceEditWidthFor(Face(), text); }

void TCustomEdit::SetAlignment(TAlignment a) {
  alignment_ = a;
  Apply();
}

void TCustomEdit::KeyPress(char& ch) {
  // The base goes first, so the folding applies to the character it leaves in ch. Codes below 32,
  // such as Backspace or a 0, pass through untouched.
  TWinControl::KeyPress(ch);
  if (static_cast<unsigned char>(ch) >= 32) ch = charCase_ == ecUpperCase ? Up1251(ch)
                                               : charCase_ == ecLowerCase ? Low1251(ch)
                                                                          : ch;
}

int TCustomEdit::SelStart() const {
  int start = 0, length = 0;
  FaceEditSelection(Face(), start, length);
  return start;
}

int TCustomEdit::SelLength() const {
  int start = 0, length = 0;
  FaceEditSelection(Face(), start, length);
  return length;
}

// Setting the start drops the selection to length 0, so code that selects a range sets SelStart
// first and SelLength second.
void TCustomEdit::SetSelStart(int v) { FaceEditSelect(Face(), v, 0); }
void TCustomEdit::SetSelLength(int v) { FaceEditSelect(Face(), SelStart(), v); }
void TCustomEdit::Entering() {
  if (AutoSelect) SelectAll();
}

void TCustomEdit::SelectAll() { FaceEditSelect(Face(), 0, static_cast<int>(text_.size())); }

void TCustomEdit::PasteFromClipboard() {
  if (!readOnly_) FaceEditPaste(Face());
}

void TCustomEdit::WndProc(TMessage& m) {
  // The paste is done here, before the base sees the message. An override that keeps WM_PASTE from
  // reaching this method therefore stops the paste.
  if (m.Msg == WM_PASTE) PasteFromClipboard();
  TWinControl::WndProc(m);
}

void TCustomEdit::Apply() {
  FaceEditLook look;
  look.maxLength = maxLength_;
  look.readOnly = readOnly_;
  // Only whether a character is set reaches the widget, not which one.
  look.password = passwordChar_ != 0;
  look.border = borderStyle_ != bsNone;
  look.alignment = alignment_;
  look.mask = FaceMask();
  look.wordWrap = wordWrap_;
  look.wantTabs = wantTabs_;
  look.scrollBars = scrollBars_;
  FaceEditApply(Face(), look);
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner, TFaceKind::Edit) { SetBounds(0, 0, 121, 21); }

// ---- masked edit

TMaskEdit::TMaskEdit(TComponent* owner) : TCustomEdit(owner, TFaceKind::Edit) { SetBounds(0, 0, 121, 21); }

void TMaskEdit::SetEditMask(std::string_view mask) {
  mask_ = mask;
  // The new mask may reshape the text in the widget, so it is read back afterwards. Store raises
  // OnChange if it differs; Modified stays as it was.
  Apply();
  Store(FaceText(Face()));
}

// The old letters in Qt's: the two libraries swap 0 and 9, and Qt's x/X are
// any character but a blank.
std::string TMaskEdit::FaceMask() const {
  // An empty result means no mask at all, and SetText then stores its own string instead of
  // reading the widget. For "00/00;1;_" the loop gives "99/99", the blank is '_', and the result
  // is "99/99;_".
  if (mask_.empty()) return {};
  std::string out;
  std::size_t i = 0;
  for (; i < mask_.size() && mask_[i] != ';'; ++i) {
    const char c = mask_[i];
    switch (c) {
      case '0': out += '9'; break;
      case '9': out += '0'; break;
      case 'L': out += 'A'; break;
      case 'l': out += 'a'; break;
      case 'A': out += 'N'; break;
      case 'a': out += 'n'; break;
      case 'C': out += 'X'; break;
      case 'c': out += 'x'; break;
      case '\\':
        out += c;
        // The escaped character is consumed here as well, so an escaped ';' does not end the mask
        // and an escaped '0' is not translated.
        if (i + 1 < mask_.size()) out += mask_[++i];
        break;
      case '>': case '<': out += c; break;
      // Dropped because in a Qt mask '!' is a control character that ends case conversion.
      case '!': break;
      default:
        // Qt's own mask letters are literals here.
        if (std::string_view("XxNnHhBbDd#").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
  }
  // The field after the literals flag names the blank.
  const std::size_t second = i < mask_.size() ? mask_.find(';', i + 1) : std::string::npos;
  // A mask with no second ';', or with nothing after it, falls back to a space.
  const char blank = second != std::string::npos && second + 1 < mask_.size() ? mask_[second + 1] : ' ';
  out += ';';
  out += blank;
  return out;
}

// ---- memo

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner, TFaceKind::Memo) {
  SetBounds(0, 0, 185, 89);
  Apply();
}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> out;
  const std::string& t = Text();
  // Without this test an empty text would yield one empty line instead of none.
  if (t.empty()) return out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = t.find("\r\n", from);
    // "a\r\n\r\nb" gives "a", "" and "b": breaks in a row keep their empty lines. "a\r\nb\r\n"
    // gives just "a" and "b", because the search stops once it reaches the end of the text.
    out.push_back(t.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 2;
    if (from == t.size()) break;  // a final line break opens no line
  }
  return out;
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string t;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The break goes between lines, with none after the last. The joined text then takes the usual
    // path of SetText, with its case folding, length limit and OnChange.
    if (i) t += "\r\n";
    t += lines[i];
  }
  SetText(t);
}

void TMemo::SetWordWrap(bool v) {
  wordWrap_ = v;
  Apply();
}

void TMemo::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  Apply();
}

void TMemo::SetWantTabs(bool v) {
  wantTabs_ = v;
  Apply();
}

bool TMemo::WantsKey(std::uint16_t vk) const {
  return (vk == VK_RETURN && WantReturns) || (vk == VK_TAB && wantTabs_);
}

// ---- combo box

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, TFaceKind::ComboBox) {
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
  Apply();
}

void TComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // Only the index is checked against the new list: 4 with three new items becomes -1. The text is
  // left as it was.
  if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
  Apply();
}

void TComboBox::AddItem(std::string_view text) {
  items_.emplace_back(text);
  Apply();
}

void TComboBox::SetItemIndex(int i) {
  itemIndex_ = i >= 0 && i < static_cast<int>(items_.size()) ? i : -1;
  // An index out of range also empties the text, even in the styles that take typing.
  text_ = itemIndex_ >= 0 ? items_[itemIndex_] : std::string();
  Apply();
}

void TComboBox::SetText(std::string_view text) {
  // An item of that text is chosen; in a list-only box other text chooses none.
  const auto it = std::find(items_.begin(), items_.end(), text);
  // With duplicate items the first match is chosen.
  itemIndex_ = it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  const bool typed = style_ == csDropDown || style_ == csSimple;
  const std::string old = text_;
  text_ = typed || itemIndex_ >= 0 ? std::string(text) : std::string();
  Apply();
  // Compared with the text from before the call, since a list-only box may have turned the request
  // into an empty text. The handler runs after the widget is up to date.
  if (text_ != old) Change();
}

void TComboBox::SetStyle(TComboBoxStyle s) {
  style_ = s;
  // Leaving the typed styles discards text that is no chosen item's, and does so without raising
  // Change.
  if (s != csDropDown && s != csSimple) text_ = itemIndex_ >= 0 ? items_[itemIndex_] : std::string();
  Apply();
}

void TComboBox::SetDropDownCount(int n) {
  dropDownCount_ = std::max(1, n);
  Apply();
}

void TComboBox::SetMaxLength(int n) {
  maxLength_ = std::max(0, n);
  Apply();
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TComboBox::Select() {
  // OnSelect takes the place of Change here: when it is set, choosing an item does not raise
  // OnChange.
  if (OnSelect) OnSelect(this);
  else Change();
}

void TComboBox::ChosenByUser(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  // Index and text are both stored before Click, so its handlers see the new choice. Choosing the
  // current item again still raises both events.
  itemIndex_ = index;
  text_ = items_[index];
  Click();
  Select();
}

void TComboBox::TextFromFace(std::string text) {
  // Text that the box already holds ends here, so a value reported back by the widget raises
  // nothing.
  if (text == text_) return;
  text_ = std::move(text);
  const auto it = std::find(items_.begin(), items_.end(), text_);
  itemIndex_ = it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  Change();
}

void TComboBox::Apply() {
  FaceComboApply(Face(), items_, itemIndex_, style_ == csDropDown || style_ == csSimple, dropDownCount_, maxLength_);
  // The text follows the list because typed text may match no item, and then the index of -1
  // cannot tell the widget what to show.
  if (style_ == csDropDown || style_ == csSimple) FaceSetText(Face(), text_);
}

// ---- check box

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState s) {
  if (s == state_) return;
  // state_ is not written here but in WndProc, so an override there can see or alter the new state
  // first. The click follows once the message has been handled.
  Perform(BM_SETCHECK, s, 0);
  if (!ClicksDisabled) Click();
}

void TCheckBox::WndProc(TMessage& m) {
  if (m.Msg == BM_SETCHECK) {
    // Values above cbGrayed are cut to it, so a wParam of 7 stores 2. A BM_SETCHECK sent directly
    // changes the state without raising a click.
    state_ = static_cast<TCheckBoxState>(std::min<WPARAM>(m.WParam, cbGrayed));
    Invalidate();
  }
  TWinControl::WndProc(m);
}

void TCheckBox::Toggle() {
  switch (state_) {
    // With AllowGrayed the cycle runs unchecked, grayed, checked, unchecked; without it a box that
    // is already grey still goes to checked.
    case cbUnchecked: SetState(AllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCheckBox::UserClick(int, int) {
  SetFocus();
  Toggle();
}

void TCheckBox::KeyDefault(std::uint16_t vk, TShiftState) {
  if (vk == VK_SPACE) Toggle();
}

void TCheckBox::Paint() {
  TCanvas& cv = Canvas();
  const int y = (Height() - kCheckMarkSize) / 2;
  const int x = Alignment == taRightJustify ? 0 : Width() - kCheckMarkSize;
  TRect box{x, y, x + kCheckMarkSize, y + kCheckMarkSize};
  // BF_ADJUST shrinks box to the inside of the edge, so the fill below does not paint over the
  // border.
  cv.DrawEdge(box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  cv.Brush.Color = state_ == cbGrayed || !Enabled() ? clBtnFace : clWindow;
  cv.FillRect(box);
  if (state_ != cbUnchecked) {
    // The tick: two strokes, three pixels thick.
    cv.Pen.Color = !Enabled() ? clGrayText : state_ == cbGrayed ? clBtnShadow : clWindowText;
    for (int d = 0; d < 3; ++d) {
      // Each pass draws the same tick one pixel lower: from x + 3 down to the corner at x + 5,
      // then up to x + 10.
      cv.MoveTo(x + 3, y + 5 + d);
      cv.LineTo(x + 5, y + 7 + d);
      cv.LineTo(x + 10, y + 2 + d);
    }
  }
  cv.Brush.Style = bsClear;
  cv.Font.SetColor(Enabled() ? Font().Color() : clGrayText);
  const int tx = Alignment == taRightJustify ? kCheckMarkSize + 4 : 0;
  // The caption keeps 17 pixels clear for the square and a gap of 4. In a box 97 wide with the
  // caption on the left, the text ends at 80 and the square starts at 84.
  const int right = Alignment == taRightJustify ? Width() : Width() - kCheckMarkSize - 4;
  cv.TextRect({tx, 0, right, Height()}, tx, (Height() - cv.TextHeight(Caption())) / 2, Caption());
  TWinControl::Paint();
}

// ---- check-list box

TCheckListBox::TCheckListBox(TComponent* owner) : TWinControl(owner, TFaceKind::ListBox) {
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  Apply();
}

void TCheckListBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // states_ runs parallel to items_ and must keep the same length. Refilling it also enables every
  // item again, as the disabled bit lives in the same byte.
  states_.assign(items_.size(), cbUnchecked);
  if (itemIndex_ >= Count()) itemIndex_ = -1;
  Apply();
}

void TCheckListBox::AddItem(std::string_view text) {
  items_.emplace_back(text);
  states_.push_back(cbUnchecked);
  Apply();
}

TCheckBoxState TCheckListBox::State(int i) const {
  return i >= 0 && i < Count() ? static_cast<TCheckBoxState>(states_[i] & 3) : cbUnchecked;
}

void TCheckListBox::SetState(int i, TCheckBoxState s) {
  if (i < 0 || i >= Count()) return;
  // The low two bits hold the state and bit 4 marks a disabled item, so 5 is checked and disabled.
  // Each setter masks out its own part and keeps the other.
  states_[i] = static_cast<std::uint8_t>((states_[i] & 4) | s);
  Apply();
}

bool TCheckListBox::ItemEnabled(int i) const { return i >= 0 && i < Count() && !(states_[i] & 4); }

void TCheckListBox::SetItemEnabled(int i, bool v) {
  if (i < 0 || i >= Count()) return;
  states_[i] = static_cast<std::uint8_t>((states_[i] & 3) | (v ? 0 : 4));
  Apply();
}

void TCheckListBox::SetItemIndex(int i) {
  itemIndex_ = i >= 0 && i < Count() ? i : -1;
  Apply();
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::ToggleClickCheck(int i) {
  // This also turns away an index of -1, so the space bar does nothing when no item is chosen.
  // Code that calls SetState directly does not raise ClickCheck.
  if (!ItemEnabled(i)) return;
  switch (State(i)) {
    case cbUnchecked: SetState(i, AllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(i, cbUnchecked); break;
    case cbGrayed: SetState(i, cbChecked); break;
  }
  ClickCheck();
}

void TCheckListBox::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  bool onCheck = false;
  const int i = FaceListItemAt(Face(), x, y, onCheck);
  // The toggle and its OnClickCheck come before the base handles the press, so what runs there
  // sees the new state.
  if (b == mbLeft && i >= 0 && onCheck) ToggleClickCheck(i);
  TWinControl::MouseDown(b, shift, x, y);
}

void TCheckListBox::KeyPress(char& ch) {
  if (ch == ' ') ToggleClickCheck(itemIndex_);
  TWinControl::KeyPress(ch);
}

void TCheckListBox::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  Apply();
}

void TCheckListBox::Apply() { FaceListApply(Face(), items_, states_, itemIndex_, borderStyle_ != bsNone); }

// ---- static text

TStaticText::TStaticText(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetBounds(0, 0, 65, 17);
  AdjustSize();
}

void TStaticText::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

void TStaticText::SetAutoSize(bool v) {
  autoSize_ = v;
  AdjustSize();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle s) {
  borderStyle_ = s;
  AdjustSize();
  Invalidate();
}

void TStaticText::SetTransparent(bool v) {
  transparent_ = v;
  Invalidate();
}

void TStaticText::FontChanged() {
  TWinControl::FontChanged();
  AdjustSize();
}

void TStaticText::AdjustSize() {
  // With AutoSize off the control keeps its last size. Changes of caption, font or border need
  // this call, since each can alter the measure.
  if (!autoSize_) return;
  // An empty caption is measured as a space, which keeps the control one line high.
  const std::string text = Caption().empty() ? std::string(" ") : Caption();
  // The border counts on both sides: a sunken one is 2 wide and adds 4, so a text of 40 by 13
  // gives 44 by 17.
  const int b = 2 * BorderWidthOf();
  SetBounds(Left(), Top(), Canvas().TextWidth(text) + b, Canvas().TextHeight(text) + b);
}

void TStaticText::Paint() {
  TCanvas& cv = Canvas();
  TRect r{0, 0, Width(), Height()};
  if (borderStyle_ == sbsSingle) cv.Frame3D(r, clWindowFrame, clWindowFrame, 1);
  else if (borderStyle_ == sbsSunken) cv.DrawEdge(r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (!transparent_) {
    cv.Brush.Color = ShownColor();
    cv.Brush.Style = bsSolid;
    cv.FillRect(r);
  }
  cv.Font.Assign(Font());
  cv.Brush.Style = bsClear;
  const std::string& s = Caption();
  const int w = cv.TextWidth(s);
  // Centring uses both edges of r: from 2 to 98 with a text 40 wide, x is (2 + 98 - 40) / 2 = 30.
  const int x = alignment_ == taRightJustify ? r.Right - w : alignment_ == taCenter ? (r.Left + r.Right - w) / 2 : r.Left;
  cv.TextRect(r, x, r.Top, s);
  cv.Brush.Style = bsSolid;
  TWinControl::Paint();
}
