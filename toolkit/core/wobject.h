// The control protocol's table-driven part (TWTableProtocol, which every
// streamed control is built on too) and the whole protocol for streamed
// objects of a window that are no controls (named bitmaps, timers): their
// snapshot, change test, settings
// block, applied settings and registration follow from the class's property
// table, on the stream reader and writer of the object's window.
//
//   class TWTimer : public TTimer, public TWStreamed<TWTimer> {
//     static constexpr std::string_view kClassName = "TWTimer";
//     static std::span<const TPropDesc<TWTimer>> Table();
//     std::string SettsName() const;        // the name in the block head
//   };
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "toolkit/core/proptable.h"
#include "toolkit/core/protocol.h"
#include "toolkit/core/wform.h"

// The operations that follow from a class's property table alone, on the
// stream reader and writer of the object's window: the base of the streamed
// objects below and of every streamed control (TWControl). What the settings
// block's head names, and which operations are published, each gives itself.
template <class Derived>
class TWTableProtocol : public IWProtocol {
 public:
  explicit TWTableProtocol(TWForm* frm) : FFrm(frm) {}

  void LoadPropsIn(TPropStream& r) { ::LoadPropsIn(Derived::Table(), Self(), r, TUnknownProp::kPassOver); }
  // Reads through the class's own LoadPropsIn.
  void LoadProps(const std::uint8_t* data, std::int32_t high) {
    TPropStream own;
    TPropStream& r = FFrm ? static_cast<TPropStream&>(*FFrm) : own;
    r.BegProps(data, high);
    Self().LoadPropsIn(r);
    r.EndProps();
  }
  void FixSettingsIn(TPropStream& w) override { ::FixSettingsIn(Derived::Table(), Self(), w); }
  // A control a settings text made keeps the snapshot FixMade took.
  void FixSettings() override {
    if (FFrm && !FMade) FixSettingsOn(*FFrm, *this, FxProps);
  }
  // The maker of a control a settings text declares takes this snapshot of
  // the control as it was made, every readable row of its table, before it
  // loads the block's values; it stays for the control's life, so every value
  // the block gave is written back at each close, saved by the class or not,
  // and the block is never lost.
  void FixMade() {
    FMade = true;
    if (FFrm) FixSettingsOn(*FFrm, *this, FxProps, true);
  }
  bool Made() const { return FMade; }
  std::vector<std::uint8_t>* DesignSnapshot(bool& every) override {
    every = FMade;
    return FxProps.empty() ? nullptr : &FxProps;
  }
  bool NewSettingsIn(TPropStream& r) override { return ::NewSettingsIn(Derived::Table(), Self(), r); }
  // False for an object that has no snapshot.
  bool NewSettings() override { return FFrm && NewSettingsOn(*FFrm, *this, FxProps, FMade); }
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override { ::TransSettsLoop(Derived::Table(), Self(), r, out); }
  void ForwSettsIn(const TQYAVCL* values) override { ::ForwSettsIn(Derived::Table(), Self(), values); }
  void RegClass(QYFRE* m, bool flag) override { RegClassQYFRE(m, flag); }
  static void RegClassQYFRE(QYFRE* m, bool flag) {
    ::RegClassQYFRE(Derived::Table(), UpStr(Derived::kClassName), m, flag);
  }
  const std::vector<std::uint8_t>& Snapshot() const { return FxProps; }

  TWForm* const FFrm;

 protected:
  // Writes the settings block under the head given; the caller has seen
  // NewSettings true.
  void TransSettsAs(const std::string& head) { TransSettsOn(*FFrm, *this, FxProps, head, FMade); }
  Derived& Self() { return static_cast<Derived&>(*this); }
  const Derived& Self() const { return static_cast<const Derived&>(*this); }

 private:
  std::vector<std::uint8_t> FxProps;
  bool FMade = false;  // made by a settings text: FxProps is FixMade's
};

// The control protocol for a component that is not a control: a timer, a bitmap.
template <class Derived>
class TWStreamed : public TWTableProtocol<Derived> {
 public:
  explicit TWStreamed(TWForm* frm) : TWTableProtocol<Derived>(frm) {}

  void TransSetts() override {
    if (!this->NewSettings()) return;
    this->TransSettsAs("+ " + this->Self().SettsName() + "<" + std::string(Derived::kClassName) + ">;");
  }
  TWOps PublishedOps() const override {
    return Ops({TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings, TWOp::TransSettsLoop,
                TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE});
  }
};
