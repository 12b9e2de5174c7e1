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

#include "platform/vcl/controls.h"

enum TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };
enum TScrollCode : std::uint8_t {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};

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

enum TProgressBarOrientation : std::uint8_t { pbHorizontal, pbVertical };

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
