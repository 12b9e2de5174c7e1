// Components, controls, windowed controls and labels: the object model.
#include "platform/vcl/controls.h"

#include <algorithm>
#include <cctype>

#include "foundation/newest.h"
#include "platform/vcl/face.h"
#include "platform/vcl/forms.h"

// Keeps two trees in step: ownership, where a component deletes those it owns, and parenthood,
// where a windowed control lists the controls shown inside it. A control holds its geometry,
// colour, font and text itself, and passes what shows on to a face object that does the real
// windowing. Font changes run down from parent to child through TakeParentFont and FontChanged,
// while colours are looked up the other way, through ShownColor. Changes of size or place go
// through SetBounds, which may realign children and make an auto-sized parent refit. The label at
// the end builds on this, measuring its text with its canvas.
MEMSTAT MemComponent;

namespace {

// Bytes from 0x80 up are refused outright because isalpha may accept them in some locales. The
// casts to unsigned char keep negative chars out of the ctype calls, where they are undefined.
// "Edit1" and "_x" pass; "1Edit" and the empty string do not.
bool IsIdent(std::string_view s) {
  auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  if (s.empty() || !alpha(s[0]) || static_cast<unsigned char>(s[0]) >= 0x80) return false;
  return std::all_of(s.begin(), s.end(), [&](char c) {
    return static_cast<unsigned char>(c) < 0x80 && (alpha(c) || std::isdigit(static_cast<unsigned char>(c)));
  });
}

// Names are ASCII identifiers compared ignoring case: the owner's index holds
// them in lower case.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// Graphic controls stand before the windowed ones in a parent's list: where
// a graphic control goes, after the last one, looked for from the end (a bar
// of many buttons is filled in linear time).
std::vector<TControl*>::iterator GraphicEnd(std::vector<TControl*>& list) {
  // base() of a reverse iterator points just past the element found: for two graphic controls
  // followed by a windowed one it gives position 2. With no graphic control in the list it gives
  // the beginning.
  return std::find_if(list.rbegin(), list.rend(), [](TControl* c) { return !c->Windowed(); }).base();
}

}  // namespace

// ---- TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  // Appending keeps the list in order of age, which the newest-first deletion in the destructor
  // relies on.
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  ExpireLinks();
  destroying_ = true;
  // Newest first; each one leaves the list as it goes.
  while (!components_.empty()) delete components_.back();
  if (owner_) {
    // The name goes from the owner's index before this object does, so FindComponent cannot return
    // a dead pointer. When the owner itself is being destroyed its index still exists, as the loop
    // above runs in the destructor's body.
    if (!name_.empty()) owner_->named_.erase(NameKey(name_));
    EraseNewest(owner_->components_, this);
  }
}

// Gives BeforeDestruction its turn while the object is still whole; inside a destructor the
// derived parts would already be gone. The block's address is taken first for the same reason,
// since dynamic_cast needs a living object. An object that is not freed by a delete expression,
// such as one on the stack, does not pass here, so the destructor sets destroying_ again.
void TComponent::operator delete(TComponent* c, std::destroying_delete_t) {
  void* block = dynamic_cast<void*>(c);  // where the whole object was allocated
  c->destroying_ = true;
  c->BeforeDestruction();
  c->~TComponent();
  ::operator delete(block);
}

// Returns false and keeps the old name if the new one is not an identifier or another component of
// the same owner has it. Without an owner there is no check for duplicates. An empty name is
// accepted and takes the component out of the index.
bool TComponent::SetName(std::string_view name) {
  if (!name.empty() && !IsIdent(name)) return false;
  const std::string key = NameKey(name);
  if (owner_ && !key.empty()) {
    const auto it = owner_->named_.find(key);
    if (it != owner_->named_.end() && it->second != this) return false;
  }
  // Erase before insert: a change of case only, "Ok" to "OK", has the same key "ok" both times,
  // and the other order would drop the entry just written.
  if (owner_ && !name_.empty()) owner_->named_.erase(NameKey(name_));
  if (owner_ && !key.empty()) owner_->named_[key] = this;
  name_ = name;
  return true;
}

// Looks among the direct components of this owner, not deeper, and ignores case.
TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  const auto it = named_.find(NameKey(name));
  return it == named_.end() ? nullptr : it->second;
}

// ---- TControl

TControl::TControl(TComponent* owner, TFaceKind kind)
    : TComponent(owner), visible_(kind != TFaceKind::Form) {
  face_ = FaceCreate(this, kind);
  canvas_.Font = font_;
  FaceSetFont(face_, font_);
  font_.OnChange = [this] { FontChanged(); };
}

// Cuts the face's link to the control before destruction starts, so that events do not reach a
// half-destroyed object.
void TControl::BeforeDestruction() { FaceDetach(face_); }

TControl::~TControl() {
  if (parent_) {
    // The control leaves the parent's lists before the parent realigns, so the layout no longer
    // counts it.
    EraseNewest(parent_->controls_, this);
    LeaveTabList();
    if (align_ != alNone) parent_->AlignControls(nullptr);
    parent_->ChildrenChanged();
  }
  FaceDestroy(face_);
}

// Compared as TControl: during destruction this is no longer a TWinControl.
// Only a control that leaves from before the end moves the others' places.
void TControl::LeaveTabList() {
  // Marking the places stale leaves the renumbering to the next TabOrder call, so removing many
  // controls costs one pass and not one each.
  auto& list = parent_->tabList_;
  if (!list.empty() && static_cast<const TControl*>(list.back()) == this) list.pop_back();
  else if (EraseNewest(list, static_cast<const TControl*>(this))) parent_->tabPlacesStale_ = true;
}

// Null when the topmost control is a graphic one, that is, a graphic control without a parent.
TWinControl* TControl::TopParent() {
  TControl* c = this;
  while (c->parent_) c = c->parent_;
  return c->Windowed() ? static_cast<TWinControl*>(c) : nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  TWinControl* old = parent_;
  // The old parent is settled while parent_ still points to it, because LeaveTabList works through
  // parent_.
  if (parent_) {
    EraseNewest(parent_->controls_, this);
    LeaveTabList();
    if (align_ != alNone) parent_->AlignControls(nullptr);
    parent_->FitChildren();
  }
  parent_ = parent;
  if (parent_) {
    std::vector<TControl*>& list = parent_->controls_;
    list.insert(Windowed() ? list.end() : GraphicEnd(list), this);
    if (Windowed()) {
      auto* w = static_cast<TWinControl*>(this);
      // The size before the push is the index the control is about to get.
      w->tabPos_ = static_cast<int>(parent_->tabList_.size());
      parent_->tabList_.push_back(w);
    }
    TakeParentFont();
    UpdateAnchorRules();
  }
  // A widget moved to another parent is hidden by Qt: apply everything again.
  FaceSetParent(face_, parent_ ? parent_->face_ : nullptr);
  FaceSetBounds(face_, left_, top_, width_, height_);
  FaceSetVisible(face_, visible_);
  Repaint();
  if (parent_) {
    RequestAlign();
    parent_->FitChildren();
  }
  // Both parents are told last, when lists, font and face already show the new state.
  if (old) old->ChildrenChanged();
  if (parent_) parent_->ChildrenChanged();
}

void TControl::BringToFront() {
  if (!parent_) return;
  std::vector<TControl*>& list = parent_->controls_;
  EraseNewest(list, this);
  // The end of a control's own group is its front: graphic controls stay ahead of the windowed
  // ones in the list, so the new place is the last within the group.
  list.insert(Windowed() ? list.end() : GraphicEnd(list), this);
  FaceRaise(face_);
  // A graphic control stays under the windowed ones.
  if (!Windowed())
    for (TControl* c : list)
      if (c->Windowed()) FaceRaise(c->face_);
}

void TControl::ClientToScreen(int& x, int& y) const { FaceToScreen(face_, x, y); }

// Values are clamped before the comparison, so repeating an out-of-range request counts as no
// change. The early return also ends the chains of calls in which a resize leads back here, as
// with a wrapped label.
void TControl::SetBounds(int left, int top, int width, int height) {
  left = ClampGeometry(left), top = ClampGeometry(top), width = ClampSize(width), height = ClampSize(height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  FaceSetBounds(face_, left_, top_, width_, height_);
  // Under anchorMove_ the anchor rules stay as they were and no new alignment is requested.
  if (!anchorMove_) {
    UpdateAnchorRules();
    RequestAlign();
  }
  // Children are realigned before Resize, so an OnResize handler runs after the layout.
  if (resized && Windowed()) static_cast<TWinControl*>(this)->AlignControls(nullptr);
  if (resized) Resize();
  if (parent_) parent_->FitChildren();
}

void TControl::ApplyBounds() { FaceSetBounds(face_, left_, top_, width_, height_); }

// Stores bounds the face already has: unlike SetBounds it does not call FaceSetBounds, nor does it
// touch anchor rules or the parent's layout. Children and OnResize still follow a change of size.
void TControl::UserBounds(int left, int top, int width, int height) {
  left = ClampGeometry(left), top = ClampGeometry(top), width = ClampSize(width), height = ClampSize(height);
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (resized && Windowed()) static_cast<TWinControl*>(this)->AlignControls(nullptr);
  if (resized) Resize();
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // Focus is given up before the face is hidden, since Qt moves the focus by its own choice when a
  // focused widget disappears.
  if (!v && parent_)
    if (auto* form = dynamic_cast<TForm*>(TopParent())) form->DefocusControl(this);
  FaceSetVisible(face_, v);
  RequestAlign();
  if (parent_) parent_->FitChildren();
}

void TControl::SetEnabled(bool v) {
  enabled_ = v;
  FaceSetEnabled(face_, v);
}

void TControl::SetColor(TColor c) {
  color_ = c;
  // A colour of its own ends the link to the parent's colour until SetParentColor(true).
  parentColor_ = false;
  Repaint();
}

void TControl::SetParentColor(bool v) {
  parentColor_ = v;
  Repaint();
}

// Climbs until it meets a control that has its own colour or no parent; nothing is cached, so a
// change above is seen at the next paint.
TColor TControl::ShownColor() const {
  return parentColor_ && parent_ ? parent_->ShownColor() : color_;
}

void TControl::SetCaption(std::string_view text) {
  if (caption_ == text) return;
  caption_ = text;
  FaceSetTitle(face_, caption_);
  TextChanged();
  Invalidate();
}

void TControl::SetHint(std::string_view text) {
  hint_ = text;
  // The face gets an empty hint while hints are off; hint_ keeps the text for when they are turned
  // on again.
  FaceSetHint(face_, showHint_ ? hint_ : std::string());
}

void TControl::SetShowHint(bool v) {
  showHint_ = v;
  FaceSetHint(face_, showHint_ ? hint_ : std::string());
}

void TControl::SetCursor(std::int16_t c) {
  cursor_ = c;
  FaceSetCursor(face_, c);
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  TakeParentFont();
}

void TControl::TakeParentFont() {
  if (!parentFont_ || !parent_) return;
  // Assigning fires FontChanged, which would otherwise take the font for the control's own and
  // clear parentFont_, ending the inheritance after one change.
  takingParentFont_ = true;
  font_.Assign(parent_->font_);  // fires FontChanged, which passes it on
  takingParentFont_ = false;
}

// Brings canvas and face up to date, then offers the font to the children. Those with parentFont_
// set take it and so pass it on in turn; the others stop the descent.
void TControl::FontChanged() {
  if (!takingParentFont_) parentFont_ = false;
  canvas_.Font.Assign(font_);
  FaceSetFont(face_, font_);
  Invalidate();
  if (Windowed())
    for (TControl* c : static_cast<TWinControl*>(this)->controls_) c->TakeParentFont();
}

void TControl::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, b, shift, x, y);
}

void TControl::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, b, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::UserClick(int, int) { Click(); }

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

bool TControl::DoMouseWheelDown(TShiftState shift, int x, int y) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, shift, x, y, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, int x, int y) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, shift, x, y, handled);
  return handled;
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// Calls WndProc directly, without a queue, so the result is ready on return. It stays 0 unless an
// override sets it.
LRESULT TControl::Perform(std::uint32_t msg, WPARAM w, LPARAM l) {
  TMessage m{msg, w, l, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage&) {}

void TControl::Invalidate() { FaceUpdate(face_); }

void TControl::Paint() {
  if (OnPaint) OnPaint(this);
}

// Children that take their colour from this control repaint with it.
void TControl::Repaint() {
  Invalidate();
  if (auto* wc = dynamic_cast<TWinControl*>(this))
    for (TControl* c : wc->controls_)
      if (c->parentColor_) c->Repaint();
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* owner, TFaceKind kind) : TControl(owner, kind) {
  handle_ = Application->RegisterWindow(this);
}

void TWinControl::BeforeDestruction() {
  TControl::BeforeDestruction();
  Application->UnregisterWindow(handle_);
}

TWinControl::~TWinControl() {
  // Parented children go first, newest first, whoever owns them; the rest
  // are not realigned as they go. Hiding and freeing them makes Qt send this
  // window enter and leave events: they no longer reach it.
  FaceDetach(Face());
  ExpireLinks();
  // Keeps the departing children from setting off a new layout in their destructors.
  aligning_ = true;
  while (!controls_.empty()) delete controls_.back();
  // A window that was deleted has already done this in BeforeDestruction, but one on the stack has
  // not, so the call must bear repeating.
  Application->UnregisterWindow(handle_);
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::SetAutoSize(bool v) {
  autoSize_ = v;
  FitChildren();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  FitChildren();
}

// Sizes the control to the furthest right and bottom edges of its visible children plus the
// borders: edges at 100 and 40 with borders of 2 give 104 by 44. With no visible child the size
// stays.
void TWinControl::FitChildren() {
  if (!autoSize_) return;
  int right = 0, bottom = 0;
  bool any = false;
  for (const TControl* c : controls_) {
    if (!c->visible_) continue;
    any = true;
    right = std::max(right, c->left_ + c->width_);
    bottom = std::max(bottom, c->top_ + c->height_);
  }
  const TRect b = Borders();
  // The base version is named on purpose: TWinControl::SetBounds calls FitChildren again and the
  // two would recurse without end.
  if (any) TControl::SetBounds(Left(), Top(), right + b.Left + b.Right, bottom + b.Top + b.Bottom);
}

// Gives -1 without a parent, and the list's size for a control that is not in the parent's tab
// list. Stale places are renumbered here, on demand, for all siblings at once.
int TWinControl::TabOrder() const {
  TWinControl* p = Parent();
  if (!p) return -1;
  const auto& list = p->tabList_;
  if (p->tabPlacesStale_) {
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->tabPos_ = static_cast<int>(i);
    p->tabPlacesStale_ = false;
  }
  const auto size = static_cast<int>(list.size());
  return tabPos_ >= 0 && tabPos_ < size && list[static_cast<std::size_t>(tabPos_)] == this ? tabPos_ : size;
}

void TWinControl::SetTabOrder(int v) {
  TWinControl* p = Parent();
  if (!p) return;
  auto& list = p->tabList_;
  const bool last = !list.empty() && list.back() == this;
  EraseNewest(list, this);
  // The place counts in the list without this control; a negative or too large value means the
  // end. In A, B, C, moving A to 1 gives B, A, C.
  const int at = v < 0 || v > static_cast<int>(list.size()) ? static_cast<int>(list.size()) : v;
  list.insert(list.begin() + at, this);
  if (last && at + 1 == static_cast<int>(list.size())) tabPos_ = at;  // it stays last: no other place moved
  else p->tabPlacesStale_ = true;
}

// A container comes before its contents, and its contents before its next sibling.
void TWinControl::TabList(std::vector<TWinControl*>& out) const {
  for (TWinControl* c : tabList_) {
    out.push_back(c);
    c->TabList(out);
  }
}

// Walks the flattened tab order round the ring and returns the first other control that is a tab
// stop and can take focus, or null if there is none.
TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool forward) const {
  std::vector<TWinControl*> list;
  TabList(list);
  const int n = static_cast<int>(list.size());
  if (n == 0) return nullptr;
  int at = static_cast<int>(std::find(list.begin(), list.end(), cur) - list.begin());
  // Forward from n - 1 makes the first step land on 0; backward from 0 lands on n - 1.
  if (at == n) at = forward ? n - 1 : 0;  // not found: start from the edge
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second remainder handles a negative index: with n = 3, going back from 0
    // gives -1, then 2.
    TWinControl* c = list[((forward ? at + step : at - step) % n + n) % n];
    if (c != cur && c->tabStop_ && c->CanFocus()) return c;
  }
  return nullptr;
}

// Offers the key to the visible children in list order and stops at the first that takes it.
bool TWinControl::DialogKey(std::uint16_t vk) {
  for (TControl* c : controls_)
    if (c->Visible() && c->DialogKey(vk)) return true;
  return false;
}

void TWinControl::SetBevelInner(TBevelCut c) {
  bevelInner_ = c;
  AlignControls(nullptr);
  Invalidate();
}

void TWinControl::SetBevelOuter(TBevelCut c) {
  bevelOuter_ = c;
  AlignControls(nullptr);
  Invalidate();
}

void TWinControl::SetBevelWidth(int w) {
  bevelWidth_ = std::clamp(w, 1, kGeometryLimit);
  AlignControls(nullptr);
  Invalidate();
}

void TWinControl::SetBrushStyle(TBrushStyle s) {
  brushStyle_ = s;
  FaceSetClearGround(Face(), s == bsClear);
  Invalidate();
}

void TWinControl::Update() { FacePaintNow(Face()); }

void TWinControl::SetBorderWidth(int w) {
  // A negative border would make AdjustClientRect enlarge the client area; 5 in a 100 by 60
  // rectangle leaves 5, 5 to 95, 55.
  borderWidth_ = std::clamp(w, 0, kGeometryLimit);
  AlignControls(nullptr);
  Invalidate();
}

void TWinControl::AdjustClientRect(TRect& r) const {
  r.Left += borderWidth_;
  r.Top += borderWidth_;
  r.Right -= borderWidth_;
  r.Bottom -= borderWidth_;
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::KeyPress(char& ch) {
  if (OnKeyPress) OnKeyPress(this, ch);
}

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner, TFaceKind::Label) {
  SetParentColor(true);
  AdjustSize();
}

void TLabel::SetAutoSize(bool v) {
  autoSize_ = v;
  AdjustSize();
}

void TLabel::FontChanged() {
  // The base call comes first because it copies the new font to the canvas that AdjustSize
  // measures with.
  TControl::FontChanged();
  AdjustSize();
}

// An empty caption is measured as one blank, so an empty label keeps a line's height.
void TLabel::AdjustSize() {
  if (!autoSize_) return;
  const std::string text = Caption().empty() ? std::string(" ") : ShownCaption();
  const int lineHeight = Canvas().TextHeight(text);
  // With word wrap the width is given and only the height follows from the text: three lines of 13
  // make 39. Without it both follow from the text.
  if (wordWrap_)
    SetBounds(Left(), Top(), Width(), lineHeight * std::max<int>(1, static_cast<int>(ShownLines().size())));
  else
    SetBounds(Left(), Top(), Canvas().TextWidth(text), lineHeight);
}

void TLabel::Resize() {
  TGraphicControl::Resize();
  // A new width may break the lines differently. The SetBounds inside leads back here if the
  // height changes, and ends once the computed height equals the current one.
  if (wordWrap_) AdjustSize();
}

void TLabel::SetWordWrap(bool v) {
  wordWrap_ = v;
  AdjustSize();
  Invalidate();
}

// Greedy breaking: a word joins the line while the line with it fits the width.
// Widths are summed word by word, so a caption costs one measure per word.
std::vector<std::string> TLabel::ShownLines() {
  const std::string text = ShownCaption();
  if (!wordWrap_) return {text};
  TCanvas& cv = Canvas();
  const int blank = cv.TextWidth(" ");
  std::vector<std::string> lines(1);
  int used = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    // Steps over the blank; after the last word this passes the text's size and ends the loop.
    at = end + 1;
    // Several blanks in a row yield empty words, so they shrink to one.
    if (word.empty()) continue;
    const int w = cv.TextWidth(word);
    // A line's first word is taken even if it is wider than the label. With width 100, blank 4 and
    // words of 60, 30 and 20, the first two make 94; the third would make 118 and starts a new
    // line.
    if (!lines.back().empty() && used + blank + w > Width()) {
      lines.emplace_back();
      used = 0;
    }
    if (!lines.back().empty()) {
      lines.back() += ' ';
      used += blank;
    }
    lines.back() += word;
    used += w;
  }
  return lines;
}

void TLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout l) {
  layout_ = l;
  Invalidate();
}

void TLabel::SetTransparent(bool v) {
  transparent_ = v;
  Invalidate();
}

void TLabel::SetShowAccelChar(bool v) {
  showAccelChar_ = v;
  Invalidate();
}

// Drops the marking ampersand and keeps the character after it: "&File" gives "File", "A&&B" gives
// "A&B". One at the very end has nothing to mark and stays.
std::string TLabel::ShownCaption() const {
  if (!showAccelChar_) return Caption();
  std::string out;
  const std::string& c = Caption();
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] == '&' && i + 1 < c.size()) ++i;
    out += c[i];
  }
  return out;
}

void TLabel::Paint() {
  TCanvas& cv = Canvas();
  if (!transparent_) {
    cv.Brush.Color = ShownColor();
    cv.Brush.Style = bsSolid;
    cv.FillRect({0, 0, Width(), Height()});
  }
  const std::vector<std::string> lines = ShownLines();
  const int lineHeight = cv.TextHeight(ShownCaption()), h = lineHeight * static_cast<int>(lines.size());
  // Text taller than the label gives a negative y when centred: 39 in a height of 20 starts at -9,
  // so it is cut at both ends.
  int y = layout_ == tlTop ? 0 : layout_ == tlBottom ? Height() - h : (Height() - h) / 2;
  cv.Brush.Style = bsClear;
  // Grey goes to the canvas font alone; the label's own font keeps its colour for when it is
  // enabled again.
  cv.Font.SetColor(Enabled() ? Font().Color() : clGrayText);
  for (const std::string& line : lines) {
    const int w = cv.TextWidth(line);
    const int x = alignment_ == taLeftJustify ? 0 : alignment_ == taRightJustify ? Width() - w : (Width() - w) / 2;
    cv.TextOut(x, y, line);
    y += lineHeight;
  }
  cv.Brush.Style = bsSolid;
  // The OnPaint handler runs last, so it draws over the text, and with the solid brush restored.
  TControl::Paint();
}
