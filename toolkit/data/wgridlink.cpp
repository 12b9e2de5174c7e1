// The grid's links and record counters (see wgrid.h): controls that follow
// its current record, detail grids that take fields of its current record as
// their cursor parameters, controls enabled only while it has records, and
// the record count in an edit, its caption label and a status panel.
//
//   detail->SetGridSourceFields("GRDMASTER.ID,NAME");   // parameters from the master's record
//   grid->SetCounterCaption("Товары (%)"_w);             // "Товары (1'234)"
#include "dbclient/wire/sqldialect.h"
#include "foundation/cp1251.h"
#include "foundation/logfile.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "localdata/ubina.h"
#include "toolkit/core/gridlink.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wstatic.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"

namespace {

template <class F>
void ForEachName(std::string_view text, F f) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view name = TrimView(text.substr(0, comma));
    if (!name.empty()) f(name);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

// The literal of one master field in a parameter text; false for a type that
// has none, which must not shift the later values into the wrong parameters.
bool ParamValue(const void* field, std::uint8_t type, std::string& text) {
  if (type == fbtDate) {
    SqlLitD(field, text);
    return true;
  }
  SqlFieldValue(field, static_cast<FINBAT>(type), false, false, text);
  return type != 0 && text != "?";
}

}  // namespace

// The grid unit's side of the toolkit's grid seams.
void InstallGridSeams() {
  SetGridLinkSeams([](IWProtocol* c) -> TWGrid* { return dynamic_cast<TWGrid*>(c); },
                   [](TWGrid* g, std::uint32_t code) { g->DoKeyCommand(static_cast<std::int32_t>(code)); });
  SetGridQuietSeam([](TWGrid* g, bool quiet) { g->DisRegEx(quiet); });
  SetFilterStateLink([](TWGrid* g, TWText* t) {
    if (g) g->FilterStateText(t);
  });
}

// ---- linked controls --------------------------------------------------------------------

void TWGrid::NotifyLinked(std::string_view) {
  void* rec = GetEmpty() ? nullptr : GetcoRecord();
  // A control may leave the list while it takes the record.
  const std::vector<IEppLink*> links = FLEpp;
  for (IEppLink* c : links)
    if (std::find(FLEpp.begin(), FLEpp.end(), c) != FLEpp.end()) c->SetEppPointer(rec);
}

void TWGrid::AddEppField(IEppLink* c, std::string_view field) {
  const std::string up = UpStr(field);
  for (TColumn* col : FColumns)
    if (col->FNameO == up) {
      col->AddLinked(c);
      return;
    }
}

void TWGrid::RegEppField(IEppLink* c, std::string_view field) {
  if (!HasColumn(field)) return;
  AddEppField(c, field);
  if (std::find(FLEpp.begin(), FLEpp.end(), c) == FLEpp.end()) FLEpp.push_back(c);
}

void TWGrid::RegEppField(TWEdit* edit, std::string_view field) { RegEppField(static_cast<IEppLink*>(edit), field); }

void TWGrid::UnlinkControl(IEppLink* c) {
  DelEppLink(c);
  for (TColumn* col : FColumns) std::erase(col->FXEpp, c);
}

// ---- detail grids -----------------------------------------------------------------------

void TWGrid::SetGridSource(std::string_view name) {
  FGridSource = name;
  FGridObj = FFrm ? dynamic_cast<TWGrid*>(FFrm->FindGrid(name)) : nullptr;
}

void TWGrid::SetGridSourceFields(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    SetGridSource(text.substr(0, dot));
    text.remove_prefix(dot + 1);
  }
  FGridSourceFields = text;
  TWGrid* master = FGridObj.get();
  if (!master || master == this) return;
  // Set anew, the list replaces the entries of the one before.
  master->UnlinkControl(this);
  FCEpp.clear();
  master->CtrlEppField(this);
  ForEachName(text, [&](std::string_view name) {
    FCEpp.push_back({std::string(name)});
    master->AddEppField(this, name);
  });
}

// The master's column names a field in its own case; the entry may be
// written in another.
void TWGrid::SetLinkField(std::string_view field, std::int32_t offset, std::uint8_t type, std::int32_t len) {
  const std::string up = UpStr(field);
  for (TLinkEntry& e : FCEpp)
    if (UpStr(e.name) == up) {
      e.offset = offset;
      e.type = type;
      e.len = len;
      return;
    }
}

void TWGrid::SetEppPointer(void* rec) {
  FEppRec = rec;
  ApplyMasterRecord();
}

void TWGrid::ApplyMasterRecord() {
  std::string text;
  bool shown = FEppRec != nullptr;
  for (std::size_t i = 0; shown && i < FCEpp.size(); ++i) {
    const TLinkEntry& e = FCEpp[i];
    std::string value;
    if (!ParamValue(static_cast<const char*>(FEppRec) + e.offset, e.type, value)) {
      LogToFile(ShortStr("SetFilterEpp.Error.txt"), "тип "_w + FbtToConstS(e.type).str() + " ...", 0);
      shown = false;
    }
    if (!text.empty()) text += ',';
    text += value;
  }
  // Until a record gives parameters again, no key, paint or refresh reads
  // rows under the ones the cursor still holds.
  FNoMasterRow = !shown;
  if (shown && !text.empty()) {
    if (text != FSetFilterEpp) {
      FSetFilterEpp = text;
      SetSelectParams(text);
    } else {
      RegenSelf();
    }
  }
  if (!shown) {
    // The next record applies its parameters anew, whatever they are.
    FSetFilterEpp.clear();
    if (!GetEmpty()) {
      FQfp = 0;
      FcoRecord = nullptr;
      FkrRecord = nullptr;
      FCurr = 1;
      Invalidate();
      NotifyLinked("RegenSelf");
      ShowCounters();
    }
  }
  DoKeyCommand(kEvMouseCell);
}

// ---- controls enabled by records --------------------------------------------------------

void TWGrid::SetDisableEmpty(std::string_view text) {
  FDisableEmpty = text;
  FLDis.clear();
  if (!FFrm) return;
  ForEachName(text, [&](std::string_view name) {
    if (auto* c = dynamic_cast<TControl*>(FFrm->FindControl(name))) FLDis.emplace_back(c);
  });
}

void TWGrid::EnableByRecords() {
  const bool any = !GetEmpty();
  for (const TGuarded<TControl>& g : FLDis)
    if (TControl* c = g.get()) c->SetEnabled(any);
}

// ---- counters ---------------------------------------------------------------------------

void TWGrid::SetCounterCaption(std::string_view text) {
  const std::size_t p = text.find('%');
  if (p == std::string_view::npos) return;
  FCounterBefor = text.substr(0, p);
  FCounterAfter = text.substr(p + 1);
  FCounterCaption = text;
  FCaptionBeforCounter = FLab ? FLab->Caption() : std::string();
}

void TWGrid::SetCounterPanel(std::string_view name) {
  FCounterPanel = name;
  if (FSrcO) ShowCounters();
}

void TWGrid::SetCounterEdit(TWEdit* edit) {
  FCounterEpp = edit;
  if (FSrcO) ShowCounters();
}

void TWGrid::SetSearchEdit(TWEdit* edit) { Fseser = edit; }

void TWGrid::ShowCounters() {
  if (!FSrcO || !FSource) return;
  if (FOnKeyb) {
    std::int32_t code = kEvCounters;
    FOnKeyb(*this, code);
  }
  const bool none = (Fdol >> doplNoCounter) & 1;
  // A detail without its master's record counts the rows it shows: none.
  const std::int32_t n = Reads() ? FSource->rq : 0;
  if (TWEdit* e = FCounterEpp.get()) e->SetText(none ? "?" : std::to_string(n));
  if (!FCounterCaption.empty() && FLab)
    FLab->SetCaption(FCaptionBeforCounter + FCounterBefor + (none ? "?" : std::string(TrimView(IntToStrF(n, 10, 103)))) +
                     FCounterAfter);
  if (FCounterPanel.empty() || !FFrm) return;
  if (TWStatusPanel* p = FFrm->FindStatPanel(FCounterPanel)) p->SetText(none ? "?" : std::to_string(n));
}

void TWGrid::FilterStateText(TWText* text) { FFilterStateText = text; }
