// The data grid's source, record frame and refreshes (see wgrid.h).
#include "toolkit/data/wgrid.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/cp1251.h"
#include "foundation/dadme.h"
#include "foundation/strings.h"
#include "localdata/blktab.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "toolkit/core/hsel.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/core/wstatic.h"

namespace {
const std::string kLineEnd = "          \r\n";

bool IsBlk(const BDSK* dat) { return dat && dat->jes && dat->jes->tpd == cldBLK; }
}  // namespace

// ---- creation ---------------------------------------------------------------------------

TWGrid::TWGrid(TComponent* owner) : TWControl(owner) {
  InstallGridSeams();
  SetGridStyle();
  SetLeftCol(0);  // no fixed column: the first column is a data column
  CreateParts();
  FScv->OnScroll = [this](TScrollBar*, TScrollCode code, int& pos) { VScroll(code, pos); };
  FSch->OnScroll = [this](TScrollBar*, TScrollCode code, int& pos) { HScroll(code, pos); };
}

TWGrid::~TWGrid() {
  ExpireLinks();
  if (TWGrid* master = FGridObj.get()) master->UnlinkControl(this);
  if (TWText* t = FFilterStateText.get()) t->GridGone();
  FreeSlots();
  delete FMenu;
  for (TColumn* c : FColumns) delete c;
}

TWGrid* TWGrid::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view caption,
                        std::string_view hint) {
  auto* g = new TWGrid(owner);
  g->SetName(name);
  auto* lab = new TWLabel(owner);
  lab->SetName(std::string(name) + "_FLab");
  lab->SetCaption(caption);
  g->FLab = lab;
  g->SetParentW(parent);
  if (!hint.empty()) g->SetHint(hint);
  g->SetShowHint(true);
  g->CreatePopup();
  g->SetLeft(lab->Canvas().TextWidth(caption));
  if (g->FFrm) g->SetTop(g->FFrm->NextRowTop());
  g->SetGridOptions();
  g->DefaultFonts();
  g->DefaultGaps();
  return g;
}

void TWGrid::ProtLine(const std::string& line) const { GridOutProt(line); }

// ---- source and SELECT ------------------------------------------------------------------

void TWGrid::SetSource(BDSK* handle) {
  FSource = handle;
  if (handle) {
    FHdb = handle->jes ? handle->jes->brux : 0;
    RebuildFromSource(false);
    Fdol = handle->jes && InSet(handle->jes->bmsa, cnyrNoCounter) ? static_cast<DSOPEL>(1u << doplNoCounter) : 0;
    if (FColumnsFromSrc) AutoWidthAll(true);
    return;
  }
  for (TColumn* c : FColumns) c->FFipa = nullptr;
  FQfp = 0;
  FcoRecord = nullptr;
  FkrRecord = nullptr;
  FCurr = 1;
  NotifyLinked("SetSource");
  DropSourceColumns();
}

void TWGrid::SetSelect(std::string_view text) {
  FUserOrder.clear();
  FSelect = text;
  ReadOrderColumn();
}

void TWGrid::SetShowOrderColumn(std::string_view name) {
  FShowOrderColumn = name;
  if (!FShowOrderColumn.empty()) ReadOrderColumn();
}

void TWGrid::SetSelectParams(std::string_view text) {
  FSelectParams = text;
  if (FSelectParams.empty() || !FSrcO) return;
  if (!SetPrmNyr(FSource, FSelectParams) && FFrm)
    FFrm->MassWarningX("Ошибка установки значений параметров фильтра."_w + kLineEnd + FSelectParams, "");
  if (std::exchange(FFrameDue, false)) StartFrame(1);
  GoEdge(true);
  ShowCounters();
}

bool TWGrid::OpenSource(bool closeFirst) {
  if (closeFirst && FSource) CloseSrcNyr(FSource);
  FSrcO = false;
  if (FFrm && FSource) FSrcO = FFrm->SelectNyr(FHdb, FSelect, *FSource, Fdol);
  if (FSrcO) RebuildFromSource(true);
  return FSrcO;
}

void TWGrid::CloseSourceNyr() {
  if (!FSource || !FSrcO || !FSource->jes || FSource->jes->crux <= 0) return;
  CloseSrcNyr(FSource);
  FSource = nullptr;
  FSrcO = false;
}

void TWGrid::RebuildFromSource(bool keepColumns) {
  ColumnsFromSource();
  if (!keepColumns) RestCols();
  StartFrame(1);
  SetGridStyle();
  LayoutRows();
}

void TWGrid::ReadOrderColumn() {
  std::string name;
  if (!FShowOrderColumn.empty()) {
    name = UpStr(FShowOrderColumn);
  } else {
    bool asc = true;
    std::string order;
    OrderOfSEL(FSelect, asc, order);
    name = UpStr(order);
    if (!name.empty() && name[0] == '.') name.erase(0, 1);
    name = name.substr(0, name.find(','));
    FOrdColumn = nullptr;
    // The head shows one order: the one in force.
    for (TColumn* c : FColumns) c->FSort = cosNIL;
    for (TColumn* c : FColumns)
      if (c->FNameO == name) {
        FOrdColumn = c;
        c->FSort = asc ? cosASC : cosDESC;
        break;
      }
    return;
  }
  FOrdColumn = nullptr;
  for (TColumn* c : FColumns)
    if (c->FNameO == name) {
      FOrdColumn = c;
      break;
    }
}

const FISA* TWGrid::GSourceFids() const { return FSource && FSource->jes ? FSource->jes->fids : nullptr; }

// ---- frame ------------------------------------------------------------------------------

void TWGrid::StartFrame(std::int32_t row) {
  if (!FSrcO || !FSource) return;
  if (row > 0) FCurr = row;
  // The buffer may be made anew: nobody keeps an address inside the old one.
  FcoRecord = nullptr;
  FkrRecord = nullptr;
  NotifyLinked("StartFrame");
  if (FRowsPerRec > 1 && (RowCount() - 1) / FRowsPerRec == 0) FRowsPerRec = 1;
  // A detail without its master's record starts its frame when one comes.
  FFrameDue = !Reads();
  FQfp = 0;
  FQmv = 0;
  if (!FFrameDue) LoadFrame();
  EnableByRecords();
  std::int32_t code = kEvFrameRead;
  if (FOnKeyb) FOnKeyb(*this, code);
}

void TWGrid::LoadFrame() {
  std::int32_t pos = FCurr;
  // A frame that did not start has warned already: its paint does not fill it again.
  const bool ok = InitFrameNoPos(*FSource, FrameCapacity(), ShortStr(FInputStr), pos, FInputKey);
  FrameLoaded(ok);
  if (ok) ++FDqnRegEx;
  if (const FRUHA* h = HeadFrameUbn(*FSource)) {
    FQfp = h->qnt;
    FQmv = h->dfu;
  }
  if (ok && FInputOrd != 0) FrameLoaded(InorFrameNyr(*FSource, FInputOrd));
}

std::int32_t TWGrid::FrameCapacity() const {
  const std::int32_t rows = RowCount() - 1;
  return FRowsPerRec > 1 && rows / FRowsPerRec > 0 ? rows / FRowsPerRec : rows;
}

std::int32_t TWGrid::CurrentRecordNumber() const {
  const FRUHA* h = FSrcO && FSource && !GetEmpty() ? HeadFrameUbn(*FSource) : nullptr;
  return h && h->ron > 0 && FCurr >= 1 && FCurr <= FQfp ? h->ron + FCurr - 1 : 0;
}

const FRUHA* TWGrid::ShownHead() const { return Reads() ? HeadFrameUbn(*FSource) : nullptr; }

void TWGrid::ReadFrameHead() {
  FQfp = 0;
  FQmv = 0;
  if (!FSrcO || !FSource) return;
  try {
    // The rows a detail read before its master went empty stay unshown.
    if (const FRUHA* h = ShownHead()) {
      FQfp = h->qnt;
      FQmv = h->dfu;
    }
    EnableByRecords();
    std::int32_t code = kEvFrameRead;
    if (FOnKeyb) FOnKeyb(*this, code);
  } catch (const std::exception&) {
    FQfp = 0;
    FQmv = 0;
    LogExcept("OutStix", true);
  }
}

// A refresh re-reads the frame where it stands, so that the current row keeps
// showing the same record: a local table's frame from its first record, a
// cursor's by a fill at the frame's first record (the server makes the record
// a fill names the frame's first). A new frame after a resize is filled where
// the old one stood instead (FFillAt).
bool TWGrid::Refill() {
  const std::int32_t at = std::exchange(FFillAt, 0);
  if (IsBlk(FSource) && at == 0) return RefreshFrameNoNyr(*FSource);
  const FRUHA* h = HeadFrameUbn(*FSource);
  return FillFrameNyr(*FSource, at > 0 ? at : h ? h->ron : 0);
}

void TWGrid::WarnFrame(std::int32_t code) {
  if (FFrm) FFrm->MassWarningX("Ошибка смещения окна с кодом "_w + std::to_string(code) + kLineEnd, "");
}

void TWGrid::FrameLoaded(bool ok) {
  if (!ok) WarnFrame(FSource->crex);
}

// The frame row of a record that positioning or a search found: a cursor's
// record number is brought into the frame as its first row; a local table's
// positioning moved the frame itself and gives the row.
std::int32_t TWGrid::FrameRowOf(std::int32_t n) {
  if (IsBlk(FSource)) return n;
  FillFrameNyr(*FSource, n);
  return 1;
}

void TWGrid::Clamp() {
  const std::int32_t c = FCurr, q = FQfp;
  if (q < c) FCurr = q < 1 ? 1 : q;
  else if (c < 1 && q > 0) FCurr = 1;
  else {
    FCurr = c + FQmv;
    if (FCurr < 1 && q > 0) FCurr = 1;
  }
  FcoRecord = GetEmpty() ? nullptr : DataFrameUbn(*FSource, FCurr);
}

// ---- refresh ----------------------------------------------------------------------------

void TWGrid::RegenSelf() {
  if (FDisRegEx) {
    ++FDqnRegEx;
    ProtLine("  RegenSelf [" + Name() + "] FCurr=" + std::to_string(FCurr) + " обновления отключены !"_w);
    return;
  }
  if (FSrcO && FSource) {
    if (Reads()) {
      ProtLine("----RegenSelf [" + Name() + "] call FillFrameNyr---- FCurr=" + std::to_string(FCurr));
      FrameLoaded(Refill());
    }
    ReadFrameHead();
    Clamp();
  }
  Repaint();
  NotifyLinked("RegenSelf");
  ShowCounters();
}

void TWGrid::RegenSelfEx() {
  const std::string head = "  RegenSelfEx-1 call FillFrameNyr [" + Name() + "] FCurr=";
  if (FDisRegEx) {
    ++FDqnRegEx;
    ProtLine(head + std::to_string(FCurr) + " обновления отключены !"_w);
    return;
  }
  if (Fedf) {
    ProtLine(head + std::to_string(FCurr) + " редактор запрещает перегенерацию !"_w);
    return;
  }
  if (FSrcO && FSource) {
    if (Reads()) RefillFollowing(head);
    ReadFrameHead();
    Clamp();
    const bool keep = FNoClearSearch;
    FNoClearSearch = true;
    // The record change's handler may free the grid with its window (a box's loop).
    TGuarded<TWGrid> self(this);
    DoKeyCommand(kEvRecordChanged);
    if (!self) return;
    FNoClearSearch = keep;
  }
  Repaint();
  NotifyLinked("RegenSelf");
  ShowCounters();
}

// The refill of a refresh from outside: a protocol grid following its end
// stays at the end; a typed search text keeps its record current.
void TWGrid::RefillFollowing(const std::string& head) {
  if (FAsProtocol && !FAsProtocolTop && FCurr == FQfp) {
    MoveFrameUbn(*FSource, frcuBOT);
    ProtLine("  RegenSelfEx-2 call FillFrameNyr");
    FrameLoaded(Refill());
    return;
  }
  ProtLine(head + std::to_string(FCurr));
  std::int32_t n = 0;
  if (!Fserif.empty() && !IsBlk(FSource) && SearchOrderUbn(*FSource, Fserif, n)) {
    FCurr = FrameRowOf(n);
    ProtLine(head + std::to_string(FCurr) + " serach !!!");
  }
  // A search that finds nothing (the record went) still refreshes the rows.
  bool ok = Refill();
  if (FAsProtocol && FAsProtocolTop && FCurr == 1) ok = MoveFrameUbn(*FSource, frcuTOP) && ok;
  FrameLoaded(ok);
}

void TWGrid::DisRegEx(bool off) {
  FDisRegEx = off;
  if (off) {
    FDqnRegEx = 0;
    ProtLine("отключены обновления ["_w + Name() + "]");
    return;
  }
  ProtLine("включены обновления ["_w + Name() + "], было пропушено событий "_w + std::to_string(FDqnRegEx));
  if (FDqnRegEx > 0) RegenSelfEx();
}

void TWGrid::RegenCursor(std::int32_t cursor, bool) {
  try {
    if (!FSrcO || !FSource || !FSource->jes || FSource->jes->crux != cursor) return;
    TGuarded<TWGrid> self(this);
    RegenSelfEx();
    if (self && FEventRG && FOnRegenCursor) FOnRegenCursor(*this);
  } catch (const std::exception&) {
    OutExcept("RegenCursor [" + Name() + "]");
  }
}

// ---- events and links -------------------------------------------------------------------

bool TWGrid::SetFocus() {
  try {
    const bool ok = TDrawGrid::SetFocus();
    if (!GetEmpty() && FCurr >= 1 && FCurr <= FQfp) FcoRecord = DataFrameUbn(*FSource, FCurr);
    NotifyLinked("SetFocus");
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- moves ------------------------------------------------------------------------------

void TWGrid::PosOnKey(std::int64_t key) {
  if (!Reads()) return;
  FCurr = FrameRowOf(PosKeyUbn(*FSource, key));
  RegenSelf();
  DoKeyCommand(kEvRecordChanged);
}

void TWGrid::MoveFrame(FRACUC step) {
  if (!FSrcO || !FSource) return;
  if (!Reads() || MoveFrameUbn(*FSource, step)) {
    ReadFrameHead();
    FcoRecord = GetEmpty() ? nullptr : DataFrameUbn(*FSource, std::clamp(FCurr, 1, FQfp));
  } else {
    WarnFrame(FSource->crex);
  }
}

void TWGrid::MoveToEdge(bool first) {
  MoveFrame(first ? frcuTOP : frcuBOT);
  FCurr = first ? 1 : std::max(FQfp, 1);
  Repaint();
}

void TWGrid::GoEdge(bool first) {
  MoveToEdge(first);
  DoKeyCommand(kEvRecordChanged);
}

void TWGrid::MoveRows(std::int32_t delta, FRACUC step) {
  if (FRowsPerRec <= 1) {
    MoveRowsTimes(delta, step, 1);
    return;
  }
  FCurr += delta;
  if (FCurr == FQfp + 1) {
    MoveFrame(step);
    FCurr = FQfp;
  } else {
    MoveFrameAtEdge(step);
  }
  RefreshCellTip();
  Repaint();
}

void TWGrid::MoveRowsTimes(std::int32_t delta, FRACUC step, std::int32_t times) {
  for (std::int32_t i = 0; i < times; ++i) {
    const std::int32_t old = FCurr;
    FCurr += delta;
    if (RowCount() != FQfp + 1 && FCurr > FQfp) FCurr = old;
    else MoveFrameAtEdge(step);
  }
  RefreshCellTip();
  Repaint();
}

void TWGrid::MoveFrameAtEdge(FRACUC step) {
  if (FCurr < 1) {
    FCurr = 1;
    MoveFrame(step);
  } else if (FCurr > RowCount() - 1) {
    MoveFrame(step);
    FCurr = FQfp;
  }
}

// ---- local tables -----------------------------------------------------------------------

void TWGrid::SyncRecNum() {
  if (const FRUHA* h = FSource ? HeadFrameUbn(*FSource) : nullptr) FRecNumNoNyr = h->ron + FCurr - 1;
}

void TWGrid::SetRecNumNoNyr(std::int32_t n) {
  if (!IsBlk(FSource) || !FSource->jes->CuFrameNoNyr) return;
  JXFRM& f = *FSource->jes->CuFrameNoNyr;
  // A number outside the table shows its first or last record.
  n = std::clamp(n, 1, std::max(FSource->rq, 1));
  const std::int32_t half = f.qal / 2;
  if (n < half) {
    f.hdr.ron = 1;
    FCurr = n;
  } else {
    FCurr = std::max(half, 1);
    f.hdr.ron = n - FCurr + 1;
  }
  FrameLoaded(RefreshFrameNoNyr(*FSource));
  ReadFrameHead();
  Clamp();
  Repaint();
}

void TWGrid::MoveRecord(std::int32_t delta) {
  if (!IsBlk(FSource) || !FSrcO) return;
  const FRUHA* h = HeadFrameUbn(*FSource);
  if (!h) return;
  const std::int32_t p = h->ron + FCurr - 1;
  if (p + delta < 1 || p + delta > FSource->rq) return;
  // Taking the record out and putting it back one place further is, for one
  // place, the exchange of the two records.
  std::vector<std::uint8_t> a(FSource->jes->rz), b(FSource->jes->rz);
  if (!InpRecBlk(p, *FSource, a.data()) || !InpRecBlk(p + delta, *FSource, b.data())) return;
  if (!OutRecBlk(p, *FSource, b.data()) || !OutRecBlk(p + delta, *FSource, a.data())) return;
  RegenSelf();
  PosOnKey(p + delta);
  std::int32_t code = kEvRecordMoved;
  if (FOnKeyb) FOnKeyb(*this, code);
}
