// The scroll bar and the progress bar: the object model.
#include "platform/vcl/stdctrls.h"

#include <algorithm>

#include "platform/vcl/face.h"

namespace {

int Clamp(int v, int lo, int hi) { return lo <= hi ? std::clamp(v, lo, hi) : v; }

}  // namespace

// ---- TScrollBar

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner, TFaceKind::ScrollBar) {
  SetBounds(0, 0, 121, 17);
  Apply();
}

void TScrollBar::SetKind(TScrollBarKind k) {
  if (k == kind_) return;
  kind_ = k;
  SetBounds(Left(), Top(), Height(), Width());  // turned, as the old library does
  Apply();
}

void TScrollBar::SetParams(int position, int min, int max) {
  position = Clamp(position, min, max);
  const bool changed = position != position_;
  min_ = min;
  max_ = max;
  position_ = position;
  Apply();
  if (changed && OnChange) OnChange(this);
}

void TScrollBar::SetPageSize(int v) {
  pageSize_ = std::max(0, v);
  Apply();
}

void TScrollBar::Scrolled(TScrollCode code, int position) {
  if (OnScroll) OnScroll(this, code, position);
  SetPosition(position);
}

void TScrollBar::Apply() {
  FaceScrollBarSet(Face(), kind_ == sbVertical, min_, max_, position_, pageSize_, SmallChange, LargeChange);
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner, TFaceKind::ProgressBar) {
  SetBounds(0, 0, 150, 16);
  Apply();
}

void TProgressBar::SetMin(int v) {
  min_ = v;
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
