// Record types of the supplier lists; see rowtypes.h.
#include "workstation/rowtypes.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dbclient/wire/fidoma.h"
#include "foundation/cp1251.h"
#include "localdata/recutil.h"
#include "workstation/wstexts.h"

namespace {

// Builds the record descriptors of the supplier lists and registers them by name. The reference
// types come from the field tables below, while the window types are derived by parsing the column
// list of each window's SELECT; both paths lay out their fields through AppendRecordField. The
// results sit in two sets, gReference and gWindow, guarded by one mutex. InitReferenceTypes and
// InitWindowTypes must run before ReferenceType and WindowType can find anything. The matching
// Done functions just lower a user count, so pointers already handed out stay valid.
template <cp1251::Utf8Literal L>
inline constexpr auto& kW = cp1251::kText<L>;

// ---- Enumerations ------------------------------------------------------------

constexpr std::string_view kStruSrcNames[] = {"common", "unique"};
// Captions are matched to names by position, here and in the pairs below, so a new value goes to
// the same place in both arrays.
constexpr std::string_view kStruSrcCaps[] = {kW<"Общая структура">, kW<"Уникальная структура">};
constexpr std::string_view kSrcNames[] = {"SRCFLD", "SRCFLN"};
constexpr std::string_view kSrcCaps[] = {kW<"Файлы в одной папке">, kW<"Файлы в разных папках">};
constexpr std::string_view kSetUpdNames[] = {"suHand", "suFile", "suHdFl", "suFlHd"};
constexpr std::string_view kSetUpdCaps[] = {kW<"Ручная синхронизация">, kW<"Синхронизация через файл">,
                                            kW<"Приоритет ручной настройки">,
                                            kW<"Приоритет настройки через файл">};
constexpr std::string_view kSetPrlNames[] = {"spDelMultMAIN", "spDelMultDEMO", "spDelMAIN",      "spAddRelOfc",
                                             "spAddPRLWRK",   "spNOMESSOLDFLP", "spNOMESSERRREAD"};
constexpr std::string_view kSetPrlCaps[] = {
    kW<"Удалять строки с разными признаками [Базовый]">,
    kW<"Удалять строки с разными признаками [Демонстрационный]">,
    kW<"Удалять строки с признаками [Базовый]">,
    kW<"Назначать офисам прайс-лист">,
    kW<"Возможен заказ по назначенному прайс-листу">,
    kW<"Не отправлять сообщения об устаревшем прайс-листе">,
    kW<"Не отправлять сообщения об ошибках чтения">};
constexpr std::string_view kSetCltNames[] = {"scDelNullKADSL", "scDelDoubKADSL", "scDelDoubKADZQ", "scSndNullKADZQ",
                                             "scAddKadOfc"};
constexpr std::string_view kSetCltCaps[] = {kW<"Удалять пустые КАД по БД поставщика">,
                                            kW<"Удалять задублированные КАД по БД поставщика">,
                                            kW<"Удалять задублированные КАД по БД ЩЮ">,
                                            kW<"Выкл. уведомление об отсутствии привязки к базе ЩЮ">,
                                            kW<"Добавлять коды адресов офисов">};
constexpr std::string_view kSetFlrNames[] = {"srNOMESSERRREAD"};
constexpr std::string_view kSetFliNames[] = {"siNOMESSERRREAD"};
constexpr std::string_view kNoErrorMessagesCaps[] = {kW<"Не отправлять сообщения об ошибках чтения">};

// N is deduced from both arrays, so a name without a caption, or the reverse, does not compile.
// The result keeps pointers to the arrays, which therefore need static storage.
template <std::size_t N>
constexpr HENUM Enum(const std::string_view (&names)[N], const std::string_view (&caps)[N], std::string_view nam,
                     std::string_view bts) {
  return {nullptr, static_cast<std::int32_t>(N), names, caps, nam, bts};
}

}  // namespace

// The first three enumerations describe lbtCLASS fields, which hold one value in a byte; the four
// TESet ones describe lbtBITSET fields of 4 bytes, which hold a set of values.
const HENUM TESTRUSRC = Enum(kStruSrcNames, kStruSrcCaps, "TESTRUSRC", "BESTRUSRC");
const HENUM TESRC = Enum(kSrcNames, kSrcCaps, "TESRC", "BESRC");
const HENUM TESETUPD = Enum(kSetUpdNames, kSetUpdCaps, "TESETUPD", "BESETUPD");
const HENUM TESetPRL = Enum(kSetPrlNames, kSetPrlCaps, "TESetPRL", "bESetPRL");
const HENUM TESetCLT = Enum(kSetCltNames, kSetCltCaps, "TESetCLT", "bESetCLT");
const HENUM TESetFLR = Enum(kSetFlrNames, kNoErrorMessagesCaps, "TESetFLR", "bESetFLR");
const HENUM TESetFLI = Enum(kSetFliNames, kNoErrorMessagesCaps, "TESetFLI", "bESetFLI");

namespace {

// ---- Descriptors -------------------------------------------------------------

// A field of a row type: name, type, length, kind and domain.
struct FieldDef {
  std::string_view name;
  FINBAT type;
  std::uint16_t len;
  // The defaults suit a plain field, so the tables spell out a kind or a domain just where there
  // is one.
  LOGBAT kind = lbtNONE;
  const HENUM* dom = nullptr;
};

// Descriptors with the domains made for them; they live until the program ends,
// since the registry keeps their addresses.
struct TypeSet {
  // The descriptors are held by pointer so that their addresses stay the same as the map grows;
  // std::less<> lets Find search with a string_view without building a string.
  std::map<std::string, std::unique_ptr<FISA>, std::less<>> types;
  std::vector<std::unique_ptr<FIDOMA>> domains;
  // Counts the Init calls not yet matched by a Done. Reaching 0 frees nothing.
  int users = 0;
};

// Makes a new domain for each field that asks for one, pairing name i with caption i. The set owns
// it and the field gets a bare pointer, so the domain has to live as long as the descriptor.
FIDOMA* DomainOf(TypeSet& set, const HENUM& e) {
  std::vector<std::pair<std::string, std::string>> items;
  for (std::int32_t i = 0; i < e.qel; ++i) items.emplace_back(e.ena[i], e.eca[i]);
  set.domains.emplace_back(NewDomain(e.nam, items));
  return set.domains.back().get();
}

}  // namespace

// Places the field directly behind the previous one, without padding; offsets and ordinals count
// from 1. Starting from size 0, KYY with 4 bytes gets offset 1, then NAM with 129 bytes gets
// offset 5 and the size becomes 133. Sizes and offsets are cut to 16 bits, so a record has to stay
// below 65536 bytes.
void AppendRecordField(FISA& x, std::string name, FINBAT type, std::uint16_t len, LOGBAT kind, FIDOMA* dom) {
  FIPRA f;
  f.tit = std::move(name);
  // Date, time and date-time fields get a letter of their own; other types get a blank.
  f.typ = type == fbtDate ? 'D' : type == fbtTime ? 'T' : type == fbtDaTi ? 'M' : ' ';
  f.ofset = static_cast<std::uint16_t>(x.siz + 1);
  f.lenf = len;
  f.tfbs = type;
  f.logf = kind;
  f.ordn = static_cast<std::uint16_t>(x.paf.size() + 1);
  f.doma = dom;
  x.paf.push_back(std::move(f));
  x.qfl = static_cast<std::uint16_t>(x.paf.size());
  x.siz = static_cast<std::uint16_t>(x.siz + len);
}

// Call this after the last AppendRecordField: kem points into the field list, and a later append
// could move the elements. With several lbtKEY fields the last one wins; with none, kem and iem
// stay as they were. iem counts from 1.
void FixRecordKey(FISA& x) {
  for (std::size_t i = 0; i < x.paf.size(); ++i) {
    if (x.paf[i].logf == lbtKEY) {
      x.kem = &x.paf[i];
      x.iem = static_cast<std::uint16_t>(i + 1);
    }
  }
}

namespace {

template <std::size_t N>
void AddType(TypeSet& set, std::string_view name, const FieldDef (&fields)[N]) {
  auto x = std::make_unique<FISA>();
  x->tit = name;
  // A domain is created just for fields whose table entry names an enumeration.
  for (const FieldDef& f : fields) AppendRecordField(*x, std::string(f.name), f.type, f.len, f.kind, f.dom ? DomainOf(set, *f.dom) : nullptr);
  FixRecordKey(*x);
  // emplace does not replace an entry, so a second type under the same name would be dropped.
  set.types.emplace(name, std::move(x));
}

// In these tables the order and lengths of the fields fix the record layout, so inserting or
// resizing a field shifts those behind it. A text field's length is one more than its longest
// text, as in CastType: 129 for 128 characters.
const FieldDef kListNet[] = {{"KYY", fbtLint, 4, lbtKEY}, {"NAM", fbtStrn, 129}};
// Traced through AppendRecordField, UADR starts at 142, FADR at 398, INN at 654 and PNET at 675,
// and the record is 678 bytes long.
const FieldDef kListUL[] = {{"KYY", fbtLint, 4, lbtKEY}, {"NAM", fbtStrn, 129},  {"PUADR", fbtLint, 4},
                            {"PFADR", fbtLint, 4},       {"UADR", fbtStrn, 256}, {"FADR", fbtStrn, 256},
                            {"INN", fbtStrn, 21},        {"PNET", fbtLint, 4, lbtGDRKEY}};
const FieldDef kListStores[] = {{"KYY", fbtLint, 4, lbtKEY}, {"NAM", fbtStrn, 129}, {"PFADR", fbtLint, 4},
                                {"FADR", fbtStrn, 256},      {"DACT", fbtDate, 4},  {"PUL", fbtLint, 4, lbtGDRKEY}};
const FieldDef kListLIC[] = {{"KYY", fbtLint, 4, lbtKEY},    {"NUM", fbtStrn, 65},  {"PAS", fbtStrn, 65},
                             {"TYPLIC", fbtByte, 1, lbtCLASS}, {"FUR", fbtLint, 4},   {"PCLT", fbtLint, 4, lbtGDRKEY},
                             {"PUL", fbtLint, 4, lbtGDRKEY}, {"DSB", fbtBool, 1},   {"REG", fbtDaTi, 4},
                             {"CLO", fbtDaTi, 4}};
// The enumerations are given by address, and their contents are read later, when BuildReference
// makes the domains.
const FieldDef kListSetSel[] = {
    {"KYY", fbtLint, 4, lbtKEY},
    {"YSEL", fbtBool, 1},
    {"PSELID", fbtLint, 4, lbtGDRKEY},
    {"YGENWAY", fbtBool, 1},
    {"GENWAY", fbtStrn, 256},
    {"ORDMINSUM", fbtDoub, 8},
    {"YSNDERR", fbtBool, 1},
    {"LSTMAIL", fbtStrn, 256},
    {"COMM", fbtStrn, 151},
    {"YPRL", fbtBool, 1},
    {"SRCPRL", fbtByte, 1, lbtCLASS, &TESRC},
    {"WAYSRCPRL", fbtStrn, 256},
    {"MSKPRL", fbtStrn, 33},
    {"STRUPRL", fbtByte, 1, lbtCLASS, &TESTRUSRC},
    {"SETPRL", fbtNone, 4, lbtBITSET, &TESetPRL},
    {"SERNUM", fbtLint, 4},
    {"SETMULPRL", fbtBlob, 8},
    {"SETONEPRL", fbtBlob, 8},
    {"YFLS", fbtBool, 1},
    {"SETUPD", fbtByte, 1, lbtCLASS, &TESETUPD},
    {"WAYSRCFLS", fbtStrn, 256},
    {"FLNFLS", fbtStrn, 33},
    {"MMOD", fbtDaTi, 4},
    {"CRCFLS", fbtInt8, 8},
    {"SETCLT", fbtNone, 4, lbtBITSET, &TESetCLT},
    {"SETFLS", fbtBlob, 8},
    {"YORD", fbtBool, 1},
    {"WAYSRCFLO", fbtStrn, 256},
    {"MSKFLO", fbtStrn, 33},
    {"SETORD", fbtBlob, 8},
    {"YINV", fbtBool, 1},
    {"YTWO", fbtBool, 1},
    {"WAYSRCFLIH", fbtStrn, 256},
    {"MSKFLIH", fbtStrn, 33},
    {"WAYSRCFLIB", fbtStrn, 256},
    {"MSKFLIB", fbtStrn, 33},
    {"WAYSRCFLIE", fbtStrn, 256},
    {"WAYSRCFLID", fbtStrn, 256},
    {"SETFLI", fbtNone, 4, lbtBITSET, &TESetFLI},
    {"SETINVH", fbtBlob, 8},
    {"SETINVB", fbtBlob, 8},
    {"YREF", fbtBool, 1},
    {"WAYSRCFLR", fbtStrn, 256},
    {"MSKFLR", fbtStrn, 33},
    {"WAYSRCFLRE", fbtStrn, 256},
    {"WAYSRCFLRD", fbtStrn, 256},
    {"SETFLR", fbtNone, 4, lbtBITSET, &TESetFLR},
    {"SETREF", fbtBlob, 8},
};

// A reference row type registered by name with its caption.
struct Registration {
  std::string_view name;
  std::string_view caption;
};

// Each name must also be added by BuildReference under the same spelling, since its lookup with
// at() throws for an unknown name.
const Registration kReferenceRegs[] = {
    {"sListNet", kW<"Список сетевых структур">},
    {"sListUL", kW<"Список юридических лиц">},
    {"sListStores", kW<"Список торговых точек">},
    {"sListLIC", kW<"Список лицензий">},
    {"sLISTSETSEL", kW<"Список настроек поставщика">},
};

// A list window registered by name with its SELECT and caption.
struct WindowReg {
  std::string_view name;
  // A function rather than a text, so the SELECT is fetched when BuildWindow runs and not while
  // this table is initialised.
  const std::string& (*select)();
  std::string_view caption;
};

// The Latin "c" in the first caption is the program's own text.
const WindowReg kWindowRegs[] = {
    {"sCLTSELLIST", SqlBuyers, kW<"Список клиентов c назначенными прайс-листами">},
    {"sCLTSELPRLLIST", SqlAssignedPriceLists, kW<"Список шапок назначенного клиенту прайс-листа">},
    {"sCLTSELPRLBLIST", SqlPriceLines, kW<"Тело назначеного клиенту прайс-листа">},
    {"sCLTSELORDLIST", SqlOrdersHeads, kW<"Список шапок заявок">},
    {"sCLTSELORDBLIST", SqlOrdersLines, kW<"Список тел заявок">},
    {"sCLTSELEPDLIST", SqlInvoicesHeads, kW<"Список шапок ЕПД">},
    {"sCLTSELEPDBLIST", SqlDocLines, kW<"Список тел ЕПД">},
    {"sCLTLIST", SqlCentralBuyers, kW<"Список клиентов БД ЩЮ">},
    {"sPRLLIST", SqlPriceLists, kW<"Список прайс-листов">},
};

// Guards both sets. It is not recursive and is held during the build, so nothing reached from
// BuildReference or BuildWindow may call ReferenceType or WindowType.
std::mutex gMu;
TypeSet gReference, gWindow;

// Runs under gMu. The types are added first, because the registration loop looks them up to pass
// on their addresses.
void BuildReference() {
  AddType(gReference, "sListNet", kListNet);
  AddType(gReference, "sListUL", kListUL);
  AddType(gReference, "sListStores", kListStores);
  AddType(gReference, "sListLIC", kListLIC);
  AddType(gReference, "sLISTSETSEL", kListSetSel);
  for (const Registration& r : kReferenceRegs)
    RegisterStructure(gReference.types.at(std::string(r.name)).get(), r.name, "TurvD", "Unit.TurvD", r.caption);
}

void BuildWindow() {
  for (const WindowReg& r : kWindowRegs) {
    auto x = std::make_unique<FISA>();
    // The SELECT has to follow the form that RowTypeOfSelect reads, since x receives its fields
    // only when the whole column list parses.
    RowTypeOfSelect(r.select(), r.name, *x);
    // The address registered here stays right after the move below, which transfers ownership and
    // leaves the descriptor where it is.
    RegisterStructure(x.get(), r.name, "MAIN", "Unit.MAIN", r.caption);
    gWindow.types.emplace(r.name, std::move(x));
  }
}

// The lock covers just the search. The returned pointer can be used after it is released, because
// entries are not erased from the sets.
const FISA* Find(const TypeSet& set, std::string_view name) {
  std::lock_guard<std::mutex> lock(gMu);
  auto it = set.types.find(name);
  return it == set.types.end() ? nullptr : it->second.get();
}

// ---- SELECT columns ----------------------------------------------------------

bool StartsWithNoCase(std::string_view s, std::string_view w) {
  // A text shorter than the prefix is refused first, which keeps the loop inside s.
  if (s.size() < w.size()) return false;
  for (std::size_t i = 0; i < w.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(w[i]))) return false;
  return true;
}

// Base type and length of a cast's type name; false for any other.
bool CastType(std::string_view t, FINBAT& type, std::uint16_t& len) {
  struct Fixed {
    std::string_view name;
    FINBAT type;
    std::uint16_t len;
  };
  static constexpr Fixed kFixed[] = {{"longint", fbtLint, 4}, {"double", fbtDoub, 8}, {"single", fbtSing, 4},
                                     {"word", fbtWord, 2},    {"byte", fbtByte, 1},   {"boolean", fbtBool, 1},
                                     {"date", fbtDate, 4},    {"timestamp", fbtDaTi, 4}};
  for (const Fixed& f : kFixed) {
    if (t == f.name) {
      type = f.type;
      len = f.len;
      return true;
    }
  }
  // The prefix test comes first, so t is not empty when back() is called. A bare "string(" ends in
  // the wrong bracket and is refused, which keeps t.size() - 8 from going below zero.
  if (!StartsWithNoCase(t, "string(") || t.back() != ')') return false;
  // For "string(128)", 11 characters long, this takes 3 characters from position 7: "128".
  const std::string_view digits = t.substr(7, t.size() - 8);
  int n = 0;
  for (char c : digits) {
    // Stopping once n has passed 255 keeps a long run of digits from overflowing: the largest
    // value the next step can make is 255 * 10 + 9 = 2559.
    if (!std::isdigit(static_cast<unsigned char>(c)) || n > 255) return false;
    n = n * 10 + (c - '0');
  }
  if (digits.empty() || n < 1 || n > 255) return false;
  type = fbtStrn;
  // One byte more than the text, so string(128) gives 129, the length the field tables use for
  // NAM.
  len = static_cast<std::uint16_t>(n + 1);
  return true;
}

// One column "CAST(x as type) as name" into x; false for any other form.
bool AddColumn(std::string_view col, FISA& x) {
  if (!StartsWithNoCase(col, "CAST(")) return false;
  // The search for the bracket starts at " as ", so brackets inside the expression, as in
  // "CAST(Sum(Q) as double) as q", are passed over.
  const std::size_t close = col.find(')', col.find(" as "));
  const std::size_t as = col.find(" as ");
  if (as == std::string_view::npos || close == std::string_view::npos) return false;
  std::size_t end = close;
  // The first bracket found belongs to the length in string(20); the cast is closed by the next
  // one.
  if (StartsWithNoCase(col.substr(as + 4), "string(")) end = col.find(')', close + 1);
  if (end == std::string_view::npos || col.substr(end + 1, 4) != " as ") return false;
  FINBAT type;
  std::uint16_t len;
  if (!CastType(col.substr(as + 4, end - as - 4), type, len)) return false;
  std::string name(col.substr(end + 5));
  // A space in the name means that more text follows the alias, so the column is refused.
  if (name.empty() || name.find(' ') != std::string::npos) return false;
  // Field names are stored in upper case, as in the tables above, whatever case the alias has.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  AppendRecordField(x, std::move(name), type, len, lbtNONE, nullptr);
  return true;
}

}  // namespace

// Reads the text between "Select " and the first " from ", which has to be in lower case, one
// column at a time. One column in another form fails the whole call. The fields are appended as
// lbtNONE, so the descriptor has no key.
bool RowTypeOfSelect(std::string_view select, std::string_view name, FISA& x) {
  if (!StartsWithNoCase(select, "Select ")) return false;
  const std::size_t from = select.find(" from ");
  if (from == std::string_view::npos) return false;
  // Built aside and moved into x at the end, so a failed call leaves x unchanged.
  FISA y;
  y.tit = name;
  std::string_view cols = select.substr(7, from - 7);
  while (!cols.empty()) {
    // Columns are split at a comma followed by a space. An expression may therefore hold a comma
    // without a space, but ", " inside it would cut the column in two.
    const std::size_t comma = cols.find(", ");
    if (!AddColumn(cols.substr(0, comma), y)) return false;
    cols = comma == std::string_view::npos ? std::string_view() : cols.substr(comma + 2);
  }
  x = std::move(y);
  return true;
}

// The first user builds the types. After a full round of Done calls the set is still filled, so a
// later Init raises the count without building or registering again.
void InitReferenceTypes() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gReference.users++ == 0 && gReference.types.empty()) BuildReference();
}

// A Done without a matching Init leaves the count at 0 instead of making it negative, which would
// keep the next Init from building.
void DoneReferenceTypes() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gReference.users > 0) --gReference.users;
}

// Works as InitReferenceTypes does, with a count of its own, so either set can be started without
// the other.
void InitWindowTypes() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gWindow.users++ == 0 && gWindow.types.empty()) BuildWindow();
}

void DoneWindowTypes() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gWindow.users > 0) --gWindow.users;
}

// Null for an unknown name, and for a known one before InitReferenceTypes has built the set.
const FISA* ReferenceType(std::string_view name) { return Find(gReference, name); }
const FISA* WindowType(std::string_view name) { return Find(gWindow, name); }

// Overwrites the record byte by byte, so the type has to stay a plain one, without members that
// manage memory or virtual functions.
void ClearClientRecord(_sCLTSELLIST& rec) { std::memset(&rec, 0, sizeof rec); }
