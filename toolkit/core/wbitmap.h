// Named bitmaps of a window (TWBitmap): a bitmap loaded by the name of a
// bitmap resource, kept in its window's chain of named bitmaps, which the
// window draws itself (into grid cells, say) and whose name and bitmap name
// take part in the window's settings like a control's properties.
//
//   TWBitmap* tick = TWBitmap::CreateX("BMPTICK", form);
//   tick->LoadProps(kTick, sizeof kTick - 1);   // 3 Bitmap "ACTION_CHECK_BMP"
//   canvas.Draw(x, y, tick->Bmp());             // its transparent colour left out
//
// The window owns its named bitmaps and frees them with its other
// components; a named bitmap leaves the chain when freed. Settings find it
// by its name (FName, not the component name), which they may change. It is
// never scaled.
//
// Properties (stream numbers, script registration "TWBITMAP"): 2 Name,
// 3 Bitmap, both saved.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/core/wobject.h"

// A named bitmap a window holds for its controls, with streamed properties.
class TWBitmap : public TComponent, public TWStreamed<TWBitmap> {
 public:
  static constexpr std::string_view kClassName = "TWBitmap";
  // owner: the window or one of its components.
  explicit TWBitmap(TComponent* owner);
  ~TWBitmap() override;
  static TWBitmap* CreateX(std::string_view name, TComponent* owner);
  static std::span<const TPropDesc<TWBitmap>> Table();
  const std::string& SettsName() const { return FName; }

  TBitmap& Bmp() { return FBmp; }
  const TBitmap& Bmp() const { return FBmp; }
  const std::string& Bitmap() const { return FBitmap; }
  // Keeps the name and loads the bitmap of that name; one found nowhere
  // leaves the bitmap as it was.
  void SetBitmap(std::string_view name);

  TWForm::ElBitmap* Fpnt = nullptr;
  std::string FName;

 private:
  TBitmap FBmp;
  std::string FBitmap;
};
