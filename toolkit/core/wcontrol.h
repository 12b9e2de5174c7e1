// The base of every streamed toolkit control: the state the control protocol
// needs (snapshot, loaded anchors, window, design values) and the protocol's
// operations derived from the class's property table.
//
//   class TWThing : public TWControl<TWThing, TWinControl> {
//    public:
//     static constexpr std::string_view kClassName = "TWThing";
//     static std::span<const TPropDesc<TWThing>> Table();
//     TWOps PublishedOps() const override { return Ops({TWOp::FixSettings, TWOp::Masht, ...}); }
//   };
//
// A control's window is the first toolkit window up its owner chain; the
// window reads, writes and compares the streams of all its controls. While a
// stream is being read on that window, the first Left, Top, Width and Height
// set become the control's design values, from which scaling always starts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/strings.h"
#include "toolkit/core/proptable.h"
#include "toolkit/core/protocol.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wobject.h"

// The first toolkit window up the owner chain, the owner included.
TWForm* WindowOf(TComponent* owner);
// A control's Esc: a typed character whose key-command code is 27 asks the
// window to close (after the current handler).
void CloseOnEsc(TWForm* window, char ch);

// The toolkit's wrapper of a class-library control: the control protocol and the property table of
// one class.
template <class Derived, class Base>
class TWControl : public Base, public TWTableProtocol<Derived> {
  // The property-table part of the control protocol of this class.
  using TableProtocol = TWTableProtocol<Derived>;

 public:
  using TableProtocol::FFrm;

  // A control that its owning control drives (listed false) stays out of the
  // window's lists.
  explicit TWControl(TComponent* owner, bool listed = true) : Base(owner), TableProtocol(WindowOf(owner)) {
    if (FFrm && listed) {
      if (owner == FFrm) FFrm->AddCtrl(this);
      FFrm->AddLCtr(this);
    }
  }
  ~TWControl() override {
    if (FFrm) {
      FFrm->DelCtrl(this);
      FFrm->DelLCtr(this);
    }
  }

  // A new control of owner, named and placed in parent: the whole factory of a
  // class that needs no more (caption and hint unused), and the first step of
  // the others, whose own CreateX hides this one.
  static Derived* CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view = {},
                          std::string_view = {}) {
    auto* c = new Derived(owner);
    c->SetName(name);
    c->SetParent(parent);
    return c;
  }

  // ---- design values
  void SetLeft(int v) { Record(FZLeft, v); Base::SetLeft(v); }
  void SetTop(int v) { Record(FZTop, v); Base::SetTop(v); }
  void SetWidth(int v) { Record(FZWidth, v); Base::SetWidth(v); }
  void SetHeight(int v) { Record(FZHeight, v); Base::SetHeight(v); }

  // Anchors read from a stream wait for ForAnchors; anchors from settings
  // apply at once.
  void TakeAnchors(std::int32_t v) {
    if (FFrm && FFrm->Loading()) {
      FAnchorsLoaded = true;
      FAnchorsLoad = static_cast<TAnchors>(v);
    } else {
      this->SetAnchors(static_cast<TAnchors>(v & 0x0F));
    }
  }

  // ---- protocol
  void ForAnchors() override {
    if (FAnchorsLoaded) this->SetAnchors(FAnchorsLoad);
  }
  void TransSetts() override {
    if (!this->NewSettings()) return;
    this->TransSettsAs("+ " + this->Name() + "<" + std::string(SettsClass()) + ">;");
  }
  // The class name in the block head; a class derived from a streamed class
  // gives its own.
  virtual std::string_view SettsClass() const { return Derived::kClassName; }
  // Position and size from the design values and the window's factors; a
  // container passes the scaling on to its children that take part.
  void Masht(TMashtMode mode) override {
    MashtBounds();
    MashtChildren(mode);
  }
  double Kw() const { return FFrm ? FFrm->Fkw : 1.0; }
  double Kh() const { return FFrm ? FFrm->Fkh : 1.0; }
  // A value the design never gave (an aligned panel's Top, say) stays as it
  // is: scaling the mark -1 would move every such control to 0, and aligned
  // controls tied there would lose their design order.
  void MashtBounds() {
    auto scaled = [](const TScaledNum& design, double k, int now) { return design == -1 ? now : MashtInt(design, k); };
    this->SetBounds(scaled(FZLeft, Kw(), this->Left()), scaled(FZTop, Kh(), this->Top()),
                    scaled(FZWidth, Kw(), this->Width()), scaled(FZHeight, Kh(), this->Height()));
  }
  // A control a settings text made: its place now (the one its block gave,
  // or it was made at, or the user gave it since the last scaling) is its
  // place at the window's factors; a side that differs from its design value
  // scaled is taken at them. Its size is its block's (at making) only: a
  // text's size follows its caption between scalings, which is no size of
  // the user's.
  void TakeMadeBounds() override {
    if (!this->Made()) return;
    auto take = [](TScaledNum& design, int now, double k) {
      if (design == -1) design = {now, k};
      else design.Take(now, k);
    };
    take(FZLeft, this->Left(), Kw());
    take(FZTop, this->Top(), Kh());
    if (!FMadeTaken) {
      take(FZWidth, this->Width(), Kw());
      take(FZHeight, this->Height(), Kh());
    }
    FMadeTaken = true;
  }
  void MashtChildren(TMashtMode mode) {
    if constexpr (std::is_base_of_v<TWinControl, Base>) {
      for (int i = 0; i < this->ControlCount(); ++i) {
        auto* c = dynamic_cast<IWProtocol*>(this->Controls(i));
        if (c && c->Publishes(TWOp::Masht)) c->Masht(mode);
      }
    }
  }

  bool FAnchorsLoaded = false;
  TAnchors FAnchorsLoad = 0;
  TMshProp FMPrp;
  // The design bounds, -1 where the design gave none; a made control's are
  // those its block gave or the user, taken at the factors they were given at.
  TScaledNum FZLeft = -1, FZTop = -1, FZWidth = -1, FZHeight = -1;
  bool FMadeTaken = false;  // a made control's size is taken (at its making)
  std::string FIncludeIn;
  bool FTechno = false;
  bool FNewInSetts = false;

 protected:
  using TableProtocol::Self;

 private:
  void Record(TScaledNum& design, int v) {
    if (design == -1 && FFrm && FFrm->Loading()) design = v;
  }
};
