// The grid's filters and sorting (see wgrid.h): a click on a column head, a
// window's filter and the like filter of a linked edit rewrite the SELECT text
// and reopen the cursor; the server filters and sorts. Dropping a filter or a
// failed reopen returns to the text kept before the step; a filter the text
// cannot take (MergeSEL false) is named in a box and changes nothing.
//
//   FFSel      the text before the window's filter (empty: none)
//   FFSelLike  the text the like filter is merged into (empty: none)
//
// A sort the user clicked stays in force through every later filter step: it
// is put into each text the grid turns to, so that the head's arrow always
// shows the order in force.
#include "dbclient/wire/sqldialect.h"
#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "foundation/sysinfo.h"
#include "localdata/ubina.h"
#include "toolkit/core/hsel.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wstatic.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"

namespace {
const std::string kLineEnd = "          \r\n";
constexpr std::int64_t kLikeQuietNs = 500'000'000;
constexpr char kFilterHead[] = "select * from [$ELECT] where ";

// The like pattern of a typed text (866): a text that begins or ends with "%"
// is used as typed, any other is looked for anywhere. shown takes the text
// without its edge "%" for the highlighting of matches.
std::string LikePattern(const std::string& dos, std::string& shown) {
  std::string escaped;
  SqlEscape(dos, sqlBare, escaped);
  shown = dos;
  if (dos.empty() || (dos.front() != '%' && dos.back() != '%')) return "%" + escaped + "%";
  if (!shown.empty() && shown.front() == '%') shown.erase(0, 1);
  if (!shown.empty() && shown.back() == '%') shown.pop_back();
  return escaped;
}
}  // namespace

void TWGrid::SelectContra(std::string_view filter, std::string& result) const { MergeSEL(filter, FSelect, result); }

bool TWGrid::FilterMerges(std::string_view filter, const std::string& base) const {
  std::string text;
  if (MergeSEL(filter, base, text)) return true;
  if (FFrm) FFrm->MassWarningX("Фильтр к этому списку не применим."_w + kLineEnd + std::string(filter), "SetFilter");
  return false;
}

void TWGrid::DropLikeMarks() {
  if (FLikeColumn) FLikeColumn->FLiked = false;
  FLikeColumn = nullptr;
  FLikeText = ShortStr();
}

bool TWGrid::ReOpen() { return OpenSource(true); }

void TWGrid::UseSelect(const std::string& text) {
  if (FUserOrder.empty()) FSelect = text;
  else ReOrderSEL(text, FUserOrder, FSelect);
  ReadOrderColumn();
}

void TWGrid::AfterReopen(std::string_view caption) {
  if (FSrcO && !FSelectParams.empty() && !SetPrmNyr(FSource, FSelectParams) && FFrm) {
    const std::string what = caption == "SortOnHead" ? "Ошибка установки значений параметров order."_w
                                                      : "Ошибка установки значений параметров фильтра."_w;
    FFrm->MassWarningX(what + kLineEnd + FSelectParams, std::string(caption));
  }
  RegenSelf();
  DoKeyCommand(kEvRecordChanged);
}

// ---- sorting ----------------------------------------------------------------------------

void TWGrid::SortOnHead(std::int32_t) {
  if (FColumnsSortMode == grsNIL || !FSrcO || !FSource || !FSource->jes || FSource->jes->tpd != cldNyr) return;
  if (FMcl < 0 || FMcl >= Clq()) return;
  TColumn& c = *Fcol[static_cast<std::size_t>(FMcl)].cld;
  const bool allowed = FColumnsSortMode == grsFUL || (FColumnsSortMode == grsLST && c.FSortMode == csmYES) ||
                       (FColumnsSortMode == grsALL && c.FSortMode != csmDIS);
  if (!allowed) return;
  if (c.FSort == cosASC) {
    c.FSort = cosDESC;
  } else {
    for (TColumn* o : FColumns) o->FSort = cosNIL;
    c.FSort = cosASC;
  }
  const std::string old = FSelect, oldOrder = FUserOrder;
  FUserOrder = "." + c.FName + (c.FSort == cosDESC ? " desc" : "");
  UseSelect(old);
  if (!ReOpen()) {
    FUserOrder = oldOrder;
    FSelect = old;
    ReadOrderColumn();
    ReOpen();
  }
  AfterReopen("SortOnHead");
}

// ---- the window's filter ----------------------------------------------------------------

void TWGrid::SetFilter(std::string_view filter) {
  // A filter the grid's text cannot take changes nothing: no cursor, no state.
  if (!FilterMerges(filter, !FFSel.empty() ? FFSel : FActLike ? FFSelLike : FSelect)) return;
  std::string text;
  if (!FActLike) {
    if (!FFSel.empty()) FSelect = FFSel;
    FFSel = FSelect;
    SelectContra(filter, text);
    UseSelect(text);
  } else {
    if (FFSel.empty()) FFSel = FFSelLike;
    FSelect = FFSel;
    SelectContra(filter, text);
    FFSelLike = text;
    FSelect = text;
    if (TWEdit* e = FLikeSource.get()) {
      std::string shown;
      SelectContra(kFilterHead + e->GridLikeField() + " like '" + LikePattern(WinToDosStr(e->Text()), shown) + "'",
                   text);
    }
    UseSelect(text);
  }
  FInputKey = 0;
  if (!ReOpen()) {
    // The like part went with the text: the grid is back to no filter at all.
    UseSelect(FFSel);
    FFSel.clear();
    FFSelLike.clear();
    FActLike = false;
    DropLikeMarks();
    ReOpen();
  }
  AfterReopen("SetFilter");
}

void TWGrid::DelFilter() {
  if (FFSel.empty() && !FFSelLike.empty()) FFSel = FFSelLike;
  if (FFSel.empty()) return;
  UseSelect(FFSel);
  FFSel.clear();
  FFSelLike.clear();
  FActLike = false;
  if (FLikeTimer) FLikeTimer->SetEnabled(false);
  ReOpen();
  AfterReopen("DelFilter");
  if (TWEdit* e = FLikeSource.get()) {
    e->SetText("");
    DropLikeMarks();
  }
  if (TWText* t = FFilterStateText.get()) t->SetCaption("");
  DoKeyCommand(kEvFilterDropped);
}

// ---- the like filter --------------------------------------------------------------------

void TWGrid::SetLikeFilter(TWEdit* edit) {
  FLikeSource = edit;
  if (!FLikeTimer) {
    FLikeTimer = new TTimer(this);
    FLikeTimer->SetInterval(100);
    FLikeTimer->OnTimer = [this](TTimer*) { DoSetLikeFilter(); };
  }
  FLikeTimer->SetEnabled(true);
  FLikeLst = GridNow();
}

void TWGrid::DoSetLikeFilter() {
  TWEdit* e = FLikeSource.get();
  if (!e || TicksToNs(GridNow() - FLikeLst, QPFreq()) <= kLikeQuietNs) return;
  FLikeTimer->SetEnabled(false);
  // The edit takes a plain field name only, since it goes into the text.
  const std::string& field = e->GridLikeField();
  if (field.empty()) return;
  std::string shown;
  const std::string filter = kFilterHead + field + " like '" + LikePattern(WinToDosStr(e->Text()), shown) + "'";
  if (!FilterMerges(filter, FActLike ? FFSelLike : FSelect)) return;
  std::string name = UpStr(FShowLikeColumn.empty() ? field.substr(field.find('.') + 1) : FShowLikeColumn);
  DropLikeMarks();
  for (TColumn* c : FColumns)
    if (c->FNameO == name) {
      FLikeColumn = c;
      c->FLiked = true;
      break;
    }
  FLikeText = ShortStr(shown);
  if (!FActLike) {
    FActLike = true;
    FFSelLike = FSelect;
  }
  std::string text;
  MergeSEL(filter, FFSelLike, text);
  UseSelect(text);
  FInputKey = 0;
  if (!ReOpen()) {
    UseSelect(FFSelLike);
    FFSelLike.clear();
    FActLike = false;
    DropLikeMarks();
    ReOpen();
  }
  AfterReopen("SetFilter");
  DoKeyCommand(kEvLikeSet);
}

void TWGrid::DelLikeFilter() {
  // A change still waiting for its quiet time is dropped with the filter.
  if (FLikeTimer) FLikeTimer->SetEnabled(false);
  if (!FActLike) return;
  FActLike = false;
  DoKeyCommand(kEvLikeDropped);
  FLikeSource = nullptr;
  DropLikeMarks();
  UseSelect(FFSelLike);
  FFSelLike.clear();
  ReOpen();
  AfterReopen("DelFilter");
}
