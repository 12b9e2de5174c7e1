// The small bitmap buttons at an edit's right edge and the layout editor's
// mover frame.
//
// TCButton is the date edit's calendar button, TGButton the lookup edit's
// select and clear buttons. A button belongs to one edit: it stands at the
// edit's right edge (plus FAWidth for a lookup edit's second button), as high
// as the edit, scales with it, and travels in the edit's property stream,
// snapshot and settings as a nested object; the window itself only applies
// its anchors and registers its class.
//
//   auto* b = TCButton::CreateX(name + "_FCalBut", edit, owner, parent);
//   b->OnClick = [edit](TControl*) { edit->OpenCalendar(); };
//
// Properties (stream numbers and script registration "TCBUTTON", "TGBUTTON"):
// 2 Tag, 3 AlignWithMargins, 6 Width, 8 Cursor, 9 Hint, 11 HelpContext,
// 14 Align, 15 Anchors, 16 BiDiMode, 17 Cancel, 18 Caption, 20 Default,
// 21 DragCursor, 22 DragKind, 23 DragMode, 24 Enabled, 25 Font, 26 ModalResult,
// 27 ParentBiDiMode, 28 ParentFont, 29 ParentShowHint, 31 ShowHint,
// 32 TabOrder, 33 TabStop, 34 Visible, 37 Kind, 38 Layout, 39 Margin,
// 40 NumGlyphs, 41 Style, 42 Spacing, 43 Bitmap. All are in the snapshot but
// a TCButton's Visible, which follows its edit.
//
// TCBevel is laid over a control in the layout-editing mode: Ctrl and the left
// button move it or size it, and every new Left, Top, Width and Height goes to
// the control as messages 1027 to 1030 (wParam the value).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "toolkit/core/proptable.h"
#include "toolkit/core/protocol.h"
#include "toolkit/data/wedit.h"

class TWForm;

// The mover frame's messages to its control: 1026 the frame goes, 1027 Left,
// 1028 Top, 1029 Width, 1030 Height (wParam the value).
inline constexpr std::uint32_t WM_MOVERFREE = 1026, WM_MOVERFIRST = 1027;

// Where the buttons' Bitmap names are looked up: the BMP bytes of a program
// resource of that name, empty when none (resources/resources.h gives
// BitmapResource). Until a program installs one, no name gives a bitmap.
using TBitmapSource = std::string_view (*)(std::string_view name);
void SetEdButtonBitmaps(TBitmapSource source);

// The button beside an edit that opens a calendar or a guide.
class TEdButton : public TBitBtn, public IWProtocol {
 public:
  TEdButton(TComponent* owner, TWEdit* edit, bool guider);
  ~TEdButton() override;

  // ---- protocol, called by the owning edit (the window: ForAnchors, RegClass)
  TWOps PublishedOps() const override { return Ops({TWOp::ForAnchors, TWOp::RegClassQYFRE}); }
  void ForAnchors() override;
  void LoadPropsIn(TPropStream& r);
  void FixSettingsIn(TPropStream& w) override;
  bool NewSettingsIn(TPropStream& r) override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  void TransSettsIn(TPropStream& r, TSettsOut& out, std::string_view name) const;
  void ForwSettsIn(const TQYAVCL* values) override;
  void RegClass(QYFRE* m, bool flag) override;
  // The end of the edit's loading: design width and font size, the edit's
  // height and right edge.
  void AfterLoad();
  void Masht(TMashtMode mode) override;

  // ---- properties
  void SetWidthE(int v);
  void SetVisibleE(bool v);
  const std::string& Bitmap() const { return FBitmap; }
  // A name of no bitmap gives an empty glyph and a line in the exception log.
  void SetBitmap(std::string_view name);
  std::span<const TPropDesc<TEdButton>> Table() const;
  std::string_view ClassName() const { return FGuider ? "TGButton" : "TCButton"; }

  void WndProc(TMessage& m) override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

  bool FAnchorsLoaded = false;
  TAnchors FAnchorsLoad = 0;
  TWEdit* const FPar;
  TWForm* const FFrm;
  TMshProp FMPrp;
  std::int32_t FZWidth = -1;
  std::int32_t FAWidth = 0;
  const bool FGuider;

  static const TNestedOps OpsC, OpsG;

 private:
  std::string FBitmap;
  TWMS FMov;
};

// The calendar button of a date edit.
class TCButton : public TEdButton {
 public:
  TCButton(TComponent* owner, TWEdit* edit) : TEdButton(owner, edit, false) {}
  static TCButton* CreateX(std::string_view name, TWEdit* edit, TComponent* owner, TWinControl* parent);
  static void RegClassQYFRE(QYFRE* m, bool flag);
  TWKind WKind() const override { return TWKind::DateButton; }
};

// The guide button of a guided edit.
class TGButton : public TEdButton {
 public:
  TGButton(TComponent* owner, TWEdit* edit) : TEdButton(owner, edit, true) {}
  static TGButton* CreateX(std::string_view name, TWEdit* edit, TComponent* owner, TWinControl* parent);
  static void RegClassQYFRE(QYFRE* m, bool flag);
};

// Made by the layout editor over the control it moves; gives the control its
// Enabled back when freed.
class TCBevel : public TBevel {
 public:
  TCBevel(TComponent* owner, TWinControl* own);
  ~TCBevel() override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

  TWinControl* const FOwn;

 private:
  void Tell(std::uint32_t msg, int value);
  TWMS FMov;
  bool FEna;
};
