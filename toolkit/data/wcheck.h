// The bound check box (TWCheckBox): a check box whose size follows its
// caption, with a separate label (Comment), bound to one byte of a window's
// record buffer that holds its state (0 unchecked, 1 checked, 2 grayed).
//
//   auto* c = TWCheckBox::CreateX("ACTIVE", form, form, "Активен"_w, "");
//   c->SetDataPointer(fbtBool, 1, &rec.active, nullptr);
//   c->RegenSelf();                     // shows the byte
//
// Every change of the state, by the user or by code, is written into the byte
// (and its key copy) before the box shows it and before the click event runs.
// ReadOnly refuses the user's clicks. GridSourceField "GRID.FIELD" makes the
// box follow that field of the grid's current record, read only; with no
// record it shows unchecked and writes nothing.
//
// Properties (stream numbers and script registration "TWCHECKBOX"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 8 Cursor, 9 Hint, 11 HelpContext,
// 13 TabStop, 15 Align, 16 Alignment, 17 AllowGrayed, 18 Anchors, 19 BiDiMode,
// 20 Caption, 22 Color, 24 Ctl3D, 25 DragCursor, 26 DragKind, 27 DragMode,
// 28 Enabled, 29 Font, 30 ParentBiDiMode, 31 ParentColor, 32 ParentCtl3D,
// 33 ParentFont, 34 ParentShowHint, 36 ShowHint, 38 TabOrder, 39 Visible,
// 41 ReadOnly, 42 Comment, 44 IncludeIn, 45 Techno, 46 SourceField,
// 47 GridSource, 48 GridSourceField. All but Enabled and Visible are saved.
#pragma once

#include <span>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/data/wbound.h"
#include "toolkit/data/wedit.h"

// The state of a check box is the message the box sees before it shows a
// state; 1037 makes it fit its size to its caption again.
inline constexpr std::uint32_t WM_WFITSIZE = 1037;

// The toolkit's check box bound to a Boolean field.
class TWCheckBox : public TWBound<TWCheckBox, TCheckBox> {
 public:
  static constexpr std::string_view kClassName = "TWCheckBox";
  explicit TWCheckBox(TComponent* owner) : TWBound(owner) {}
  static TWCheckBox* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                             std::string_view caption, std::string_view hint);
  static std::span<const TPropDesc<TWCheckBox>> Table();

  // Base type and size are kept only; the byte and the key copy may be null.
  void SetDataPointer(FINBAT fbt, std::int32_t size, void* value, void* keyCopy);
  void RegenSelf() override;
  void SetEppPropers(std::string_view field, std::int32_t ofs, std::uint8_t fbt, std::int32_t len) override;
  void SetGridSourceField(std::string_view v);

  const std::string& Caption() const { return TCheckBox::Caption(); }
  // The box's own text; the width becomes that of the text and "___".
  void SetCaption(std::string_view t);
  // Height of the caption; width of the check mark, four borders, a blank and the caption.
  void FitCheckBoxSize();
  // The box keeps no room for a label at its left.
  int GetLabLen() const { return 0; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }

  // ---- protocol
  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  void ForwSettsEnd() override { FitCheckBoxSize(); }
  void Masht(TMashtMode mode) override;
  TFont* FontInGroup(TMFontInGroup m, TEFontInGroup e);
  TFont* GroupFont(std::uint8_t m, std::uint8_t e) override {
    return FontInGroup(TMFontInGroup(m), TEFontInGroup(e));
  }
  void ComzInGroup(int, bool) override {}

  // ---- library handlers
  void Toggle() override;
  void WndProc(TMessage& m) override;
  void KeyPress(char& ch) override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

  FINBAT Ffbt = fbtNone;
  std::int32_t Fsst = 0;

 private:
  void ShowNoRecord() override { SetChecked(false); }
  bool FReadOnly = false;
  int FLabDx = 0, FLabDy = 0;  // the label's offset while the layout editor moves the box
};
