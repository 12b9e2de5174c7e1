// The bound check-list box (TWCheckListBox): the captions of an enumeration
// as items with a check each, bound to a set field of a window's record
// buffer: value i of the enumeration is bit i mod 8 of byte i div 8.
//
//   auto* c = TWCheckListBox::CreateX("DAYS", form, form, "Дни"_w, "");
//   c->SetDataPointer(2, rec.days, nullptr, &DaysEnum);   // items, then RegenSelf
//
// A check the user makes rewrites the whole set (and its key copy) before the
// user's check event runs; ReadOnly undoes it at once. Only the set's own
// bytes are read and written: items past them show unchecked. GridSourceField
// "GRID.FIELD" makes the box follow that field of the grid's current record,
// read only; with no record the last checks stay on view.
//
// Properties (stream numbers and script registration "TWCHECKLISTBOX"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 TabStop, 14 Align, 15 AllowGrayed, 16 Anchors,
// 17 BevelEdges, 18 BevelInner, 19 BevelOuter, 20 BevelKind, 21 BevelWidth,
// 22 BiDiMode, 23 BorderStyle, 24 Color, 25 Columns, 27 Ctl3D, 28 DragCursor,
// 29 DragKind, 30 DragMode, 31 Enabled, 32 Flat, 33 Font, 34 ImeMode,
// 35 ImeName, 36 IntegralHeight, 39 ParentBiDiMode, 40 ParentColor,
// 41 ParentCtl3D, 42 ParentFont, 43 ParentShowHint, 45 ShowHint, 46 Sorted,
// 47 Style, 48 TabOrder, 49 TabWidth, 50 Visible, 51 ReadOnly, 52 Comment,
// 54 Caption (the label's), 55 Techno, 56 IncludeIn, 57 SourceField,
// 58 GridSource, 59 GridSourceField. All but Enabled and Visible are saved.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/data/wbound.h"

// The toolkit's check list bound to a set field.
class TWCheckListBox : public TWBound<TWCheckListBox, TCheckListBox> {
 public:
  static constexpr std::string_view kClassName = "TWCheckListBox";
  explicit TWCheckListBox(TComponent* owner) : TWBound(owner) {}
  static TWCheckListBox* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                 std::string_view caption, std::string_view hint);
  static std::span<const TPropDesc<TWCheckListBox>> Table();
  TWKind WKind() const override { return TWKind::CheckListBox; }

  // The set's size in bytes, the set and its key copy (either may be null)
  // and the enumeration; then FillItems.
  void SetDataPointer(std::int32_t size, void* set, void* keyCopy, const HENUM* e);
  // The enumeration's captions after the items there, then RegenSelf.
  void FillItems();
  void RegenSelf() override;
  void ClickCheck() override;
  void SetEppHENUM(std::int32_t len, const HENUM* e) override;
  void SetGridSourceField(std::string_view v);

  std::string Caption() const { return FLab ? FLab->Caption() : std::string(); }
  void SetCaption(std::string_view t) {
    if (FLab) FLab->SetCaption(t);
  }
  int GetLabHeight() const;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  // The label n pixels above the box, centred over it with xC.
  void ComzInGroup(int n, bool xC) override;

  // ---- protocol
  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;

  // ---- library handlers
  void WndProc(TMessage& m) override;
  void KeyPress(char& ch) override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

  std::int32_t Fsiz = 0;

 private:
  void ShowNoRecord() override { TCheckListBox::SetCaption({}); }
  // Values the set holds: the enumeration's, at most 8 bits per byte.
  std::int32_t Bits() const;
  bool FReadOnly = false;
};
