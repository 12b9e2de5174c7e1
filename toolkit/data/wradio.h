// The bound radio group (TWRadioGroup): the captions of an enumeration as
// buttons, the chosen button's number kept in one byte of a window's record
// buffer, a caption label on its left.
//
//   auto* g = TWRadioGroup::CreateX("KIND", form, form, "Вид"_w, "");
//   g->SetDataPointer(&rec.kind, nullptr, &KindEnum);   // adds the buttons
//   g->RegenSelf();                                      // shows the byte
//   g->SetOnClick([](TControl*) { ... });                // after the byte is written
//
// The user's choice is written into the byte (and its key copy) before the
// user's click handler runs; ReadOnly refuses the choice. GridSourceField
// "GRID.FIELD" makes the group show that field of the grid's current record,
// read only; when the grid has no record the last choice stays on view. The
// grid sending the enumeration the group shows already adds nothing.
//
// Properties (stream numbers and script registration "TWRADIOGROUP"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 Align, 14 Anchors, 15 BiDiMode, 16 Caption (the frame's),
// 17 Color, 18 Columns, 19 Ctl3D, 20 DragCursor, 21 DragKind, 22 DragMode,
// 23 Enabled, 24 Font, 28 ParentBiDiMode, 29 ParentColor, 30 ParentCtl3D,
// 31 ParentFont, 32 ParentShowHint, 34 ShowHint, 35 TabOrder, 36 TabStop,
// 37 Visible, 38 Comment, 40 ReadOnly, 41 Techno, 42 IncludeIn,
// 43 SourceField, 44 GridSource, 45 GridSourceField. All but Enabled and
// Visible are saved.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "platform/vcl/extctrls.h"
#include "toolkit/data/wbound.h"

// The toolkit's radio group bound to an enumeration field.
class TWRadioGroup : public TWBound<TWRadioGroup, TRadioGroup> {
 public:
  static constexpr std::string_view kClassName = "TWRadioGroup";
  using TClick = std::function<void(TControl*)>;  // Called when the group is clicked.
  explicit TWRadioGroup(TComponent* owner);
  static TWRadioGroup* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                               std::string_view caption, std::string_view hint);
  static std::span<const TPropDesc<TWRadioGroup>> Table();

  // The byte, its key copy (either may be null) and the enumeration whose
  // captions are added as buttons after those there already.
  void SetDataPointer(void* value, void* keyCopy, const HENUM* e);
  // The byte's value becomes the choice; no click handler runs.
  void RegenSelf() override;
  void SetEppHENUM(std::int32_t len, const HENUM* e) override;
  void SetGridSourceField(std::string_view v);

  // The user's click handler; during creation the library's click event.
  const TClick& GetOnClick() const { return FOnClick; }
  void SetOnClick(TClick h);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  bool CanModify() override { return !FReadOnly; }

  // ---- protocol
  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;
  void WndProc(TMessage& m) override;

 private:
  void Clicked();
  TClick FOnClick;
  bool FyCreate = false;
  bool FReadOnly = false;
};
