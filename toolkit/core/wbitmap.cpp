// The named bitmap's table, its place in the window's chain and its settings.
#include "toolkit/core/wbitmap.h"

#include "script/core/registry.h"
#include "toolkit/core/namedbmp.h"
#include "toolkit/core/wcontrol.h"

namespace {

using Row = TPropDesc<TWBitmap>;

const Row kRows[] = {
    {.num = 2, .name = "Name", .code = pcStr, .saved = true, .getS = [](const TWBitmap& b) { return b.FName; },
     .setS = [](TWBitmap& b, std::string_view v) { b.FName = v; }},
    {.num = 3, .name = "Bitmap", .code = pcStr, .saved = true, .getS = [](const TWBitmap& b) { return b.Bitmap(); },
     .setS = [](TWBitmap& b, std::string_view v) { b.SetBitmap(v); }},
};

}  // namespace

std::span<const TPropDesc<TWBitmap>> TWBitmap::Table() { return kRows; }

TWBitmap::TWBitmap(TComponent* owner) : TComponent(owner), FFrm(WindowOf(owner)) {
  FBmp.Transparent = true;
  if (FFrm) Fpnt = FFrm->AddBitmap(this);
}

TWBitmap::~TWBitmap() {
  if (FFrm) FFrm->DelBitmap(Fpnt);
}

TWBitmap* TWBitmap::CreateX(std::string_view name, TComponent* owner) {
  auto* b = new TWBitmap(owner);
  b->FName = name;
  return b;
}

void TWBitmap::SetBitmap(std::string_view name) {
  FBitmap = name;
  LoadNamedBitmap(FBmp, name);
}

TWOps TWBitmap::PublishedOps() const {
  return Ops({TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings, TWOp::TransSettsLoop,
              TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE});
}

void TWBitmap::LoadPropsIn(TPropStream& r) { ::LoadPropsIn(Table(), *this, r, TUnknownProp::kPassOver); }

void TWBitmap::LoadProps(const std::uint8_t* data, std::int32_t high) {
  TPropStream own;
  TPropStream& r = FFrm ? static_cast<TPropStream&>(*FFrm) : own;
  r.BegProps(data, high);
  LoadPropsIn(r);
  r.EndProps();
}

void TWBitmap::FixSettingsIn(TPropStream& w) { ::FixSettingsIn(Table(), *this, w); }

void TWBitmap::FixSettings() {
  if (!FFrm) return;
  FFrm->BegFix();
  FixSettingsIn(*FFrm);
  FFrm->EndFix(FxProps);
}

bool TWBitmap::NewSettingsIn(TPropStream& r) { return ::NewSettingsIn(Table(), *this, r); }

bool TWBitmap::NewSettings() {
  if (!FFrm) return false;
  FFrm->BegCmp(FxProps);
  const bool changed = NewSettingsIn(*FFrm);
  FFrm->EndCmp();
  return changed;
}

void TWBitmap::TransSettsLoop(TPropStream& r, TSettsOut& out) { ::TransSettsLoop(Table(), *this, r, out); }

void TWBitmap::TransSetts() {
  if (!NewSettings()) return;
  FFrm->OutSetts("+ " + FName + "<" + std::string(kClassName) + ">;");
  FFrm->IndSetts(1);
  FFrm->BegCmp(FxProps);
  TransSettsLoop(*FFrm, *FFrm);
  FFrm->EndCmp();
  FFrm->OutSetts("\\;");
  FFrm->IndSetts(-1);
}

void TWBitmap::ForwSettsIn(const TQYAVCL* values) { ::ForwSettsIn(Table(), *this, values); }

void TWBitmap::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE(Table(), "TWBITMAP", m, flag); }
