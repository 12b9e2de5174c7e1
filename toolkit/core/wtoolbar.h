// The toolkit's tool bar (TWToolBar): the library's tool bar with the control
// protocol and named items. Each item (TWToolButton) wraps one library tool
// button that the bar owns and shows; code and streams reach an item by its
// name:
//
//   auto* bar = new TWToolBar(form);          // no CreateX: code places it
//   bar->SetName("TOOLS");
//   bar->SetParent(form);
//   bar->LoadProps(kBar, sizeof kBar - 1);     // records 47: items SAVE, FIND
//   bar->ButtonByName("SAVE")->Button()->OnClick = ...;
//
// Items come from a stream's records 47 (each begins with the item's Name),
// from settings objects "+ ToolButton<TWToolButton>;" that begin with
// Name="...", and from AppendButton; none is ever removed. A name is matched
// byte for byte; a name the library refuses for a component of the bar (no
// identifier, or another component's name in other letter case) appends
// nothing: the record or object is skipped with a warning box and the rest
// still applies. An item's Bitmap adds one picture to the bar's image list,
// which takes ButtonWidth x ButtonHeight as they are at the first one.
//
// Everything of the bar is saved: its snapshot holds its rows in ascending
// order with one record 47 per item (in chain order) between 45 and 48; the
// settings block of a changed bar holds a nested block per changed item,
// its Name line first. The bar does not scale. Items go before their
// buttons, since an item frees its button's pop-up menu.
//
// Bar properties (stream numbers, script registration "TWTOOLBAR"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 Align, 14 Anchors, 15 AutoSize, 16 BorderWidth,
// 17 ButtonHeight, 18 ButtonWidth, 19 Caption, 20 Color, 22 Ctl3D,
// 23 Customizable, 25 DrawingStyle, 26 EdgeBorders, 27 EdgeInner,
// 28 EdgeOuter, 29 Enabled, 30 Flat, 31 GradientEndColor,
// 32 GradientStartColor, 33 HideClippedButtons, 35 HotTrackColor, 37 Indent,
// 38 List, 42 ShowCaptions, 43 AllowTextButtons, 44 Transparent, 45 Wrapable,
// 47 ToolButton, 48 Techno. Item properties ("TWTOOLBUTTON"): 1 Name,
// 2 AutoSize, 3 Hint, 4 Bitmap, 5 Style, 6 Width, 7 Visible.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/vcl/comctrls.h"
#include "toolkit/core/wcontrol.h"

class TWToolBar;

// An item of a tool bar: its button, which the bar owns, and the name of the
// item's bitmap.
class TWToolButton {
 public:
  static constexpr std::string_view kClassName = "TWToolButton";
  explicit TWToolButton(TWToolBar* own);
  ~TWToolButton();
  TWToolButton(const TWToolButton&) = delete;
  TWToolButton& operator=(const TWToolButton&) = delete;

  TWToolBar* Bar() const { return FOwn; }
  // Null once the button is gone.
  TToolButton* Button() const { return FData.get(); }
  std::string Name() const;
  // The library's naming of the bar's component; false when refused.
  bool SetName(std::string_view name);
  const std::string& Bitmap() const { return FBitmap; }
  // Keeps the name and adds its picture to the bar's images for the button.
  void SetBitmap(std::string_view name);

  static std::span<const TPropDesc<TWToolButton>> Table();
  static void RegClassQYFRE(QYFRE* m, bool flag);

 private:
  TWToolBar* const FOwn;
  TGuarded<TToolButton> FData;
  std::string FBitmap;
};

// The toolkit's tool bar with its buttons.
class TWToolBar : public TWControl<TWToolBar, TToolBar> {
 public:
  static constexpr std::string_view kClassName = "TWToolBar";
  explicit TWToolBar(TComponent* owner);
  ~TWToolBar() override;
  static std::span<const TPropDesc<TWToolBar>> Table();

  // ---- items, in chain order
  // A new item at the end; its button gets FOnClickButton.
  TWToolButton* AppendButton();
  // The item of exactly this name; appended and named when there is none.
  // Null, with nothing appended, when the library refuses the name.
  TWToolButton* ButtonByName(std::string_view name);
  TWToolButton* FirstButton();
  TWToolButton* NextButton();
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  TWToolButton* Item(int i) const { return FItems[static_cast<std::size_t>(i)].get(); }
  // The picture of the item's Bitmap, added to the images (made at the first).
  void AddButtonImage(TWToolButton& item);

  // Given to the buttons of items appended after it is set.
  std::function<void(TControl*)> FOnClickButton;

  // ---- protocol
  TWOps PublishedOps() const override;
  // A stream or settings object fills the bar held: its buttons are placed
  // once, after the last item.
  void LoadPropsIn(TPropStream& r);
  void FixSettingsIn(TPropStream& w) override;
  bool NewSettingsIn(TPropStream& r) override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  void ForwSettsIn(const TQYAVCL* values) override;
  void RegClass(QYFRE* m, bool flag) override { RegClassQYFRE(m, flag); }
  static void RegClassQYFRE(QYFRE* m, bool flag);

  // The item a stream record or settings object names: ButtonByName, with a
  // warning box when the name is refused.
  TWToolButton* NamedItem(std::string_view name);

 private:
  std::vector<std::unique_ptr<TWToolButton>> FItems;
  std::unordered_map<const TComponent*, TWToolButton*> FItemOf;  // each item by its button
  std::size_t FCurrToolButton = 0;
};
