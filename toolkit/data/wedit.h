// The bound edit (TWEdit): a single-line edit bound to one field of a
// window's record buffer, with its caption label on its left.
//
//   auto* e = TWEdit::CreateX("LOGIN", form, form, "Логин"_w, "");
//   e->SetDataPointer(fbtStrn, 20, rec.login, nullptr);   // a 20-character field
//   e->LoadProps(kLoginStream, sizeof kLoginStream - 1);
//   e->RegenSelf();                                        // shows the value
//
// The edit shows the field formatted by its base type, Letters and Decimals,
// converted from 866 to 1251, and writes every change of its text back into the
// field (edconv.h); a cleared number or date stores zero, and a text that does
// not convert leaves the field alone and the edit not Held, which a window
// checks with CheckTyped before it saves. While
// the value is empty and EmptyText is set, the edit shows that hint in grey
// italics; the hint never reaches the field. Esc closes the window (message
// 1543) unless the key hook OnKeyb changed its code.
//
// An edit can follow a grid of its window (weditgrid.h): show one of its
// columns (GridSourceField "GRID.FIELD", or "GRID._RQ" for its record counter),
// filter it by the typed text (GridLikeField) or show its search text
// (GridSearchSender).
//
// Properties (stream numbers and script registration "TWEDIT"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 TabStop, 14 Align, 15 Anchors, 16 AutoSelect, 17 AutoSize,
// 18 BevelEdges, 19 BevelInner, 20 BevelOuter, 21 BevelKind, 22 BevelWidth,
// 23 BiDiMode, 24 BorderStyle, 25 CharCase, 26 Color, 28 Ctl3D, 29 DragCursor,
// 30 DragKind, 31 DragMode, 32 Enabled, 33 EditMask, 34 Font, 35 ImeMode,
// 36 ImeName, 37 MaxLength, 38 ParentBiDiMode, 39 ParentColor, 40 ParentCtl3D,
// 41 ParentFont, 42 ParentShowHint, 45 ReadOnly, 46 ShowHint, 47 TabOrder,
// 49 Visible, 50 Comment (the caption label), 52 Letters, 53 Decimals,
// 54 Beveled, 55 GridSearchSender, 56 PasswordSymb, 57 Caption, 58 Informer,
// 59 EmptyText, 60 EmptyTextColor, 61 IncludeIn, 62 Techno, 63 SourceField,
// 64 GridSource, 65 GridSourceField, 66 GridLikeField, 67 GridLikeMin,
// 68 WidthType, 69 WidthText. Left, Top, Width, Height, Enabled, Font,
// ParentFont, Visible and Comment are design values only: not in the
// snapshot, never saved, never taken from user settings.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/fisa.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/data/edconv.h"
#include "toolkit/data/weditgrid.h"
#include "toolkit/data/wgrid.h"

class TWLabel;

// Whether an edit's width follows its design or its text.
enum TWidthType : std::uint8_t { wtmGeo, wtmTxt };
// Which font the group editing changes, and whether before or after the change.
enum TMFontInGroup : std::uint8_t { mfinSelf, mfinComm };
// Which font group editing changes: the current one, the one before the change or after it.
enum TEFontInGroup : std::uint8_t { efinGet, efinBef, efinAft };

// Copies of Letters and Decimals.
struct TUSTA {
  std::uint8_t dl1 = 0, dl2 = 0;
};

// The toolkit's data-bound edit: a masked edit tied to a field of a data handle.
class TWEdit : public TWControl<TWEdit, TMaskEdit>, public TEppField<TWEdit> {
 public:
  static constexpr std::string_view kClassName = "TWEdit";
  // The key hook: may change the key-command code.
  using TOnKeyb = std::function<void(TWinControl* sender, std::int32_t& code)>;
  // May change the text shown for the value.
  using TTextEdit = std::function<void(TWEdit* edit, std::string& text)>;

  explicit TWEdit(TComponent* owner);
  ~TWEdit() override;
  // Name, owner, parent, caption of the label and hint.
  static TWEdit* CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view caption,
                         std::string_view hint);

  // ---- binding
  // Base type, size (characters of a short string; 0 keeps the size), the
  // value's address and an optional address that gets a copy of every value
  // written. A long string (fbtLStr) binds a std::string.
  void SetDataPointer(FINBAT fbt, std::int32_t size, void* value, void* keyCopy);
  virtual void RegenSelf() override;
  void SetEppPropers(std::string_view field, std::int32_t ofs, std::uint8_t fbt, std::int32_t len) override;
  // The grid's search text (866) shown, and stored into a short-string field.
  void ShowSearchText(std::string_view dos);
  TEdField Field() const { return {Ffbt, Fsst, Ffld}; }
  bool Bound() const { return Ffld != nullptr; }
  // The field holds what the edit shows: false while a typed text did not
  // convert (the field keeps its last value meanwhile).
  bool Held() const { return !Ffld || !FUnheld; }
  // Held, or else a box names the field and the text and the edit takes the
  // focus: what a window runs before it takes the field's value as typed.
  bool CheckTyped();

  // ---- the virtual slots of the edit
  virtual void SetLetters(std::int32_t n);
  virtual void SetDecimals(std::int32_t n);
  virtual void TopChanged(int v) { (void)v; }
  virtual void LeftChanged(int v) { (void)v; }
  virtual void WidthDragged() {}
  void SetVisible(bool v) override;
  virtual void SetEnabled(bool v);
  virtual void ValueChanged(TControl* sender);
  virtual void DragStarted(int x, int y) { (void)x, (void)y; }
  virtual void DragMoved(int x, int y) { (void)x, (void)y; }
  void Masht(TMashtMode mode) override;

  // ---- properties with more than a store
  virtual void SetLeft(int v);
  virtual void SetTop(int v);
  void SetWidth(int v);
  virtual void SetHeight(int v);
  void SetColor(TColor c);
  virtual void SetReadOnly(bool v);
  virtual void SetAnchors(TAnchors a);
  virtual void SetParent(TWinControl* p);
  std::string Caption() const;
  void SetCaption(std::string_view t);
  bool Beveled() const { return FBevel.get() != nullptr; }
  void SetBeveled(bool v);
  bool Informer() const { return FInformer; }
  void SetInformer(bool v);
  const std::string& EmptyText() const { return FEmptyText; }
  void SetEmptyText(std::string_view t);
  TColor EmptyTextColor() const { return FEmptyTextColor; }
  void SetEmptyTextColor(TColor c);
  std::int32_t GridLikeMin() const { return FGridLikeMin > 1 ? FGridLikeMin : 2; }
  void SetGridLikeMin(std::int32_t n) { FGridLikeMin = n > 1 ? n : 2; }
  char PasswordSymb() const { return PasswordChar(); }
  void SetPasswordSymb(char c) { SetPasswordChar(c); }
  const std::string& GridSource() const { return FGridSource; }
  void SetGridSource(std::string_view name);
  const std::string& GridSourceField() const { return FGridSourceField; }
  void SetGridSourceField(std::string_view v);
  const std::string& GridLikeField() const { return FGridLikeField; }
  void SetGridLikeField(std::string_view v);
  const std::string& GridSearchSender() const { return FGridSearchSender; }
  void SetGridSearchSender(std::string_view name);
  std::int32_t Letters() const { return FLen; }
  std::int32_t Decimals() const { return Fdcl; }
  // Text width of the label's caption; 0 without label.
  int LabLen() const;
  TWLabel* Comment() const { return FLab; }
  TWForm* PropsFixer() const { return FFrm; }
  TWForm* PropsLoader() const { return FFrm; }
  bool Empty() const { return FEmpty; }

  // ---- protocol (tables of the edit and of the classes built on it, each
  // naming itself through SettsClass)
  virtual std::span<const TPropDesc<TWEdit>> PropTable() const { return Table(); }
  static std::span<const TPropDesc<TWEdit>> Table();
  // The edit's rows up to number last, Height saved, then extra: the tables
  // of the classes built on the edit.
  static std::vector<TPropDesc<TWEdit>> RowsUpTo(std::uint8_t last, std::initializer_list<TPropDesc<TWEdit>> extra);
  static void RegClassQYFRE(QYFRE* m, bool flag);
  TWOps PublishedOps() const override;
  virtual void LoadPropsIn(TPropStream& r);
  void LoadProps(const std::uint8_t* data, std::int32_t high);
  virtual void AfterLoad();
  void ForAnchors() override;
  void FixSettingsIn(TPropStream& w) override;
  bool NewSettingsIn(TPropStream& r) override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  // The block under another name, only when a value changed (nested edits).
  void TransSettsIn(TPropStream& r, TSettsOut& out, std::string_view name);
  void ForwSettsIn(const TQYAVCL* values) override;
  void RegClass(QYFRE* m, bool flag) override;
  void ForwSettsEnd() override;
  void EnabledA(bool on) override { SetEnabled(on); }
  int RowTop() const override { return Top(); }
  int RowHeight() const override { return Height(); }
  // Moves by (x - x0, y - y0); places the label n pixels before the edit
  // (centred on it with yC); the fonts of the group editing.
  void MoveInGroup(int x, int y, int x0, int y0) override;
  void ComzInGroup(int n, bool yC) override;
  // The edit's font, or its label's keeping the gap FZaz between them.
  TFont* FontInGroup(TMFontInGroup m, TEFontInGroup e);
  TFont* GroupFont(std::uint8_t m, std::uint8_t e) override {
    return FontInGroup(TMFontInGroup(m), TEFontInGroup(e));
  }
  void PopAnchors();

  // ---- library handlers
  void Change() override;
  void Clear() override;
  void WndProc(TMessage& m) override;
  void KeyPress(char& ch) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void Click() override;
  void DoEnter() override;

  TOnKeyb FOnKeyb;
  TTextEdit FTextEdit;
  std::function<void(TWEdit*)> FChangeValue;
  TWidthType FWidthType = wtmGeo;
  std::string FWidthText;
  std::string FSourceField;
  std::int32_t FZColor = -1;
  std::int32_t FZDeltaWidth = 0;
  std::int32_t FLeftMost = 0;
  std::int32_t FZaz = 0;
  bool FyLoadLeft = false;
  bool FEnabled = false;
  bool FAutoSize = false;
  TUSTA Fusta;
  std::int32_t FEppOfs = 0;
  IEppGrid* FGridObj = nullptr;
  TWMS FMov;

 protected:
  // Name, label, parent, hint and place of a new edit (the rest of CreateX).
  void InitX(std::string_view name, TWinControl* parent, std::string_view caption, std::string_view hint);
  // Shows the hint text's look, or the value's.
  void SetEmptyLook(bool on);
  // The hint goes before typed text; it comes back when the text empties.
  void LeaveEmpty();
  void ShowEmptyText();
  // Text set by the edit itself, never written into the field.
  void SetTextDetached(std::string_view t);
  void UpdateLikeFilter();
  // Writes the key copy too; false when the text does not convert.
  bool WriteBack(std::string_view text);
  // The grid has no record: the edit empties.
  void ShowNoRecord() override { SetText({}); }
  friend class TEppField<TWEdit>;  // follows the grid's record with Ffld

  TWLabel* FLab = nullptr;
  TGuarded<TBevel> FBevel;
  std::string FGridSearchSender;
  bool FEmpty = false;
  bool FUnheld = false;  // the typed text did not convert
  std::string FEmptyText;
  TColor FEmptyTextColor = 12632256;
  TColor FEmptyBaseColor = clWindowText;
  bool FEmptyBaseItali = false;
  bool FInformer = false;
  std::int32_t FLen = 0;
  std::int32_t Fdcl = 0;
  FINBAT Ffbt = fbtNone;
  std::int32_t Fsst = 0;
  void* Ffld = nullptr;
  void* FfldK = nullptr;
  std::vector<std::uint8_t> FOwnBuf;  // the like edit's own 256-byte value
  std::string FGridSource;
  std::string FGridSourceField;
  std::string FGridLikeField;
  std::int32_t FGridLikeMin = 2;
};

// The shown number edits under root whose value is wider than their text area,
// partly out of sight: one line per edit, "NAME: value cut". Window tests check
// each window with it at every screen size the program supports.
std::vector<std::string> CutNumberEdits(TWinControl* root);
