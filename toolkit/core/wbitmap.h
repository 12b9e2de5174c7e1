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
#include <vector>

#include "toolkit/core/proptable.h"
#include "toolkit/core/protocol.h"
#include "toolkit/core/wform.h"

class TWBitmap : public TComponent, public IWProtocol {
 public:
  static constexpr std::string_view kClassName = "TWBitmap";
  // owner: the window or one of its components.
  explicit TWBitmap(TComponent* owner);
  ~TWBitmap() override;
  static TWBitmap* CreateX(std::string_view name, TComponent* owner);
  static std::span<const TPropDesc<TWBitmap>> Table();

  TBitmap& Bmp() { return FBmp; }
  const TBitmap& Bmp() const { return FBmp; }
  const std::string& Bitmap() const { return FBitmap; }
  // Keeps the name and loads the bitmap of that name; one found nowhere
  // leaves the bitmap as it was.
  void SetBitmap(std::string_view name);

  // ---- protocol
  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  void LoadProps(const std::uint8_t* data, std::int32_t high);
  void FixSettingsIn(TPropStream& w) override;
  void FixSettings() override;
  bool NewSettingsIn(TPropStream& r) override;
  bool NewSettings() override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  void TransSetts() override;
  void ForwSettsIn(const TQYAVCL* values) override;
  void RegClass(QYFRE* m, bool flag) override { RegClassQYFRE(m, flag); }
  static void RegClassQYFRE(QYFRE* m, bool flag);
  const std::vector<std::uint8_t>& Snapshot() const { return FxProps; }

  TWForm* const FFrm;
  TWForm::ElBitmap* Fpnt = nullptr;
  std::string FName;

 private:
  TBitmap FBmp;
  std::string FBitmap;
  std::vector<std::uint8_t> FxProps;
};
