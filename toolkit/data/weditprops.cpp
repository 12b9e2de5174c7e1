// The bound edit's property table and its settings protocol: what the design
// stream sets, what the snapshot holds, the settings lines and the script
// registration "TWEDIT".
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/data/weditnames.h"
#include "toolkit/data/wedit.h"

namespace {

using Row = TPropDesc<TWEdit>;
using namespace editnames;

// Describes the edit's properties as table rows of getter and setter pointers, which the settings
// calls and the script registration further down walk instead of naming properties themselves.
// Small builders fill one kind of row each, kRows lists the rows in ascending number, and RowsUpTo
// copies a leading part of them for a table that adds rows of its own. The lambdas capture
// nothing, so they convert to plain function pointers and the edit always arrives as an argument.
constexpr Row Int(std::uint8_t num, std::string_view name, bool saved, std::int32_t (*get)(const TWEdit&),
                  void (*set)(TWEdit&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcInt, .saved = saved, .get = get, .set = set};
}
// Booleans travel through the same int32 slots as integers, so the setters test v != 0 and any
// nonzero value counts as true. The getter may be null: Enabled, ParentFont and Visible can be set
// but not read back here, and those rows pass saved = false.
constexpr Row Bool(std::uint8_t num, std::string_view name, bool saved, std::int32_t (*get)(const TWEdit&),
                   void (*set)(TWEdit&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcBool, .saved = saved, .get = get, .set = set};
}
// Strings use the separate getS and setS pair, leaving get and set at their defaults. The getter
// returns a string by value, so the result does not depend on the edit staying unchanged. There is
// no saved parameter because these rows are always saved.
constexpr Row Str(std::uint8_t num, std::string_view name, std::string (*get)(const TWEdit&),
                  void (*set)(TWEdit&, std::string_view)) {
  return {.num = num, .name = name, .code = pcStr, .saved = true, .getS = get, .setS = set};
}
// The value passes as its ordinal, and names turns it into text, so the order of names has to
// match the enumeration. The row keeps only a span, not a copy, so the array must outlive the
// table; the arrays in use here have static storage.
constexpr Row Enum(std::uint8_t num, std::string_view name, std::string_view type,
                   std::span<const std::string_view> names, std::int32_t (*get)(const TWEdit&),
                   void (*set)(TWEdit&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcEnum, .saved = true, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}
// Differs from Enum in its code, pcSet: one int32 carries the whole set, while type and names
// describe a single element. That is why the Anchors row gives TAnchorKind as its type although
// its setter casts the value to TAnchors.
constexpr Row Set(std::uint8_t num, std::string_view name, std::string_view type,
                  std::span<const std::string_view> names, std::int32_t (*get)(const TWEdit&),
                  void (*set)(TWEdit&, std::int32_t)) {
  return {.num = num, .name = name, .code = pcSet, .saved = true, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}

// The stream's Anchors wait for ForAnchors; user settings apply them at once.
void AnchorsOf(TWEdit& e, std::int32_t v) {
  // While the form is loading, the value is only parked. The flag is raised whatever the value is,
  // so an empty set of 0 from the stream still counts as given.
  if (e.FFrm && e.FFrm->Loading()) {
    e.FAnchorsLoaded = true;
    e.FAnchorsLoad = static_cast<TAnchors>(v);
  } else {
    // An edit that has no form yet takes this path too, since there is no loading to wait for.
    e.SetAnchors(static_cast<TAnchors>(v));
  }
}

// Enum has no parameter for enumWritten, so the row is built first and adjusted afterwards. The
// names array keeps its six entries, while the limit of 2 covers ordinals 0 and 1. As this
// function is not constexpr, kRows is const rather than constexpr and may be filled only at
// program start, so static initializers in other files should not rely on it.
Row BorderStyleRow() {
  Row r = Enum(24, "BorderStyle", "TFormBorderStyle", kBorderStyleNames,
               [](const TWEdit& e) -> std::int32_t { return e.BorderStyle(); },
               [](TWEdit& e, std::int32_t v) { e.SetBorderStyle(static_cast<TBorderStyle>(v)); });
  r.enumWritten = 2;  // an edit's settings name only bsNone and bsSingle
  return r;
}

// Numbers must stay ascending, because RowsUpTo stops at the first one above its limit; gaps such
// as 10 and 12 are harmless. Rows that call a Set method run the edit's own logic, while the
// others, such as Tag or FTechno, just store the field. PasswordSymb is read through uint8_t so
// that a character with code 224 yields 224, not -32 where char is signed. Font and Comment hand
// out a void pointer, so the object must be of the type that the nested Ops beside it expects.
const Row kRows[] = {
    Int(2, "Tag", true, [](const TWEdit& e) { return static_cast<std::int32_t>(e.Tag); },
        [](TWEdit& e, std::int32_t v) { e.Tag = v; }),
    Bool(3, "AlignWithMargins", true, [](const TWEdit& e) -> std::int32_t { return e.AlignWithMargins; },
         [](TWEdit& e, std::int32_t v) { e.AlignWithMargins = v != 0; }),
    Int(4, "Left", false, [](const TWEdit& e) -> std::int32_t { return e.Left(); },
        [](TWEdit& e, std::int32_t v) { e.SetLeft(v); }),
    Int(5, "Top", false, [](const TWEdit& e) -> std::int32_t { return e.Top(); },
        [](TWEdit& e, std::int32_t v) { e.SetTop(v); }),
    Int(6, "Width", false, [](const TWEdit& e) -> std::int32_t { return e.Width(); },
        [](TWEdit& e, std::int32_t v) { e.SetWidth(v); }),
    Int(7, "Height", false, [](const TWEdit& e) -> std::int32_t { return e.Height(); },
        [](TWEdit& e, std::int32_t v) { e.SetHeight(v); }),
    Int(8, "Cursor", true, [](const TWEdit& e) -> std::int32_t { return e.Cursor(); },
        [](TWEdit& e, std::int32_t v) { e.SetCursor(static_cast<std::int16_t>(v)); }),
    Str(9, "Hint", [](const TWEdit& e) { return e.Hint(); }, [](TWEdit& e, std::string_view v) { e.SetHint(v); }),
    Int(11, "HelpContext", true, [](const TWEdit& e) { return e.HelpContext; },
        [](TWEdit& e, std::int32_t v) { e.HelpContext = v; }),
    Bool(13, "TabStop", true, [](const TWEdit& e) -> std::int32_t { return e.TabStop(); },
         [](TWEdit& e, std::int32_t v) { e.SetTabStop(v != 0); }),
    Enum(14, "Align", "TAlign", kAlignNames, [](const TWEdit& e) -> std::int32_t { return e.Align(); },
         [](TWEdit& e, std::int32_t v) { e.SetAlign(static_cast<TAlign>(v)); }),
    Set(15, "Anchors", "TAnchorKind", kAnchorNames, [](const TWEdit& e) -> std::int32_t { return e.Anchors(); },
        AnchorsOf),
    Bool(16, "AutoSelect", true, [](const TWEdit& e) -> std::int32_t { return e.AutoSelect; },
         [](TWEdit& e, std::int32_t v) { e.AutoSelect = v != 0; }),
    Bool(17, "AutoSize", true, [](const TWEdit& e) -> std::int32_t { return e.FAutoSize; },
         [](TWEdit& e, std::int32_t v) { e.FAutoSize = v != 0; }),
    ctlrows::BevelEdges<TWEdit>(18, true),
    ctlrows::BevelInner<TWEdit>(19, true),
    ctlrows::BevelOuter<TWEdit>(20, true),
    ctlrows::BevelKind<TWEdit>(21, true),
    Int(22, "BevelWidth", true, [](const TWEdit& e) -> std::int32_t { return e.BevelWidth(); },
        [](TWEdit& e, std::int32_t v) { e.SetBevelWidth(v); }),
    Enum(23, "BiDiMode", "TBiDiMode", kBiDiNames, [](const TWEdit& e) -> std::int32_t { return e.BiDiMode; },
         [](TWEdit& e, std::int32_t v) { e.BiDiMode = static_cast<TBiDiMode>(v); }),
    BorderStyleRow(),
    Enum(25, "CharCase", "TEditCharCase", kCharCaseNames,
         [](const TWEdit& e) -> std::int32_t { return e.CharCase(); },
         [](TWEdit& e, std::int32_t v) { e.SetCharCase(static_cast<TEditCharCase>(v)); }),
    Int(26, "Color", true, [](const TWEdit& e) -> std::int32_t { return e.Color(); },
        [](TWEdit& e, std::int32_t v) { e.SetColor(v); }),
    Bool(28, "Ctl3D", true, [](const TWEdit& e) -> std::int32_t { return e.Ctl3D; },
         [](TWEdit& e, std::int32_t v) { e.Ctl3D = v != 0; }),
    Int(29, "DragCursor", true, [](const TWEdit& e) -> std::int32_t { return e.DragCursor; },
        [](TWEdit& e, std::int32_t v) { e.DragCursor = static_cast<std::int16_t>(v); }),
    Enum(30, "DragKind", "TDragKind", kDragKindNames, [](const TWEdit& e) -> std::int32_t { return e.DragKind; },
         [](TWEdit& e, std::int32_t v) { e.DragKind = static_cast<TDragKind>(v); }),
    Enum(31, "DragMode", "TDragMode", kDragModeNames, [](const TWEdit& e) -> std::int32_t { return e.DragMode; },
         [](TWEdit& e, std::int32_t v) { e.DragMode = static_cast<TDragMode>(v); }),
    Bool(32, "Enabled", false, nullptr, [](TWEdit& e, std::int32_t v) { e.SetEnabled(v != 0); }),
    Str(33, "EditMask", [](const TWEdit& e) { return e.EditMask(); },
        [](TWEdit& e, std::string_view v) { e.SetEditMask(v); }),
    {.num = 34, .name = "Font", .code = pcObject, .saved = false, .nested = &TWFont::Ops,
     .obj = [](TWEdit& e) -> void* { return &e.Font(); }},
    Enum(35, "ImeMode", "TImeMode", kImeModeNames, [](const TWEdit& e) -> std::int32_t { return e.ImeMode; },
         [](TWEdit& e, std::int32_t v) { e.ImeMode = static_cast<std::uint8_t>(v); }),
    Str(36, "ImeName", [](const TWEdit& e) { return e.ImeName; },
        [](TWEdit& e, std::string_view v) { e.ImeName = v; }),
    Int(37, "MaxLength", true, [](const TWEdit& e) -> std::int32_t { return e.MaxLength(); },
        [](TWEdit& e, std::int32_t v) { e.SetMaxLength(v); }),
    Bool(38, "ParentBiDiMode", true, [](const TWEdit& e) -> std::int32_t { return e.ParentBiDiMode; },
         [](TWEdit& e, std::int32_t v) { e.ParentBiDiMode = v != 0; }),
    Bool(39, "ParentColor", true, [](const TWEdit& e) -> std::int32_t { return e.ParentColor(); },
         [](TWEdit& e, std::int32_t v) { e.SetParentColor(v != 0); }),
    Bool(40, "ParentCtl3D", true, [](const TWEdit& e) -> std::int32_t { return e.ParentCtl3D; },
         [](TWEdit& e, std::int32_t v) { e.ParentCtl3D = v != 0; }),
    Bool(41, "ParentFont", false, nullptr, [](TWEdit& e, std::int32_t v) { e.SetParentFont(v != 0); }),
    Bool(42, "ParentShowHint", true, [](const TWEdit& e) -> std::int32_t { return e.ParentShowHint; },
         [](TWEdit& e, std::int32_t v) { e.ParentShowHint = v != 0; }),
    Bool(45, "ReadOnly", true, [](const TWEdit& e) -> std::int32_t { return e.ReadOnly(); },
         [](TWEdit& e, std::int32_t v) { e.SetReadOnly(v != 0); }),
    Bool(46, "ShowHint", true, [](const TWEdit& e) -> std::int32_t { return e.ShowHint(); },
         [](TWEdit& e, std::int32_t v) { e.SetShowHint(v != 0); }),
    Int(47, "TabOrder", true, [](const TWEdit& e) -> std::int32_t { return static_cast<std::int16_t>(e.TabOrder()); },
        [](TWEdit& e, std::int32_t v) { e.SetTabOrder(static_cast<std::int16_t>(v)); }),
    Bool(49, "Visible", false, nullptr, [](TWEdit& e, std::int32_t v) { e.SetVisible(v != 0); }),
    {.num = 50, .name = "Comment", .code = pcObject, .saved = false, .nested = &TWLabel::Ops,
     .obj = [](TWEdit& e) -> void* { return e.Comment(); }},
    Int(52, "Letters", true, [](const TWEdit& e) { return e.Letters(); },
        [](TWEdit& e, std::int32_t v) { e.SetLetters(v); }),
    Int(53, "Decimals", true, [](const TWEdit& e) { return e.Decimals(); },
        [](TWEdit& e, std::int32_t v) { e.SetDecimals(v); }),
    Bool(54, "Beveled", true, [](const TWEdit& e) -> std::int32_t { return e.Beveled(); },
         [](TWEdit& e, std::int32_t v) { e.SetBeveled(v != 0); }),
    Str(55, "GridSearchSender", [](const TWEdit& e) { return e.GridSearchSender(); },
        [](TWEdit& e, std::string_view v) { e.SetGridSearchSender(v); }),
    {.num = 56, .name = "PasswordSymb", .code = pcChar, .saved = true,
     .get = [](const TWEdit& e) -> std::int32_t { return static_cast<std::uint8_t>(e.PasswordSymb()); },
     .set = [](TWEdit& e, std::int32_t v) { e.SetPasswordSymb(static_cast<char>(v)); }},
    Str(57, "Caption", [](const TWEdit& e) { return e.Caption(); },
        [](TWEdit& e, std::string_view v) { e.SetCaption(v); }),
    Bool(58, "Informer", true, [](const TWEdit& e) -> std::int32_t { return e.Informer(); },
         [](TWEdit& e, std::int32_t v) { e.SetInformer(v != 0); }),
    Str(59, "EmptyText", [](const TWEdit& e) { return e.EmptyText(); },
        [](TWEdit& e, std::string_view v) { e.SetEmptyText(v); }),
    Int(60, "EmptyTextColor", true, [](const TWEdit& e) -> std::int32_t { return e.EmptyTextColor(); },
        [](TWEdit& e, std::int32_t v) { e.SetEmptyTextColor(v); }),
    Str(61, "IncludeIn", [](const TWEdit& e) { return e.FIncludeIn; },
        [](TWEdit& e, std::string_view v) { e.FIncludeIn = v; }),
    Bool(62, "Techno", true, [](const TWEdit& e) -> std::int32_t { return e.FTechno; },
         [](TWEdit& e, std::int32_t v) { e.FTechno = v != 0; }),
    Str(63, "SourceField", [](const TWEdit& e) { return e.FSourceField; },
        [](TWEdit& e, std::string_view v) { e.FSourceField = v; }),
    Str(64, "GridSource", [](const TWEdit& e) { return e.GridSource(); },
        [](TWEdit& e, std::string_view v) { e.SetGridSource(v); }),
    Str(65, "GridSourceField", [](const TWEdit& e) { return e.GridSourceField(); },
        [](TWEdit& e, std::string_view v) { e.SetGridSourceField(v); }),
    Str(66, "GridLikeField", [](const TWEdit& e) { return e.GridLikeField(); },
        [](TWEdit& e, std::string_view v) { e.SetGridLikeField(v); }),
    Int(67, "GridLikeMin", true, [](const TWEdit& e) { return e.GridLikeMin(); },
        [](TWEdit& e, std::int32_t v) { e.SetGridLikeMin(v); }),
    Enum(68, "WidthType", "TWidthType", kWidthTypeNames, [](const TWEdit& e) -> std::int32_t { return e.FWidthType; },
         [](TWEdit& e, std::int32_t v) { e.FWidthType = static_cast<TWidthType>(v); }),
    Str(69, "WidthText", [](const TWEdit& e) { return e.FWidthText; },
        [](TWEdit& e, std::string_view v) { e.FWidthText = v; }),
};

}  // namespace

// The span refers to static storage and stays valid for the whole run. These are the edit's own
// rows, whereas the settings calls below go through PropTable().
std::span<const TPropDesc<TWEdit>> TWEdit::Table() { return kRows; }

// Returns an independent vector: the rows numbered up to last, then extra in the order given. With
// last = 10 it copies rows 2 to 9 and stops at 11. Nothing is sorted or checked for duplicate
// numbers, so the caller must choose extra numbers that do not clash with the copied ones. A span
// over the result is valid only while the vector lives.
std::vector<TPropDesc<TWEdit>> TWEdit::RowsUpTo(std::uint8_t last, std::initializer_list<TPropDesc<TWEdit>> extra) {
  // Has to equal the number of the Height row in kRows; renumbering that row means changing both.
  constexpr std::uint8_t kHeight = 7;
  std::vector<Row> rows;
  for (const Row& r : kRows) {
    // Leaving the loop, rather than skipping the row, is correct only because kRows is in
    // ascending order.
    if (r.num > last) break;
    rows.push_back(r);
    // Only the copy is changed, so Height becomes a saved property in the derived table while the
    // edit's own row keeps saved = false. With last below 7 the row is never reached.
    if (r.num == kHeight) rows.back().saved = true;
  }
  // Runs whatever the loop copied, so a last below 2 gives a table made of extra alone.
  rows.insert(rows.end(), extra);
  return rows;
}

// The list is written out by hand, so an operation added to the class is not in the result until
// it is named here. It holds RegClassQYFRE but not RegClass.
TWOps TWEdit::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts,
              TWOp::ForwSettsEnd, TWOp::RegClassQYFRE, TWOp::RegenSelfC, TWOp::RegenOfForm, TWOp::SetEppPropers,
              TWOp::SetEppPointer, TWOp::PopAnchors, TWOp::EnabledA, TWOp::MoveInGroup, TWOp::FontInGroup,
              TWOp::ComzInGroup, TWOp::Masht, TWOp::AnchorsNewSettings, TWOp::BevelEdgesNewSettings});
}

// The leading :: is required here and in the calls below: without it the name would find this
// member, which hides the free function taking the table. The rows come from PropTable(), so the
// table it returns decides what is written.
void TWEdit::FixSettingsIn(TPropStream& w) { ::FixSettingsIn(PropTable(), *this, w); }

// The result of the free function is returned unchanged, so a caller that drops it loses the only
// outcome reported here.
bool TWEdit::NewSettingsIn(TPropStream& r) { return ::NewSettingsIn(PropTable(), *this, r); }

// Works on the table and the two streams alone; TransSettsIn additionally passes the settings
// class and a name.
void TWEdit::TransSettsLoop(TPropStream& r, TSettsOut& out) { ::TransSettsLoop(PropTable(), *this, r, out); }

void TWEdit::TransSettsIn(TPropStream& r, TSettsOut& out, std::string_view name) {
  ::TransSettsIn(PropTable(), SettsClass(), *this, r, out, name);
}

// Takes its values from an array in memory instead of a stream; the pointer is passed on as
// received, without a test for null.
void TWEdit::ForwSettsIn(const TQYAVCL* values) { ::ForwSettsIn(PropTable(), *this, values); }

// Registers under the upper-cased settings class with the rows of PropTable(), so name and rows
// both follow what those two calls return.
void TWEdit::RegClass(QYFRE* m, bool flag) { ::RegClassQYFRE(PropTable(), UpStr(SettsClass()), m, flag); }

// Name and rows are fixed here: it registers kRows as TWEDIT whatever SettsClass() and PropTable()
// return. The two registrations coincide only when those give the same name and rows.
void TWEdit::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE(Table(), "TWEDIT", m, flag); }
