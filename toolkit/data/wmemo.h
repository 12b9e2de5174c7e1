// The memo (TWMemo): a multi-line text with a caption label on its left,
// whose whole text is one text field of one table row, read and written
// through a server cursor by the row's key.
//
//   auto* m = TWMemo::CreateX("NOTE", form, form, "Примечание"_w, "");
//   TWMemo::SetHandleDB(m, conn);
//   m->SetMemoSource("GOODS", 300);   // "select NOTE from GOODS", row 300
//   ...
//   TWMemo::SaveValue(m);             // the window's UpdateMemoValues on OK
//
// The memo's name is the field's name. Texts pass as they are (the server
// keeps memo texts in 1251). A save writes only after a load that succeeded
// and only a text that changed since; a refused write is reported with its
// code. The key hook OnKeyb is told the key-command code of every key, which
// then goes to the memo unchanged; Esc closes the window and is not typed.
//
// Properties (stream numbers and script registration "TWMEMO"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 TabStop, 14 Align, 15 Alignment, 16 Anchors,
// 17 BevelEdges, 18 BevelInner, 19 BevelKind, 20 BevelOuter, 21 BiDiMode,
// 22 BorderStyle, 23 Color, 25 Ctl3D, 26 DragCursor, 27 DragKind, 28 DragMode,
// 29 Enabled, 30 Font, 31 HideSelection, 32 ImeMode, 33 ImeName, 35 MaxLength,
// 36 OEMConvert, 37 ParentBiDiMode, 38 ParentColor, 39 ParentCtl3D,
// 40 ParentFont, 41 ParentShowHint, 43 ReadOnly, 44 ScrollBars, 45 ShowHint,
// 46 TabOrder, 47 Visible, 48 WantReturns, 49 WantTabs, 50 WordWrap,
// 52 Comment, 53 Caption (the label's), 54 Techno, 55 IncludeIn. All but
// Enabled and Visible are saved.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/data/wbound.h"

// The toolkit's memo bound to a text field.
class TWMemo : public TWLabeled<TWMemo, TMemo> {
 public:
  static constexpr std::string_view kClassName = "TWMemo";
  // Sees a key before the memo does and may change or drop it.
  using TOnKeyb = std::function<void(TWinControl* sender, std::int32_t& code)>;
  // Told the text RegenSelf may show; what it leaves there (not empty) is shown.
  using TTextMemo = std::function<void(TWMemo* memo, std::string& text)>;

  explicit TWMemo(TComponent* owner) : TWLabeled(owner) {}
  using TWLabeled::CreateX;  // name, owner, parent, caption of the label, hint
  static std::span<const TPropDesc<TWMemo>> Table();

  // ---- the text source
  static void SetHandleDB(TWMemo* s, std::int32_t conn) { s->FHdb = conn; }
  // Reads the field of the memo's name of row key of table through the window.
  void SetMemoSource(std::string_view table, std::int64_t key);
  void SaveValue() override;
  static void SaveValue(TWMemo* s) { s->SaveValue(); }
  const std::string& SourceSelect() const { return FSSel; }
  void RegenSelf() override;

  std::string Caption() const { return FLab ? FLab->Caption() : std::string(); }
  // A label that had no text, outside a stream, goes 5 pixels left of the memo.
  void SetCaption(std::string_view t);

  // ---- protocol
  TWOps PublishedOps() const override;
  void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;

  // ---- library handlers
  void WndProc(TMessage& m) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& ch) override;

  TOnKeyb FOnKeyb;
  TTextMemo FTextEdit;

 protected:
  bool LabelFollows() const override { return true; }

 private:
  std::int32_t FHdb = 0;
  std::string FSSel;
  std::int64_t FPKey = 0;
  bool FLoaded = false;     // the last load read the field
  std::string FLoadedText;  // what it read, or what was written since
};
