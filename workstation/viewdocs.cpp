// The supplier's document windows; see viewdocs.h.
#include "workstation/viewdocs.h"

#include <algorithm>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "localdata/ubina.h"
#include "toolkit/core/wbitmap.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wsplitter.h"
#include "toolkit/data/wgrid.h"
#include "toolkit/data/wgridsql.h"
#include "workstation/actimage.h"
#include "workstation/connect.h"
#include "workstation/design.h"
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

constexpr DSOPEL Opt(DOPEL o) { return static_cast<DSOPEL>(1u << o); }

}  // namespace

// ---- the table of differences ------------------------------------------------------------

struct TDocKind {
  std::string_view heads, lines;  // grid names
  const std::string& (*headsText)();
  std::span<const TListColumn> headsCols, linesCols;
  bool second;  // the refusals' visibility and order
  DSOPEL opts;
  std::string_view action, actionCaption, actionHint;  // empty: no action
  bool (*command)(std::int32_t db, std::int32_t key, std::int32_t& err);
  std::string_view boxCaption, caption, settsName;
  bool bitmaps;
  std::int32_t color;
};

const TDocKind kOrdersKind = {
    "CLTSELORD", "CLTSELORDB", SqlOrdersHeads, kOrdHeads, kOrdLines, false,
    static_cast<DSOPEL>(Opt(doplNoCounter) | Opt(doplNoSeekOne)), "ACTRESEND", kText<" Экспорт ">,
    kText<"Отправка команды повторного экспорта заявки">, ResendOrder, "CLTSELORD(Event100)",
    kText<"Список [Заявки] [">, "VIEWORD", true, 12105904};
const TDocKind kInvoicesKind = {
    "CLTSELINV", "CLTSELINVB", SqlInvoicesHeads, kEpdHeads, kEpdLines, false, Opt(doplNoSeekOne), "ACTREREAD",
    kText<" Обновить ">, kText<"Отправка команды повторной обработки накладной серверу">, RereadInvoice,
    "CLTSELINV(Event100)", kText<"Список [Накладные] [">, "VIEWINV", false, 12632256};
const TDocKind kRefusalsKind = {
    "CLTSELREF", "CLTSELREFB", SqlRefusalsHeads, kEpdHeads, kEpdLines, true, Opt(doplNoSeekOne), "", "", "",
    nullptr, "", kText<"Список [Отказы/Извещения] [">, "VIEWREF", false, 12632256};

namespace {
const std::string& LinesText(const TDocKind& k) { return &k == &kOrdersKind ? SqlOrdersLines() : SqlDocLines(); }
}  // namespace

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
  if (!kind.action.empty()) Action = MakeActionImage(kind.action, this, SPTOPLEFT);
  Heads = TWGrid::CreateX(kind.heads, this, SPTOPLEFT, "", "");
  SPTOP = TWSplitter::CreateX("SPTOP", this, this);
  SPTOPRIGHT = TWPanel::CreateX("SPTOPRIGHT", this, this);
  Lines = TWGrid::CreateX(kind.lines, this, SPTOPRIGHT, "", "");
  SetListColumns(Heads, kind.headsCols, kind.second, kind.second ? std::span(kRefHeadsOrder) : std::span<const std::string_view>());
  SetListColumns(Lines, kind.linesCols, kind.second, kind.second ? std::span(kRefLinesOrder) : std::span<const std::string_view>());

  const std::string id = std::to_string(FSELID);
  OpenGrid(Heads, HeadsHandle(), kind.headsText(), id, kind.opts, FHeadsOpenResult, FHeadsParamsResult);
  OpenGrid(Lines, FLines, LinesText(kind), "0", kind.opts, FLinesOpenResult, FLinesParamsResult);
  Lines->SetGridSourceFields(std::string(kind.heads) + ".Kyy");

  if (kind.command) {
    Heads->FOnKeyb = [this](TWGrid& g, std::int32_t& en) { HeadsEvents(g, en); };
    SetActionClick(Action, [this] { ActionEvent(); });
  }
  FSettsName = kind.settsName;
  LoadDesigns();
}

void TViewDocs::OpenGrid(TWGrid* g, BDSK& dat, const std::string& text, const std::string& params, DSOPEL opts,
                         bool& openResult, bool& paramsResult) {
  openResult = SelectNyrX(this, CurrentConnection, text, dat, opts);
  if (!openResult) return;
  paramsResult = SetParamsUbnNyr(dat, params);
  if (!paramsResult) {
    CloseNyr(dat);
    return;
  }
  g->FSrcO = openResult;
  g->SetSource(&dat);
  g->SetSelect(text);
  g->FSelectParams = params;
}

void TViewDocs::LoadDesigns() {
  const bool refusals = FKind.second;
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
                                             .Int(28, FKind.color)
                                             .Int(65, 1920)
                                             .Int(66, 1080)
                                             .Font(40, "Courier New", 12));
  ApplyDesign(SPTOPLEFT, TDesign().Byte(13, alTop).Int(7, 322).Str(25, ""));
  if (Action) DesignActionImage(Action, FKind.actionCaption, FKind.actionHint, 23, 16, 90, 18);
  // The grids: place, anchors, lines, gaps and fonts; the current row in yellow.
  auto grid = [](TWGrid* g, int left, int top, int width, int height) {
    g->SetOptions(goVertLine | goColSizing | goColMoving | goRowSelect);
    ApplyDesign(g, TDesign()
                       .Int(4, left)
                       .Int(5, top)
                       .Int(6, width)
                       .Int(7, height)
                       .Set(15, akLeft | akTop | akRight | akBottom)
                       .Int(55, 5)
                       .Int(56, 2)
                       .Obj(58).Str(4, "Verdana").Int(6, 10).Set(7, 1).End()
                       .Font(59, "Verdana", 12)
                       .Obj(60).Str(4, "Verdana").Int(6, 12).Int(2, 65535).End());
  };
  if (refusals) {
    grid(Heads, 18, 17, 1544, 279);
  } else {
    grid(Heads, 7, 44, 1586, 275);
  }
  ApplyDesign(SPTOP, TDesign().Byte(11, alTop).Byte(18, rsUpdate));
  ApplyDesign(SPTOPRIGHT, TDesign().Byte(13, alClient).Str(25, ""));
  if (refusals) {
    grid(Lines, 18, 16, 1544, 419);
  } else {
    grid(Lines, 7, 5, 1586, 455);
  }
}

TViewDocs::~TViewDocs() {
  // The grids only borrow the handles: they stop reading before the handles close.
  FLinesOpenResult = Lines->FSrcO;
  Lines->FSrcO = false;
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
  OpenHeads();
  return FError == 0;
}

void TViewDocs::OpenHeads() {
  const std::size_t next = 1 - FHeadsAt;
  BDSK& fresh = FHeads[next];
  if (!SelectNyrX(this, CurrentConnection, FKind.headsText(), fresh, 0)) return;
  if (!SetParamsUbnNyr(fresh, std::to_string(FSELID))) {
    CloseNyr(fresh);
    return;
  }
  const bool hadOld = Heads->FSrcO;
  Heads->FSrcO = true;
  Heads->SetSource(&fresh);
  Heads->SetSelect(FKind.headsText());
  if (hadOld) CloseNyr(FHeads[FHeadsAt]);
  FHeadsAt = next;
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

void InstallDocWindows() {
  SetListWindowMaker(3, MakeDocWindow<TVIEWORD>);
  SetListWindowMaker(4, MakeDocWindow<TVIEWINV>);
  SetListWindowMaker(5, MakeDocWindow<TVIEWREF>);
}
