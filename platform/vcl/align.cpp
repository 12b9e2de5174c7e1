// The alignment engine: aligned children along their parent's client edges,
// and anchored ones kept where their anchors hold them.
//
// Aligned children are placed in the order alTop, alBottom, alLeft, alRight,
// alClient, each group sorted by position (tops from the top, bottoms from the
// bottom, and so on), so that a control shown again or moved by code goes
// back to the place its position gives it among the others of its kind. A
// control with AlignWithMargins keeps the default margin of 3 pixels on every
// side from the edges and from its neighbours (at the parent's next realign).
#include <algorithm>
#include <vector>

#include "platform/vcl/controls.h"

namespace {

constexpr int kAlignMargin = 3;  // each side of a control aligned with margins

// True when a goes before b among controls aligned the same way. On a tie the
// control already listed keeps its place for top and left, and gives it up
// for bottom and right.
bool InsertBefore(const TControl* a, const TControl* b, TAlign al) {
  switch (al) {
    case alTop: return a->Top() < b->Top();
    case alBottom: return a->Top() + a->Height() >= b->Top() + b->Height();
    case alLeft: return a->Left() < b->Left();
    case alRight: return a->Left() + a->Width() >= b->Left() + b->Width();
    default: return false;
  }
}

}  // namespace

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  const TAlign old = align_;
  align_ = a;
  // From one side of the parent to a side across it: the width and height swap.
  auto sideways = [](TAlign x) { return x == alLeft || x == alRight; };
  auto upright = [](TAlign x) { return x == alTop || x == alBottom; };
  if ((sideways(old) && upright(a)) || (upright(old) && sideways(a))) {
    anchorMove_ = true;
    SetBounds(left_, top_, height_, width_);
    anchorMove_ = false;
  }
  if (parent_ && (old != alNone || a != alNone)) parent_->AlignControls(a != alNone ? this : nullptr);
}

void TControl::SetAnchors(TAnchors a) {
  anchors_ = a & (akLeft | akTop | akRight | akBottom);
  UpdateAnchorRules();
}

// After a move by code or a change of anchors: the rule the next parent resize uses.
void TControl::UpdateAnchorRules() {
  if (anchorMove_ || !parent_) return;
  if (anchors_ == (akLeft | akTop)) {
    ruleParentW_ = ruleParentH_ = 0;
    return;
  }
  auto rule = [](TAnchors a, TAnchors nearSide, TAnchors farSide, int pos, int size) {
    if (a & farSide) return (a & nearSide) ? size : pos;
    return pos + size / 2;
  };
  ruleX_ = rule(anchors_, akLeft, akRight, left_, width_);
  ruleY_ = rule(anchors_, akTop, akBottom, top_, height_);
  ruleParentW_ = parent_->ClientWidth();
  ruleParentH_ = parent_->ClientHeight();
}

// An aligned control moved, shown or hidden by code: the parent places it again.
void TControl::RequestAlign() {
  if (parent_ && align_ != alNone) parent_->AlignControls(this);
}

void TControl::AlignedBounds(int left, int top, int width, int height) {
  anchorMove_ = true;
  SetBounds(left, top, width, height);
  anchorMove_ = false;
}

// Follows the anchors after the parent's client size changed.
void TControl::Anchor() {
  if (ruleParentW_ == 0 || ruleParentH_ == 0) return;
  int l = left_, t = top_, w = width_, h = height_;
  auto axis = [](TAnchors a, TAnchors nearSide, TAnchors farSide, int rule, int parentNow, int parentThen,
                 int& pos, int& size) {
    if (a & farSide) {
      if (a & nearSide) size = parentNow - (parentThen - rule);
      else pos = parentNow - (parentThen - rule);
    } else if (!(a & nearSide)) {
      pos = MulDiv(rule, parentNow, parentThen) - size / 2;
    }
  };
  axis(anchors_, akLeft, akRight, ruleX_, parent_->ClientWidth(), ruleParentW_, l, w);
  axis(anchors_, akTop, akBottom, ruleY_, parent_->ClientHeight(), ruleParentH_, t, h);
  AlignedBounds(l, t, w, h);
}

void TWinControl::AlignControls(TControl* first) {
  if (aligning_) return;
  aligning_ = true;
  TRect r{0, 0, ClientWidth(), ClientHeight()};
  AdjustClientRect(r);
  std::vector<TControl*> list;
  for (TAlign al : {alTop, alBottom, alLeft, alRight, alClient}) {
    list.clear();
    if (first && first->Align() == al && first->Visible()) list.push_back(first);
    for (TControl* c : controls_) {
      if (c == first || c->Align() != al || !c->Visible()) continue;
      auto at = list.begin();
      while (at != list.end() && !InsertBefore(c, *at, al)) ++at;
      list.insert(at, c);
    }
    for (TControl* c : list) {
      // w and h are the room the control takes, its margins included.
      const int m = c->AlignWithMargins ? kAlignMargin : 0;
      int w = r.Right - r.Left, h = r.Bottom - r.Top;
      if (w < 0 || al == alLeft || al == alRight) w = c->Width() + 2 * m;
      if (h < 0 || al == alTop || al == alBottom) h = c->Height() + 2 * m;
      int x = r.Left, y = r.Top;
      if (al == alTop) r.Top += h;
      else if (al == alBottom) y = r.Bottom -= h;
      else if (al == alLeft) r.Left += w;
      else if (al == alRight) x = r.Right -= w;
      c->AlignedBounds(x + m, y + m, std::max(w - 2 * m, 0), std::max(h - 2 * m, 0));
      // A control that kept another size than asked gives the difference back.
      if (al == alTop) r.Top -= h - c->Height() - 2 * m;
      else if (al == alBottom) r.Bottom += h - c->Height() - 2 * m;
      else if (al == alLeft) r.Left -= w - c->Width() - 2 * m;
      else if (al == alRight) r.Right += w - c->Width() - 2 * m;
    }
  }
  for (TControl* c : controls_)
    if (c->Align() == alNone) c->Anchor();
  if (!layingOutFor_) AlignRest(r);  // what is left is told of the real client area only
  aligning_ = false;
}

void TWinControl::LayOutFor(int clientWidth, int clientHeight, const std::function<void()>& place) {
  const int width = width_, height = height_;
  const TRect b = Borders();
  width_ = ClampSize(clientWidth) + b.Left + b.Right;
  height_ = ClampSize(clientHeight) + b.Top + b.Bottom;
  layingOutFor_ = true;
  place();
  layingOutFor_ = false;
  width_ = width;
  height_ = height;
  AlignControls(nullptr);
}
