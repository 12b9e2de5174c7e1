// The buyer card; see editcln.h.
#include "workstation/editcln.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "dbclient/wire/protocol.h"
#include "dbclient/wire/sqldialect.h"
#include "foundation/cp1251.h"
#include "foundation/crc32.h"
#include "foundation/dates.h"
#include "foundation/errtext.h"
#include "foundation/msgbox.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "toolkit/core/design.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wpicbtn.h"
#include "toolkit/data/wcheck.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"
#include "toolkit/data/wgridsql.h"
#include "workstation/actimage.h"
#include "workstation/connect.h"
#include "workstation/listcmds.h"
#include "workstation/viewdocs.h"
#include "workstation/wstexts.h"

using cp1251::kText;

namespace {

constexpr std::int32_t kRecordNotRead = 9999988;

constexpr TListColumn kCltListCols[] = {
    {"pBUYID", kText<"БД ЩЮ~КАД">, kYes, kYes, -1, ""},
    {"ULINN", kText<"ИНН">, kYes, kYes, -1, ""},
    {"ULNAM", kText<"Наименование">, kYes, kYes, -1, ""},
    {"ARD", kText<"Адрес">, kYes, kYes, -1, ""},
    {"pUL", kText<"Ключ">, kNo, kNo, -1, ""},
};
constexpr TListColumn kPrlListCols[] = {
    {"FLNPRL", kText<"Файл">, kYes, kYes, -1, ""},
    {"COLNAM", kText<"Колонка">, kYes, kYes, -1, ""},
    {"PRLNAM", kText<"Название">, kYes, kYes, -1, ""},
    {"pSELID", "pSELID", kNo, kNo, -1, ""},
    {"yON", kText<"Вкл">, kNo, kNo, -1, ""},
    {"Kyy", "Kyy", kNo, kNo, -1, ""},
    {"pSETPRL", "pSETPRL", kNo, kNo, -1, ""},
    {"yMAIN", kText<"Б">, kNo, kNo, -1, ""},
    {"yDEMO", kText<"Д">, kNo, kNo, -1, ""},
};

constexpr DSOPEL Opt(DOPEL o) { return static_cast<DSOPEL>(1u << o); }

// A field of the record by its offset: the members of a packed record are
// reached through its bytes, never through references to them.
template <class R>
void* At(R& rec, std::size_t offset) {
  return reinterpret_cast<std::uint8_t*>(&rec) + offset;
}
template <class R>
const void* At(const R& rec, std::size_t offset) {
  return reinterpret_cast<const std::uint8_t*>(&rec) + offset;
}
#define FIELD(rec, name) At(rec, offsetof(std::remove_reference_t<decltype(rec)>, name))

std::int32_t GetInt(const void* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void PutInt(void* p, std::int32_t v) { std::memcpy(p, &v, sizeof v); }

// A short string of n characters (length byte first), set to text cut to n
// and zero beyond it, so that equal values give equal record checksums.
void PutStr(void* p, std::size_t n, std::string_view text) {
  auto* b = static_cast<std::uint8_t*>(p);
  const std::size_t len = text.size() < n ? text.size() : n;
  std::memset(b, 0, n + 1);
  b[0] = static_cast<std::uint8_t>(len);
  std::memcpy(b + 1, text.data(), len);
}
std::string_view GetStr(const void* p) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return {reinterpret_cast<const char*>(b + 1), b[0]};
}

// A literal of the server's dialect for a record field.
std::string Lit(const void* value, FINBAT t) {
  std::string s;
  SqlFieldValue(value, t, false, false, s);
  return s;
}
std::string Lint(std::int32_t v) { return Lit(&v, fbtLint); }

// The current record of a lookup grid: a field by its name.
const std::uint8_t* GridField(TWGrid* g, std::string_view name) {
  const FISA* x = g->GSourceFids();
  const auto* rec = static_cast<const std::uint8_t*>(g->GetcoRecord());
  if (!x || !rec) return nullptr;
  for (const FIPRA& f : x->paf)
    if (f.tit.size() == name.size() && strncasecmp(f.tit.c_str(), name.data(), name.size()) == 0)
      return rec + f.ofset - 1;
  return nullptr;
}
std::int32_t GridInt(TWGrid* g, std::string_view name) {
  const std::uint8_t* p = GridField(g, name);
  return p ? GetInt(p) : 0;
}
std::string_view GridStr(TWGrid* g, std::string_view name) {
  const std::uint8_t* p = GridField(g, name);
  return p ? GetStr(p) : std::string_view();
}

std::int64_t Crc(const void* rec, std::size_t n) { return Crc32Buf(rec, static_cast<std::int64_t>(n)); }

// ---- the card's fields -----------------------------------------------------------------------

// Which record a slot lies in: the card's, or the lookup's search fields.
enum TCardRecord : std::uint8_t { kCard, kSearch };
// A member of the card's record, or of the lookup's search fields: where it
// lies, its base type and size (a short string's characters), and its name.
struct TSlot {
  TCardRecord record;
  std::size_t offset;
  FINBAT type;
  std::int32_t size;
  std::string_view member;
};
template <class T>
constexpr TSlot Slot(TCardRecord record, std::size_t offset, std::string_view member) {
  if constexpr (std::is_same_v<T, std::int32_t>) return {record, offset, fbtLint, 4, member};
  else if constexpr (std::is_same_v<T, double>) return {record, offset, fbtDoub, 8, member};
  else return {record, offset, fbtStrn, static_cast<std::int32_t>(sizeof(T)) - 1, member};  // RecStr<N>
}
#define CARD(m) Slot<decltype(_sCLTSELLIST::m)>(kCard, offsetof(_sCLTSELLIST, m), #m)
#define SEARCH(m) Slot<decltype(_sCLTLIST::m)>(kSearch, offsetof(_sCLTLIST, m), #m)

// One field of the card: its edit (none for a key only its lookup sets), the
// panel it stands in, its slot, the lookup list's column it is picked from (or
// searches), and where the edit stands, its label at labelLeft on its row. An
// edit of the card whose value a lookup picks is read-only: it changes only
// through the lookup. A double shows two decimals.
struct TCardField {
  TWEdit* TEDITCLN::*edit;
  std::string_view name, caption;
  TWPanel* TEDITCLN::*panel;
  TSlot at;
  std::string_view column;
  int left, top, width, labelLeft;
};

constexpr int kEd = 420, kRow = 30;
// The design width of the card's panels, the lookups' among them.
constexpr int kPanelWidth = 1082;
using C = TEDITCLN;
// In the order the edits are made.
constexpr TCardField kCardFields[] = {
    {&C::EDSLULCOD, "EDSLULCOD", kText<"Код юридического лица">, &C::PNDATASEL, CARD(SLULCOD), "", kEd, 24, 340, 10},
    {&C::EDSLULNAM, "EDSLULNAM", kText<"Наименование юридического лица">, &C::PNDATASEL, CARD(SLULNAM), "", kEd,
     24 + kRow, 650, 10},
    {&C::EDSLULINN, "EDSLULINN", kText<"ИНН юридического лица">, &C::PNDATASEL, CARD(SLULINN), "", kEd, 24 + 2 * kRow,
     220, 10},
    {&C::EDSLKAD, "EDSLKAD", kText<"Код адреса доставки">, &C::PNDATASEL, CARD(SLKAD), "", kEd, 24 + 3 * kRow, 340, 10},
    {&C::EDSLFADR, "EDSLFADR", kText<"Адрес доставки">, &C::PNDATASEL, CARD(SLFADR), "", kEd, 24 + 4 * kRow, 650, 10},
    {&C::EDPBUYID, "EDPBUYID", kText<"Код адреса доставки">, &C::PNDATAKM, CARD(pBUYID), "pBUYID", kEd, 24, 120, 10},
    {&C::EDULNAM, "EDULNAM", kText<"Наименование юридического лица">, &C::PNDATAKM, CARD(ULNAM), "ULNAM", kEd,
     24 + kRow, 650, 10},
    {&C::EDFADR, "EDFADR", kText<"Адрес доставки">, &C::PNDATAKM, CARD(FADR), "ARD", kEd, 24 + 2 * kRow, 650, 10},
    {&C::EDINN, "EDINN", kText<"ИНН юридического лица">, &C::PNDATAKM, CARD(INN), "ULINN", kEd, 24 + 3 * kRow, 220, 10},
    {nullptr, "", "", &C::PNDATAKM, CARD(pUL), "pUL", 0, 0, 0, 0},
    {&C::EDPRLNAM, "EDPRLNAM", kText<"Название прайс-листа">, &C::PNDATAPRL, CARD(PRLNAM), "PRLNAM", kEd, 24, 340, 10},
    {&C::EDFLNPRL, "EDFLNPRL", kText<"Наименование файла с прайс-листом">, &C::PNDATAPRL, CARD(FLNPRL), "FLNPRL", kEd,
     24 + kRow, 340, 10},
    {&C::EDCOLNAM, "EDCOLNAM", kText<"Наименование колонки с ценой">, &C::PNDATAPRL, CARD(COLNAM), "COLNAM", kEd,
     24 + 2 * kRow, 340, 10},
    {&C::EDORDMINSUM, "EDORDMINSUM", kText<"Минимальная сумма заявки для прайс-листа">, &C::PNDATAPRL,
     CARD(ORDMINSUM), "", kEd, 24 + 3 * kRow, 160, 10},
    {&C::EDNAC, "EDNAC", kText<"Наценка для прайс-листа">, &C::PNDATAPRL, CARD(NAC), "", kEd, 24 + 4 * kRow, 160, 10},
    {nullptr, "", "", &C::PNDATAPRL, CARD(pPRL), "Kyy", 0, 0, 0, 0},
    {nullptr, "", "", &C::PNDATAPRL, CARD(PSETPRL), "pSETPRL", 0, 0, 0, 0},
    {&C::EDFPBUYID, "EDFPBUYID", kText<"КАД">, &C::PNEDITDATAKM, SEARCH(pBUYID), "pBUYID", 60, 30, 90, 20},
    {&C::EDFULINN, "EDFULINN", kText<"ИНН">, &C::PNEDITDATAKM, SEARCH(ULINN), "ULINN", 210, 30, 150, 170},
    {&C::EDFULNAM, "EDFULNAM", kText<"Наименование">, &C::PNEDITDATAKM, SEARCH(ULNAM), "ULNAM", 520, 30, 200, 385},
    {&C::EDFARD, "EDFARD", kText<"Адрес">, &C::PNEDITDATAKM, SEARCH(ARD), "ARD", 800, 30, 170, 740},
};

void* FieldOf(TEDITCLN& card, const TSlot& at) {
  return at.record == kCard ? At(card.FsCLTSELLIST, at.offset) : At(card.FsCLTLIST, at.offset);
}

// The edits of one panel, bound to their fields; besideFirst makes what stands
// on the first one's line, right after it.
void CreateFields(TEDITCLN& card, TWPanel* panel, const std::function<void()>& besideFirst = {}) {
  bool first = true;
  for (const TCardField& f : kCardFields) {
    if (card.*f.panel != panel || !f.edit) continue;
    TWEdit* e = TWEdit::CreateX(f.name, &card, panel, f.caption, "");
    e->SetDataPointer(f.at.type, f.at.size, FieldOf(card, f.at), nullptr);
    e->FSourceField = (f.at.record == kCard ? "FsCLTSELLIST." : "FsCLTLIST.") + std::string(f.at.member);
    card.*f.edit = e;
    if (std::exchange(first, false) && besideFirst) besideFirst();
  }
}

void DesignFields(TEDITCLN& card, TWPanel* panel) {
  for (const TCardField& f : kCardFields) {
    if (card.*f.panel != panel || !f.edit) continue;
    TDesign d;
    d.Int(4, f.left).Int(5, f.top).Int(6, f.width).Int(7, 24).Bool(45, f.at.record == kCard && !f.column.empty());
    if (f.at.type == fbtDoub) d.Int(52, 15).Int(53, 2);
    ApplyDesign(card.*f.edit, d.Obj(50).Int(4, f.labelLeft).Int(5, f.top + 3).End());
  }
}

// The fields of a panel that its lookup fills, from the lookup grid's current
// row, or emptied without a grid; their edits show the new values.
void SetLookupFields(TEDITCLN& card, TWPanel* panel, TWGrid* grid) {
  for (const TCardField& f : kCardFields) {
    if (card.*f.panel != panel || f.column.empty()) continue;
    void* p = FieldOf(card, f.at);
    if (f.at.type == fbtLint) PutInt(p, grid ? GridInt(grid, f.column) : 0);
    else PutStr(p, static_cast<std::size_t>(f.at.size), grid ? GridStr(grid, f.column) : "");
    if (f.edit) (card.*f.edit)->RegenSelf();
  }
}

// ---- what a save writes ----------------------------------------------------------------------

// The table a stored column of the card lies in: the buyer's row or its
// price-list assignment.
enum TCardTable : std::uint8_t { kBuyerRow, kAssignment };
// A column the card stores: its name in the statements, where the record
// holds it, and the control that shows it (an edit or a check box; none for
// one the card does not show).
struct TSavedColumn {
  TCardTable table;
  std::string_view column;
  TSlot at;
  TWEdit* TEDITCLN::*edit;
  TWCheckBox* TEDITCLN::*check;
};
#define FLAG(m) TSlot{kCard, offsetof(_sCLTSELLIST, m), fbtBool, 1, #m}
constexpr TSavedColumn kSavedColumns[] = {
    {kBuyerRow, "yON", FLAG(yON), nullptr, &C::CBYON},
    {kBuyerRow, "yHdFl", FLAG(yHdFl), nullptr, &C::CBYHDFL},
    {kBuyerRow, "SLULCOD", CARD(SLULCOD), &C::EDSLULCOD, nullptr},
    {kBuyerRow, "SLULNam", CARD(SLULNAM), &C::EDSLULNAM, nullptr},
    {kBuyerRow, "SLULINN", CARD(SLULINN), &C::EDSLULINN, nullptr},
    {kBuyerRow, "SLKAD", CARD(SLKAD), &C::EDSLKAD, nullptr},
    {kBuyerRow, "SLFAdr", CARD(SLFADR), &C::EDSLFADR, nullptr},
    {kBuyerRow, "pBUYID", CARD(pBUYID), &C::EDPBUYID, nullptr},
    {kAssignment, "pPRL", CARD(pPRL), &C::EDPRLNAM, nullptr},
    {kAssignment, "ORDMINSUM", CARD(ORDMINSUM), &C::EDORDMINSUM, nullptr},
    {kAssignment, "NAC", CARD(NAC), &C::EDNAC, nullptr},
    {kAssignment, "yDemo", FLAG(yDemo), nullptr, nullptr},
};
#undef FLAG

const void* ColumnOf(const _sCLTSELLIST& r, const TSavedColumn& c) {
  return reinterpret_cast<const std::uint8_t*>(&r) + c.at.offset;
}
// Equal values: a text by its characters, anything else by its bytes.
bool SameValue(const _sCLTSELLIST& a, const _sCLTSELLIST& b, const TSavedColumn& c) {
  if (c.at.type == fbtStrn) return GetStr(ColumnOf(a, c)) == GetStr(ColumnOf(b, c));
  return std::memcmp(ColumnOf(a, c), ColumnOf(b, c), static_cast<std::size_t>(c.at.size)) == 0;
}
std::string ColumnLit(const _sCLTSELLIST& r, const TSavedColumn& c) { return Lit(ColumnOf(r, c), c.at.type); }

TWinControl* ControlOf(TEDITCLN& card, const TSavedColumn& c) {
  if (c.edit) return card.*c.edit;
  return c.check ? static_cast<TWinControl*>(card.*c.check) : nullptr;
}
std::string CaptionOf(TEDITCLN& card, const TSavedColumn& c) {
  if (c.edit) return (card.*c.edit)->Caption();
  return c.check ? (card.*c.check)->Caption() : std::string(c.column);
}

// ---- whose change a column holds -------------------------------------------------------------

bool IsNew(const TEDITCLN& card) { return GetInt(FIELD(card.FLoaded, Kyy)) == 0; }

// The user changed a column when it differs from the loaded value; all of a
// new buyer is the user's, and a price list the user took away takes every
// column of the assignment still held.
bool Mine(const TEDITCLN& card, const _sCLTSELLIST& now, const TSavedColumn& c) {
  const _sCLTSELLIST &r = card.FsCLTSELLIST, &loaded = card.FLoaded;
  if (IsNew(card) || !SameValue(r, loaded, c)) return true;
  return c.table == kAssignment && GetInt(FIELD(r, pPRL)) == 0 && GetInt(FIELD(loaded, pPRL)) != 0 &&
         GetInt(FIELD(now, pCLTPRL)) != 0;
}

// Another user changed a column since the load; an assignment removed or made
// anew meanwhile is another user's change to each of its columns.
bool Theirs(const TEDITCLN& card, const _sCLTSELLIST& now, const TSavedColumn& c) {
  const _sCLTSELLIST& loaded = card.FLoaded;
  return !SameValue(now, loaded, c) ||
         (c.table == kAssignment && GetInt(FIELD(now, pCLTPRL)) != GetInt(FIELD(loaded, pCLTPRL)));
}

// The record that holds what a save leaves in a column: the user's when the
// user changed it, else the one stored now.
const _sCLTSELLIST& Kept(const TEDITCLN& card, const _sCLTSELLIST& now, std::string_view column) {
  for (const TSavedColumn& c : kSavedColumns)
    if (c.column == column && !Mine(card, now, c)) return now;
  return card.FsCLTSELLIST;
}

std::size_t Bytes(const TSlot& at) { return static_cast<std::size_t>(at.size) + (at.type == fbtStrn ? 1 : 0); }

// Copies a column between records with the fields its lookup fills beside it
// (a central address with its names, a price list with its file and column);
// shown, the card's controls of those fields show the new values.
void CopyColumn(TEDITCLN& card, _sCLTSELLIST& to, const _sCLTSELLIST& from, const TSavedColumn& c, bool shown) {
  TWPanel* TEDITCLN::*lookup = nullptr;
  for (const TCardField& f : kCardFields)
    if (f.at.record == kCard && f.at.offset == c.at.offset && !f.column.empty()) lookup = f.panel;
  auto brought = [&](const TCardField& f) {
    if (f.at.record != kCard) return false;
    return lookup ? f.panel == lookup && !f.column.empty() : f.at.offset == c.at.offset;
  };
  std::memcpy(At(to, c.at.offset), At(from, c.at.offset), Bytes(c.at));
  if (shown && c.check) (card.*c.check)->RegenSelf();
  for (const TCardField& f : kCardFields) {
    if (!brought(f)) continue;
    std::memcpy(At(to, f.at.offset), At(from, f.at.offset), Bytes(f.at));
    if (shown && f.edit) (card.*f.edit)->RegenSelf();
  }
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------

TEDITCLN::TEDITCLN(TWForm* f, std::int32_t KyyRec, std::int32_t KyySEL)
    : TWForm(f), FSELID(KyySEL), FKYYREC(KyyRec) {
  CreateNew();
  LoadClient();
}

void TEDITCLN::CreateNew() {
  auto check = [this](std::string_view name, std::string_view caption, void* field) {
    TWCheckBox* c = TWCheckBox::CreateX(name, this, this, caption, "");
    c->SetDataPointer(fbtBool, 1, field, nullptr);
    return c;
  };
  CBYON = check("CBYON", "Включить в работу"_w, FIELD(FsCLTSELLIST, yON));
  CBYHDFL = check("CBYHDFL", "Запись изменена вручную"_w, FIELD(FsCLTSELLIST, yHdFl));
  CBYON->FSourceField = "FsCLTSELLIST.yON";
  CBYHDFL->FSourceField = "FsCLTSELLIST.yHdFl";
  PNDATASEL = TWPanel::CreateX("PNDATASEL", this, this);
  CreateFields(*this, PNDATASEL);
  PNDATAKM = TWPanel::CreateX("PNDATAKM", this, this);
  CreateFields(*this, PNDATAKM, [this] {
    IMGEDT = TWImage::CreateX("IMGEDT", this, PNDATAKM);
    IMGDEL = TWImage::CreateX("IMGDEL", this, PNDATAKM);
  });
  PNDATAPRL = TWPanel::CreateX("PNDATAPRL", this, this);
  CreateFields(*this, PNDATAPRL, [this] {
    IMGEDTPRL = TWImage::CreateX("IMGEDTPRL", this, PNDATAPRL);
    IMGDELPRL = TWImage::CreateX("IMGDELPRL", this, PNDATAPRL);
  });
  PNEDITDATAKM = TWPanel::CreateX("PNEDITDATAKM", this, this);
  IMGCLOSE = TWImage::CreateX("IMGCLOSE", this, PNEDITDATAKM);
  CLTLIST = TWGrid::CreateX("CLTLIST", this, PNEDITDATAKM, "", "");
  CreateFields(*this, PNEDITDATAKM);
  IMGFND = TWImage::CreateX("IMGFND", this, PNEDITDATAKM);
  PNEDITDATAPRL = TWPanel::CreateX("PNEDITDATAPRL", this, this);
  IMGCLOSEPRL = TWImage::CreateX("IMGCLOSEPRL", this, PNEDITDATAPRL);
  PRLLIST = TWGrid::CreateX("PRLLIST", this, PNEDITDATAPRL, "", "");
  SetListColumns(CLTLIST, kCltListCols, false);
  SetListColumns(PRLLIST, kPrlListCols, false);

  // The central list: no parameters.
  FCLTLISTDataHandleOpenResult = SelectNyrX(this, CurrentConnection, SqlCentralBuyers(), FCLTLISTDataHandle,
                                            static_cast<DSOPEL>(Opt(doplNoCounter) | Opt(doplNoSeekOne)));
  CLTLIST->FSrcO = FCLTLISTDataHandleOpenResult;
  if (FCLTLISTDataHandleOpenResult) {
    CLTLIST->SetSource(&FCLTLISTDataHandle);
    CLTLIST->SetSelect(SqlCentralBuyers());
  }
  // The supplier's price lists.
  BDSK& prl = FPRLLISTDataHandle();
  FPRLLISTDataHandleOpenResult = SelectNyrX(this, CurrentConnection, SqlPriceLists(), prl, Opt(doplNoSeekOne));
  if (FPRLLISTDataHandleOpenResult) {
    FPRLLISTDataHandleParamsResult = SetParamsUbnNyr(prl, std::to_string(FSELID));
    if (!FPRLLISTDataHandleParamsResult) {
      CloseNyr(prl);
      FPRLLISTDataHandleOpenResult = false;
    } else {
      PRLLIST->FSrcO = true;
      PRLLIST->SetSource(&prl);
      PRLLIST->SetSelect(SqlPriceLists());
      PRLLIST->FSelectParams = std::to_string(FSELID);
    }
  }

  PRLLIST->FOnKeyb = [this](TWGrid& g, std::int32_t& en) { PRLLISTEvents(g, en); };
  CLTLIST->FOnKeyb = [this](TWGrid& g, std::int32_t& en) { CLTLISTEvents(g, en); };
  IMGEDT->OnClick = [this](TControl*) { IMGEDTEvent(); };
  IMGDEL->OnClick = [this](TControl*) { IMGDELEvent(); };
  IMGEDTPRL->OnClick = [this](TControl*) { IMGEDTPRLEvent(); };
  IMGDELPRL->OnClick = [this](TControl*) { IMGDELPRLEvent(); };
  IMGCLOSE->OnClick = [this](TControl*) { IMGCLOSEEvent(); };
  IMGCLOSEPRL->OnClick = [this](TControl*) { IMGCLOSEPRLEvent(); };
  IMGFND->OnClick = [this](TControl*) { IMGFNDEvent(); };
  FSettsName = "EDITCLN";
  LoadDesigns();
}

void TEDITCLN::LoadDesigns() {
  ApplyDesign(static_cast<TWForm*>(this), TDesign()
                                             .Str(25, "Карточка клиента"_w)
                                             .Int(71, 1100)
                                             .Int(27, 1100)
                                             .Int(72, 840)
                                             .Int(26, 840)
                                             .Int(28, 12105904)
                                             .Int(65, 1920)
                                             .Int(66, 1080)
                                             .Font(40, "Courier New", 12));
  ApplyDesign(CBYON, TDesign().Int(4, 9).Int(5, 10));
  ApplyDesign(CBYHDFL, TDesign().Int(4, 330).Int(5, 10));
  // A lookup list, its scroll bar and its frame fill the panel's width with
  // one margin on each side: the frame stands one pixel out left of the grid
  // and three right of the bar, which stands right of the grid.
  auto lookup = [](TWGrid* g, int top, int height) {
    constexpr int left = 6;
    const int bar = g->Scv() ? g->Scv()->Width() : 0;
    DesignListGrid(g, {left, top, kPanelWidth - 2 * left - 2 - bar, height}, akLeft | akTop);
  };
  auto panel = [](TWPanel* p, int top, int height, std::string_view caption, bool visible) {
    ApplyDesign(p, TDesign()
                       .Int(4, 9)
                       .Int(5, top)
                       .Int(6, kPanelWidth)
                       .Int(7, height)
                       .Str(25, caption)
                       .Byte(14, 0)    // the caption on the left
                       .Byte(47, 0)    // at the top
                       .Bool(48, visible));
  };
  panel(PNDATASEL, 40, 172, "Информация с БД поставщика"_w, true);
  DesignFields(*this, PNDATASEL);
  panel(PNDATAKM, 216, 142, "Информация с БД Зерден"_w, true);
  DesignFields(*this, PNDATAKM);
  DesignActionImage(IMGEDT, " Изменить "_w, "", 560, 24, 110, 24);
  DesignActionImage(IMGDEL, " Удалить "_w, "", 680, 24, 110, 24);
  panel(PNDATAPRL, 386, 172, "Назначенный прайс-лист"_w, true);
  DesignFields(*this, PNDATAPRL);
  DesignActionImage(IMGEDTPRL, " Изменить "_w, "", 780, 24, 110, 24);
  DesignActionImage(IMGDELPRL, " Удалить "_w, "", 900, 24, 110, 24);
  panel(PNEDITDATAKM, 386, 456, "Поиск в БД Зерден"_w, false);
  DesignBitmapImage(IMGCLOSE, "ACTION_DELETE_BMP", 1052, 4);
  DesignFields(*this, PNEDITDATAKM);
  DesignActionImage(IMGFND, " Поиск "_w, "", 985, 30, 90, 24);
  lookup(CLTLIST, 64, 386);
  panel(PNEDITDATAPRL, 622, 207, "Поиск прайс-листа"_w, false);
  DesignBitmapImage(IMGCLOSEPRL, "ACTION_DELETE_BMP", 1052, 4);
  lookup(PRLLIST, 30, 171);
}

TEDITCLN::~TEDITCLN() {
  // The grids only borrow the handles: they stop reading before the handles close.
  FPRLLISTDataHandleOpenResult = PRLLIST->FSrcO;
  PRLLIST->FSrcO = false;
  FCLTLISTDataHandleOpenResult = CLTLIST->FSrcO;
  CLTLIST->FSrcO = false;
  if (FPRLLISTDataHandleOpenResult) CloseNyr(FPRLLISTDataHandle());
  if (FCLTLISTDataHandleOpenResult) CloseNyr(FCLTLISTDataHandle);
}

// ---- showing ---------------------------------------------------------------------------------

TModalResult TEDITCLN::ShowCard() {
  if (!PrepareCard()) return 0;
  return ShowModal();
}

bool TEDITCLN::PrepareCard() {
  SetPosition(poScreenCenter);
  SetBorderStyle(bsDialog);
  HideBuyerLookup();
  HidePriceListLookup();
  for (const TCardField& f : kCardFields)
    if (f.at.record == kSearch)
      (this->*f.edit)->FOnKeyb = [this](TWinControl*, std::int32_t& key) { LookupSearchKeyDown(key); };
  CBYON->RegenSelf();
  CBYHDFL->RegenSelf();
  return FError == 0;
}

// ---- loading ---------------------------------------------------------------------------------

bool TEDITCLN::LoadClient() {
  _sCLTSELLIST& r = FsCLTSELLIST;
  ClearClientRecord(r);
  sSETSEL set;
  if (!GETSETSEL(CurrentConnection, FSELID, FError, set)) return false;
  if (FKYYREC != 0) {
    SetCaption("Редактирование записи ["_w + std::to_string(FKYYREC) + "]");
    if (!ReadBuyer(FKYYREC, r, FError)) return false;
  } else {
    SetCaption("Создание новой записи"_w);
  }
  PutInt(FIELD(r, PSELID), set.pSELID);
  r.ySEL = set.ySEL;
  r.yPRL = set.yPRL;
  r.yFLS = set.yFLS;
  r.yORD = set.yORD;
  r.yINV = set.yINV;
  r.yREF = set.yREF;
  FCRCsCLTSELLIST = Crc(&r, sizeof r);
  FLoaded = r;
  return true;
}

bool TEDITCLN::ReadBuyer(std::int32_t key, _sCLTSELLIST& into, std::int32_t& err) {
  ClearClientRecord(into);
  BDSK dat;
  if (!SelectUbnNyr(CurrentConnection, SqlBuyerOfKey(key), dat, 0)) {
    err = PubErrorCode(dat.crex);
    return false;
  }
  if (CheckSingleRow(dat.rq, err)) {
    if (BegScanUbn(dat, 1)) {
      while (const std::uint8_t* row = NextScanUbn(dat))
        std::memcpy(&into, row, std::min<std::size_t>(dat.jes->rz, sizeof into));
      EndScanUbn(dat);
    }
    err = dat.jes->eFrame;  // a row that could not be read fails, never an empty record
  }
  CloseUbnNyr(dat);
  // Keys are never given twice, yet should one ever lead to another
  // supplier's buyer, the card neither shows nor writes it.
  if (err == 0 && GetInt(FIELD(into, PSELID)) != FSELID) err = kErrCardNoBuyer;
  return err == 0;
}

// ---- checking and saving ---------------------------------------------------------------------

bool TEDITCLN::BeginCardTransaction(std::int32_t& err) {
  std::int32_t e = 0;
  if (BegTransX(this, CurrentConnection, 0, e) == 0) {
    err = PubErrorCode(e);
    return false;
  }
  if (!SetTransX(this, CurrentConnection, SetBit(ataNotLockOnRead), SetBit(ataLockingTables), e)) {
    RollbackCard();
    err = PubErrorCode(e);
    return false;
  }
  return true;
}

void TEDITCLN::RollbackCard() {
  std::int32_t ignored = 0;
  RollbackX(this, CurrentConnection, ignored);
}

bool TEDITCLN::Exec(const std::string& sql, std::int32_t& err, std::int32_t* rows) {
  std::int32_t e = 0, n = 0;
  if (ExecSqlX(this, CurrentConnection, sql, e, n)) {
    if (rows) *rows = n;
    return true;
  }
  RollbackCard();
  err = PubErrorCode(e);
  return false;
}

bool TEDITCLN::ReadStored(_sCLTSELLIST& now, std::int32_t& err) {
  now = FsCLTSELLIST;
  PutInt(FIELD(now, pCLTPRL), 0);
  if (IsNew(*this) || ReadBuyer(GetInt(FIELD(FsCLTSELLIST, Kyy)), now, err)) return true;
  RollbackCard();
  return false;
}

bool TEDITCLN::CheckClient(std::int32_t& err) {
  err = 0;
  FErrFocus = nullptr;
  if (!BeginCardTransaction(err)) return false;
  // A field the user did not change is checked as it is stored now: the
  // card's copy may be older than another user's change to it.
  _sCLTSELLIST now;
  if (!ReadStored(now, err)) return false;
  const _sCLTSELLIST& kadOf = Kept(*this, now, "SLKAD");
  const _sCLTSELLIST& buyOf = Kept(*this, now, "pBUYID");
  const std::string_view kad = kadOf.SLKAD.view();
  auto refuse = [&](std::int32_t code, TWinControl* focus) {
    err = code;
    FErrFocus = focus;
    focus->SetFocus();
  };
  const std::string others = " Update LISTCLTSELBas set yON=yON where pSELID=" + Lint(GetInt(FIELD(FsCLTSELLIST, PSELID))) +
                             " and Kyy<>" + Lint(GetInt(FIELD(FsCLTSELLIST, Kyy)));
  std::int32_t rows = 0;
  if (kad.empty() || kad == "0") {
    refuse(kErrCardNoKad, EDSLKAD);
  } else if (!Exec(others + " and SLKAD=" + Lit(FIELD(kadOf, SLKAD), fbtStrn), err, &rows)) {
    return false;
  } else if (rows > 0) {
    refuse(kErrCardKadUsed, EDSLKAD);
  } else if (!Exec(others + " and pBUYID<>0 and " + "pBUYID=" + Lint(GetInt(FIELD(buyOf, pBUYID))), err, &rows)) {
    return false;
  } else if (rows > 0) {
    refuse(kErrCardBuyerUsed, EDPBUYID);
  }
  std::int32_t e = 0;
  if (!CommitX(this, CurrentConnection, e) && err == 0) {
    RollbackCard();
    err = PubErrorCode(e);
  }
  return err == 0;
}

void TEDITCLN::TakeStored(const _sCLTSELLIST& now) {
  // Decided before anything moves: both questions read the loaded record.
  bool theirs[std::size(kSavedColumns)], mine[std::size(kSavedColumns)];
  for (std::size_t i = 0; i < std::size(kSavedColumns); ++i) {
    theirs[i] = Theirs(*this, now, kSavedColumns[i]);
    mine[i] = Mine(*this, now, kSavedColumns[i]);
  }
  for (std::size_t i = 0; i < std::size(kSavedColumns); ++i) {
    if (!theirs[i]) continue;
    CopyColumn(*this, FLoaded, now, kSavedColumns[i], false);
    if (!mine[i]) CopyColumn(*this, FsCLTSELLIST, now, kSavedColumns[i], true);
  }
  // The assignment the user has now been told of is the one to compare with.
  PutInt(FIELD(FLoaded, pCLTPRL), GetInt(FIELD(now, pCLTPRL)));
  PutInt(FIELD(FsCLTSELLIST, pCLTPRL), GetInt(FIELD(now, pCLTPRL)));
  FCRCsCLTSELLIST = Crc(&FLoaded, sizeof FLoaded);
}

bool TEDITCLN::SaveClient(std::int32_t& err) {
  err = 0;
  FErrFocus = nullptr;
  FErrDetail.clear();
  if (!BeginCardTransaction(err)) return false;
  _sCLTSELLIST& r = FsCLTSELLIST;
  // What a failed save must give back: a rolled-back insert leaves no key.
  const std::int32_t oldKyy = GetInt(FIELD(r, Kyy));
  const auto oldComm = r.COMM;
  PutStr(FIELD(r, COMM), 100, "");
  const BZDATIM mUpd = NowDaTi();
  // The stored row as it is now, read under the save's write lock, so that no
  // other save comes between the comparison and the write.
  _sCLTSELLIST now;
  bool ok = ReadStored(now, err);
  // A save writes only the columns its user changed, and refuses when another
  // user changed one of them since the load to something else.
  for (const TSavedColumn& c : kSavedColumns) {
    if (!ok || !Mine(*this, now, c) || !Theirs(*this, now, c) || SameValue(now, r, c)) continue;
    if (!FErrFocus) FErrFocus = ControlOf(*this, c);
    FErrDetail += "[" + CaptionOf(*this, c) + "]";
  }
  if (ok && !FErrDetail.empty()) {
    RollbackCard();
    err = kErrCardChangedMeanwhile;
    FErrDetail = std::string(10, ' ') + "\r\n" + FErrDetail;
    TakeStored(now);
    ok = false;
  }
  // Every UPDATE and DELETE must meet its row: a row deleted meanwhile is an error, not a silent success.
  auto update = [&](const std::string& sql) {
    std::int32_t rows = 0;
    if (!Exec(sql, err, &rows)) return false;
    if (rows == 1) return true;
    RollbackCard();
    err = kNoRow;
    return false;
  };
  // The changed columns of a table as "name=value,...".
  auto changes = [&](TCardTable table) {
    std::string set;
    for (const TSavedColumn& c : kSavedColumns)
      if (c.table == table && Mine(*this, now, c)) set += std::string(c.column) + "=" + ColumnLit(r, c) + ",";
    return set;
  };
  if (ok && oldKyy != 0) {
    ok = update(" Update LISTCLTSELBas set " + changes(kBuyerRow) + "mUpd=" + Lit(&mUpd, fbtDaTi) +
                ",COMM=" + Lit(FIELD(r, COMM), fbtStrn) + " where kyy=" + Lint(oldKyy));
  } else if (ok) {
    std::string list;
    for (const std::string& v :
         {Lit(FIELD(r, yON), fbtBool), Lit(FIELD(r, yHdFl), fbtBool), Lit(&mUpd, fbtDaTi),
          Lint(GetInt(FIELD(r, PSELID))), Lit(FIELD(r, SLULCOD), fbtStrn), Lit(FIELD(r, SLULNAM), fbtStrn),
          Lit(FIELD(r, SLULINN), fbtStrn), Lit(FIELD(r, SLKAD), fbtStrn), Lit(FIELD(r, SLFADR), fbtStrn),
          Lit(FIELD(r, COMM), fbtStrn), Lint(GetInt(FIELD(r, pBUYID)))})
      list += (list.empty() ? "" : ",") + v;
    ok = Exec(" Insert into LISTCLTSELBas (yON,yHdFl,mUpd,pSELID,SLULCOD,SLULNam,SLULINN,SLKAD,SLFAdr,COMM,pBUYID)"
              " VALUES (" + list + ")",
              err);
    if (ok) {
      std::int32_t e = 0;
      const std::int64_t key = LastInsKeyX(this, CurrentConnection, e);
      ok = e == 0 && key > 0;
      if (ok) {
        PutInt(FIELD(r, Kyy), static_cast<std::int32_t>(key));
      } else {
        RollbackCard();
        err = e ? PubErrorCode(e) : kRecordNotRead;
      }
    }
  }
  if (ok) {
    // The assignment the buyer holds now, and the price list it is to hold:
    // the user's when the user changed it, else the stored one.
    const std::int32_t held = GetInt(FIELD(now, pCLTPRL));
    const std::int32_t prl = GetInt(FIELD(Kept(*this, now, "pPRL"), pPRL));
    const std::string set = changes(kAssignment);
    if (held != 0 && prl != 0) {
      if (!set.empty())
        ok = update(" Update LISTCLTPRLBas set " + set.substr(0, set.size() - 1) + " where kyy=" + Lint(held));
    } else if (held != 0) {
      ok = update(" Delete LISTCLTPRLBas where Kyy=" + Lint(held));
    } else if (prl != 0) {
      ok = Exec(" Insert Into LISTCLTPRLBas (pSELID,pCLTSEL,pPRL,ORDMINSUM,NAC,yDemo) VALUES (" + Lint(FSELID) + "," +
                    Lint(GetInt(FIELD(r, Kyy))) + "," + Lint(prl) + "," + Lit(FIELD(r, ORDMINSUM), fbtDoub) + "," +
                    Lit(FIELD(r, NAC), fbtDoub) + "," + Lit(FIELD(r, yDemo), fbtBool) + ")",
                err);
    }
  }
  if (ok) {
    std::int32_t e = 0;
    ok = CommitX(this, CurrentConnection, e);
    if (!ok) {
      RollbackCard();
      err = PubErrorCode(e);
    }
  }
  if (!ok) {
    PutInt(FIELD(r, Kyy), oldKyy);
    r.COMM = oldComm;
    return false;
  }
  // Only a committed change is announced; the answers are not waited for.
  if (r.ySEL) {
    std::int32_t db = CurrentConnection;
    for (const char* command : {"GETPLLIST2", "GETKLIENTS2"}) {
      ShortStr params;
      AddCmdParam(params, 255, "SELKEY", std::to_string(GetInt(FIELD(r, PSELID))));
      FSendCommand(db, "Qoz", command, params, false);
    }
  }
  return true;
}

void TEDITCLN::DoClose(TCloseAction& action) {
  std::int32_t err = 0;
  FErrFocus = nullptr;
  FErrDetail.clear();
  // A typed text the record did not take is told before anything is compared:
  // the record may look unchanged, or changed to a value the user did not see.
  for (const TCardField& f : kCardFields)
    if (f.edit && f.at.record == kCard && !(this->*f.edit)->CheckTyped()) {
      action = caNone;
      return;
    }
  if (Crc(&FsCLTSELLIST, sizeof FsCLTSELLIST) != FCRCsCLTSELLIST) {
    switch (MesBox(Handle(), "Текущие настройки были изменены. Сохранить изменения?"_w, Caption(),
                   MB_YESNOCANCEL | MB_ICONINFORMATION)) {
      case IDYES:
        if (CheckClient(err)) SaveClient(err);
        break;
      case IDNO:
        break;
      default:
        action = caNone;
        return;
    }
  }
  if (err == 0) return;
  action = caNone;
  MassErrorX("Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(err) + FErrDetail, "Статус"_w);
  if (FErrFocus) FErrFocus->SetFocus();
}

// ---- the lookups -----------------------------------------------------------------------------

void TEDITCLN::IMGEDTEvent() {
  ShowBuyerLookup();
  CLTLIST->SetFocus();
}

void TEDITCLN::IMGDELEvent() { SetLookupFields(*this, PNDATAKM, nullptr); }

void TEDITCLN::IMGEDTPRLEvent() {
  ShowPriceListLookup();
  PRLLIST->SetFocus();
}

void TEDITCLN::IMGDELPRLEvent() { SetLookupFields(*this, PNDATAPRL, nullptr); }

void TEDITCLN::IMGCLOSEEvent() { HideBuyerLookup(); }
void TEDITCLN::IMGCLOSEPRLEvent() { HidePriceListLookup(); }
void TEDITCLN::IMGFNDEvent() { FindInClientList(); }

void TEDITCLN::CLTLISTEvents(TWGrid& grid, std::int32_t& en) {
  if (en != 13 || grid.GetEmpty() || !grid.GetcoRecord()) return;
  SetLookupFields(*this, PNDATAKM, &grid);
  HideBuyerLookup();
  EDPBUYID->SetFocus();
}

void TEDITCLN::PRLLISTEvents(TWGrid& grid, std::int32_t& en) {
  if (en != 13 || grid.GetEmpty() || !grid.GetcoRecord()) return;
  SetLookupFields(*this, PNDATAPRL, &grid);
  HidePriceListLookup();
  EDPRLNAM->SetFocus();
}

void TEDITCLN::ShowBuyerLookup() {
  PNEDITDATAKM->SetVisible(true);
  CLTLIST->RegenSelf();
  CLTLIST->PosOnKey(GetInt(FIELD(FsCLTSELLIST, pBUYID)));
}

void TEDITCLN::HideBuyerLookup() {
  PNEDITDATAKM->SetVisible(false);
  CLTLIST->DelFilter();
  FOnFiltr = false;
  SetLookupFields(*this, PNEDITDATAKM, nullptr);
  FCRCFsCLTLIST = Crc(&FsCLTLIST, sizeof FsCLTLIST);
}

void TEDITCLN::ShowPriceListLookup() {
  OpenPriceLists();
  PNEDITDATAPRL->SetVisible(true);
  PRLLIST->RegenSelf();
  PRLLIST->PosOnKey(GetInt(FIELD(FsCLTSELLIST, pPRL)));
}

void TEDITCLN::HidePriceListLookup() { PNEDITDATAPRL->SetVisible(false); }

void TEDITCLN::OpenPriceLists() {
  const int next = 1 - FPRLLISTAt;
  BDSK& fresh = FPRLLISTHandles[next];
  if (!SelectNyrX(this, CurrentConnection, SqlPriceLists(), fresh, 0)) return;
  FPRLLISTDataHandleParamsResult = SetParamsUbnNyr(fresh, std::to_string(FSELID));
  if (!FPRLLISTDataHandleParamsResult) {
    CloseNyr(fresh);
    return;
  }
  const bool hadOld = PRLLIST->FSrcO;
  PRLLIST->FSrcO = true;
  PRLLIST->SetSource(&fresh);
  PRLLIST->SetSelect(SqlPriceLists());
  PRLLIST->FSelectParams = std::to_string(FSELID);
  if (hadOld) CloseNyr(FPRLLISTDataHandle());
  FPRLLISTAt = next;
  FPRLLISTDataHandleOpenResult = true;
}

void TEDITCLN::LookupSearchKeyDown(std::int32_t& key) {
  if (key == 13) {
    key = 0;
    FindInClientList();
  } else if (key == 27) {
    key = 0;
  }
}

void TEDITCLN::FindInClientList() {
  _sCLTLIST& l = FsCLTLIST;
  const std::int64_t crc = Crc(&l, sizeof l);
  if (crc == FCRCFsCLTLIST && FOnFiltr) {
    CLTLIST->DelFilter();
    FOnFiltr = false;
    return;
  }
  if (!EDFPBUYID->CheckTyped()) return;
  std::string cond;
  auto add = [&cond](const std::string& part) { cond += (cond.empty() ? "" : " and ") + part; };
  auto like = [&add](const char* column, std::string_view text) {
    if (text.empty()) return;
    std::string escaped;
    SqlEscape(text, sqlBare, escaped);
    add(std::string(column) + "'%" + escaped + "%'");
  };
  if (const std::int32_t buy = GetInt(FIELD(l, pBUYID)); buy != 0) add("BUY.Kyy=" + std::to_string(buy));
  like("UL.INN   like ", GetStr(FIELD(l, ULINN)));
  like("BUY.FAdr like ", GetStr(FIELD(l, ARD)));
  like("UL.Nam   like ", GetStr(FIELD(l, ULNAM)));
  if (cond.empty()) {
    CLTLIST->DelFilter();
    FOnFiltr = false;
    return;
  }
  CLTLIST->SetFilter("select * from [$ELECT] where " + cond);
  FCRCFsCLTLIST = crc;
  FOnFiltr = true;
}
