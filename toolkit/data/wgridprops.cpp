// The grid's settings (see wgrid.h): its property table "TWGRID" with the
// nested objects it carries (font, caption label, columns, three cell fonts,
// scroll bars, frame), the user settings among them and the published
// operations the window drives.
//
// Columns are a list: the design stream and the snapshot carry one entry 57
// per column, each followed by the column's own entries; a stream entry is
// matched to the grid's column by the name it begins with.
#include <array>
#include <cmath>

#include "toolkit/core/ctlrows.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/data/weditnames.h"
#include "toolkit/data/wgrid.h"

namespace {

constexpr std::string_view kGridOptionNames[] = {
    "goFixedVertLine", "goFixedHorzLine", "goVertLine",      "goHorzLine",         "goRangeSelect",
    "goDrawFocusSelected", "goRowSizing", "goColSizing",     "goRowMoving",        "goColMoving",
    "goEditing",       "goTabs",          "goRowSelect",     "goAlwaysShowEditor", "goThumbTracking"};
constexpr std::string_view kScrollStyleNames[] = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
constexpr std::string_view kEventGridNames[] = {"evgUPDATE", "evgINSERT", "evgDELETE",
                                                "evgCOPYAP", "evgCRCLOS", "evgMOVERC"};
constexpr std::string_view kColsSortNames[] = {"grsNIL", "grsLST", "grsALL", "grsFUL"};

TWGrid& G(void* o) { return *static_cast<TWGrid*>(o); }
const TWGrid& G(const void* o) { return *static_cast<const TWGrid*>(o); }

// The frame as a nested object.
const TNestedOps kBevelOps = {
    "TGridBevel",
    [](void* o, TPropStream& s) { ::LoadPropsIn(TGridBevel::Table(), *static_cast<TGridBevel*>(o), s, TUnknownProp::kStop); },
    [](const void* o, TPropStream& s) { ::FixSettingsIn(TGridBevel::Table(), *static_cast<const TGridBevel*>(o), s); },
    [](const void* o, TPropStream& s) {
      return ::NewSettingsIn(TGridBevel::Table(), *static_cast<const TGridBevel*>(o), s);
    },
    [](const void* o, TPropStream& s, TSettsOut& out, std::string_view name) {
      ::TransSettsIn(TGridBevel::Table(), "TGridBevel", *static_cast<const TGridBevel*>(o), s, out, name);
    },
    [](void* o, const TQYAVCL* v) { ::ForwSettsIn(TGridBevel::Table(), *static_cast<TGridBevel*>(o), v); },
    [](QYFRE* m, bool flag) { ::RegClassQYFRE(TGridBevel::Table(), "TGRIDBEVEL", m, flag); },
};

// The scroll bars are read from the design and registered; they keep no settings.
const TNestedOps kBarOps = {
    "TWScrollBar",
    [](void* o, TPropStream& s) { TWScrollBar::LoadPropsIn(*static_cast<TWScrollBar*>(o), s); },
    [](const void*, TPropStream&) {},
    [](const void*, TPropStream&) { return false; },
    [](const void*, TPropStream&, TSettsOut&, std::string_view) {},
    [](void*, const TQYAVCL*) {},
    TWScrollBar::RegClassQYFRE,
};

// The caption label is read from the design only.
TWLabel* LabelOf(const TWGrid& g) { return dynamic_cast<TWLabel*>(g.Lab()); }
const TNestedOps kCommentOps = {
    "TWLabel",
    [](void* o, TPropStream& s) {
      if (TWLabel* l = LabelOf(G(o))) return l->LoadPropsIn(s);
      TWLabel stand(nullptr);  // keeps the stream's place
      stand.LoadPropsIn(s);
    },
    [](const void*, TPropStream&) {},
    [](const void*, TPropStream&) { return false; },
    [](const void*, TPropStream&, TSettsOut&, std::string_view) {},
    [](void*, const TQYAVCL*) {},
    TWLabel::RegClassQYFRE,
};

}  // namespace

// ---- the column list as a nested object -------------------------------------------------

// The column a stream entry 57 describes: its first entry is the name.
TColumn* TWGrid::ColumnOfEntry(TPropStream& s) {
  const std::int32_t at = s.Pos();
  std::uint8_t n = 0;
  std::string name;
  if (s.NextProp(n) && n == 1) name = s.PropStr();
  s.SetPos(at);
  return GColumnName(name);
}

const TNestedOps TWGrid::ColumnOps = {
    "TColumn",
    [](void* o, TPropStream& s) {
      TColumn* c = G(o).ColumnOfEntry(s);
      ::LoadPropsIn(TColumn::Table(), *c, s, TUnknownProp::kPassOver);
    },
    // Entry 57 is written before the list; every further column gets its own.
    [](const void* o, TPropStream& s) {
      const auto& cols = G(o).FColumns;
      if (cols.empty()) return s.FixEnd();
      for (std::size_t i = 0; i < cols.size(); ++i) {
        if (i > 0) s.FixB(57);
        ::FixSettingsIn(TColumn::Table(), *cols[i], s);
      }
    },
    // Columns are compared in list order; one that is no more differs.
    [](const void* o, TPropStream& s) {
      const TWGrid& g = G(o);
      const std::size_t i = g.FColCursor++;
      if (i < g.FColumns.size()) return ::NewSettingsIn(TColumn::Table(), *g.FColumns[i], s);
      TColumn gone(nullptr);
      ::NewSettingsIn(TColumn::Table(), gone, s);
      return true;
    },
    [](const void* o, TPropStream& s, TSettsOut& out, std::string_view name) {
      const TWGrid& g = G(o);
      const std::size_t i = g.FColCursor++;
      if (i < g.FColumns.size()) return g.FColumns[i]->TransSetts(s, out, name);
      TColumn gone(nullptr);
      ::NewSettingsIn(TColumn::Table(), gone, s);
    },
    // Compiled columns are a list: the grid applies them itself (ForwSettsIn).
    [](void*, const TQYAVCL*) {},
    TColumn::RegClassQYFRE,
};

std::span<const TPropDesc<TWGrid>> TWGrid::Table() {
  using T = TWGrid;
  static const std::array<TPropDesc<T>, 69> kRows = {{
      ctlrows::Tag<T>(2, false),
      ctlrows::AlignWithMargins<T>(3, true),
      ctlrows::Left<T>(4, false),
      ctlrows::Top<T>(5, false),
      ctlrows::Width<T>(6, false),
      ctlrows::Height<T>(7, false),
      ctlrows::Cursor<T>(8, false),
      ctlrows::Hint<T>(9, false),
      ctlrows::HelpContext<T>(11, false),
      ctlrows::TabStop<T>(13, false),
      ctlrows::Align<T>(14, false),
      ctlrows::Anchors<T>(15, false),
      ctlrows::BevelEdges<T>(16, false),
      ctlrows::BevelInner<T>(17, false),
      ctlrows::BevelKind<T>(18, false),
      ctlrows::BevelOuter<T>(19, false),
      ctlrows::Int<T>(20, "BevelWidth", false, [](const T& g) -> std::int32_t { return g.BevelWidth(); },
             [](T& g, std::int32_t v) { g.SetBevelWidth(v); }),
      ctlrows::BiDiMode<T>(21, false),
      ctlrows::Color<T>(22, false),
      ctlrows::Bool<T>(25, "Ctl3D", false, [](const T& g) -> std::int32_t { return g.Ctl3D; },
              [](T& g, std::int32_t v) { g.Ctl3D = v != 0; }),
      ctlrows::Int<T>(26, "DefaultColWidth", false, [](const T& g) -> std::int32_t { return g.DefaultColWidth(); },
             [](T& g, std::int32_t v) { g.SetDefaultColWidth(v); }),
      ctlrows::Int<T>(27, "DefaultRowHeight", false, [](const T& g) -> std::int32_t { return g.DefaultRowHeight(); },
             [](T& g, std::int32_t v) { g.SetDefaultRowHeight(v); }),
      ctlrows::Bool<T>(28, "DefaultDrawing", false, [](const T& g) -> std::int32_t { return g.DefaultDrawing; },
              [](T& g, std::int32_t v) { g.DefaultDrawing = v != 0; }),
      ctlrows::DragCursor<T>(29, false),
      ctlrows::DragKind<T>(30, false),
      ctlrows::DragMode<T>(31, false),
      ctlrows::Enabled<T>(32, false),
      ctlrows::Int<T>(33, "FixedColor", false, [](const T& g) -> std::int32_t { return static_cast<std::int32_t>(g.FixedColor); },
             [](T& g, std::int32_t v) { g.FixedColor = static_cast<TColor>(v); }),
      ctlrows::Int<T>(34, "FixedCols", false, [](const T& g) -> std::int32_t { return g.FixedCols(); },
             [](T& g, std::int32_t v) { g.SetFixedCols(v); }),
      ctlrows::Int<T>(36, "FixedRows", false, [](const T& g) -> std::int32_t { return g.FixedRows(); },
             [](T& g, std::int32_t v) { g.SetFixedRows(v); }),
      ctlrows::Font<T>(37, false),
      ctlrows::Int<T>(38, "GridLineWidth", false, [](const T& g) -> std::int32_t { return g.GridLineWidth(); },
             [](T& g, std::int32_t v) { g.SetGridLineWidth(v); }),
      {.num = 39, .name = "Options", .code = pcSet, .saved = false,
       .get = [](const T& g) -> std::int32_t { return g.Options(); },
       .set = [](T& g, std::int32_t v) { g.SetOptions(static_cast<TGridOptions>(v)); },
       .enumType = "TGridOption", .enumNames = kGridOptionNames},
      ctlrows::ParentBiDiMode<T>(40, false),
      ctlrows::ParentColor<T>(41, false),
      ctlrows::Bool<T>(42, "ParentCtl3D", false, [](const T& g) -> std::int32_t { return g.ParentCtl3D; },
              [](T& g, std::int32_t v) { g.ParentCtl3D = v != 0; }),
      ctlrows::ParentFont<T>(43, false),
      ctlrows::ParentShowHint<T>(44, false),
      ctlrows::Enum<T>(46, "ScrollBars", false, "TScrollStyle", kScrollStyleNames,
              [](const T& g) -> std::int32_t { return g.ScrollBars; },
              [](T& g, std::int32_t v) { g.ScrollBars = static_cast<std::uint8_t>(v); }),
      ctlrows::ShowHint<T>(47, false),
      ctlrows::TabOrder<T>(48, false),
      ctlrows::Visible<T>(49, false),
      {.num = 52, .name = "Comment", .code = pcObject, .saved = false, .nested = &kCommentOps,
       .obj = [](T& g) -> void* { return &g; }},
      ctlrows::Str<T>(53, "CounterCaption", true, [](const T& g) { return g.FCounterCaption; },
             [](T& g, std::string_view v) { g.SetCounterCaption(v); }),
      ctlrows::IntField<T, &T::FZazorH>(55, "ZazorH", false),
      ctlrows::IntField<T, &T::FZazorV>(56, "ZazorV", false),
      {.num = 57, .name = "Column", .code = pcObject, .saved = true, .nested = &ColumnOps,
       .obj = [](T& g) -> void* { return &g; }},
      {.num = 58, .name = "FontHead", .code = pcObject, .saved = true, .nested = &TBFont::Ops,
       .obj = [](T& g) -> void* { return &g.FftlS; }},
      {.num = 59, .name = "FontSimp", .code = pcObject, .saved = true, .nested = &TBFont::Ops,
       .obj = [](T& g) -> void* { return &g.FfbgS; }},
      {.num = 60, .name = "FontSimpCursor", .code = pcObject, .saved = true, .nested = &TBFont::Ops,
       .obj = [](T& g) -> void* { return &g.FfslS; }},
      ctlrows::IntField<T, &T::FRowsPerWindow>(61, "RowsPerWindow", true),
      {.num = 62, .name = "VScrollBar", .code = pcObject, .saved = false, .nested = &kBarOps,
       .obj = [](T& g) -> void* { return g.FScv.get(); }},
      {.num = 63, .name = "HScrollBar", .code = pcObject, .saved = false, .nested = &kBarOps,
       .obj = [](T& g) -> void* { return g.FSch.get(); }},
      {.num = 64, .name = "Ramka", .code = pcObject, .saved = true, .nested = &kBevelOps,
       .obj = [](T& g) -> void* { return g.FRam.get(); }},
      ctlrows::Str<T>(65, "CounterPanel", false, [](const T& g) { return g.FCounterPanel; },
             [](T& g, std::string_view v) { g.SetCounterPanel(v); }),
      ctlrows::Str<T>(66, "SearchPanel", false, [](const T& g) { return g.FSearchPanel; },
             [](T& g, std::string_view v) { g.FSearchPanel = v; }),
      {.num = 67, .name = "EvnMasked", .code = pcSet, .saved = true,
       .get = [](const T& g) -> std::int32_t { return g.FEvnMasked; },
       .set = [](T& g, std::int32_t v) { g.FEvnMasked = static_cast<TBEventGrid>(v); },
       .enumType = "TEventGrid", .enumNames = kEventGridNames},
      ctlrows::BoolField<T, &T::FDisableSearchSymbol>(68, "DisableSearchSymbol", true),
      ctlrows::Enum<T>(69, "ColumnsSortMode", true, "TGridColsSort", kColsSortNames,
              [](const T& g) -> std::int32_t { return g.FColumnsSortMode; },
              [](T& g, std::int32_t v) { g.FColumnsSortMode = static_cast<TGridColsSort>(v); }),
      {.num = 70, .name = "BorderStyle", .code = pcEnum, .saved = true,
       .get = [](const T& g) -> std::int32_t { return g.FBorderStyleX; },
       .set = [](T& g, std::int32_t v) { g.SetBorderStyleX(static_cast<std::uint8_t>(v)); },
       .enumType = "TFormBorderStyle", .enumNames = editnames::kBorderStyleNames, .enumWritten = 2},
      ctlrows::Str<T>(71, "DisableEmpty", true, [](const T& g) { return g.FDisableEmpty; },
             [](T& g, std::string_view v) { g.SetDisableEmpty(v); }),
      ctlrows::BoolField<T, &T::FAsProtocol>(72, "AsProtocol", true),
      ctlrows::BoolField<T, &T::FAsProtocolTop>(73, "AsProtocolTop", true),
      ctlrows::Techno<T>(74, true),
      ctlrows::Str<T>(75, "GridSourceFields", true, [](const T& g) { return g.FGridSourceFields; },
             [](T& g, std::string_view v) { g.SetGridSourceFields(v); }),
      ctlrows::Str<T>(76, "ShowOrderColumn", true, [](const T& g) { return g.FShowOrderColumn; },
             [](T& g, std::string_view v) { g.SetShowOrderColumn(v); }),
      ctlrows::Str<T>(77, "ShowLikeColumn", true, [](const T& g) { return g.FShowLikeColumn; },
             [](T& g, std::string_view v) { g.FShowLikeColumn = v; }),
      ctlrows::IntField<T, &T::FTopBgrColorCursNac>(78, "TopBgrColorCursNac", true),
      ctlrows::IntField<T, &T::FBotBgrColorCursNac>(79, "BotBgrColorCursNac", true),
  }};
  return kRows;
}

// ---- the protocol -----------------------------------------------------------------------

TWOps TWGrid::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings,
              TWOp::EvnMaskedNewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn, TWOp::TransSetts,
              TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::ForwSettsEnd, TWOp::RegClassQYFRE, TWOp::Masht, TWOp::RegenSelfC,
              TWOp::EnabledA, TWOp::MoveInGroup, TWOp::DisableSelfContextSys, TWOp::SetEppPointer,
              TWOp::SetEppPropers, TWOp::SetHandleDB, TWOp::NewFrame, TWOp::ReOpenEx, TWOp::DoFixSetts});
}

void TWGrid::LoadPropsIn(TPropStream& r) {
  ::LoadPropsIn(Table(), *this, r, TUnknownProp::kPassOver);
  ApplyDataProps();
}

void TWGrid::ForAnchors() {
  if (FAnchorsLoaded) SetAnchorsW(FAnchorsLoad);
  if (TWLabel* l = LabelOf(*this)) l->ForAnchors();
}

void TWGrid::FixSettingsIn(TPropStream& w) {
  SaveColWidths();
  ::FixSettingsIn(Table(), *this, w);
}

bool TWGrid::NewSettingsIn(TPropStream& r) {
  SaveColWidths();
  FColCursor = 0;
  return ::NewSettingsIn(Table(), *this, r);
}

void TWGrid::TransSettsLoop(TPropStream& r, TSettsOut& out) {
  SaveColWidths();
  FColCursor = 0;
  ::TransSettsLoop(Table(), *this, r, out);
}

void TWGrid::ForwSettsIn(const TQYAVCL* values) {
  ::ForwSettsIn(Table(), *this, values);
  if (!values) return;
  for (const TQYPVCL* v = values->fir; v; v = v->nxt) {
    if (!v->yvx || !v->puc || v->puc->fbt != pcObject || proptable::ValueName(v) != "COLUMN") continue;
    // The chain leads from the newest column object back: apply in the order written.
    std::vector<const TQYAVCL*> objs;
    for (const TQYVCLItem* i = v->vch; i; i = i->nxt)
      if (i->obj) objs.insert(objs.begin(), i->obj);
    for (const TQYAVCL* o : objs) {
      const TQYPVCL* first = o->fir;
      if (!first || !first->puc || first->puc->fbt != pcStr || proptable::ValueName(first) != "NAME") continue;
      const std::string name = first->vax ? std::string(first->vax, static_cast<std::size_t>(first->vaz)) : "";
      ::ForwSettsIn(TColumn::Table(), *GColumnName(name), o);
    }
  }
}

void TWGrid::ForwSettsEnd() { ApplyDataProps(); }

void TWGrid::RegClassQYFRE(QYFRE* m, bool flag) {
  if (!flag || FindRtv(m, "TWGRID")) return;
  ::RegClassQYFRE(Table(), "TWGRID", m, flag);
  // The Column property holds objects of the column class.
  QYRTC* grid = FindRtv(m, "TWGRID");
  QYRTC* column = FindRtv(m, "TCOLUMN");
  if (!grid || !grid->dsc || !column) return;
  for (QYCLP* p = grid->dsc->fir; p; p = p->nxt)
    if (p->nup == 57) SetRtvPropClass(p, column);
}

void TWGrid::SetBorderStyleX(std::uint8_t v) {
  FBorderStyleX = v;
  if (v <= 1) SetBorderStyle(static_cast<TBorderStyle>(v));
}

void TWGrid::DisableSelfContextSys(bool, TControl*) { Invalidate(); }

// ---- scaling ----------------------------------------------------------------------------

namespace {
// A design edge scaled about the window's first pixel; an edge that would
// leave the window stays at 1, and shift says by how much it was held.
int MashtEdge(int design, double k, int& shift) {
  const int v = static_cast<int>((design - 1) * k) + 1;
  shift = 0;
  if (design >= 1 && v <= 0) {
    shift = 1 - v;
    return 1;
  }
  return v;
}

// Each gap scales by its own axis, from the design's gaps.
void MashtGaps(std::int32_t& h, std::int32_t& v, TGaps& design, double kw, double kh) {
  if (design.h < 0) design = {h, v};
  h = static_cast<std::int32_t>(std::lround(design.h * kw));
  v = static_cast<std::int32_t>(std::lround(design.v * kh));
}
}  // namespace

// A width the column shows other than the one the last scaling gave (or its
// design width, before any) is the user's: sized with the mouse, or given by
// the settings. The column scales from it, taken at the factor it was given
// at, so that it follows the screen as a design width does and comes back
// exact.
void TWGrid::TakeColWidth(TColumn& c, int shown) const {
  const int line = GridLineWidth();
  if (shown <= 0 || shown == (c.FScaledWidth >= 0 ? c.FScaledWidth : c.FZWidth)) return;
  c.FUserSpan = {shown + line, FColK};
  c.FZWidth = c.FUserSpan - line;
  c.FUserWidth = true;
}

void TWGrid::Masht(TMashtMode mode) {
  if (FZWidth < 0) return;  // made in code, not from a design: nothing to scale from
  const double kw = Kw(), kh = Kh();
  MashtGaps(FZazorH, FZazorV, FDesignGaps, kw, kh);
  TBFont* fonts[] = {&FftlS, &FfbgS, &FfslS};
  if (mode == mshDisp)
    for (int i = 0; i < 3; ++i)
      if (FZFontSize[i] > 0) fonts[i]->SetSize(FZFontSize[i]);
  FWidthResize = static_cast<std::int32_t>(FWidthResize * kw);
  TLabel* lab = FLab.get();
  auto* wlab = dynamic_cast<TWLabel*>(lab);
  const int labLeft = wlab && wlab->FZLeft >= 0 ? static_cast<int>(wlab->FZLeft) : lab ? lab->Left() : 0;
  const int gap = lab ? FZLeft - (lab->Width() + labLeft) : 0;
  // The fonts scale as the window's own: held at 8 points they stayed at
  // nearly their design size on a small screen while the columns shrank, and
  // the columns fitted to them ran past the grid's edge.
  for (TBFont* f : fonts) {
    if (FFrm) FFrm->MashtFont(*f);
    MeasureFont(*f);
  }
  for (ECLT& slot : Fcol) {
    TColumn& c = *slot.cld;
    c.FZVariableWidth = c.FVariableWidth;
    c.FVariableWidth = false;
    if (c.FSelfFont && FFrm) {
      FFrm->MashtFont(c.FSimpFont);
      FFrm->MashtFont(c.FCurrFont);
    }
    slot.fbg.Size = (c.FSelfFont ? c.FSimpFont : FfbgS).Size();
    slot.fsl.Size = (c.FSelfFont ? c.FCurrFont : FfslS).Size();
    // A gap of 0 is the grid's (ApplyDataProps gives it, before or after this).
    MashtGaps(c.FZazorH, c.FZazorV, c.FDesignGaps, kw, kh);
    if (c.FDesignGaps.h == 0) c.FZazorH = FZazorH;
    if (c.FDesignGaps.v == 0) c.FZazorV = FZazorV;
  }
  LayoutRows();
  int dx = 0, dy = 0;
  const int left = MashtEdge(FZLeft, kw, dx), top = MashtEdge(FZTop, kh, dy);
  const int vbar = (FScv ? FScv->Width() : 0) + 4, hbar = (FSch ? FSch->Height() : 0) + 4;
  const int width = static_cast<int>((vbar + FZWidth) * kw) - vbar - dx;
  const int height = static_cast<int>((hbar + FZHeight) * kh) - hbar - dy;
  SetBounds(left, top, width, height);
  const double f = FZWidth < 1 ? kw : static_cast<double>(width) / FZWidth;
  const int line = GridLineWidth();
  for (std::size_t i = 0; i < Fcol.size(); ++i) {
    TColumn& c = *Fcol[i].cld;
    c.FVariableWidth = c.FZVariableWidth;
    // A width fitted to the texts is no design width: scaled by the width
    // factor while the fonts follow the height factor, it cut them. It is
    // fitted again at the new fonts by the next painting, to the rows the
    // window then holds for its new size, as a window opened afresh fits it.
    if (c.FFitted) {
      Unsize(static_cast<std::int32_t>(i));
      continue;
    }
    if (c.FZWidth < 0) continue;  // no width yet: the painting fits it at the new fonts
    if (mode == mshDisp) TakeColWidth(c, Fcol[i].wih ? c.FWidth : ColWidths(static_cast<int>(i)));
    const int w = (c.FUserWidth ? MashtInt(c.FUserSpan, f) : static_cast<int>(f * (c.FZWidth + line))) - line;
    c.FWidth = w;
    c.FScaledWidth = w;
    // The settings compare with the width the window shows: a user's width
    // equal to the design number on a scaled window is still the user's.
    c.FSetWidth = w;
    SetColWidths(static_cast<int>(i), w);
  }
  FColK = f;
  Resize();
  SetAnchorsW(Anchors());
  if (wlab && wlab->FZLeft >= 0) {
    wlab->Masht(mode);
    if (gap > 0) wlab->EndAt(Left(), static_cast<int>(gap * kw));
  }
}
