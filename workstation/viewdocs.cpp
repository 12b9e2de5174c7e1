// The supplier's document windows; see viewdocs.h.
#include "workstation/viewdocs.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "localdata/ubina.h"
#include "toolkit/core/design.h"
#include "toolkit/core/wbitmap.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wpicbtn.h"
#include "toolkit/core/wsplitter.h"
#include "toolkit/data/wgrid.h"
#include "toolkit/data/wgridsql.h"
#include "workstation/actimage.h"
#include "workstation/connect.h"
#include "workstation/listcmds.h"
#include "workstation/mainform.h"
#include "workstation/wstexts.h"

using cp1251::kText;

namespace {

// ---- the column tables -------------------------------------------------------------------

constexpr TListColumn kOrdHeads[] = {
    {"Kyy", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ шапки заявки">},
    {"NUMORD", kText<"Ном.Заказа">, kYes, kYes, -1, kText<"Уникальный номер заказа по БД Зерден">},
    {"mEXPORD", kText<"Экспорт">, kYes, kYes, -1, kText<"Момент экспорта заявки в папку к поставщику">},
    {"STSORD", kText<"Статус">, kYes, kYes, -1, kText<"Статус обработки данных">},
    {"pSELID", kText<"SEL~Ключ">, kNever, kNever, -1, kText<"Уникальный ключ поставщика">},
    {"pCLTSEL", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ клиента поставщика">},
    {"pBUYID", kText<"БД ЩЮ~КАД">, kYes, kYes, -1, kText<"Уникальный код адреса доставки по базе Зерден">},
    {"ULNAM", kText<"БД ЩЮ~ЮЛ Название">, kYes, kYes, -1, kText<"Наименование юридического лица по базе Зерден">},
    {"SLKAD", kText<"БД пос-к~КАД">, kYes, kYes, -1, kText<"Код адреса доставки по базе поставщика">},
    {"SLULNAME", kText<"БД пос-к~ЮЛ Название">, kYes, kYes, -1,
     kText<"Наименование юридического лица по базе поставщика">},
    {"Comm", kText<"Комментарий">, kYes, kYes, -1, kText<"Комментарий к заявке">},
    {"TOTSUM", kText<"Общая сумма,~с НДС">, kYes, kYes, 2, kText<"Общая сумма заказа, с НДС">},
    {"FADR", kText<"БД ЩЮ~Адрес">, kNo, kNo, -1, kText<"Фактический адрес доставки">},
    {"pUL", kText<"Ключ Юрид. лица">, kNever, kNever, -1, kText<"Ключ юридического лица">},
    {"INN", kText<"БД ЩЮ~ИНН">, kNo, kNo, -1, kText<"ИНН юридического лица по базе Зерден">},
    {"mSNDORD", kText<"Получена">, kNo, kNo, -1, kText<"Момент [отправки клиентом/получения сервером] заявки">},
    {"pSNDID", kText<"БД ЩЮ~Отправитель">, kNo, kNo, -1, kText<"Уникальный ключ отправителя заказа БД Зерден">},
};

constexpr TListColumn kOrdLines[] = {
    {"Kyy", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ тела заказа">},
    {"pHEADORD", kText<"Ключ">, kNever, kNever, -1, kText<"Уникальный ключ шапки заказа">},
    {"Num", kText<"Нм.код">, kYes, kYes, -1, kText<"Номенклатурный код">},
    {"Name", kText<"Наименование">, kYes, kYes, -1, kText<"Наименование товара">},
    {"MNF", kText<"Производитель">, kYes, kYes, -1, kText<"Производитель">},
    {"UBF", kText<"Годен">, kYes, kYes, -1, kText<"Срок годности">},
    {"PCS", kText<"Штук">, kYes, kYes, -1, kText<"Заказанное количество, в шт">},
    {"PRCOUT", kText<"Цена~отпуск.">, kYes, kYes, 2, kText<"Цена отпускная за ед. товара, с ндс">},
    {"PRC", kText<"Цена">, kYes, kYes, 2, kText<"Цена прайс-листа">},
    {"yKIZ", kText<"маркировка">, kYes, kYes, -1, kText<"Признак маркировки товара">},
};

// Invoices (shown) and refusals (shown2).
constexpr TListColumn kEpdHeads[] = {
    {"Kyy", kText<"Ключ">, kNever, kNo, -1, kText<"Уникальный ключ шапки ЭПД">},
    {"pSELID", kText<"SEL~Ключ">, kNever, kNo, -1, kText<"Уникальный ключ поставщика">},
    {"NUMORD", kText<"Ном.Заказа">, kYes, kYes, -1, kText<"Уникальный номер заказа БД Зерден">},
    {"NUMEPD", kText<"Ном.ЭПД">, kYes, kNo, -1, kText<"Номер ЭПД">},
    {"dEPD", kText<"Дата ЭПД">, kYes, kNo, -1, kText<"Дата ЭПД">},
    {"pBUYID", kText<"БД ЩЮ~КАД">, kYes, kYes, -1, kText<"Уникальный код адреса доставки по базе Зерден">},
    {"FLSLKAD", kText<"ФАЙЛ~КАД пос-к">, kNo, kNo, -1,
     kText<"Код адреса доставки по базе поставщика, указанный в файле">},
    {"pCLTSEL", kText<"Ключ">, kNever, kNo, -1, kText<"Уникальный ключ клиента поставщика">},
    {"FLZQKAD", kText<"ФАЙЛ~КАД ЩЮ">, kNo, kNo, -1, kText<"Код адреса доставки по базе ЩЮ, указанный в файле">},
    {"ULNAM", kText<"БД ЩЮ~ЮЛ Название">, kYes, kYes, -1, kText<"Наименование юридического лица по базе Зерден">},
    {"SLKAD", kText<"БД пос-к~КАД">, kYes, kYes, -1, kText<"Код адреса доставки по базе поставщика">},
    {"STSEPD", kText<"Статус">, kYes, kYes, -1, kText<"Статус обработки данных">},
    {"SLULNAM", kText<"БД пос-к~ЮЛ Название">, kYes, kYes, -1,
     kText<"Название юридического лица по базе поставщика">},
    {"EPDCOMM", kText<"Комм.">, kYes, kYes, -1, kText<"Комментарий">},
    {"TOTSUMNVT", kText<"Итого~без НДС">, kYes, kNo, 2, kText<"Общая сумма заказа, без НДС">},
    {"TOTSUMVAT", kText<"Итого~НДС">, kYes, kNo, 2, kText<"Общая сумма НДС">},
    {"TOTSUM", kText<"Итого~с НДС">, kYes, kNo, 2, kText<"Общая сумма заказа, с НДС">},
    {"mIMP", kText<"Имп.">, kYes, kYes, -1, kText<"Момент импорта файла">},
    {"mSND", kText<"Отпр.">, kYes, kYes, -1, kText<"Момент отправки на сервер">},
    {"sTYPEPD", kText<"Тип">, kNever, kNo, -1, kText<"Тип ЭПД">},
    {"FADR", kText<"БД ЩЮ~Адрес">, kNo, kYes, -1, kText<"Фактический адрес доставки">},
    {"pUL", kText<"Ключ Юрид. лица">, kNever, kNo, -1, kText<"Ключ юридического лица">},
    {"INN", kText<"БД ЩЮ~ИНН">, kNo, kNo, -1, kText<"ИНН юридического лица по базе Зерден">},
    {"SLFADR", kText<"БД пос-к~Адрес">, kNo, kNo, -1, kText<"Физ. адрес доставки по базе поставщика">},
    {"ORDpBUYID", kText<"Заказ~Отправитель">, kNo, kYes, -1, kText<"Уникальный ключ адреса доставки">},
    {"ORDFADR", kText<"Заказ~Адрес">, kNo, kNo, -1, kText<"Фактический адрес доставки">},
    {"ORDpUL", kText<"Заказ~Ключ Юрид. лица">, kNo, kNo, -1, kText<"Ключ юридического лица">},
    {"ORDULNAM", kText<"Заказ~ЮЛ Название">, kNo, kYes, -1,
     kText<"Наименование юридического лица по базе Зерден">},
    {"FQREC", kText<"Факт~cтрок">, kNo, kNo, -1, kText<"Фактическое кол-во строк в файле">},
    {"QREC", kText<"ФАЙЛ~строк">, kNo, kNo, -1, kText<"Кол-во строк в файле">},
    {"FLNH", kText<"Файл~шапка">, kNo, kNo, -1, kText<"Имя файла шапки">},
    {"FLNB", kText<"Файл~тело">, kNo, kNo, -1, kText<"Имя файла тела">},
};
constexpr std::string_view kRefHeadsOrder[] = {"NUMORD", "ORDpBUYID", "ORDULNAM", "STSEPD", "EPDCOMM", "mIMP",
                                               "mSND",   "pBUYID",    "ULNAM",    "FADR",   "SLKAD",   "SLULNAM"};

constexpr TListColumn kEpdLines[] = {
    {"Kyy", kText<"Ключ">, kNever, kNo, -1, kText<"Уникальный ключ тела ЭПД">},
    {"Num", kText<"Нм.код">, kYes, kYes, -1, kText<"Номенклатурный код">},
    {"Name", kText<"Наименование">, kYes, kYes, -1, kText<"Наименование товара">},
    {"MNF", kText<"Производитель">, kYes, kYes, -1, kText<"Производитель">},
    {"OUTPCS", kText<"Штук,~отгружено">, kYes, kNo, -1, kText<"Отгруженное количество, в шт">},
    {"DELPCS", kText<"Штук,~не отгружено">, kNever, kYes, -1, kText<"Не отгруженное количество, в шт">},
    {"PRCOUTNVT", kText<"Цена~без НДС">, kYes, kNo, 2, kText<"Цена поставщика, за ед. товара, без НДС">},
    {"PRCOUTVAT", kText<"НДС">, kYes, kNo, 2, kText<"Величина НДС, за ед. товара">},
    {"PRCOUT", kText<"Цена~с НДС">, kYes, kNo, 2, kText<"Цена поставщика, за ед. товара, с ндс">},
    {"SUMNVT", kText<"Сумма~без НДС">, kYes, kNo, 2, kText<"Строка, сумма товара, без НДС">},
    {"SUMVAT", kText<"Итого~НДС">, kYes, kNo, 2, kText<"Строка, сумма НДС">},
    {"SUM", kText<"Сумма~c НДС">, kYes, kNo, 2, kText<"Строка, сумма товара, с НДС">},
    {"VAT", kText<"Ставка НДС">, kYes, kNo, -1, kText<"Ставка НДС">},
    {"SUM10", kText<"Сумма~с НДС 10">, kYes, kNo, 2, kText<"Строка, сумма товара, со ставкой НДС 10">},
    {"SUM20", kText<"Сумма~с НДС 20">, kYes, kNo, 2, kText<"Строка, сумма товара, со ставкой НДС 20">},
    {"PRCREG", kText<"Произв.~цена, регист.">, kNo, kNo, -1, kText<"Цена производителя, регистрационная">},
    {"yKIZ", kText<"М.">, kNo, kNo, -1, kText<"Признак маркировки товара">},
    {"GTIN", kText<"GTIN">, kNo, kNo, -1, kText<"Глобальный идентификатор товара">},
    {"GNVLS", kText<"Признак ЖНВЛС">, kNo, kNo, -1, kText<"Признак ЖНВЛС">},
    {"MNFPRC", kText<"Произв.~цена, c НДС">, kNo, kNo, 2, kText<"Цена производителя с НДС">},
    {"MNFPRCNVT", kText<"Произв.~цена, без НДС">, kNo, kNo, 2, kText<"Цена производителя без НДС">},
};
constexpr std::string_view kRefLinesOrder[] = {"Num", "Name", "MNF", "DELPCS"};

constexpr TListColumn kPrlList[] = {
    {"Kyy", kText<"Ключ">, kNo, kNo, -1, kText<"Уникальный ключ прайс-листа">},
    {"pSELID", kText<"Ключ">, kNo, kNo, -1, kText<"Уникальный ключ поставщика">},
    {"pSETPRL", kText<"Ключ">, kNo, kNo, -1, kText<"Уникальный ключ настроек прайс-листов">},
    {"yON", kText<"Вкл">, kYes, kYes, -1, kText<"Включение прайс-листа в работу">},
    {"yMAIN", kText<"Б">, kYes, kYes, -1, kText<"Базовый прайс-лист">},
    {"yDEMO", kText<"Д">, kYes, kYes, -1, kText<"Демонстрационный прайс-лист">},
    {"FLNPRL", kText<"Файл">, kYes, kYes, -1, kText<"Имя файла с прайс-листом">},
    {"COLNAM", kText<"Колонка">, kYes, kYes, -1, kText<"Имя колонки прайс-листа">},
    {"PRLNAM", kText<"Название">, kYes, kYes, -1, kText<"Название прайс-листа, задается вручную">},
};

constexpr DSOPEL Opt(DOPEL o) { return static_cast<DSOPEL>(1u << o); }

}  // namespace

// ---- the table of differences ------------------------------------------------------------

// What differs between the kinds of document windows: grids, SELECTs and columns.
struct TDocKind {
  std::string_view heads, lines;  // grid names; no lines: a single grid
  const std::string& (*headsText)();
  const std::string& (*linesText)();
  std::span<const TListColumn> headsCols, linesCols;
  bool second;  // the refusals' visibility and order
  DSOPEL opts;
  std::string_view action, actionCaption, actionHint;  // empty: no action
  bool (*command)(std::int32_t db, std::int32_t key, std::int32_t& err);
  std::string_view boxCaption, caption, settsName;
  bool bitmaps, flagCells;  // the named tick and cross; ticks in the flag cells
  std::int32_t color;
  std::array<int, 4> window, headsBox, linesBox;  // left, top, width, height
  TAnchors headsAnchors;
};

namespace {
constexpr TAnchors kAllSides = akLeft | akTop | akRight | akBottom;
constexpr std::array<int, 4> kDocWindow{96, 37, 1600, 790}, kDocHeads{7, 44, 1586, 275}, kDocLines{7, 5, 1586, 455};
}  // namespace

const TDocKind kOrdersKind = {
    "CLTSELORD", "CLTSELORDB", SqlOrdersHeads, SqlOrdersLines, kOrdHeads, kOrdLines, false,
    static_cast<DSOPEL>(Opt(doplNoCounter) | Opt(doplNoSeekOne)), "ACTRESEND", kText<" Экспорт ">,
    kText<"Отправка команды повторного экспорта заявки">, ResendOrder, "CLTSELORD(Event100)",
    kText<"Список [Заявки] [">, "VIEWORD", true, false, 12105904, kDocWindow, kDocHeads, kDocLines, kAllSides};
const TDocKind kInvoicesKind = {
    "CLTSELINV", "CLTSELINVB", SqlInvoicesHeads, SqlDocLines, kEpdHeads, kEpdLines, false, Opt(doplNoSeekOne),
    "ACTREREAD", kText<" Обновить ">, kText<"Отправка команды повторной обработки накладной серверу">,
    RereadInvoice, "CLTSELINV(Event100)", kText<"Список [Накладные] [">, "VIEWINV", false, false, 12632256,
    kDocWindow, kDocHeads, kDocLines, kAllSides};
const TDocKind kRefusalsKind = {
    "CLTSELREF", "CLTSELREFB", SqlRefusalsHeads, SqlDocLines, kEpdHeads, kEpdLines, true, Opt(doplNoSeekOne), "",
    "", "", nullptr, "", kText<"Список [Отказы/Извещения] [">, "VIEWREF", false, false, 12632256, kDocWindow,
    {18, 17, 1544, 279}, {18, 16, 1544, 419}, kAllSides};
const TDocKind kPriceListsKind = {
    "PRLLIST", "", SqlPriceLists, nullptr, kPrlList, {}, false,
    static_cast<DSOPEL>(Opt(doplNoCounter) | Opt(doplNoSeekOne)), "", "", "", nullptr, "",
    kText<"Список [Прайс-Лист] [">, "VIEWPRL", true, true, 12105904, {240, 135, 1424, 770}, {23, 19, 1383, 266},
    {}, akLeft | akTop};

// ---- columns -----------------------------------------------------------------------------

void SetListColumns(TWGrid* g, std::span<const TListColumn> cols, bool second,
                    std::span<const std::string_view> first) {
  std::int32_t order = static_cast<std::int32_t>(first.size());
  for (const TListColumn& c : cols) {
    TColumn* col = g->GColumnName(c.field);
    const TColShown shown = second ? c.shown2 : c.shown;
    col->FCaption = c.caption;
    col->FHint = c.hint;
    col->FVisible = shown == kYes;
    col->FHideForUser = shown == kNever;
    if (c.decimals >= 0) col->Fldc = c.decimals;
    const auto at = std::find(first.begin(), first.end(), c.field);
    col->FOrder = at != first.end() ? static_cast<std::int32_t>(at - first.begin()) + 1 : ++order;
  }
}

// ---- construction ------------------------------------------------------------------------

TViewDocs::TViewDocs(TComponent* owner, const TDocKind& kind, std::int32_t selId)
    : TWForm(owner), FSELID(selId), FKind(kind) {
  if (kind.bitmaps) {
    BMPTICK = TWBitmap::CreateX("BMPTICK", this);
    BMPCROSS = TWBitmap::CreateX("BMPCROSS", this);
  }
  SPTOPLEFT = TWPanel::CreateX("SPTOPLEFT", this, this);
  if (!kind.action.empty()) Action = TWImage::CreateX(kind.action, this, SPTOPLEFT);
  Heads = TWGrid::CreateX(kind.heads, this, SPTOPLEFT, "", "");
  SPTOP = TWSplitter::CreateX("SPTOP", this, this);
  SPTOPRIGHT = TWPanel::CreateX("SPTOPRIGHT", this, this);
  if (kind.linesText) Lines = TWGrid::CreateX(kind.lines, this, SPTOPRIGHT, "", "");
  const auto none = std::span<const std::string_view>();
  SetListColumns(Heads, kind.headsCols, kind.second, kind.second ? std::span(kRefHeadsOrder) : none);
  if (Lines) SetListColumns(Lines, kind.linesCols, kind.second, kind.second ? std::span(kRefLinesOrder) : none);

  OpenListGrid(this, Heads, HeadsHandle(), kind.headsText(), std::to_string(FSELID), kind.opts, FHeadsOpenResult,
               FHeadsParamsResult);
  if (Lines) {
    OpenListGrid(this, Lines, FLines, kind.linesText(), "0", kind.opts, FLinesOpenResult, FLinesParamsResult);
    Lines->SetGridSourceFields(std::string(kind.heads) + ".Kyy");
  }

  if (kind.command) {
    Heads->FOnKeyb = [this](TWGrid& g, std::int32_t& en) { HeadsEvents(g, en); };
    Action->OnClick = [this](TControl*) { ActionEvent(); };
  }
  FSettsName = kind.settsName;
  LoadDesigns();
}

bool OpenListGrid(TWForm* w, TWGrid* g, BDSK& dat, const std::string& text, const std::string& params,
                  DSOPEL opts, bool& openResult, bool& paramsResult) {
  openResult = SelectNyrX(w, CurrentConnection, text, dat, opts);
  if (!openResult) return false;
  paramsResult = SetParamsUbnNyr(dat, params);
  if (!paramsResult) {
    w->CloseNyr(dat);
    return false;
  }
  g->FSrcO = openResult;
  g->SetSource(&dat);
  g->SetSelect(text);
  g->FSelectParams = params;
  return true;
}

bool ReopenListGrid(TWForm* w, TWGrid* g, std::array<BDSK, 2>& handles, std::size_t& at, const std::string& text,
                    const std::string& params) {
  const std::size_t next = 1 - at;
  BDSK& fresh = handles[next];
  if (!SelectNyrX(w, CurrentConnection, text, fresh, 0)) return false;
  if (!SetParamsUbnNyr(fresh, params)) {
    w->CloseNyr(fresh);
    return false;
  }
  const bool hadOld = g->FSrcO;
  g->FSrcO = true;
  g->SetSource(&fresh);
  g->SetSelect(text);
  g->FSelectParams = params;  // a filter's reopen applies it again
  if (hadOld) w->CloseNyr(handles[at]);
  at = next;
  return true;
}

void DesignListGrid(TWGrid* g, const std::array<int, 4>& box, TAnchors anchors) {
  g->SetOptions(goVertLine | goColSizing | goColMoving | goRowSelect);
  ApplyDesign(g, TDesign()
                     .Int(4, box[0])
                     .Int(5, box[1])
                     .Int(6, box[2])
                     .Int(7, box[3])
                     .Set(15, anchors)
                     .Int(55, 5)
                     .Int(56, 2)
                     .Obj(58).Str(4, "Verdana").Int(6, 10).Set(7, 1).End()
                     .Font(59, "Verdana", 12)
                     .Obj(60).Str(4, "Verdana").Int(6, 12).Int(2, 65535).End());
}

void TViewDocs::LoadDesigns() {
  const auto& [left, top, width, height] = FKind.window;
  ApplyDesign(static_cast<TWForm*>(this), TDesign()
                                             .Byte(41, fsMDIChild)
                                             .Str(25, "Название формы"_w)
                                             .Int(4, left)
                                             .Int(5, top)
                                             .Int(71, width)
                                             .Int(27, width)
                                             .Int(72, height)
                                             .Int(26, height)
                                             .Bool(20, false)
                                             .Int(28, FKind.color)
                                             .Int(65, 1920)
                                             .Int(66, 1080)
                                             .Font(40, "Courier New", 12));
  if (BMPTICK) {
    ApplyDesign(BMPTICK, TDesign().Str(3, "ACTION_CHECK_BMP"));
    ApplyDesign(BMPCROSS, TDesign().Str(3, "ACTION_DELETE_BMP"));
  }
  ApplyDesign(SPTOPLEFT, TDesign().Byte(13, alTop).Int(7, 322).Str(25, ""));
  if (Action) DesignActionImage(Action, FKind.actionCaption, FKind.actionHint, 23, 16, 90, 18);
  DesignListGrid(Heads, FKind.headsBox, FKind.headsAnchors);
  ApplyDesign(SPTOP, TDesign().Byte(11, alTop).Byte(18, rsUpdate));
  ApplyDesign(SPTOPRIGHT, TDesign().Byte(13, alClient).Str(25, ""));
  if (Lines) DesignListGrid(Lines, FKind.linesBox, kAllSides);
}

TViewDocs::~TViewDocs() {
  // The grids only borrow the handles: they stop reading before the handles close.
  if (Lines) {
    FLinesOpenResult = Lines->FSrcO;
    Lines->FSrcO = false;
  }
  FHeadsOpenResult = Heads->FSrcO;
  Heads->FSrcO = false;
  if (FLinesOpenResult) CloseNyr(FLines);
  if (FHeadsOpenResult) CloseNyr(HeadsHandle());
}

// ---- showing -----------------------------------------------------------------------------

bool TViewDocs::ShowList() {
  if (!PrepareList()) return false;
  Show();
  Heads->SetFocus();
  return true;
}

bool TViewDocs::PrepareList() {
  FError = 0;
  SetCaption(std::string(FKind.caption) + std::to_string(FSELID) + "]");
  SetPosition(poDesktopCenter);
  if (FKind.flagCells)
    Heads->FPaintCell = [this](TCanvas& cv, TRect& r, const void* rec, const FIPRA* f, int&, int&) {
      PaintFlags(cv, r, rec, f);
    };
  OpenHeads();
  return FError == 0;
}

void TViewDocs::OpenHeads() {
  ReopenListGrid(this, Heads, FHeads, FHeadsAt, FKind.headsText(), std::to_string(FSELID));
}

void TViewDocs::PaintFlags(TCanvas& cv, TRect& r, const void* rec, const FIPRA* f) {
  if (!IsFlagField(f->tit)) return;
  const bool on = static_cast<const std::uint8_t*>(rec)[f->ofset - 1] == 1;
  cv.Draw(r.Left, r.Top, (on ? BMPTICK : BMPCROSS)->Bmp());
  r.Left += BMPTICK->Bmp().Width();
}

bool IsFlagField(std::string_view name) {
  for (std::string_view flag : {"YMAIN", "YDEMO", "YON"})
    if (name.size() == flag.size() && std::equal(name.begin(), name.end(), flag.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == b;
        }))
      return true;
  return false;
}

// ---- the action ----------------------------------------------------------------------------

void TViewDocs::ActionEvent() {
  Heads->SetFocus();
  if (Heads->Focused()) Heads->FocusEvent(kEvDocAction);
}

void TViewDocs::HeadsEvents(TWGrid&, std::int32_t& en) {
  if (en == kEvDocAction) DocActionEvent();
}

void TViewDocs::DocActionEvent() {
  if (!FKind.command || Heads->GetEmpty()) return;
  std::int32_t key = 0;
  std::memcpy(&key, Heads->GetcoRecord(), sizeof key);
  std::int32_t err = 0;
  if (FKind.command(CurrentConnection, key, err)) {
    Heads->RegenSelf();
    return;
  }
  MassInformX("Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(err), std::string(FKind.boxCaption));
}

// ---- the main window's makers --------------------------------------------------------------

namespace {
template <class W>
void MakeDocWindow(TFormMAIN& main, std::int32_t supplier) {
  (new W(&main, supplier))->ShowList();
}
}  // namespace

std::span<const TListColumn> DocColumns(const TDocKind& kind, bool lines) {
  return lines ? kind.linesCols : kind.headsCols;
}

void InstallDocWindows() {
  SetListWindowMaker(2, MakeDocWindow<TVIEWPRL>);
  SetListWindowMaker(3, MakeDocWindow<TVIEWORD>);
  SetListWindowMaker(4, MakeDocWindow<TVIEWINV>);
  SetListWindowMaker(5, MakeDocWindow<TVIEWREF>);
}
