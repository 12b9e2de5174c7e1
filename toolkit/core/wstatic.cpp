// The static text's table, its grid link and its scaling.
#include "toolkit/core/wstatic.h"

#include "toolkit/core/gridlink.h"
#include "toolkit/core/wtextrows.h"

namespace {
TFilterStateLink gFilterLink = nullptr;
const auto kRows = ctlrows::TextRows<TWText>();
}  // namespace

void SetFilterStateLink(TFilterStateLink link) { gFilterLink = link; }

std::span<const TPropDesc<TWText>> TWText::Table() { return kRows; }

TWText::TWText(TComponent* owner) : TWControl(owner) { MakeDefaultPopup(*this); }

TWText::~TWText() {
  if (FGridObj && gFilterLink) gFilterLink(FGridObj, nullptr);
}

void TWText::SetFilterState(std::string_view name) {
  FFilterState = name;
  if (FGridObj && gFilterLink) gFilterLink(FGridObj, nullptr);
  FGridObj = GridOf(FFrm ? FFrm->FindGrid(name) : nullptr);
  if (FGridObj && gFilterLink) gFilterLink(FGridObj, this);
}

TWOps TWText::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::AnchorsNewSettings,
              TWOp::BevelEdgesNewSettings, TWOp::NewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn,
              TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE, TWOp::EnabledA,
              TWOp::MoveInGroup, TWOp::FontInGroup, TWOp::Masht});
}

void TWText::LoadPropsIn(TPropStream& r) { LoadTable(Table(), *this, r); }

void TWText::Masht(TMashtMode mode) {
  if (!FFrm) return;
  if (!ParentFont()) {
    if (mode == mshDisp) Font().SetSize(FMPrp.foz);
    if (FDynamicText) FFrm->MashtFont(Font());
    else FFrm->MashtFontText(Font(), Caption());
  }
  // A dynamic text, and one a settings text made, keep the size they were
  // given (a made one's block holds it), scaled; another fits its caption.
  const double kw = FFrm->Fkw, kh = FFrm->Fkh;
  const bool given = FDynamicText || Made();
  const int width = given ? MashtInt(FZWidth, kw) : FFrm->TextWidthF(Caption(), Font());
  const int height = given ? MashtInt(FZHeight, kh) : Height();
  SetBounds(MashtInt(FZLeft, kw), MashtInt(FZTop, kh), width, height);
}
