// The supplier's window of buyers; see viewbuy.h.
#include "workstation/viewbuy.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <strings.h>
#include <vector>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/crc32.h"
#include "foundation/errtext.h"
#include "foundation/msgbox.h"
#include "localdata/expconv.h"
#include "localdata/ubina.h"
#include "toolkit/core/design.h"
#include "toolkit/core/wbitmap.h"
#include "toolkit/core/wpage.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wpicbtn.h"
#include "toolkit/core/wsplitter.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"
#include "toolkit/data/wgridsql.h"
#include "workstation/actimage.h"
#include "workstation/buycard.h"
#include "workstation/connect.h"
#include "workstation/listcmds.h"
#include "workstation/mainform.h"
#include "workstation/viewdocs.h"
#include "workstation/wstexts.h"

using cp1251::kText;

namespace {

// ---- the column tables -------------------------------------------------------------------

constexpr TListColumn kBuyers[] = {
    {"Kyy", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ клиента поставщика">},
    {"yON", kText<"Вкл">, kYes, kYes, -1, kText<"Включение клиента в работу">},
    {"yFND", kText<"Н.">, kNever, kNever, -1, kText<"Клиент указан в файле-настроек">},
    {"yHdFl", kText<"Р.">, kNever, kNever, -1, kText<"Запись изменена вручную">},
    {"SLULCOD", kText<"БД пос-к~ЮЛ Код">, kNo, kNo, -1, kText<"Код юридического лица по базе поставщика">},
    {"SLKAD", kText<"БД пос-к~КАД">, kYes, kYes, -1, kText<"Код адреса доставки по базе поставщика">},
    {"SLULNAM", kText<"БД пос-к~ЮЛ Название">, kYes, kYes, -1,
     kText<"Название юридического лица по базе поставщика">},
    {"SLULINN", kText<"БД пос-к~ЮЛ ИНН">, kYes, kYes, -1, kText<"ИНН юридического лица по базе поставщика">},
    {"SLFADR", kText<"БД пос-к~Адрес">, kNo, kNo, -1, kText<"Физ. адрес доставки по базе поставщика">},
    {"PBUYID", kText<"БД ЩЮ~КАД">, kNever, kNever, -1, kText<"Уникальный код адреса доставки по базе Зерден">},
    {"COMM", kText<"Комментарий">, kNever, kNever, -1, kText<"Комментарий не критической ошибки">},
    {"BUYADR", "", kNever, kNever, -1, ""},
    {"BUYULNAM", "", kNever, kNever, -1, ""},
    {"INN", kText<"БД ЩЮ~ИНН">, kNever, kNever, -1, kText<"ИНН юридического лица по базе Зерден">},
    {"PSELID", kText<"БД ЩЮ~Код пост">, kNever, kNever, -1, kText<"Уникальный ключ поставщика">},
    {"ORDMINSUM", kText<"Прайс~мин.зак">, kNever, kNever, 2, kText<"Минимальная сумма заявки для прайс-листа">},
    {"NAC", kText<"Нацен.">, kNever, kNever, 2, kText<"Наценка">},
    {"COLNAM", kText<"Колонка">, kNever, kNever, -1, kText<"Имя колонки прайс-листа">},
    {"PRLNAM", kText<"Название">, kNever, kNever, -1, kText<"Название прайс-листа, задается вручную">},
    {"FLNPRL", kText<"Файл">, kNo, kNo, -1, kText<"Имя файла с прайс-листом">},
    {"pPRL", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ прайс-листа поставщика">},
    {"pUL", kText<"Ключ Юрид. лица">, kNever, kNever, -1, kText<"Ключ юридического лица">},
    {"PSETPRL", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ настроек прайс-листов">},
    {"FADR", kText<"БД ЩЮ~Адрес">, kNever, kNever, -1, kText<"Фактический адрес доставки">},
    {"ULNAM", kText<"БД ЩЮ~ЮЛ Название">, kNever, kNever, -1,
     kText<"Наименование юридического лица по базе Зерден">},
    {"pCLTPRL", kText<"Ключ">, kNever, kNever, -1, kText<"Ключ с таблицы назначенных прайс-листов">},
    {"yDemo", kText<"Д">, kNever, kNever, -1, kText<"Прайс-лист Демонстрационный(True)/Обычный(False)">},
    {"ySEL", kText<"Вкл">, kNever, kNever, -1, kText<"Включение поставщика в работу">},
    {"yPRL", kText<"PRL">, kNever, kNever, -1, kText<"Включение прайс-листов в работу">},
    {"yFLS", kText<"FLS">, kNever, kNever, -1, kText<"Включение файла настроек">},
    {"yORD", kText<"ORD">, kNever, kNever, -1, kText<"Включение экспорта заявок">},
    {"yINV", kText<"INV">, kNever, kNever, -1, kText<"Включение импорта накладных">},
    {"yREF", kText<"REF">, kNever, kNever, -1, kText<"Включение импорта отказов">},
};

constexpr TListColumn kAssigned[] = {
    {"FLNPRL", kText<"Файл">, kNo, kNo, -1, kText<"Имя файла с прайс-листом">},
    {"COLNAM", kText<"Колонка">, kNo, kNo, -1, kText<"Имя колонки прайс-листа">},
    {"yMAIN", kText<"Б">, kYes, kYes, -1, kText<"Базовый прайс-лист">},
    {"yDEMO", kText<"Д">, kYes, kYes, -1, kText<"Демонстрационный прайс-лист">},
    {"mMOD", kText<"Изм.">, kNo, kNo, -1, kText<"Момент изменения файла">},
    {"PRLNAM", kText<"Название">, kYes, kYes, -1, kText<"Название прайс-листа, задается вручную">},
    {"mSND", kText<"Отпр.">, kYes, kYes, -1, kText<"Момент получения прайс-листа сервером">},
    {"sSTSPRL", kText<"Статус">, kYes, kYes, -1, kText<"Статус обработки данных">},
    {"pSELID", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ поставщика">},
    {"pHEADPRL", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ шапок прайс-листов">},
    {"pPRLQoz", kText<"Код прайс-листа">, kNever, kNever, -1,
     kText<"Уникальный код прайс-листа полученный на сервере">},
    {"SLKAD", kText<"БД пос-к~КАД">, kNever, kNever, -1, kText<"Код адреса доставки по базе поставщика">},
    {"pPRL", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ прайс-листа поставщика">},
    {"Kyy", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный код клиента поставщика">},
    {"ORDMINSUM", kText<"Мин.~заказ">, kYes, kYes, 2, kText<"Минимальная сумма заявки">},
    {"NAC", kText<"Нацен.">, kYes, kYes, 2, kText<"Наценка">},
    {"SERNUM", kText<"Ном.кол.">, kNever, kNever, -1,
     kText<"Порядковый номер колонки с ценой в загруженном прайс-листе">},
    {"nTYPPRL", kText<"Тип">, kNever, kNever, -1, kText<"Тип прайс-листа, число">},
    {"sTYPPRL", kText<"Тип">, kNever, kNever, -1, kText<"Тип прайс-листа, строка">},
};

constexpr int kPriceColumns = 199;

// The price-list lines: the fixed columns with the price columns PRC1..PRC199
// between ATTR and yKIZ.
std::span<const TListColumn> PriceLinesColumns() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (int n = 1; n <= kPriceColumns; ++n) {
      v.push_back("PRC" + std::to_string(n));
      v.push_back("Кол."_w + std::to_string(n));
    }
    return v;
  }();
  static const std::vector<TListColumn> cols = [] {
    std::vector<TListColumn> v = {
        {"pHEADPRL", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ шапки прайс-листов">},
        {"Num", kText<"Нм.код">, kYes, kYes, -1, kText<"Номенклатурный код">},
        {"Name", kText<"Наименование">, kYes, kYes, -1, kText<"Наименование товара">},
        {"MNF", kText<"Производитель">, kYes, kYes, -1, kText<"Производитель">},
        {"UBF", kText<"Годен">, kYes, kYes, -1, kText<"Срок годности">},
        {"PRCMIN", kText<"Цена~миним.">, kNo, kNo, 2, kText<"Цена минимальная за ед. товара, с ндс">},
        {"PRCMAX", kText<"Цена~максим.">, kNo, kNo, 2, kText<"Цена максимальная за ед. товара, с ндс">},
        {"PRC", kText<"Цена">, kYes, kYes, 2, kText<"Цена указанная в прайс-листе, с ндс">},
        {"PRCOUT", kText<"Цена~отпуск.">, kYes, kYes, 2, kText<"Цена отпускная за ед. товара, с ндс">},
        {"ATTR", kText<"Свойства">, kYes, kYes, -1, kText<"Свойства позиции в прайс-листе">},
    };
    for (std::size_t i = 0; i < names.size(); i += 2)
      v.push_back({names[i], names[i + 1], kNever, kNever, 2, kText<"Цена за ед. товара, с ндс">});
    v.push_back({"yKIZ", kText<"M.">, kNo, kNo, -1, kText<"Признак маркировки товара">});
    return v;
  }();
  return cols;
}

// What the document pages show, in this order.
constexpr std::string_view kOrdShown[] = {"pBUYID", "SLKAD", "NUMORD", "Comm", "mEXPORD", "TOTSUM", "STSORD"};
constexpr std::string_view kOrdLinesShown[] = {"Num", "Name", "MNF", "UBF", "PCS", "PRCOUT", "PRC", "yKIZ"};
constexpr std::string_view kInvShown[] = {"NUMEPD",    "dEPD",      "mIMP",   "mSND",  "pBUYID",
                                          "TOTSUMNVT", "TOTSUMVAT", "TOTSUM", "STSEPD", "EPDCOMM"};
constexpr std::string_view kInvLinesShown[] = {"Num", "Name", "MNF", "OUTPCS", "PRCOUT"};
constexpr std::string_view kRefShown[] = {"NUMORD", "ORDpBUYID", "ORDULNAM", "STSEPD", "EPDCOMM",
                                          "mIMP",   "mSND",      "pBUYID",   "ULNAM",  "FADR"};
constexpr std::string_view kRefLinesShown[] = {"Num", "Name", "MNF", "DELPCS", "PRCOUT"};

// The table's captions and hints, and exactly the fields of shown visible, in that order.
void SetPageColumns(TWGrid* g, std::span<const TListColumn> cols, bool second,
                    std::span<const std::string_view> shown) {
  SetListColumns(g, cols, second, shown);
  for (const TListColumn& c : cols)
    g->GColumnName(c.field)->FVisible = std::find(shown.begin(), shown.end(), c.field) != shown.end();
}

constexpr DSOPEL Opt(DOPEL o) { return static_cast<DSOPEL>(1u << o); }
constexpr DSOPEL kPageOpts = static_cast<DSOPEL>(Opt(doplNoCounter) | Opt(doplNoSeekOne));
constexpr TAnchors kAllSides = akLeft | akTop | akRight | akBottom;
constexpr std::array<int, 4> kPageHeads{5, 25, 880, 250}, kPageLines{5, 320, 880, 404};

// The grids in the order of their handles: name, SELECT, open options, the
// parameters at construction, the fields they follow.
struct TGridRow {
  std::string_view name;
  const std::string& (*text)();
  DSOPEL opts;
  std::string_view params, follows;
};
const TGridRow kGrids[9] = {
    {"CLTSELLIST", SqlBuyers, Opt(doplNoSeekOne), "", ""},
    {"CLTSELPRL", SqlAssignedPriceLists, kPageOpts, "0,0", "CLTSELLIST.PSELID,Kyy"},
    {"CLTSELPRLB", SqlPriceLines, kPageOpts, "0", "CLTSELPRL.pHEADPRL"},
    {"CLTSELORD", SqlBuyerOrders, kPageOpts, "0,0", "CLTSELLIST.PSELID,Kyy"},
    {"CLTSELORDB", SqlOrdersLines, kPageOpts, "0", "CLTSELORD.Kyy"},
    {"CLTSELINV", SqlBuyerInvoices, kPageOpts, "0,0", "CLTSELLIST.PSELID,Kyy"},
    {"CLTSELINVB", SqlDocLines, kPageOpts, "0", "CLTSELINV.Kyy"},
    {"CLTSELREF", SqlBuyerRefusals, kPageOpts, "0,0", "CLTSELLIST.PSELID,Kyy"},
    {"CLTSELREFB", SqlDocLines, kPageOpts, "0", "CLTSELREF.Kyy"},
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const FIPRA* FieldNamed(const FISA* x, std::string_view name) {
  if (!x) return nullptr;
  for (const FIPRA& f : x->paf)
    if (SameName(f.tit, name)) return &f;
  return nullptr;
}

// A double field of a record by name; false when there is no such double.
bool DoubleOf(const FISA* x, const void* rec, std::string_view name, double& v) {
  const FIPRA* f = FieldNamed(x, name);
  if (!f || f->tfbs != fbtDoub || f->lenf != sizeof v) return false;
  std::memcpy(&v, static_cast<const char*>(rec) + f->ofset - 1, sizeof v);
  return true;
}

// The bytes after a short string's length are zeroed, so that equal texts give
// equal records whatever the edit wrote there before.
template <std::size_t N>
void ClearTail(RecStr<N>& s) {
  const std::size_t n = s.len < N ? s.len : N;
  std::memset(s.ch + n, 0, N - n);
}

void OpenTheCard(TWForm& owner, std::int32_t kyyRec, std::int32_t kyySel) { OpenBuyerCard(&owner, kyyRec, kyySel); }

TBuyerCardOpener gCardOpener = OpenTheCard;

}  // namespace

void SetBuyerCardOpener(TBuyerCardOpener opener) { gCardOpener = opener ? opener : OpenTheCard; }

// ---- construction ------------------------------------------------------------------------

TVIEWCLN::TVIEWCLN(TComponent* owner, std::int32_t selId) : TWForm(owner), FSELID(selId) {
  CreateControls();
  OpenGrids();
  CLTSELPRLB->FTextCell = [this](TWGrid& g, const void* rec, const FIPRA* f, std::string& text) {
    CLTSELPRLBText(g, rec, f, text);
  };
  CLTSELPRL->FOnKeyb = [this](TWGrid&, std::int32_t& en) { CLTSELPRLEvents(en); };
  CLTSELLIST->FOnKeyb = [this](TWGrid&, std::int32_t& en) { CLTSELLISTEvents(en); };
  IMGNEW->OnClick = [this](TControl*) { IMGNEWEvent(); };
  IMGEDT->OnClick = [this](TControl*) { IMGEDTEvent(); };
  IMGUPD->OnClick = [this](TControl*) { IMGUPDEvent(); };
  IMGDEL->OnClick = [this](TControl*) { IMGDELEvent(); };
  IMGSEARCH->OnClick = [this](TControl*) { IMGSEARCHEvent(); };
  FSettsName = "VIEWCLN";
  LoadDesigns();
}

void TVIEWCLN::CreateControls() {
  BMPTICK = TWBitmap::CreateX("BMPTICK", this);
  BMPCROSS = TWBitmap::CreateX("BMPCROSS", this);
  SPLMAINLEFT = TWPanel::CreateX("SPLMAINLEFT", this, this);
  PNMENU = TWPanel::CreateX("PNMENU", this, SPLMAINLEFT);
  IMGNEW = TWImage::CreateX("IMGNEW", this, PNMENU);
  IMGEDT = TWImage::CreateX("IMGEDT", this, PNMENU);
  IMGUPD = TWImage::CreateX("IMGUPD", this, PNMENU);
  IMGDEL = TWImage::CreateX("IMGDEL", this, PNMENU);
  PNSEARCH = TWPanel::CreateX("PNSEARCH", this, SPLMAINLEFT);
  EDSEARCHSLKAD = TWEdit::CreateX("EDSEARCHSLKAD", this, PNSEARCH, kText<"КАД">, "");
  EDSEARCHINN = TWEdit::CreateX("EDSEARCHINN", this, PNSEARCH, kText<"ИНН">, "");
  EDSEARCHULNAM = TWEdit::CreateX("EDSEARCHULNAM", this, PNSEARCH, kText<"Наименование">, "");
  EDSEARCHSLKAD->SetDataPointer(fbtStrn, 32, &FsCLTSELLIST.SLKAD, nullptr);
  EDSEARCHINN->SetDataPointer(fbtStrn, 20, &FsCLTSELLIST.SLULINN, nullptr);
  EDSEARCHULNAM->SetDataPointer(fbtStrn, 100, &FsCLTSELLIST.SLULNAM, nullptr);
  IMGSEARCH = TWImage::CreateX("IMGSEARCH", this, PNSEARCH);
  PNCLTSEL = TWPanel::CreateX("PNCLTSEL", this, SPLMAINLEFT);
  CLTSELLIST = TWGrid::CreateX("CLTSELLIST", this, PNCLTSEL, "", "");
  SPLMAIN = TWSplitter::CreateX("SPLMAIN", this, this);
  SPLMAINRIGHT = TWPanel::CreateX("SPLMAINRIGHT", this, this);
  PCCLT = TWPageControl::CreateX("PCCLT", this, SPLMAINRIGHT);
  TSPROP = TWTabSheet::CreateX("TSPROP", this, PCCLT);
  PNDATASEL = TWPanel::CreateX("PNDATASEL", this, TSPROP);
  EDSLULCOD = TWEdit::CreateX("EDSLULCOD", this, PNDATASEL, kText<"Код юридического лица">, "");
  EDSLULNAM = TWEdit::CreateX("EDSLULNAM", this, PNDATASEL, kText<"Наименование юридического лица">, "");
  EDSLULINN = TWEdit::CreateX("EDSLULINN", this, PNDATASEL, kText<"ИНН юридического лица">, "");
  EDSLKAD = TWEdit::CreateX("EDSLKAD", this, PNDATASEL, kText<"Код адреса доставки">, "");
  EDSLFADR = TWEdit::CreateX("EDSLFADR", this, PNDATASEL, kText<"Адрес доставки">, "");
  PNDATAKM = TWPanel::CreateX("PNDATAKM", this, TSPROP);
  EDPBUYID = TWEdit::CreateX("EDPBUYID", this, PNDATAKM, kText<"Код адреса доставки">, "");
  EDBUYULNAM = TWEdit::CreateX("EDBUYULNAM", this, PNDATAKM, kText<"Наименование юридического лица">, "");
  EDBUYADR = TWEdit::CreateX("EDBUYADR", this, PNDATAKM, kText<"Адрес доставки">, "");
  EDINN = TWEdit::CreateX("EDINN", this, PNDATAKM, kText<"ИНН юридического лица">, "");
  EDCOMM = TWEdit::CreateX("EDCOMM", this, PNDATAKM, kText<"Комментарий">, "");
  // The document pages, each its heads over its lines.
  TWTabSheet** sheets[] = {&TSPRL, &TSORD, &TSINV, &TSREF};
  TWGrid** grids[] = {&CLTSELPRL, &CLTSELPRLB, &CLTSELORD, &CLTSELORDB,
                      &CLTSELINV, &CLTSELINVB, &CLTSELREF, &CLTSELREFB};
  constexpr std::string_view sheetNames[] = {"TSPRL", "TSORD", "TSINV", "TSREF"};
  for (std::size_t i = 0; i < 4; ++i) {
    *sheets[i] = TWTabSheet::CreateX(sheetNames[i], this, PCCLT);
    for (std::size_t j = 0; j < 2; ++j)
      *grids[2 * i + j] = TWGrid::CreateX(kGrids[1 + 2 * i + j].name, this, *sheets[i], "", "");
  }

  SetListColumns(CLTSELLIST, kBuyers, false);
  SetListColumns(CLTSELPRL, kAssigned, false);
  SetListColumns(CLTSELPRLB, PriceLinesColumns(), false);
  SetPageColumns(CLTSELORD, DocColumns(kOrdersKind, false), false, kOrdShown);
  SetPageColumns(CLTSELORDB, DocColumns(kOrdersKind, true), false, kOrdLinesShown);
  SetPageColumns(CLTSELINV, DocColumns(kInvoicesKind, false), false, kInvShown);
  SetPageColumns(CLTSELINVB, DocColumns(kInvoicesKind, true), false, kInvLinesShown);
  SetPageColumns(CLTSELREF, DocColumns(kRefusalsKind, false), true, kRefShown);
  SetPageColumns(CLTSELREFB, DocColumns(kRefusalsKind, true), true, kRefLinesShown);
}

void TVIEWCLN::OpenGrids() {
  TWGrid* grids[9] = {CLTSELLIST, CLTSELPRL, CLTSELPRLB, CLTSELORD, CLTSELORDB,
                      CLTSELINV,  CLTSELINVB, CLTSELREF, CLTSELREFB};
  for (std::size_t i = 0; i < 9; ++i) {
    const TGridRow& row = kGrids[i];
    const std::string params = i == 0 ? std::to_string(FSELID) : std::string(row.params);
    OpenListGrid(this, grids[i], DataHandle(i), row.text(), params, row.opts, FOpened[i].open, FOpened[i].params);
    if (!row.follows.empty()) grids[i]->SetGridSourceFields(row.follows);
  }
  // The properties page shows fields of the current buyer.
  const std::pair<TWEdit*, std::string_view> shows[] = {
      {EDSLULCOD, "CLTSELLIST.SLULCOD"}, {EDSLULNAM, "CLTSELLIST.SLULNAM"}, {EDSLULINN, "CLTSELLIST.SLULINN"},
      {EDSLKAD, "CLTSELLIST.SLKAD"},     {EDSLFADR, "CLTSELLIST.SLFADR"},   {EDPBUYID, "CLTSELLIST.PBUYID"},
      {EDBUYULNAM, "CLTSELLIST.ULNAM"},  {EDBUYADR, "CLTSELLIST.FADR"},     {EDINN, "CLTSELLIST.INN"},
      {EDCOMM, "CLTSELLIST.COMM"}};
  for (auto [edit, field] : shows) edit->SetGridSourceField(field);
}

void TVIEWCLN::LoadDesigns() {
  ApplyDesign(static_cast<TWForm*>(this), TDesign()
                                             .Byte(41, fsMDIChild)
                                             .Str(25, "Название формы"_w)
                                             .Int(4, 96)
                                             .Int(5, 37)
                                             .Int(71, 1600)
                                             .Int(27, 1600)
                                             .Int(72, 790)
                                             .Int(26, 790)
                                             .Bool(20, false)
                                             .Int(28, 12105904)
                                             .Int(65, 1920)
                                             .Int(66, 1080)
                                             .Font(40, "Courier New", 12));
  ApplyDesign(BMPTICK, TDesign().Str(3, "ACTION_CHECK_BMP"));
  ApplyDesign(BMPCROSS, TDesign().Str(3, "ACTION_DELETE_BMP"));
  ApplyDesign(SPLMAINLEFT, TDesign().Byte(13, alLeft).Int(6, 676).Str(25, ""));
  ApplyDesign(PNMENU, TDesign().Byte(13, alTop).Int(7, 40).Str(25, ""));
  DesignActionImage(IMGNEW, kText<" Добавить ">, kText<"Добавить клиента">, 8, 10, 110, 20);
  DesignActionImage(IMGEDT, kText<" Редактировать ">, kText<"Редактировать клиента">, 126, 10, 150, 20);
  DesignActionImage(IMGUPD, kText<" Обновить ">, kText<"Обновить клиентов">, 284, 10, 110, 20);
  DesignActionImage(IMGDEL, kText<" Удалить ">, kText<"Удалить клиента">, 402, 10, 110, 20);
  ApplyDesign(PNSEARCH, TDesign().Byte(13, alTop).Int(7, 112).Str(25, ""));
  auto search = [](TWEdit* e, std::string_view field, int top, int width) {
    ApplyDesign(e, TDesign()
                       .Int(4, 150)
                       .Int(5, top)
                       .Int(6, width)
                       .Int(7, 26)
                       .Str(63, field)
                       .Obj(50).Int(4, 8).Int(5, top + 4).End());
  };
  search(EDSEARCHSLKAD, "FsCLTSELLIST.SLKAD", 8, 260);
  search(EDSEARCHULNAM, "FsCLTSELLIST.SLULNAM", 42, 510);
  search(EDSEARCHINN, "FsCLTSELLIST.SLULINN", 76, 260);
  DesignActionImage(IMGSEARCH, kText<" Поиск ">, "", 550, 80, 110, 20);
  ApplyDesign(PNCLTSEL, TDesign().Byte(13, alClient).Str(25, ""));
  DesignListGrid(CLTSELLIST, {5, 5, 664, 620}, kAllSides);
  ApplyDesign(SPLMAIN, TDesign().Byte(11, alLeft).Byte(18, rsUpdate));
  ApplyDesign(SPLMAINRIGHT, TDesign().Byte(13, alClient).Str(25, ""));
  ApplyDesign(PCCLT, TDesign().Byte(14, alClient));
  const std::pair<TWTabSheet*, std::string_view> sheets[] = {{TSPROP, kText<" Свойства ">},
                                                             {TSPRL, kText<" Прайс-лист ">},
                                                             {TSORD, kText<" Заявки ">},
                                                             {TSINV, kText<" Накладные ">},
                                                             {TSREF, kText<" Отказы ">}};
  for (auto [sheet, caption] : sheets) ApplyDesign(sheet, TDesign().Str(14, caption));
  auto section = [](TWPanel* p, std::string_view caption, int top) {
    ApplyDesign(p, TDesign().Int(4, 5).Int(5, top).Int(6, 880).Int(7, 210).Str(25, caption).Byte(14, 0).Byte(47, 0));
  };
  section(PNDATASEL, kText<"Информация с БД поставщика">, 10);
  section(PNDATAKM, kText<"Информация с БД Зерден">, 230);
  auto shown = [](TWEdit* e, int top) {
    ApplyDesign(e, TDesign().Int(4, 330).Int(5, top).Int(6, 530).Int(7, 26).Obj(50).Int(4, 10).Int(5, top + 4).End());
  };
  TWEdit* const order[] = {EDSLULCOD, EDSLULNAM, EDSLULINN, EDSLKAD, EDSLFADR,
                           EDPBUYID,  EDBUYULNAM, EDBUYADR, EDINN,   EDCOMM};
  for (std::size_t i = 0; i < 10; ++i) shown(order[i], 30 + static_cast<int>(i % 5) * 36);
  TWGrid* pages[] = {CLTSELPRL, CLTSELPRLB, CLTSELORD, CLTSELORDB, CLTSELINV, CLTSELINVB, CLTSELREF, CLTSELREFB};
  for (std::size_t i = 0; i < 8; ++i) DesignListGrid(pages[i], i % 2 ? kPageLines : kPageHeads, akLeft | akTop);
}

TVIEWCLN::~TVIEWCLN() {
  // The grids only borrow the handles: they stop reading before the handles close.
  TWGrid* grids[9] = {CLTSELLIST, CLTSELPRL, CLTSELPRLB, CLTSELORD, CLTSELORDB,
                      CLTSELINV,  CLTSELINVB, CLTSELREF, CLTSELREFB};
  for (std::size_t i = 0; i < 9; ++i) {
    FOpened[i].open = grids[i]->FSrcO;
    grids[i]->FSrcO = false;
  }
  for (std::size_t i = 9; i-- > 0;)
    if (FOpened[i].open) CloseNyr(DataHandle(i));
}

// ---- showing -----------------------------------------------------------------------------

bool TVIEWCLN::ShowList() {
  if (!PrepareList()) return false;
  Show();
  CLTSELLIST->SetFocus();
  return true;
}

bool TVIEWCLN::PrepareList() {
  FError = 0;
  SetCaption("Список [Клиенты] ["_w + std::to_string(FSELID) + "]");
  SetPosition(poDesktopCenter);
  CLTSELLIST->FPaintCell = [this](TCanvas& cv, TRect& r, const void* rec, const FIPRA* f, int&, int&) {
    PaintClientFlags(cv, r, rec, f);
  };
  CLTSELPRL->FPaintCell = [this](TCanvas& cv, TRect& r, const void* rec, const FIPRA* f, int&, int&) {
    PaintPriceListFlags(cv, r, rec, f);
  };
  for (TWEdit* e : {EDSEARCHSLKAD, EDSEARCHINN, EDSEARCHULNAM})
    e->FOnKeyb = [this](TWinControl*, std::int32_t& key) { SearchKeyDown(key); };
  OpenHeads();
  IMGDEL->SetVisible(false);
  IMGUPD->SetVisible(false);
  return FError == 0;
}

void TVIEWCLN::OpenHeads() {
  ReopenListGrid(this, CLTSELLIST, FBuyers, FBuyersAt, SqlBuyers(), std::to_string(FSELID));
}

// ---- the list commands -------------------------------------------------------------------

void TVIEWCLN::RunListCommand(TListCommand cmd) {
  CLTSELLIST->SetFocus();
  if (!CLTSELLIST->Focused()) return;
  switch (cmd) {
    case TListCommand::New: CLTSELLIST->FocusEvent(1305); break;
    case TListCommand::Edit: CLTSELLIST->FocusEvent(32); break;
    case TListCommand::Delete: CLTSELLIST->FocusEvent(1306); break;
    case TListCommand::Refresh: break;
  }
}

void TVIEWCLN::CLTSELLISTEvents(std::int32_t& en) {
  switch (en) {
    case 32: {
      _sCLTSELLIST rec;
      if (!CopyCurrent(CLTSELLIST, "sCLTSELLIST", &rec, sizeof rec)) return;
      OpenClientCard(rec.Kyy, rec.PSELID);
      CLTSELLIST->RegenSelf();
      return;
    }
    case 1305:
      OpenClientCard(0, FSELID);
      CLTSELLIST->RegenSelf();
      return;
    case 1306: AskDeleteClient(); return;
    default: return;
  }
}

void TVIEWCLN::CLTSELPRLEvents(std::int32_t& en) {
  if (en != kEvRecordChanged) return;
  std::memset(&FsCLTSELPRLLIST, 0, sizeof FsCLTSELPRLLIST);
  CopyCurrent(CLTSELPRL, "sCLTSELPRLLIST", &FsCLTSELPRLLIST, sizeof FsCLTSELPRLLIST);
}

bool TVIEWCLN::CopyCurrent(TWGrid* g, std::string_view rowType, void* out, std::size_t size) {
  const void* rec = g->GetEmpty() ? nullptr : g->GetcoRecord();
  const FISA* have = g->GSourceFids();
  const FISA* want = WindowType(rowType);
  if (!rec || !have || !want || have->siz != size || want->siz != size || have->paf.size() != want->paf.size())
    return false;
  // Copied only over the row type the record layout is: same fields at the same places.
  for (std::size_t i = 0; i < want->paf.size(); ++i) {
    const FIPRA &a = have->paf[i], &b = want->paf[i];
    if (!SameName(a.tit, b.tit) || a.ofset != b.ofset || a.lenf != b.lenf) return false;
  }
  std::memcpy(out, rec, size);
  return true;
}

void TVIEWCLN::OpenClientCard(std::int32_t kyyRec, std::int32_t kyySel) { gCardOpener(*this, kyyRec, kyySel); }

void TVIEWCLN::AskDeleteClient() {
  _sCLTSELLIST rec;
  if (CopyCurrent(CLTSELLIST, "sCLTSELLIST", &rec, sizeof rec)) {
    const std::string question = "Вы действительно хотите удалить запись ["_w + DosToWinStr(rec.SLKAD.view()) +
                                 "][" + DosToWinStr(rec.SLULNAM.view()) + "]?";
    if (MesBox(Handle(), question, "", MB_YESNO | MB_ICONINFORMATION) == IDYES) {
      std::int32_t err = 0;
      if (!DeleteClientRecord(CurrentConnection, rec.Kyy, err))
        MassErrorX("Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(err), Caption());
    }
  }
  CLTSELLIST->RegenSelf();
}

// ---- the search --------------------------------------------------------------------------

void TVIEWCLN::SetClientFilter() {
  ClearTail(FsCLTSELLIST.SLKAD);
  ClearTail(FsCLTSELLIST.SLULINN);
  ClearTail(FsCLTSELLIST.SLULNAM);
  const std::int64_t crc = Crc32Buf(&FsCLTSELLIST, sizeof FsCLTSELLIST);
  if (crc == FCRCFsCLTSELLIST && FOnFiltr) {
    CLTSELLIST->DelFilter();
    FOnFiltr = false;
    return;
  }
  const std::string filter =
      SqlBuyersFilter(FsCLTSELLIST.SLKAD.view(), FsCLTSELLIST.SLULINN.view(), FsCLTSELLIST.SLULNAM.view());
  if (filter.empty()) {
    CLTSELLIST->DelFilter();
    FOnFiltr = false;
    return;
  }
  CLTSELLIST->SetFilter(filter);
  FCRCFsCLTSELLIST = crc;
  FOnFiltr = true;
}

void TVIEWCLN::SearchKeyDown(std::int32_t& key) {
  if (key == 13) {
    key = 0;
    SetClientFilter();
  } else if (key == 27) {
    key = 0;
  }
}

// ---- cells -------------------------------------------------------------------------------

namespace {
void PaintFlag(TWBitmap* tick, TWBitmap* cross, TCanvas& cv, TRect& r, const void* rec, const FIPRA* f,
               std::initializer_list<std::string_view> flags) {
  if (std::none_of(flags.begin(), flags.end(), [&](std::string_view n) { return SameName(f->tit, n); })) return;
  const bool on = static_cast<const std::uint8_t*>(rec)[f->ofset - 1] == 1;
  const TBitmap& bmp = (on ? tick : cross)->Bmp();
  // On a small screen the rows are lower than the image: it is drawn smaller,
  // whole, rather than cut at the row's bottom.
  const int h = std::min(bmp.Height(), std::max(0, r.Bottom - r.Top));
  const int w = h == bmp.Height() ? bmp.Width() : bmp.Width() * h / bmp.Height();
  if (h == bmp.Height()) cv.Draw(r.Left, r.Top, bmp);
  else cv.StretchDraw({r.Left, r.Top, r.Left + w, r.Top + h}, bmp);
  r.Left += w;
}
}  // namespace

void TVIEWCLN::PaintClientFlags(TCanvas& cv, TRect& r, const void* rec, const FIPRA* f) {
  PaintFlag(BMPTICK, BMPCROSS, cv, r, rec, f, {"yON", "yFND", "yHdFl"});
}

void TVIEWCLN::PaintPriceListFlags(TCanvas& cv, TRect& r, const void* rec, const FIPRA* f) {
  PaintFlag(BMPTICK, BMPCROSS, cv, r, rec, f, {"yMAIN", "yDEMO"});
}

// The export's text of the number (an exact half away from zero), so that a
// price shows as the exported list keeps it.
std::string PriceText(double value) {
  char buf[kNumberChars];
  const std::string num(buf, NumberChars(reinterpret_cast<const std::uint8_t*>(&value), fbtDoub, 2, '.', buf));
  return num.size() < 10 ? std::string(10 - num.size(), ' ') + num : num;
}

bool PriceCellText(const FISA* x, const void* rec, std::string_view field, const _sCLTSELPRLLIST& prl,
                   std::string& text) {
  const bool out = SameName(field, "PRCOUT");
  if (!out && !SameName(field, "PRC")) return false;
  if (prl.nTYPPRL != 0 && (prl.SERNUM < 1 || prl.SERNUM > kPriceColumns)) return false;  // no price column
  double price = 0;
  if (!DoubleOf(x, rec, prl.nTYPPRL == 0 ? std::string("PRC") : "PRC" + std::to_string(prl.SERNUM), price))
    return false;
  double value = price;
  if (out) {
    const double nac = prl.NAC;
    double lo = 0, hi = 0;
    value = static_cast<double>(static_cast<long double>(price) * (static_cast<long double>(nac) / 100 + 1));
    DoubleOf(x, rec, "PRCMIN", lo);
    DoubleOf(x, rec, "PRCMAX", hi);
    if (value < lo) value = lo;
    else if (hi != 0 && value > hi) value = hi;
  }
  text = PriceText(value);
  if (text.size() > 255) text.resize(255);
  return true;
}

void TVIEWCLN::CLTSELPRLBText(TWGrid& g, const void* rec, const FIPRA* f, std::string& text) {
  PriceCellText(g.GSourceFids(), rec, f->tit, FsCLTSELPRLLIST, text);
}

// ---- the main window's maker ---------------------------------------------------------------

namespace {
void MakeBuyerWindow(TFormMAIN& main, std::int32_t supplier) { (new TVIEWCLN(&main, supplier))->ShowList(); }
}  // namespace

void InstallBuyerWindow() { SetListWindowMaker(1, MakeBuyerWindow); }
