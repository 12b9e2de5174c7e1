// What the memo, radio group, combo box, check box and check-list box share:
// the caption label "<name>_FLab" beside the control, the geometry setters
// that carry it along, the design values and scaling steps, the layout
// editor's mover messages, Esc, and the link to a field of a grid's current
// record.
//
//   class TWRadioGroup : public TWBound<TWRadioGroup, TRadioGroup> { ... };
//   auto* g = TWRadioGroup::CreateX("KIND", form, form, "Вид"_w, "");
//   g->SetGridSourceField("GRID1.KIND");   // follows the grid, read only
//
// A linked control is one of the grid's linked controls (IEppLink): the grid
// tells it the field's place, its enumeration, and every current record, or
// null when it has none, after which the control keeps no address into the
// grid's frame. A control leaves its grid's lists when it goes first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/fisa.h"
#include "toolkit/core/keycodes.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/data/wcbutton.h"
#include "toolkit/data/weditnames.h"
#include "toolkit/data/wgrid.h"

// "GRID.FIELD": the grid's name and the field; no point: the field alone.
std::pair<std::string_view, std::string_view> SplitGridField(std::string_view v);
// The first qel captions of the enumeration (1251), none without one.
std::vector<std::string> EnumCaptions(const HENUM* e);

// The label, geometry, design values, mover messages and scaling steps.
template <class Derived, class Base>
class TWLabeled : public TWControl<Derived, Base> {
  using Ctl = TWControl<Derived, Base>;  // The wrapped control this labelled control derives from.

 public:
  explicit TWLabeled(TComponent* owner) : Ctl(owner) {}
  ~TWLabeled() override {
    if (TCBevel* b = FMover.get()) delete b;
  }
  // A new control with its label (InitX); a class with more steps starts
  // from it in a CreateX of its own.
  static Derived* CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view labText,
                          std::string_view hint) {
    auto* c = new Derived(owner);
    c->InitX(name, parent, labText, hint);
    return c;
  }

  TWLabel* Comment() const { return FLab; }
  TWForm* PropsFixer() const { return this->FFrm; }
  TWForm* PropsLoader() const { return this->FFrm; }
  // The width of the label's text; 0 without a label.
  int GetLabLen() const {
    return FLab && this->FFrm ? this->FFrm->TextWidthF(FLab->Caption(), FLab->Font()) : 0;
  }
  int LabLen() const { return GetLabLen(); }
  // A refused focus change leaves the focus where it was.
  bool SetFocus() override {
    try {
      return Base::SetFocus();
    } catch (...) {
      return false;
    }
  }

  // ---- geometry; the label follows the control's moves
  void SetLeft(int v) {
    const int d = v - this->Left();
    Ctl::SetLeft(v);
    if (FLab && LabelFollows()) FLab->SetLeft(FLab->Left() + d);
  }
  void SetTop(int v) {
    const int d = v - this->Top();
    Ctl::SetTop(v);
    if (FLab && LabelFollows()) FLab->SetTop(FLab->Top() + d);
  }
  void SetVisible(bool v) override {
    Base::SetVisible(v);
    if (FLab) FLab->SetVisible(v);
  }
  void SetEnabled(bool v) {
    Base::SetEnabled(v);
    if (FLab) FLab->SetEnabled(v);
  }
  void SetParent(TWinControl* p) {
    Base::SetParent(p);
    if (FLab) FLab->SetParent(p);
  }
  // The label never stretches: it keeps the left and top sides of a pair.
  void SetAnchors(TAnchors a) {
    Base::SetAnchors(a);
    if (!FLab) return;
    TAnchors l = a;
    if ((a & akLeft) && (a & akRight)) l &= static_cast<TAnchors>(~akRight);
    if ((a & akTop) && (a & akBottom)) l &= static_cast<TAnchors>(~akBottom);
    FLab->SetAnchors(l);
  }
  void ForAnchors() override {
    if (this->FAnchorsLoaded) Self().SetAnchors(this->FAnchorsLoad);
  }
  // Anchors from a stream wait for ForAnchors; from settings they apply at once.
  void TakeAnchors(std::int32_t v) {
    if (this->FFrm && this->FFrm->Loading()) {
      this->FAnchorsLoaded = true;
      this->FAnchorsLoad = static_cast<TAnchors>(v);
    } else {
      Self().SetAnchors(static_cast<TAnchors>(v & 0x0F));
    }
  }
  void PopAnchors() {
    if (FLab) FLab->SetAnchors(this->Anchors());
  }
  void EnabledA(bool on) override { Self().SetEnabled(on); }
  void MoveInGroup(int x, int y, int x0, int y0) override {
    Self().SetLeft(this->Left() + x - x0);
    Self().SetTop(this->Top() + y - y0);
  }
  void RegenSelfC() { this->RegenSelf(); }
  void RegenOfForm() { this->RegenSelf(); }

  TWMS FMov;
  TGuarded<TCBevel> FMover;

 protected:
  Derived& Self() { return static_cast<Derived&>(*this); }
  // While a stream is read the label stays, unless the class always moves it.
  virtual bool LabelFollows() const { return !(this->FFrm && this->FFrm->Loading()); }

  // CreateX after the constructor: name, label (text labText), parent, hint,
  // the label's width left free and the window's next row.
  void InitX(std::string_view name, TWinControl* parent, std::string_view labText, std::string_view hint) {
    this->SetName(name);
    FLab = TWLabel::CreateX(std::string(name) + "_FLab", this->Owner(), parent, "", "");
    FLab->SetCaption(labText);
    FLab->FNoMasht = true;
    Self().SetParent(parent);
    if (!hint.empty()) this->SetHint(hint);
    this->SetShowHint(true);
    Self().SetLeft(Self().GetLabLen());
    if (this->FFrm && this->Owner() == this->FFrm) Self().SetTop(this->FFrm->NextRowTop());
  }

  // The mover bevel's messages 1026 to 1030; false for every other message.
  bool MoverMessage(TMessage& m) {
    const int v = static_cast<int>(m.WParam);
    switch (m.Msg) {
      case WM_MOVERFREE:
        if (TCBevel* b = FMover.get()) delete b;
        FMover = nullptr;
        return true;
      case WM_MOVERFIRST: Self().SetLeft(v); return true;
      case WM_MOVERFIRST + 1: Self().SetTop(v); return true;
      case WM_MOVERFIRST + 2: Self().SetWidth(v); return true;
      case WM_MOVERFIRST + 3: Self().SetHeight(v); return true;
      default: return false;
    }
  }

  // The end of a design stream: the font's design size, the label's width.
  void EndOfStream() {
    this->FMPrp.foz = this->Font().Size();
    if (FLab) FLab->FitWidth();
  }

  // The steps of scaling every class shares: the design font back after a
  // display change, the label scaled by itself for this call.
  void RestoreFont(TMashtMode mode) {
    if (mode == mshDisp && !this->ParentFont()) this->Font().SetSize(this->FMPrp.foz);
  }
  void DefaultDesignSize() {
    if (this->FZWidth == -1) this->FZWidth = this->Width();
    if (this->FZHeight == -1) this->FZHeight = this->Height();
  }
  void MashtGeometry() {
    Self().SetLeft(MashtInt(this->FZLeft, this->Kw()));
    Self().SetTop(MashtInt(this->FZTop, this->Kh()));
    Self().SetWidth(MashtInt(this->FZWidth, this->Kw()));
    Self().SetHeight(MashtInt(this->FZHeight, this->Kh()));
  }
  void MashtLabel(TMashtMode mode) {
    if (!FLab) return;
    FLab->FNoMasht = false;
    FLab->Masht(mode);
    FLab->FNoMasht = true;
  }
  // The gap between the label's text end and the control, scaled.
  void PlaceLabelGap(int gap) {
    if (FLab && gap > 0) FLab->EndAt(this->Left(), MashtInt(gap, this->Kw()));
  }

  TWLabel* FLab = nullptr;
};

// A labelled control bound to a byte (or set) of a record buffer or of a
// grid's current record.
template <class Derived, class Base>
class TWBound : public TWLabeled<Derived, Base>, public TEppField<Derived> {
 public:
  // Each owns the pop-up menu "pupMenu" in place of the platform's.
  explicit TWBound(TComponent* owner) : TWLabeled<Derived, Base>(owner) { MakeDefaultPopup(*this); }
  ~TWBound() override {
    if (TWGrid* g = FGridObj.get()) g->UnlinkControl(this);
  }

  // ---- grid links
  const std::string& GridSource() const { return FGridSource; }
  void SetGridSource(std::string_view name) {
    FGridSource = name;
    TWGrid* g = this->FFrm ? dynamic_cast<TWGrid*>(this->FFrm->FindGrid(name)) : nullptr;
    FGridObj = g;
  }
  const std::string& GridSourceField() const { return FGridSourceField; }
  TWGrid* GridObj() const { return FGridObj.get(); }
  void SetEppPropers(std::string_view, std::int32_t ofs, std::uint8_t, std::int32_t) override { FEppOfs = ofs; }

  std::string FSourceField;
  std::uint8_t* Ffld = nullptr;
  std::uint8_t* FfldK = nullptr;
  const HENUM* Fhel = nullptr;
  std::int32_t FEppOfs = 0;

 protected:
  // The grid link of GridSourceField: true when a grid of the window was found.
  bool LinkGridField(std::string_view v) {
    const auto [grid, field] = SplitGridField(v);
    if (!grid.empty()) SetGridSource(grid);
    FGridSourceField = field;
    TWGrid* g = FGridObj.get();
    if (!g) return false;
    g->RegEppField(static_cast<IEppLink*>(this), field);
    return true;
  }

  TGuarded<TWGrid> FGridObj;
  std::string FGridSource;
  std::string FGridSourceField;
};

// Rows the bound controls' tables share, beside those of ctlrows.h.
namespace boundrows {

using namespace ctlrows;
using editnames::kBorderStyleNames;
using editnames::kCharCaseNames;
using editnames::kImeModeNames;
inline constexpr std::string_view kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};

template <class T>
constexpr TPropDesc<T> Anchors(std::uint8_t n) {
  return {.num = n, .name = "Anchors", .code = pcSet, .saved = true,
          .get = [](const T& o) -> std::int32_t { return o.Anchors(); },
          .set = [](T& o, std::int32_t v) { o.TakeAnchors(v); }, .enumType = "TAnchorKind",
          .enumNames = kAnchorNames};
}
template <class T>
constexpr TPropDesc<T> Ctl3D(std::uint8_t n) {
  return BoolField<T, &TWinControl::Ctl3D>(n, "Ctl3D", true);
}
template <class T>
constexpr TPropDesc<T> ParentCtl3D(std::uint8_t n) {
  return BoolField<T, &TWinControl::ParentCtl3D>(n, "ParentCtl3D", true);
}
template <class T>
constexpr TPropDesc<T> ImeMode(std::uint8_t n) {
  return Enum<T>(n, "ImeMode", true, "TImeMode", kImeModeNames, [](const T& o) -> std::int32_t { return o.ImeMode; },
                 [](T& o, std::int32_t v) { o.ImeMode = static_cast<std::uint8_t>(v); });
}
template <class T>
constexpr TPropDesc<T> ImeName(std::uint8_t n) {
  return Str<T>(n, "ImeName", true, [](const T& o) { return o.ImeName; },
                [](T& o, std::string_view v) { o.ImeName = v; });
}
template <class T>
constexpr TPropDesc<T> Comment(std::uint8_t n) {
  return {.num = n, .name = "Comment", .code = pcObject, .saved = true, .nested = &TWLabel::Ops,
          .obj = [](T& o) -> void* { return o.Comment(); }};
}
template <class T>
constexpr TPropDesc<T> SourceField(std::uint8_t n) {
  return Str<T>(n, "SourceField", true, [](const T& o) { return o.FSourceField; },
                [](T& o, std::string_view v) { o.FSourceField = v; });
}
template <class T>
constexpr TPropDesc<T> GridSource(std::uint8_t n) {
  return Str<T>(n, "GridSource", true, [](const T& o) { return o.GridSource(); },
                [](T& o, std::string_view v) { o.SetGridSource(v); });
}
template <class T>
constexpr TPropDesc<T> GridSourceField(std::uint8_t n) {
  return Str<T>(n, "GridSourceField", true, [](const T& o) { return o.GridSourceField(); },
                [](T& o, std::string_view v) { o.SetGridSourceField(v); });
}

}  // namespace boundrows
