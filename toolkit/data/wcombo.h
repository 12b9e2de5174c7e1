// The bound combo box (TWComboBox): the captions of an enumeration as items,
// the chosen item's number kept in one byte of a window's record buffer, a
// caption label on its left. Without a binding a window fills it itself (the
// sign-in's login list).
//
//   auto* c = TWComboBox::CreateX("KIND", form, form, "Вид"_w, "");
//   c->SetDataPointer(&rec.kind, nullptr, &KindEnum);   // items, then RegenSelf
//   c->OnChange = [](TControl*) { ... };                // after the byte is written
//
// A change writes the item's number (255 for none) into the byte and its key
// copy before the user's change handler runs. ReadOnly disables the box (not
// its label). GridSourceField "GRID.FIELD" makes it show that field of the
// grid's current record in the simple style; it then writes nothing, since
// the byte lies in the grid's frame; with no record it shows no text.
//
// Properties (stream numbers and script registration "TWCOMBOBOX"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 Align, 14 BevelEdges, 15 BevelInner, 16 BevelKind,
// 17 BevelOuter, 18 Style, 19 Anchors, 20 BiDiMode, 21 CharCase, 22 Color,
// 24 Ctl3D, 25 DragCursor, 26 DragKind, 27 DragMode, 28 DropDownCount,
// 29 Enabled, 30 Font, 31 ImeMode, 32 ImeName, 34 ItemIndex, 35 MaxLength,
// 36 ParentBiDiMode, 37 ParentColor, 38 ParentCtl3D, 39 ParentFont,
// 40 ParentShowHint, 42 ShowHint, 43 Sorted, 44 TabOrder, 45 TabStop, 46 Text,
// 47 Visible, 49 ReadOnly, 50 Comment, 52 Caption (the label's), 53 Techno,
// 54 IncludeIn, 55 SourceField, 56 GridSource, 57 GridSourceField. All but
// Enabled and Visible are saved.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/data/wbound.h"

// The toolkit's combo box bound to an enumeration field.
class TWComboBox : public TWBound<TWComboBox, TComboBox> {
 public:
  static constexpr std::string_view kClassName = "TWComboBox";
  explicit TWComboBox(TComponent* owner);
  using TWLabeled::CreateX;  // name, owner, parent, caption of the label, hint
  static std::span<const TPropDesc<TWComboBox>> Table();

  // The byte, its key copy (either may be null) and the enumeration; then FillItems.
  void SetDataPointer(void* value, void* keyCopy, const HENUM* e);
  // The enumeration's captions after the items there, then RegenSelf.
  void FillItems();
  // The byte's value becomes the chosen item (255: none); raises nothing.
  void RegenSelf() override;
  void SetEppHENUM(std::int32_t len, const HENUM* e) override;
  void SetGridSourceField(std::string_view v);

  std::string Caption() const { return FLab ? FLab->Caption() : std::string(); }
  void SetCaption(std::string_view t) {
    if (FLab) FLab->SetCaption(t);
  }
  bool ReadOnly() const { return FReadOnly; }
  // The box itself (not its label) is disabled while read only.
  void SetReadOnly(bool v);
  // The label n pixels before the box, centred on its height with yC.
  void ComzInGroup(int n, bool yC) override;

  // ---- protocol
  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;

  // ---- library handlers
  void Change() override;
  void WndProc(TMessage& m) override;
  void KeyPress(char& ch) override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

 private:
  void ShowNoRecord() override { SetText({}); }
  bool FReadOnly = false;
  bool FGridLinked = false;
  int FLabDx = 0, FLabDy = 0;
};
