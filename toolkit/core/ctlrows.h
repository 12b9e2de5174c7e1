// Property-table rows that most streamed controls share, built for any
// control class T on TWControl: the same property under its own number in
// each class's table.
//
//   const TPropDesc<TWButton> kRows[] = {
//     ctlrows::Tag<TWButton>(2, true), ctlrows::Left<TWButton>(4, true), ...,
//     ctlrows::Enabled<TWButton>(24, false), ...};
//
// Most tables open with the same rows 2 to 9; Head gives them and Join puts a
// class's own rows after them:
//
//   const auto kRows = ctlrows::Join(ctlrows::Head<TWButton>(),
//                                    std::to_array<TPropDesc<TWButton>>({ctlrows::HelpContext<TWButton>(11, true), ...}));
//
// The flag says whether the row is saved (snapshot, comparison, settings
// lines and applied settings) or only read from design streams and
// registered. Anchors read from a design stream wait for ForAnchors; from
// settings they apply at once. Cursor, DragCursor and TabOrder keep their low
// 16 bits; TabOrder compares and writes as a signed 16-bit value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <span>
#include <string_view>
#include <type_traits>

#include "platform/vcl/controls.h"
#include "toolkit/core/proptable.h"
#include "toolkit/core/wfont.h"

namespace ctlrows {

// The rows that use these lists pass plain numbers, so a name's position is its value and the
// order must match the enum's: alClient at index 5 goes with 5. Inserting a name in the middle
// would shift the meaning of the ones after it. The rows keep a span over these arrays and no
// copy, which works because the arrays live as long as the program.
inline constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
// A set's value is a mask, so here the position is a bit number: akLeft and akTop together are 1 +
// 2 = 3, and all four anchors are 15.
inline constexpr std::string_view kAnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
// Bit positions again, in the same left, top, right, bottom order as the anchors: beTop and
// beBottom together are 2 + 8 = 10.
inline constexpr std::string_view kBevelEdgeNames[] = {"beLeft", "beTop", "beRight", "beBottom"};
// Shared by the BevelInner and BevelOuter rows, so a change here alters both.
inline constexpr std::string_view kBevelCutNames[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
inline constexpr std::string_view kBevelKindNames[] = {"bkNone", "bkTile", "bkSoft", "bkFlat"};
inline constexpr std::string_view kBiDiNames[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                                  "bdRightToLeftReadingOnly"};
inline constexpr std::string_view kDragKindNames[] = {"dkDrag", "dkDock"};
inline constexpr std::string_view kDragModeNames[] = {"dmManual", "dmAutomatic"};

// Reads a property's number from a control.
template <class T>
using Get = std::int32_t (*)(const T&);
// Sets a property's number on a control.
template <class T>
using Set = void (*)(T&, std::int32_t);

// T has to be written out at the call, as in Int<T>(...): a lambda is not a function pointer, so T
// cannot be deduced from it. Once T is given, a lambda without captures converts by itself.
template <class T>
constexpr TPropDesc<T> Int(std::uint8_t num, std::string_view name, bool saved, Get<T> get, Set<T> set) {
  // Members of the row that are not named keep their defaults. Designated initialisers must follow
  // the order in which TPropDesc declares its members, so reordering that struct breaks the
  // builders here.
  return {.num = num, .name = name, .code = pcInt, .saved = saved, .get = get, .set = set};
}
// Differs from Int only in the code. The value still travels as a 32-bit number, and the setters
// passed in turn it into a flag with v != 0.
template <class T>
constexpr TPropDesc<T> Bool(std::uint8_t num, std::string_view name, bool saved, Get<T> get, Set<T> set) {
  return {.num = num, .name = name, .code = pcBool, .saved = saved, .get = get, .set = set};
}
template <class T>
constexpr TPropDesc<T> Enum(std::uint8_t num, std::string_view name, bool saved, std::string_view type,
                            std::span<const std::string_view> names, Get<T> get, Set<T> set) {
  // Both the type's name and the list of names are views, so they must refer to storage that
  // outlives the row, such as literals and the arrays above.
  return {.num = num, .name = name, .code = pcEnum, .saved = saved, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}
// Text has its own pair of functions, getS and setS; get and set stay at their defaults. The
// getter returns a string by value, so the caller owns what it reads, while the setter receives a
// view that it must copy if the text is to be kept.
template <class T>
constexpr TPropDesc<T> Str(std::uint8_t num, std::string_view name, bool saved, std::string (*get)(const T&),
                           void (*set)(T&, std::string_view)) {
  return {.num = num, .name = name, .code = pcStr, .saved = saved, .getS = get, .setS = set};
}
// Takes the same arguments as Enum, but the number is a mask of bits instead of one ordinal, and
// only the code pcSet tells the two apart.
template <class T>
constexpr TPropDesc<T> EnumSet(std::uint8_t num, std::string_view name, bool saved, std::string_view type,
                               std::span<const std::string_view> names, Get<T> get, Set<T> set) {
  return {.num = num, .name = name, .code = pcSet, .saved = saved, .get = get, .set = set, .enumType = type,
          .enumNames = names};
}

// A row only loaded from design streams: it keeps its setter and loses its
// getter, so nothing of it is compared or written.
template <class T>
constexpr TPropDesc<T> LoadOnly(TPropDesc<T> r) {
  // The row came by value, so the one passed in is untouched. Both getters are cleared because a
  // number row uses get and a text row getS; one function then serves both kinds. The saved flag
  // stays as it was given.
  r.get = nullptr;
  r.getS = nullptr;
  return r;
}

// A field of the object kept as the row's value: an integer (colours
// included), a string or a flag.
template <class T, auto F>
constexpr TPropDesc<T> IntField(std::uint8_t n, std::string_view name, bool saved) {
  // F is a template argument and not a capture, which is what lets these lambdas become plain
  // function pointers. The expression o.*F has a reference type, so the reference is removed to
  // get the field's own type for the cast. A narrow field keeps just the low bits: 65537 put into
  // an unsigned 16-bit field is stored as 1.
  return Int<T>(n, name, saved, [](const T& o) -> std::int32_t { return static_cast<std::int32_t>(o.*F); },
                [](T& o, std::int32_t v) { o.*F = static_cast<std::remove_reference_t<decltype(o.*F)>>(v); });
}
template <class T, auto F>
constexpr TPropDesc<T> StrField(std::uint8_t n, std::string_view name, bool saved) {
  // The return type is spelled out because the pointer in the row needs a function returning
  // exactly std::string; the field is copied on each read.
  return Str<T>(n, name, saved, [](const T& o) -> std::string { return o.*F; }, [](T& o, std::string_view v) { o.*F = v; });
}
template <class T, auto F>
constexpr TPropDesc<T> BoolField(std::uint8_t n, std::string_view name, bool saved) {
  // A nonzero number is stored as true and reads back as 1, so a loaded 5 compares as 1
  // afterwards.
  return Bool<T>(n, name, saved, [](const T& o) -> std::int32_t { return o.*F; }, [](T& o, std::int32_t v) { o.*F = v != 0; });
}

// These templates are instantiated only when a class's table names them, so T needs just the
// members its own rows touch. Tag is a plain member, written directly with no setter call.
template <class T>
constexpr TPropDesc<T> Tag(std::uint8_t n, bool saved) {
  return Int<T>(n, "Tag", saved, [](const T& o) -> std::int32_t { return o.Tag; }, [](T& o, std::int32_t v) { o.Tag = v; });
}
template <class T>
constexpr TPropDesc<T> AlignWithMargins(std::uint8_t n, bool saved) {
  return Bool<T>(n, "AlignWithMargins", saved, [](const T& o) -> std::int32_t { return o.AlignWithMargins; },
                 [](T& o, std::int32_t v) { o.AlignWithMargins = v != 0; });
}
template <class T>
constexpr TPropDesc<T> Left(std::uint8_t n, bool saved) {
  // Position and size go through the control's setters, one coordinate per call, so the control
  // sees four separate changes and not one new rectangle.
  return Int<T>(n, "Left", saved, [](const T& o) -> std::int32_t { return o.Left(); }, [](T& o, std::int32_t v) { o.SetLeft(v); });
}
template <class T>
constexpr TPropDesc<T> Top(std::uint8_t n, bool saved) {
  return Int<T>(n, "Top", saved, [](const T& o) -> std::int32_t { return o.Top(); }, [](T& o, std::int32_t v) { o.SetTop(v); });
}
template <class T>
constexpr TPropDesc<T> Width(std::uint8_t n, bool saved) {
  return Int<T>(n, "Width", saved, [](const T& o) -> std::int32_t { return o.Width(); },
                [](T& o, std::int32_t v) { o.SetWidth(v); });
}
template <class T>
constexpr TPropDesc<T> Height(std::uint8_t n, bool saved) {
  return Int<T>(n, "Height", saved, [](const T& o) -> std::int32_t { return o.Height(); },
                [](T& o, std::int32_t v) { o.SetHeight(v); });
}
template <class T>
constexpr TPropDesc<T> Cursor(std::uint8_t n, bool saved) {
  // The cast keeps the low 16 bits and restores the sign: 65525 arrives at the control as -11, and
  // -11 itself passes unchanged.
  return Int<T>(n, "Cursor", saved, [](const T& o) -> std::int32_t { return o.Cursor(); },
                [](T& o, std::int32_t v) { o.SetCursor(static_cast<std::int16_t>(v)); });
}
template <class T>
constexpr TPropDesc<T> Hint(std::uint8_t n, bool saved) {
  // With no return type written, the lambda returns whatever Hint() gives, by value. That has to
  // be std::string, or the lambda no longer fits the row's pointer.
  return Str<T>(n, "Hint", saved, [](const T& o) { return o.Hint(); }, [](T& o, std::string_view v) { o.SetHint(v); });
}
template <class T>
constexpr TPropDesc<T> HelpContext(std::uint8_t n, bool saved) {
  return Int<T>(n, "HelpContext", saved, [](const T& o) -> std::int32_t { return o.HelpContext; },
                [](T& o, std::int32_t v) { o.HelpContext = v; });
}
template <class T>
constexpr TPropDesc<T> Align(std::uint8_t n, bool saved) {
  // The cast does no range check, so the number should already be one that kAlignNames covers, 0
  // to 5.
  return Enum<T>(n, "Align", saved, "TAlign", kAlignNames, [](const T& o) -> std::int32_t { return o.Align(); },
                 [](T& o, std::int32_t v) { o.SetAlign(static_cast<TAlign>(v)); });
}
template <class T>
constexpr TPropDesc<T> Anchors(std::uint8_t n, bool saved) {
  // One setter serves design streams and settings alike. The row passes the mask to TakeAnchors
  // and does not itself decide whether it applies now or later, so replacing the call with a
  // direct assignment would lose that distinction.
  return EnumSet<T>(n, "Anchors", saved, "TAnchorKind", kAnchorNames, [](const T& o) -> std::int32_t { return o.Anchors(); },
                    [](T& o, std::int32_t v) { o.TakeAnchors(v); });
}
// The bevel of controls that draw one.
template <class T>
constexpr TPropDesc<T> BevelEdges(std::uint8_t n, bool saved) {
  // BevelEdges and BevelKind are plain members and assigning them calls nothing, whereas
  // BevelInner and BevelOuter go through setters.
  return EnumSet<T>(n, "BevelEdges", saved, "TBevelEdge", kBevelEdgeNames,
                    [](const T& o) -> std::int32_t { return o.BevelEdges; },
                    [](T& o, std::int32_t v) { o.BevelEdges = static_cast<TBevelEdges>(v); });
}
template <class T>
constexpr TPropDesc<T> BevelInner(std::uint8_t n, bool saved) {
  return Enum<T>(n, "BevelInner", saved, "TBevelCut", kBevelCutNames,
                 [](const T& o) -> std::int32_t { return o.BevelInner(); },
                 [](T& o, std::int32_t v) { o.SetBevelInner(static_cast<TBevelCut>(v)); });
}
template <class T>
constexpr TPropDesc<T> BevelKind(std::uint8_t n, bool saved) {
  return Enum<T>(n, "BevelKind", saved, "TBevelKind", kBevelKindNames,
                 [](const T& o) -> std::int32_t { return o.BevelKind; },
                 [](T& o, std::int32_t v) { o.BevelKind = static_cast<TBevelKind>(v); });
}
template <class T>
constexpr TPropDesc<T> BevelOuter(std::uint8_t n, bool saved) {
  return Enum<T>(n, "BevelOuter", saved, "TBevelCut", kBevelCutNames,
                 [](const T& o) -> std::int32_t { return o.BevelOuter(); },
                 [](T& o, std::int32_t v) { o.SetBevelOuter(static_cast<TBevelCut>(v)); });
}

template <class T>
constexpr TPropDesc<T> BiDiMode(std::uint8_t n, bool saved) {
  return Enum<T>(n, "BiDiMode", saved, "TBiDiMode", kBiDiNames, [](const T& o) -> std::int32_t { return o.BiDiMode; },
                 [](T& o, std::int32_t v) { o.BiDiMode = static_cast<TBiDiMode>(v); });
}
template <class T>
constexpr TPropDesc<T> DragCursor(std::uint8_t n, bool saved) {
  // DragCursor is a member, so the row itself does the narrowing that Cursor does on its way into
  // SetCursor; 65524 is stored as -12.
  return Int<T>(n, "DragCursor", saved, [](const T& o) -> std::int32_t { return o.DragCursor; },
                [](T& o, std::int32_t v) { o.DragCursor = static_cast<std::int16_t>(v); });
}
template <class T>
constexpr TPropDesc<T> DragKind(std::uint8_t n, bool saved) {
  return Enum<T>(n, "DragKind", saved, "TDragKind", kDragKindNames,
                 [](const T& o) -> std::int32_t { return o.DragKind; },
                 [](T& o, std::int32_t v) { o.DragKind = static_cast<TDragKind>(v); });
}
template <class T>
constexpr TPropDesc<T> DragMode(std::uint8_t n, bool saved) {
  return Enum<T>(n, "DragMode", saved, "TDragMode", kDragModeNames,
                 [](const T& o) -> std::int32_t { return o.DragMode; },
                 [](T& o, std::int32_t v) { o.DragMode = static_cast<TDragMode>(v); });
}
template <class T>
constexpr TPropDesc<T> Enabled(std::uint8_t n, bool saved) {
  return Bool<T>(n, "Enabled", saved, [](const T& o) -> std::int32_t { return o.Enabled(); },
                 [](T& o, std::int32_t v) { o.SetEnabled(v != 0); });
}
template <class T>
constexpr TPropDesc<T> Visible(std::uint8_t n, bool saved) {
  return Bool<T>(n, "Visible", saved, [](const T& o) -> std::int32_t { return o.Visible(); },
                 [](T& o, std::int32_t v) { o.SetVisible(v != 0); });
}
template <class T>
constexpr TPropDesc<T> Color(std::uint8_t n, bool saved) {
  // The colour travels as a signed 32-bit number, so one with its top bit set, as VCL system
  // colours have, reads as negative.
  return Int<T>(n, "Color", saved, [](const T& o) -> std::int32_t { return o.Color(); },
                [](T& o, std::int32_t v) { o.SetColor(v); });
}
template <class T>
constexpr TPropDesc<T> ParentColor(std::uint8_t n, bool saved) {
  return Bool<T>(n, "ParentColor", saved, [](const T& o) -> std::int32_t { return o.ParentColor(); },
                 [](T& o, std::int32_t v) { o.SetParentColor(v != 0); });
}
template <class T>
constexpr TPropDesc<T> ParentBiDiMode(std::uint8_t n, bool saved) {
  return Bool<T>(n, "ParentBiDiMode", saved, [](const T& o) -> std::int32_t { return o.ParentBiDiMode; },
                 [](T& o, std::int32_t v) { o.ParentBiDiMode = v != 0; });
}
template <class T>
constexpr TPropDesc<T> ParentFont(std::uint8_t n, bool saved) {
  return Bool<T>(n, "ParentFont", saved, [](const T& o) -> std::int32_t { return o.ParentFont(); },
                 [](T& o, std::int32_t v) { o.SetParentFont(v != 0); });
}
template <class T>
constexpr TPropDesc<T> ParentShowHint(std::uint8_t n, bool saved) {
  // A member is written here, but ShowHint below uses a setter; the two rows are not
  // interchangeable in what they trigger.
  return Bool<T>(n, "ParentShowHint", saved, [](const T& o) -> std::int32_t { return o.ParentShowHint; },
                 [](T& o, std::int32_t v) { o.ParentShowHint = v != 0; });
}
template <class T>
constexpr TPropDesc<T> ShowHint(std::uint8_t n, bool saved) {
  return Bool<T>(n, "ShowHint", saved, [](const T& o) -> std::int32_t { return o.ShowHint(); },
                 [](T& o, std::int32_t v) { o.SetShowHint(v != 0); });
}
template <class T>
constexpr TPropDesc<T> TabOrder(std::uint8_t n, bool saved) {
  // Both directions narrow, so an order held as 65535 reads as -1 and a loaded 65535 is set as -1.
  // Without the cast in the getter, the same order could compare as different.
  return Int<T>(n, "TabOrder", saved, [](const T& o) -> std::int32_t { return static_cast<std::int16_t>(o.TabOrder()); },
                [](T& o, std::int32_t v) { o.SetTabOrder(static_cast<std::int16_t>(v)); });
}
template <class T>
constexpr TPropDesc<T> TabStop(std::uint8_t n, bool saved) {
  return Bool<T>(n, "TabStop", saved, [](const T& o) -> std::int32_t { return o.TabStop(); },
                 [](T& o, std::int32_t v) { o.SetTabStop(v != 0); });
}
template <class T>
constexpr TPropDesc<T> Caption(std::uint8_t n, bool saved) {
  return Str<T>(n, "Caption", saved, [](const T& o) { return o.Caption(); },
                [](T& o, std::string_view v) { o.SetCaption(v); });
}
template <class T>
constexpr TPropDesc<T> Font(std::uint8_t n, bool saved) {
  // A font is an object with properties of its own, so the row has no getter or setter. It gives
  // the address of the control's font, and TWFont::Ops works on it in place. The void pointer
  // carries no type: Font() must return a reference to the kind of object those operations expect,
  // and the address is good only while the control lives.
  return {.num = n, .name = "Font", .code = pcObject, .saved = saved, .nested = &TWFont::Ops,
          .obj = [](T& o) -> void* { return &o.Font(); }};
}
template <class T>
constexpr TPropDesc<T> Techno(std::uint8_t n, bool saved) {
  return Bool<T>(n, "Techno", saved, [](const T& o) -> std::int32_t { return o.FTechno; },
                 [](T& o, std::int32_t v) { o.FTechno = v != 0; });
}
template <class T>
constexpr TPropDesc<T> IncludeIn(std::uint8_t n, bool saved) {
  // The deduced return type makes a copy of FIncludeIn, which therefore has to be a std::string
  // for the lambda to fit.
  return Str<T>(n, "IncludeIn", saved, [](const T& o) { return o.FIncludeIn; },
                [](T& o, std::string_view v) { o.FIncludeIn = v; });
}

// Rows 2 to 9, all saved: Tag, AlignWithMargins, Left, Top, Width, Height,
// Cursor and Hint.
template <class T>
constexpr std::array<TPropDesc<T>, 8> Head() {
  // The numbers and saved flags are fixed here. A class that numbers one of these properties
  // differently, or does not save it, has to list its rows itself.
  return {Tag<T>(2, true),   AlignWithMargins<T>(3, true), Left<T>(4, true),   Top<T>(5, true),
          Width<T>(6, true), Height<T>(7, true),           Cursor<T>(8, true), Hint<T>(9, true)};
}

// The rows of a followed by those of b, as one table.
template <class T, std::size_t N, std::size_t M>
constexpr std::array<TPropDesc<T>, N + M> Join(const std::array<TPropDesc<T>, N>& a,
                                               const std::array<TPropDesc<T>, M>& b) {
  // The index sequence runs over the joined length, so the whole array is built in one initialiser
  // and can be a compile-time constant. Rows are copied in the order given, with no sorting and no
  // check for repeated numbers.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<TPropDesc<T>, N + M>{(I < N ? a[I] : b[I - N])...};
  }(std::make_index_sequence<N + M>{});
}

}  // namespace ctlrows
