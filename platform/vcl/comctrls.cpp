// Status bar, page control, tree view, image list and tool bar: the object
// model and the drawing of the controls the library draws itself.
#include "platform/vcl/comctrls.h"

#include <algorithm>

#include "platform/vcl/face.h"

// ---- status bar

int TStatusPanel::Index() const {
  // The position is searched for on each call, not stored, so it stays right when the list
  // changes; -1 means the bar's list does not hold this panel.
  const auto& items = bar_->Panels().items_;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TStatusPanel::Changed() { bar_->Invalidate(); }

void TStatusPanel::SetText(std::string_view t) {
  text_ = t;
  Changed();
}

void TStatusPanel::SetWidth(int w) {
  width_ = ClampSize(w);
  Changed();
}

void TStatusPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel b) {
  bevel_ = b;
  Changed();
}

void TStatusPanel::SetStyle(TStatusPanelStyle s) {
  style_ = s;
  Changed();
}

TStatusPanel* TStatusPanels::Add() {
  // Panels live on the heap behind unique_ptr, so the pointer returned here stays valid when later
  // Adds grow the vector. Clear frees the panels and leaves such pointers dangling.
  items_.push_back(std::make_unique<TStatusPanel>(bar_));
  bar_->Invalidate();
  return items_.back().get();
}

void TStatusPanels::Clear() {
  items_.clear();
  bar_->Invalidate();
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetBounds(0, 0, 150, 19);
  SetAlign(alBottom);
}

void TStatusBar::SetSimplePanel(bool v) {
  simplePanel_ = v;
  Invalidate();
}

void TStatusBar::SetSimpleText(std::string_view t) {
  simpleText_ = t;
  Invalidate();
}

void TStatusBar::SetSizeGrip(bool v) {
  sizeGrip_ = v;
  Invalidate();
}

// Left edge is the sum of the widths before i, negative ones counted as 0. Three panels of 50 in a
// bar 200 wide give 0-50, 50-100 and 100-200, as the last runs to the end. If the earlier panels
// already pass the bar's right end, max(x, Width()) makes the last one empty instead of inverted.
// The index is not checked.
TRect TStatusBar::PanelRect(int i) const {
  int x = 0;
  for (int k = 0; k < i; ++k) x += std::max(0, panels_.Items(k)->Width());
  const bool last = i == panels_.Count() - 1;
  const int right = last ? std::max(x, Width()) : x + std::max(0, panels_.Items(i)->Width());
  return {x, 0, right, Height()};
}

void TStatusBar::Paint() {
  TCanvas& cv = Canvas();
  // Places s two pixels inside the left or right edge, or centred: for r from 0 to 100 and text 40
  // wide, x is 2, 58 or 30. The brush is clear during the call so the text gets no filled
  // background, and solid again for later drawing.
  auto text = [&](TRect r, TAlignment a, const std::string& s) {
    const int w = cv.TextWidth(s);
    const int x = a == taRightJustify ? r.Right - w - 2 : a == taCenter ? (r.Left + r.Right - w) / 2 : r.Left + 2;
    cv.Brush.Style = bsClear;
    cv.TextRect(r, x, (r.Top + r.Bottom - cv.TextHeight(s)) / 2, s);
    cv.Brush.Style = bsSolid;
  };
  if (simplePanel_) {
    TRect r{0, 0, Width(), Height()};
    // BF_ADJUST shrinks r to the inside of the edge, so the text is placed within the bevel.
    cv.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    text(r, taLeftJustify, simpleText_);
  } else {
    for (int i = 0; i < panels_.Count(); ++i) {
      TStatusPanel* p = panels_.Items(i);
      TRect r = PanelRect(i);
      if (p->Bevel() == pbLowered) cv.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      else if (p->Bevel() == pbRaised) cv.DrawEdge(r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
      if (p->Style() == psOwnerDraw) {
        // The handler gets the rectangle already reduced by the bevel. Without a handler the panel
        // shows its bevel and no text.
        if (OnDrawPanel) OnDrawPanel(this, p, r);
      } else {
        text(r, p->Alignment(), p->Text());
      }
    }
  }
  // Drawn after the panels, so the grip lies over the last one.
  if (sizeGrip_ && Align() == alBottom) {
    // Three diagonal ridges in the bottom-right corner.
    for (int k = 0; k < 3; ++k) {
      // d is 4, 8 and 12. In a bar 100 by 19 the first highlight goes from (96, 18) to (100, 14),
      // and its shadow from (97, 18) to (100, 15), one pixel to the right.
      const int d = 4 + 4 * k;
      cv.Pen.Color = clBtnHighlight;
      cv.MoveTo(Width() - d, Height() - 1);
      cv.LineTo(Width(), Height() - d - 1);
      cv.Pen.Color = clBtnShadow;
      cv.MoveTo(Width() - d + 1, Height() - 1);
      cv.LineTo(Width(), Height() - d);
    }
  }
  TWinControl::Paint();
}

// ---- tab sheets

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  // A new sheet starts hidden; ShowActive makes it visible once it is the active page.
  TWinControl::SetVisible(false);
  SetParentColor(true);
  SetAlign(alClient);
}

TTabSheet::~TTabSheet() {
  // Reached with a page control only when the sheet dies first: ~TPageControl sets this pointer to
  // null in its pages before they are freed.
  if (pageControl_) pageControl_->Remove(this);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
  // Returning early keeps the sheet's place; going on would move it to the end of the same
  // control.
  if (pc == pageControl_) return;
  if (pageControl_) pageControl_->Remove(this);
  if (pc) pc->Insert(this, pc->PageCount());
  SetParent(pc);
  // Insert may have made the sheet active but does not show it. That waits until here, when the
  // sheet has its parent.
  if (pc) pc->ShowActive();
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& v = pageControl_->pages_;
  // No test for a miss: Insert and Remove change pages_ and pageControl_ together, so a sheet with
  // a page control is in its list.
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::SetPageIndex(int i) {
  if (!pageControl_) return;
  auto& v = pageControl_->pages_;
  // The new index counts in the list without this sheet: in A B C, moving A to 1 gives B A C.
  // Clamping against the shortened list sends too high an index to the end. The active page is
  // held by pointer, so it stays active though its index may change.
  v.erase(std::find(v.begin(), v.end(), this));
  v.insert(v.begin() + std::clamp(i, 0, static_cast<int>(v.size())), this);
  pageControl_->TabsChanged();
}

void TTabSheet::SetTabVisible(bool v) {
  // Set before the search below, so that a sheet being hidden cannot pick itself as the new active
  // page.
  tabVisible_ = v;
  if (!pageControl_) return;
  // The replacement is the first page with a tab, counted from the start, whereas Remove looks
  // from the removed page's place. If no tab is left, active_ stays null and no page shows.
  if (!v && pageControl_->active_ == this) {
    pageControl_->active_ = nullptr;
    for (TTabSheet* p : pageControl_->pages_)
      if (p->tabVisible_) {
        pageControl_->active_ = p;
        break;
      }
  }
  // The first tab to return on a control without an active page becomes the active one.
  if (v && !pageControl_->active_) pageControl_->active_ = this;
  pageControl_->ShowActive();
  pageControl_->TabsChanged();
}

void TTabSheet::ShowingChanged(bool showing) {
  if (showing && OnShow) OnShow(this);
  if (!showing && OnHide) OnHide(this);
}

void TTabSheet::TextChanged() {
  // The caption can set the tab's width, and so the number of rows and the space left for the
  // pages.
  if (pageControl_) pageControl_->TabsChanged();
}

// ---- page control

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  // The pages go with the children, after this: they must not call back.
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

void TPageControl::Insert(TTabSheet* p, int at) {
  // `at` must lie in 0..PageCount(); it is not checked here.
  pages_.insert(pages_.begin() + at, p);
  p->pageControl_ = this;
  // A control without an active page takes the first page with a tab.
  if (!active_ && p->tabVisible_) active_ = p;
  TabsChanged();
}

void TPageControl::Remove(TTabSheet* p) {
  const auto it = std::find(pages_.begin(), pages_.end(), p);
  if (it == pages_.end()) return;
  const int at = static_cast<int>(it - pages_.begin());
  pages_.erase(it);
  p->pageControl_ = nullptr;
  if (active_ == p) {
    // The next page with a tab, else the one before.
    active_ = nullptr;
    // The erase moved later pages down by one, so index `at` is now the page that followed p.
    // Removing B from A B C tries C first, then A. Both loops stop at the first hit, and active_
    // stays null when no tab is left.
    for (int k = at; k < PageCount() && !active_; ++k)
      if (pages_[k]->tabVisible_) active_ = pages_[k];
    for (int k = at - 1; k >= 0 && !active_; --k)
      if (pages_[k]->tabVisible_) active_ = pages_[k];
    ShowActive();
  }
  TabsChanged();
}

void TPageControl::ShowActive() {
  // With active_ null this hides all the pages.
  for (TTabSheet* p : pages_) p->SetVisible(p == active_);
}

void TPageControl::SetActivePage(TTabSheet* p) {
  // A page of another control or one with a hidden tab is ignored. Null is accepted and leaves no
  // page shown.
  if (p && (p->pageControl_ != this || !p->tabVisible_)) return;
  if (p == active_) return;
  active_ = p;
  ShowActive();
  TabsChanged();
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int i) {
  // An index out of range becomes null, which clears the active page instead of keeping the
  // current one.
  SetActivePage(i >= 0 && i < PageCount() ? pages_[i] : nullptr);
}

void TPageControl::SetMultiLine(bool v) {
  multiLine_ = v;
  TabsChanged();
}

void TPageControl::SetOwnerDraw(bool v) {
  ownerDraw_ = v;
  Invalidate();
}

int TPageControl::TabHeight() const {
  // Canvas() is not const, hence the cast. Without a set height, text 13 high gives tabs of 20.
  return tabHeight_ > 0 ? tabHeight_ : const_cast<TPageControl*>(this)->Canvas().TextHeight("Ag") + 7;
}

void TPageControl::SetTabHeight(int h) {
  // A negative height becomes 0, which means measured from the text.
  tabHeight_ = std::clamp(h, 0, kGeometryLimit);
  TabsChanged();
}

int TPageControl::TabCount() const {
  return static_cast<int>(std::count_if(pages_.begin(), pages_.end(), [](TTabSheet* p) { return p->tabVisible_; }));
}

int TPageControl::TabWidthOf(int i) const {
  if (TabWidth > 0) return TabWidth;
  // DrawTab centres the caption, so the 12 extra pixels come out as 6 on each side.
  return const_cast<TPageControl*>(this)->Canvas().TextWidth(pages_[i]->Caption()) + 12;
}

// The tabs by rows, top row first; without MultiLine one row, cut at the edge.
std::vector<std::vector<int>> TPageControl::Rows() const {
  // There is at least one row, even with no tab to show, so AdjustClientRect and Paint keep room
  // for a row of tabs on an empty control.
  std::vector<std::vector<int>> rows(1);
  int x = 2;
  for (int i = 0; i < PageCount(); ++i) {
    if (!pages_[i]->tabVisible_) continue;
    const int w = TabWidthOf(i);
    // In a control 100 wide with tabs of 40, the first two take 2-42 and 42-82; the third would
    // end at 122, past 98, and starts a new row. A tab too wide for any row still goes into an
    // empty one, so no row is left blank.
    if (multiLine_ && x + w > Width() - 2 && !rows.back().empty()) {
      rows.emplace_back();
      x = 2;
    }
    // Rows hold page indices, not tab numbers: with page 1 hidden, pages 0 and 2 are stored as 0,
    // 2.
    rows.back().push_back(i);
    x += w;
  }
  return rows;
}

TRect TPageControl::TabRect(int pageIndex) const {
  const auto rows = Rows();
  const int h = TabHeight();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // The start at 2 and the widths must match those in Rows, or tabs would be placed differently
    // from how they were broken into rows.
    int x = 2;
    for (int i : rows[r]) {
      const int w = TabWidthOf(i);
      // With tabs 20 high, row 0 spans 2-22 and row 1 spans 22-42.
      if (i == pageIndex) return {x, 2 + static_cast<int>(r) * h, x + w, 2 + static_cast<int>(r + 1) * h};
      x += w;
    }
  }
  return {};
}

int TPageControl::IndexOfTabAt(int x, int y) const {
  for (int i = 0; i < PageCount(); ++i) {
    const TRect r = TabRect(i);
    // Right and bottom edges are excluded, so a point between two tabs belongs to just one, and
    // the empty rectangle of a hidden tab holds no point.
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
  }
  return -1;
}

void TPageControl::AdjustClientRect(TRect& r) const {
  TWinControl::AdjustClientRect(r);
  r.Left += 4;
  r.Right -= 4;
  r.Bottom -= 4;
  // Two pixels above the tabs, the rows, and two for the frame: with one row of 20 the pages start
  // 24 down. Paint puts the frame's top at 22 by the same sum, so change both together.
  r.Top += 2 + static_cast<int>(Rows().size()) * TabHeight() + 2;
}

void TPageControl::TabsChanged() {
  // The row count feeds AdjustClientRect, so the pages have to be aligned again, not just
  // repainted.
  AlignControls(nullptr);
  Invalidate();
}

bool TPageControl::CanChange() {
  bool allow = true;
  // The change is allowed unless the handler sets `allow` to false.
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

void TPageControl::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  const int i = b == mbLeft ? IndexOfTabAt(x, y) : -1;
  // The order of tests matters: OnChanging is asked only when the click would really change the
  // page, not for a click on the active tab or beside the tabs.
  if (i >= 0 && pages_[i] != active_ && CanChange()) {
    SetActivePage(pages_[i]);
    Change();
  }
  TWinControl::MouseDown(b, shift, x, y);
}

void TPageControl::DrawTab(int pageIndex, const TRect& r, bool active) {
  // OwnerDraw without a handler falls through to the plain caption.
  if (ownerDraw_ && OnDrawTab) {
    OnDrawTab(this, pageIndex, r, active);
    return;
  }
  TCanvas& cv = Canvas();
  const std::string& s = pages_[pageIndex]->Caption();
  cv.Brush.Style = bsClear;
  cv.TextRect(r, (r.Left + r.Right - cv.TextWidth(s)) / 2, (r.Top + r.Bottom - cv.TextHeight(s)) / 2, s);
  cv.Brush.Style = bsSolid;
}

void TPageControl::Paint() {
  TCanvas& cv = Canvas();
  // The frame is drawn before the tabs, so that the active tab can cover part of its top line.
  TRect frame{0, 2 + static_cast<int>(Rows().size()) * TabHeight(), Width(), Height()};
  cv.DrawEdge(frame, EDGE_RAISED, BF_RECT);
  for (int i = 0; i < PageCount(); ++i) {
    if (!pages_[i]->tabVisible_) continue;
    TRect r = TabRect(i);
    const bool active = pages_[i] == active_;
    // The active tab grows by two pixels to the left, top and right, and by one downwards over the
    // frame's top line, which joins it to its page.
    if (active) r = {r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 1};
    cv.Brush.Color = ShownColor();
    cv.Brush.Style = bsSolid;
    cv.FillRect(r);
    // The bottom side is left out so the tab stays open towards the page. BF_ADJUST leaves r as
    // the inside, which is what DrawTab receives.
    cv.DrawEdge(r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_ADJUST);
    // Set again for each tab, because an OnDrawTab handler or a DrawTab override may have changed
    // the canvas for the one before.
    cv.Font.Assign(Font());
    cv.Brush.Color = ShownColor();
    // A DrawTab override is reached only with OwnerDraw set; the qualified call below skips it.
    if (ownerDraw_) DrawTab(i, r, active);
    else TPageControl::DrawTab(i, r, active);
  }
  TWinControl::Paint();
}

// ---- tree view

TTreeNode::~TTreeNode() {
  children_.clear();  // their Qt items go first, then this one with nothing below it
  // Clears the tree's selection if it points here, so it cannot dangle. The tree must therefore
  // outlive its nodes.
  tree_->NodeGone(this);
  FaceTreeFree(face_);
}

int TTreeNode::Index() const {
  const auto& list = tree_->Items().ListOf(parent_);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TTreeNode::SetText(std::string_view t) {
  text_ = t;
  FaceTreeSetText(face_, text_);
}

void TTreeNode::SetExpanded(bool v) {
  expanded_ = v;
  FaceTreeSetExpanded(face_, v);
}

bool TTreeNode::Selected() const { return tree_->Selected() == this; }

void TTreeNode::Delete() {
  auto& list = tree_->Items().ListOf(parent_);
  const auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  // Ownership moves to a local first, so the node is out of the list before its destructor runs at
  // the closing brace. The caller's pointer is dead after this.
  std::unique_ptr<TTreeNode> self = std::move(*it);
  list.erase(it);
}  // freed here

TTreeNodes::~TTreeNodes() { Clear(); }

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, std::string_view text) {
  return AddChild(sibling ? sibling->parent_ : nullptr, text);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, std::string_view text, void* data) {
  TTreeNode* n = Add(sibling, text);
  n->Data = data;
  return n;
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, std::string_view text) {
  auto& list = ListOf(parent);
  // The constructor is private and open to this class as a friend, which std::make_unique could
  // not use.
  list.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(tree_, parent)));
  TTreeNode* n = list.back().get();
  n->text_ = text;
  // The parent's Qt item is passed as the place to insert; null puts the node at the top level.
  n->face_ = FaceTreeInsert(tree_->Face(), parent ? parent->face_ : nullptr, n, n->text_);
  return n;
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, std::string_view text, void* data) {
  TTreeNode* n = AddChild(parent, text);
  // Data is still null while AddChild runs. The node does not own what it points to and does not
  // free it.
  n->Data = data;
  return n;
}

int TTreeNodes::Count() const {
  int n = 0;
  // A lambda cannot name itself, so it is passed to itself to recurse. Two roots with three
  // children each count as 8.
  auto count = [&](auto& self, const std::vector<std::unique_ptr<TTreeNode>>& v) -> void {
    for (const auto& c : v) {
      ++n;
      self(self, c->children_);
    }
  };
  count(count, roots_);
  return n;
}

// Works from the last root; each Delete shortens roots_, which ends the loop.
void TTreeNodes::Clear() {
  while (!roots_.empty()) roots_.back()->Delete();
}

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner, TFaceKind::TreeView) {
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  Apply();
}

// Cleared here, while the tree's members and its base still exist: each node's destructor calls
// NodeGone and frees its Qt item. ~TTreeNodes then finds an empty list.
TTreeView::~TTreeView() { items_.Clear(); }

void TTreeView::SetSelected(TTreeNode* n) {
  if (n && n->TreeView() != this) return;
  // Done before the comparison, so the Qt side is set even if selected_ already matches. Should
  // the call report back through SelectedFromFace, selected_ is n by the next line and Change runs
  // once.
  FaceTreeSelect(Face(), n ? n->Face() : nullptr);
  if (n == selected_) return;
  selected_ = n;
  Change(n);
}

void TTreeView::SelectedFromFace(TTreeNode* n) {
  if (n == selected_) return;
  selected_ = n;
  Change(n);
}

void TTreeView::NodeGone(TTreeNode* n) {
  // Only the pointer is cleared; OnChange is not raised for a node that is being freed.
  if (selected_ == n) selected_ = nullptr;
}

void TTreeView::Change(TTreeNode* node) {
  if (OnChange) OnChange(this, node);
}

void TTreeView::SetShowLines(bool v) {
  showLines_ = v;
  Apply();
}

void TTreeView::SetShowButtons(bool v) {
  showButtons_ = v;
  Apply();
}

void TTreeView::SetShowRoot(bool v) {
  showRoot_ = v;
  Apply();
}

void TTreeView::SetIndent(int v) {
  indent_ = std::max(0, v);
  Apply();
}

void TTreeView::SetHideSelection(bool v) {
  hideSelection_ = v;
  Apply();
}

void TTreeView::SetRowSelect(bool v) {
  rowSelect_ = v;
  Apply();
}

void TTreeView::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  Apply();
}

void TTreeView::Apply() {
  // Buttons are asked for only when both ShowButtons and ShowRoot are set.
  FaceTreeApply(Face(), showButtons_ && showRoot_, indent_, hideSelection_, borderStyle_ != bsNone);
}

// ---- image list

void TImageList::SetSize(int width, int height) {
  width_ = std::clamp(width, 1, kGeometryLimit);
  height_ = std::clamp(height, 1, kGeometryLimit);
  // The stored pictures have the old size. They go even when the new size equals the old, and
  // indices returned by Add are void from then on.
  images_.clear();
}

int TImageList::Add(const TBitmap& bmp) {
  auto img = std::make_unique<TBitmap>();
  img->SetSize(width_, height_);
  TBitmap plain;
  plain.Assign(bmp);
  plain.Transparent = false;  // copied as it is; transparency stays a property
  img->Canvas().Draw(0, 0, plain);
  img->Transparent = bmp.Transparent;
  // The colour comes from the source, so it does not depend on the padding in the copy.
  if (bmp.Transparent) img->SetTransparentColor(bmp.TransparentColor());
  images_.push_back(std::move(img));
  return Count() - 1;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
  if (const TBitmap* b = Image(index)) canvas.Draw(x, y, *b);
}

// ---- tool bar

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner, TFaceKind::Label) {
  SetParentColor(true);
  SetBounds(0, 0, 23, 22);
}

// Null while the button has no parent or its parent is not a tool bar, so callers test it each
// time.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetStyle(TToolButtonStyle s) {
  const bool wasGap = style_ == tbsSeparator || style_ == tbsDivider;
  style_ = s;
  const bool gap = s == tbsSeparator || s == tbsDivider;
  // The width becomes 8 only when a button turns into a gap; going from separator to divider keeps
  // a width set earlier. The qualified call skips the override and its layout, since the next line
  // lays out once anyway.
  if (gap && !wasGap) TControl::SetBounds(Left(), Top(), 8, Height());
  if (TToolBar* bar = ToolBar()) bar->LayoutButtons();
  Invalidate();
}

void TToolButton::SetImageIndex(int i) {
  imageIndex_ = i;
  Invalidate();
}

void TToolButton::SetDown(bool v) {
  down_ = v;
  Invalidate();
}

void TToolButton::SetAutoSize(bool v) {
  autoSize_ = v;
  if (TToolBar* bar = ToolBar()) bar->LayoutButtons();
}

void TToolButton::SetVisible(bool v) {
  TGraphicControl::SetVisible(v);
  if (TToolBar* bar = ToolBar()) bar->LayoutButtons();
}

void TToolButton::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  // The bar places the button again, so inside a bar the position and height given here do not
  // last; of the widths, only a separator's or divider's does.
  if (TToolBar* bar = ToolBar()) bar->LayoutButtons();
}

void TToolButton::TextChanged() {
  if (TToolBar* bar = ToolBar()) bar->LayoutButtons();
}

void TToolButton::UserClick(int, int) {
  if (style_ == tbsSeparator || style_ == tbsDivider) return;
  // Down flips before Click, so the click handler sees the new state.
  if (style_ == tbsCheck) SetDown(!down_);
  Click();
}

void TToolButton::MouseEnter() {
  hot_ = true;
  Invalidate();
  TGraphicControl::MouseEnter();
}

void TToolButton::MouseLeave() {
  hot_ = false;
  Invalidate();
  TGraphicControl::MouseLeave();
}

void TToolButton::Paint() {
  TCanvas& cv = Canvas();
  TToolBar* bar = ToolBar();
  TRect r{0, 0, Width(), Height()};
  if (style_ == tbsDivider) {
    // A strip two pixels wide in the middle: 3 to 5 for a width of 8.
    TRect line{Width() / 2 - 1, 0, Width() / 2 + 1, Height()};
    cv.DrawEdge(line, EDGE_ETCHED, BF_LEFT);
  }
  if (style_ == tbsSeparator || style_ == tbsDivider) return TGraphicControl::Paint();
  // Down wins over the other looks. A bar that is not flat gives its buttons a raised edge, while
  // on a flat one it appears only under the mouse and when enabled.
  if (down_) cv.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  else if (!bar || !bar->Flat()) cv.DrawEdge(r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  else if (hot_ && Enabled()) cv.DrawEdge(r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  const TImageList* images = bar ? bar->Images() : nullptr;
  const bool captions = bar && bar->ShowCaptions();
  const int textH = captions ? cv.TextHeight(Caption()) : 0;
  if (images) {
    // Centres the picture and moves it a pixel right and down while pressed: 16 by 16 in a 23 by
    // 22 button lands at 3, 3, or at 4, 4 when down. With captions, textH keeps their height free
    // below.
    const int x = (Width() - images->Width()) / 2 + (down_ ? 1 : 0);
    const int y = (Height() - images->Height() - textH) / 2 + (down_ ? 1 : 0);
    images->Draw(cv, x, y, imageIndex_);
  }
  if (captions) {
    cv.Brush.Style = bsClear;
    cv.Font.SetColor(Enabled() ? Font().Color() : clGrayText);
    // Under a picture the caption sits three pixels above the bottom edge; alone it is centred.
    const int y = images ? Height() - textH - 3 : (Height() - textH) / 2;
    cv.TextRect(r, (Width() - cv.TextWidth(Caption())) / 2, y, Caption());
  }
  TGraphicControl::Paint();
}

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

int TToolBar::ButtonCount() const {
  int n = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i))) ++n;
  return n;
}

TToolButton* TToolBar::Buttons(int i) const {
  // The test on b comes first, so i counts down only on tool buttons and other controls are
  // skipped. A negative i gives null.
  for (int k = 0; k < ControlCount(); ++k)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(k)); b && i-- == 0) return b;
  return nullptr;
}

void TToolBar::SetButtonWidth(int w) {
  buttonWidth_ = std::clamp(w, 0, kGeometryLimit);
  LayoutButtons();
}

void TToolBar::SetButtonHeight(int h) {
  buttonHeight_ = std::clamp(h, 0, kGeometryLimit);
  LayoutButtons();
}

void TToolBar::SetImages(TImageList* l) {
  images_ = l;
  LayoutButtons();
  // Pictures of the same size may move no button, so the repaint is asked for separately.
  Invalidate();
}

void TToolBar::SetShowCaptions(bool v) {
  showCaptions_ = v;
  LayoutButtons();
}

void TToolBar::SetWrapable(bool v) {
  wrapable_ = v;
  LayoutButtons();
}

void TToolBar::SetIndent(int v) {
  indent_ = std::max(0, v);
  LayoutButtons();
}

void TToolBar::SetAutoSize(bool v) {
  autoSize_ = v;
  LayoutButtons();
}

void TToolBar::SetFlat(bool v) {
  flat_ = v;
  Invalidate();
}

void TToolBar::SetEdgeBorders(TEdgeBorders e) {
  edgeBorders_ = e;
  LayoutButtons();
  Invalidate();
}

void TToolBar::SetEdgeInner(TEdgeStyle e) {
  edgeInner_ = e;
  LayoutButtons();
  Invalidate();
}

void TToolBar::SetEdgeOuter(TEdgeStyle e) {
  edgeOuter_ = e;
  LayoutButtons();
  Invalidate();
}

namespace {

unsigned EdgeOf(TEdgeStyle inner, TEdgeStyle outer) {
  return (inner == esRaised ? BDR_RAISEDINNER : inner == esLowered ? BDR_SUNKENINNER : 0) |
         (outer == esRaised ? BDR_RAISEDOUTER : outer == esLowered ? BDR_SUNKENOUTER : 0);
}

}  // namespace

void TToolBar::AdjustClientRect(TRect& r) const {
  TWinControl::AdjustClientRect(r);
  // One pixel for each line Paint draws, on the sides in edgeBorders_. By default that is the top
  // alone, with both lines, so Top moves by 2.
  const int d = (edgeInner_ != esNone) + (edgeOuter_ != esNone);
  if (edgeBorders_ & ebLeft) r.Left += d;
  if (edgeBorders_ & ebTop) r.Top += d;
  if (edgeBorders_ & ebRight) r.Right -= d;
  if (edgeBorders_ & ebBottom) r.Bottom -= d;
}

void TToolBar::EndUpdate() {
  // Only the EndUpdate matching the outermost BeginUpdate lays out, and only if a layout was asked
  // for meanwhile. One without a BeginUpdate does nothing.
  if (holds_ > 0 && --holds_ == 0 && layoutDue_) {
    layoutDue_ = false;
    LayoutButtons();
  }
}

void TToolBar::LayoutButtons() {
  if (holds_ > 0) {
    layoutDue_ = true;
    return;
  }
  // Setting bounds below may lead back here through AlignRest or ChildrenChanged; the flag ends
  // such a nested call at once.
  if (laying_) return;
  laying_ = true;
  TRect area{0, 0, ClientWidth(), ClientHeight()};
  AdjustClientRect(area);
  int x = area.Left + indent_, y = area.Top;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* b = dynamic_cast<TToolButton*>(Controls(i));
    if (!b || !b->Visible()) continue;
    const bool gap = b->Style() == tbsSeparator || b->Style() == tbsDivider;
    int w = buttonWidth_;
    if (gap) w = b->Width();
    else if (b->AutoSize()) {
      const int image = images_ ? images_->Width() + 7 : 0;
      const int text = showCaptions_ ? b->Canvas().TextWidth(b->Caption()) + 8 : 0;
      // The caption stands under the picture, so the wider of the two decides: a picture of 16
      // asks for 23, text of 30 for 38, and 38 wins. With neither, the width is 8.
      w = std::max({image, text, 8});
    }
    // With 100 pixels and buttons of 23, four end at 92 and the fifth, ending at 115, wraps. The
    // last test keeps a button wider than the bar at the start of its row, as a new row would not
    // help.
    if (wrapable_ && x + w > area.Right && x > area.Left + indent_) {
      x = area.Left + indent_;
      y += buttonHeight_;
    }
    // The qualified call skips TToolButton::SetBounds, which would ask the bar for another layout.
    b->TControl::SetBounds(x, y, w, buttonHeight_);
    x += w;
  }
  if (autoSize_) {
    // y is the top of the last row, so its own height is added if it holds a button: two rows of
    // 22 give 22 + 22 = 44.
    const int rows = y - area.Top + (x > area.Left + indent_ ? buttonHeight_ : 0);
    // Height() less the area's height is what the edges take, and it is kept on top of the rows.
    // The width stays, so the row breaks just computed still hold.
    TControl::SetBounds(Left(), Top(), Width(), rows + (Height() - (area.Bottom - area.Top)));
  }
  laying_ = false;
}

void TToolBar::Paint() {
  TRect r{0, 0, Width(), Height()};
  const unsigned sides = (edgeBorders_ & ebLeft ? BF_LEFT : 0) | (edgeBorders_ & ebTop ? BF_TOP : 0) |
                         (edgeBorders_ & ebRight ? BF_RIGHT : 0) | (edgeBorders_ & ebBottom ? BF_BOTTOM : 0);
  // Each of the two lines is drawn on its own, as the old bar draws them.
  if (edgeOuter_ != esNone) Canvas().DrawEdge(r, EdgeOf(esNone, edgeOuter_), sides | BF_ADJUST);
  // The outer line's BF_ADJUST has already shrunk r on the drawn sides, so this one falls just
  // inside it; the order of the two calls matters.
  if (edgeInner_ != esNone) Canvas().DrawEdge(r, EdgeOf(edgeInner_, esNone), sides | BF_ADJUST);
  TWinControl::Paint();
}
