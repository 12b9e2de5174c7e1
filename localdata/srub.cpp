// Message wrappers, the coloured message window, browse contexts and the
// cursor refresh of the record layer.
#include "localdata/srub.h"

#include <cstring>
#include <new>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "localdata/bdsk.h"
#include "localdata/nyrflat.h"
#include "localdata/recutil.h"
#include "localdata/ubn.h"

namespace {

// Calls into the window side. Each is tested for null before use, so the layer also runs with none
// of them set.
SrubWindows gWin;
TRegenCursorAll gRegenAll = nullptr;

// The text and background colours of a message window.
struct SayPair {
  std::uint8_t fore, back;
};
constexpr SayPair kSayColors[8] = {{0, 7}, {0, 15}, {15, 7}, {15, 8}, {0, 14}, {14, 4}, {15, 4}, {15, 10}};
SayPair gLastSay = kSayColors[0];  // what a kind outside the table keeps

// The unit's lists besides the browse contexts; nothing adds elements to them,
// so they need nothing of their own beyond their bases.
using TOpenAlisList = TXList;
using TUnifList = TPList;

// The four lists exist between SrubLists(0) and a call with another mode, and are null outside
// that span.
TLblkList* gLblk = nullptr;
TOpenAlisList* gOpenAlis = nullptr;
TUnifList* gUnif = nullptr;
TXList* gPlain = nullptr;

constexpr char kPkLog[] = "pk.txt";

// The key of the record: 2, 4 or 8 bytes at the key position of the main
// handle's structure, sign-extended; 0 for another size or no record.
std::int64_t LblkKey(const TLblk& ctx, const void* rec) {
  if (!rec || !ctx.main || !ctx.main->jes) return 0;
  const BZSTRUPAR& s = ctx.main->jes->xruz;
  // The key position counts from 1, so position 5 with size 4 reads bytes 4 to 7 of the record; 0
  // is taken as the start. The bytes are copied because a field in a packed record may be
  // unaligned.
  const auto* p = static_cast<const std::uint8_t*>(rec) + (s.ofKey ? s.ofKey - 1 : 0);
  switch (s.zKey) {
    case 2: { std::int16_t v; std::memcpy(&v, p, 2); return v; }
    case 4: { std::int32_t v; std::memcpy(&v, p, 4); return v; }
    case 8: { std::int64_t v; std::memcpy(&v, p, 8); return v; }
    default: return 0;
  }
}

// Moves the shown handle to row, remembers it and compares its key with the
// context's; the check goes to the log "pk.txt".
bool LblkCheckRow(TLblk& ctx, std::int32_t row) {
  BDSK* dat = CurBdskLblk(ctx);
  if (!dat) return false;
  const std::int32_t was = LblkTagPos(ctx);
  // MoveByUbn takes a distance, not a row number: from remembered row 7 to row 10 it moves by 3.
  // The remembered position must therefore be read before the move and be right at that time.
  const void* rec = MoveByUbn(*dat, row - was);
  // Remembered whether or not the key matches, so that the next check measures its distance from
  // where the handle now stands.
  LblkFixPos(ctx, row);
  const std::int64_t found = LblkKey(ctx, rec);
  LogToFile(ShortStr(kPkLog),
            (dat->jes ? dat->jes->nrux : std::string()) + ": Reg n=" + std::to_string(row) +
                ", fk=" + std::to_string(ctx.key) + ", KeyRPunkt=" + std::to_string(found) +
                ", TagFixPos=" + std::to_string(was),
            0);
  return found == ctx.key;
}

// The block is given back with the size FixPosUbn reported for it, so pointer and size must change
// together. Both are cleared, which makes a second call harmless.
void FreeFixPos(TLblk& ctx) {
  if (!ctx.fixPos) return;
  auto* p = static_cast<std::uint8_t*>(ctx.fixPos);
  KFreeMem(p, ctx.fixSize);
  ctx.fixPos = nullptr;
  ctx.fixSize = 0;
}

}  // namespace

// ---- message wrappers

void SayError(const std::string& m, const std::string& c) { MessageError(m, c); }
void SayInform(const std::string& m, const std::string& c) { MessageInform(m, c); }
void SayWarning(const std::string& m, const std::string& c) { MessageWarning(m, c); }
bool SayErrorOK(const std::string& m, const std::string& c) { return MessageErrorOK(m, c); }

// For a kind of 8 or more both colours stay untouched; SayKind relies on this.
bool SayColors(std::uint8_t kind, std::uint8_t& fore, std::uint8_t& back) {
  if (kind >= 8) return false;
  fore = kSayColors[kind].fore;
  back = kSayColors[kind].back;
  return true;
}

// The last colours are passed in as the starting values, so kind 9 after kind 5 shows 14 on 4
// again.
void SayKind(const std::string& text, std::uint8_t kind) {
  SayColors(kind, gLastSay.fore, gLastSay.back);
  SayWindow(text, gLastSay.fore, gLastSay.back);
}

// One separator before the text and five after it, with three blanks on each side of the text:
// "ab" becomes 14 characters.
std::string SayWindowText(const std::string& text) {
  const std::string sep(1, '\x01');
  return sep + "   " + text + "   " + sep + sep + sep + sep + sep;
}

// Without a window the bare text goes to the error log, with neither separators nor colours.
void SayWindow(const std::string& text, std::uint8_t fore, std::uint8_t back) {
  if (gWin.sayWindow) gWin.sayWindow(SayWindowText(text), fore, back);
  else LogToFile(ShortStr(kErrorLogName), "Info * SayWindow: " + text, 0);
}

// ---- browse contexts

TLblk& TLblkList::Add() {
  Guard g(*this);
  // The object is built in zeroed memory that belongs to the list, so it leaves through Remove or
  // with the list, never through delete.
  return *new (AddMemZ(sizeof(TLblk))) TLblk();
}

void TLblkList::Remove(TLblk& ctx) {
  Guard g(*this);
  // The remembered position is a block of its own outside the element, and its address is lost
  // once the element is gone, so it is freed first.
  FreeFixPos(ctx);
  DelMem(&ctx);
}

// This body runs before the base class destructor, while the elements can still be walked to free
// their positions.
TLblkList::~TLblkList() {
  SLNELES c;
  for (void* p = GFirstL(c); p; p = GNextL(c)) FreeFixPos(*static_cast<TLblk*>(p));
}

// May return null, for example when filtered is set and there is no filtered handle; callers test
// the result.
BDSK* CurBdskLblk(const TLblk& ctx) { return ctx.filtered ? ctx.filt : ctx.main; }

// Only the first context whose shown handle has the number h is corrected, then the walk ends.
// Exceptions stop here with a box and do not reach the caller.
void CorrTfp(TLblkList& list, std::int32_t h, std::int32_t dr) {
  try {
    SLNELES c;
    for (void* p = list.GFirstL(c); p; p = list.GNextL(c)) {
      TLblk& ctx = *static_cast<TLblk*>(p);
      const BDSK* shown = CurBdskLblk(ctx);
      if (!ctx.main || !shown || !shown->jes || shown->jes->crux != h) continue;
      LblkCorrect(ctx, dr);
      break;
    }
  } catch (...) {
    MessageError("EXCEPTION list          \r\n", "CorrTfp");
  }
}

// After a change that shifted rows by dr, this finds the context's record again by its key: first
// at the current row, then one row below. If neither holds it, the current row stays as it was,
// and the user is warned only while editing. The grid is shown afresh in all three cases.
void LblkCorrect(TLblk& ctx, std::int32_t dr) {
  if (ctx.noPositions) {
    if (ctx.main && ctx.mode != '1' && gWin.repaintGrid) gWin.repaintGrid(ctx.grid);
    return;
  }
  // The shift must come before the checks, because LblkCheckRow works out its move from the
  // remembered position. With position 10 and dr 1 it becomes 11, and checking row 10 then moves
  // back by one.
  LblkFixPos(ctx, LblkTagPos(ctx) + dr);
  // A check is not a mere question: it moves the handle and the remembered position, so the second
  // check starts from where the first ended.
  if (LblkCheckRow(ctx, ctx.current)) {
    LblkSync(ctx, ctx.current);
  } else if (LblkCheckRow(ctx, ctx.current + 1)) {
    LblkSync(ctx, ctx.current + 1);
  } else if (ctx.editing) {
    MessageWarning("В результате изменений атрибутов редактируемой Вами записи, последняя исчезла из списка "
                   "отобранных, поэтому корректно сохранить ее не представляется возможным."_w,
                   "");
  }
  LblkShowRow(ctx);
  if (gWin.outPosStatus) gWin.outPosStatus(ctx);
}

// 1 sets the top row to a, 2 goes to the first row and ignores a, 3 moves by a; another value
// changes nothing. The result is not held within first and last.
void LblkSetTop(TLblk& ctx, std::int32_t a, int how) {
  if (how == 1) ctx.top = a;
  else if (how == 2) ctx.top = ctx.first;
  else if (how == 3) ctx.top += a;
}

// 1 sets the current row, 2 moves it by a, other values leave it. The top row does not follow;
// LblkSync moves both.
void LblkSetCur(TLblk& ctx, std::int32_t a, int how) {
  if (how == 1) ctx.current = a;
  else if (how == 2) ctx.current += a;
}

void LblkCenter(TLblk& ctx, std::int32_t a) {
  ctx.current = a;
  // With rows 1 to 100 and visible 10, row 50 gives top 45. Row 98 lies past 100 - 5, so top
  // becomes 92 and the nine rows 92 to 100 fill the window. Row 3 would give -2, which the next
  // line raises to the first row.
  ctx.top = ctx.last - ctx.visible / 2 < a ? ctx.last - ctx.visible + 2 : ctx.current - ctx.visible / 2;
  if (ctx.top < ctx.first) ctx.top = ctx.first;
}

void LblkSync(TLblk& ctx, std::int32_t a) {
  // One of the visible lines does not count as a record: with top 20 and visible 10, rows 20 to 28
  // are on show. A row outside them, or past the last, is centred instead.
  if (a < ctx.top || a >= ctx.top + ctx.visible - 1 || a > ctx.last) {
    LblkCenter(ctx, a);
    return;
  }
  // Keeps the cursor on the same line of the grid: with top 20 and current 22, going to row 25
  // gives top 23. It needs the old current row, so that is replaced only afterwards.
  ctx.top = a + ctx.top - ctx.current;
  if (ctx.top < 1) ctx.top = 1;
  ctx.current = a;
}

void LblkShowRow(TLblk& ctx) {
  LblkGotoRow(ctx, ctx.current - ctx.top + 1);
  if (gWin.repaintGrid) gWin.repaintGrid(ctx.grid);
}

void LblkGotoRow(TLblk& ctx, std::int32_t row) {
  if (gWin.gotoRow && ctx.grid) gWin.gotoRow(ctx.grid, row);
}

// Replaces the remembered position with one for row n. With no shown handle the old one is kept,
// since the test comes before the release.
void LblkFixPos(TLblk& ctx, std::int32_t n) {
  if (ctx.noPositions) return;
  BDSK* dat = CurBdskLblk(ctx);
  if (!dat) return;
  FreeFixPos(ctx);
  // FixPosUbn fills in the pointer and returns the size, which FreeFixPos needs later.
  ctx.fixSize = FixPosUbn(n, *dat, ctx.fixPos);
}

// 0 stands for no position: a context that keeps none, no shown handle, or nothing remembered yet.
std::int32_t LblkTagPos(TLblk& ctx) {
  if (ctx.noPositions) return 0;
  BDSK* dat = CurBdskLblk(ctx);
  return dat && ctx.fixPos ? TagFixPosUbn(*dat, ctx.fixPos) : 0;
}

// ---- the hook's handlers

void RegenDataCur(std::int32_t h, std::int32_t mode) {
  // A false result ends the refresh here, so neither the hook nor Rentgen runs.
  if (!BdskList()->RegenDataVoskoCur(h)) return;
  // The hook receives only the low byte of the mode: 257 arrives as 1.
  if (gRegenAll) gRegenAll(h, static_cast<std::uint8_t>(mode & 0xFF));
  std::int32_t err = 0;
  // The code returned in err is not passed on to the caller.
  NyrFlat().Rentgen(h, err);
}

bool RegenPosCur(std::int32_t h, std::int32_t dr, bool yR) { return BdskList()->RegenPosVoskoCur(h, dr, yR); }

// ---- lists

void SrubLists(std::uint8_t mode) {
  if (mode == 0) {
    // gLblk is made last, so finding it set means the other three exist, and a repeated call makes
    // nothing new.
    if (gLblk) return;
    gOpenAlis = new TOpenAlisList();
    gUnif = new TUnifList();
    gPlain = new TXList();
    gLblk = new TLblkList();
    return;
  }
  // Deleted in the reverse order of making. The pointers are cleared afterwards, so a second
  // closing call deletes only nulls, which does nothing.
  delete gLblk;
  delete gPlain;
  delete gUnif;
  delete gOpenAlis;
  gLblk = nullptr;
  gPlain = nullptr;
  gUnif = nullptr;
  gOpenAlis = nullptr;
}

TLblkList* LblkList() { return gLblk; }

// ---- registered structures

namespace {

// The view refers to text with static storage, so tables and registrations may keep it without a
// copy.
template <cp1251::Utf8Literal L>
constexpr std::string_view kW = cp1251::kText<L>.view();

// Names and captions are paired by position, here and in the tables below: a new entry goes to the
// same place in both arrays.
constexpr std::string_view kLabewepIds[] = {"labewWind",   "labewField",  "labewComm", "labewStdKey",
                                            "labewBevel", "labewPagCtr", "labewTabSht"};
constexpr std::string_view kLabewepCaps[] = {kW<"Окно">,     kW<"Поле">,    kW<"Комментарий">,
                                             kW<"Стандартная кнопка">, kW<"Рамка">, kW<"Блокнот">,
                                             kW<"Страница блокнота">};
constexpr std::string_view kLaweclIds[] = {"lawecRDG", "lawecTMR", "lawecPSB", "lawecCAL"};
constexpr std::string_view kLaweclCaps[] = {kW<"Как RadioGroup (для класса)">, kW<"Как таймер для поля TIMEL">,
                                            kW<"Как ProgressBar (для обычного поля ввода)">,
                                            kW<"С календарем (для ввода даты)">};
constexpr std::string_view kPulabIds[] = {"pulFAL", "pulNIL", "pulSYS", "pulWRK"};
constexpr std::string_view kPulabCaps[] = {kW<"//для фиктивного пути (не перечисленного ниже)">,
                                           kW<"//для отсутствующего пути (текущий каталог)">,
                                           kW<"System//системные этикетки">, kW<"Work//этикетки проекта">};
constexpr std::string_view kExlabIds[] = {"exlFAL", "exlNIL", "exlLAB", "exlLBE", "exlLBI", "exlLBM", "exlCLN", "exlPLN",
                                          "exlPLW", "exlLWE", "exlLWI", "exlCLW", "exlLAW", "exlLBV", "exlLWV"};
constexpr std::string_view kExlabCaps[] = {
    "Unknown", "Unknown", "LAB", "LBE", "LBI", "LBM", "CLN", "PLN", "PLW", "LWE", "LWI", "CLW", "LAW",
    kW<"LBV//этикетка парр. просмотра в родительской форме таблицы">,
    kW<"LWV//этикетка парр. просмотра в родительской форме таблицы (Win)">};
constexpr std::string_view kCresIds[] = {"crsDOS", "crsW01", "crsW02", "crsW03", "crsW04", "crsW05", "crsW06", "crsNIL"};
constexpr std::string_view kCresCaps[] = {"DOS(640x480)",  "Win 640x480",   "Win 800x600",   "Win 1024x768",
                                          "Win 1152x864",  "Win 1280x1024", "Win 1600x1200", "NIL"};

// Both arrays share N, so a table whose names and captions differ in number does not compile.
template <std::size_t N>
constexpr HENUM Enum(const std::string_view (&ids)[N], const std::string_view (&caps)[N], std::string_view name,
                     std::string_view bits = "") {
  return {nullptr, static_cast<std::int32_t>(N), ids, caps, name, bits};
}

}  // namespace

const HENUM LabewepEnum = Enum(kLabewepIds, kLabewepCaps, "LABEWEP");
// The only one of these five that also passes a name for bits; the others leave it empty.
const HENUM LaweclEnum = Enum(kLaweclIds, kLaweclCaps, "LAWECL", "LAWECLS");
const HENUM PulabEnum = Enum(kPulabIds, kPulabCaps, "PULAB");
const HENUM ExlabEnum = Enum(kExlabIds, kExlabCaps, "EXLAB");
const HENUM CresEnum = Enum(kCresIds, kCresCaps, "CRES");

// The descriptors are static because the registry keeps their addresses: they are made on the
// first call, and later calls register the same ones again. Fields follow one another from byte 1,
// so in TFonb NAME takes bytes 1 to 33, COLORT starts at 34 and PITCH is byte 45. Changing a
// length or the order moves every later field.
void RegisterSrubStructures() {
  static FISA* fonb = MakeFisa("TFonb",
                               {{"NAME", 's', 33, fbtStrn}, {"COLORT", 'l', 4, fbtLint}, {"COLORB", 'l', 4, fbtLint},
                                {"HEIGHT", 'w', 2, fbtWord}, {"STYLE", 'b', 1, fbtByte}, {"PITCH", 'b', 1, fbtByte}},
                               0);
  // The six FNT_ fields repeat those of TFonb in order, type and length, so a change to one
  // structure has to be made in the other to keep them alike.
  static FISA* labewe = MakeFisa(
      "LABEWE",
      {{"WS", 'c', 1, fbtChar},       {"TPL", 'b', 1, fbtByte},        {"KEF", 'l', 4, fbtLint},
       {"LEFT", 'l', 4, fbtLint},     {"TOP", 'l', 4, fbtLint},        {"WIDTH", 'l', 4, fbtLint},
       {"HEIGHT", 'l', 4, fbtLint},   {"ZTEXT", 'l', 4, fbtLint},      {"CTEXT", 'l', 4, fbtLint},
       {"CGROU", 'l', 4, fbtLint},    {"SHT", 'l', 4, fbtLint},        {"LWS", 'l', 4, fbtBits},
       {"FNT_NAME", 's', 33, fbtStrn}, {"FNT_COLORT", 'l', 4, fbtLint}, {"FNT_COLORB", 'l', 4, fbtLint},
       {"FNT_HEIGHT", 'w', 2, fbtWord}, {"FNT_STYLE", 'b', 1, fbtByte}, {"FNT_PITCH", 'b', 1, fbtByte},
       {"SCOM", 's', 129, fbtStrn},   {"ZCOM", 'b', 1, fbtByte}},
      0);
  static FISA* idxpil = MakeFisa("IDXPIL",
                                 {{"WS", 'c', 1, fbtChar}, {"NUM", 'l', 4, fbtLint}, {"NBF", 'w', 2, fbtWord},
                                  {"RTP", 'w', 2, fbtWord}, {"RSZ", 'w', 2, fbtWord}},
                                 0);
  // The first five fields have the types and lengths of IDXPIL, 11 bytes in all, so TIL starts at
  // byte 12.
  static FISA* upal = MakeFisa(
      "UPAL",
      {{"IPL_WS", 'c', 1, fbtChar}, {"IPL_NUM", 'l', 4, fbtLint}, {"IPL_NBF", 'w', 2, fbtWord},
       {"IPL_RTP", 'w', 2, fbtWord}, {"IPL_RSZ", 'w', 2, fbtWord}, {"TIL", 's', 9, fbtStrn},
       {"PPT", 'b', 1, fbtByte},     {"PEX", 'b', 1, fbtByte},     {"CRS", 'b', 1, fbtByte},
       {"M0", 'M', 4, fbtDaTi},      {"ML", 'M', 4, fbtDaTi}},
      0);
  // The names repeat those given to MakeFisa, and each must match its descriptor, since it is the
  // key under which the registry keeps the structure.
  RegisterStructure(fonb, "TFonb", "srub", "Unit.srub", kW<"параметры шрифта при сохранении в БД настроек">);
  RegisterStructure(labewe, "LABEWE", "srub", "Unit.srub", kW<"описатель поля в этикетке для Windows">);
  RegisterStructure(idxpil, "IDXPIL", "srub", "Unit.srub", kW<"начало записи индекса БД переменной длины записи">);
  RegisterStructure(upal, "UPAL", "srub", "Unit.srub", kW<"индекс упакованных этикеток">);
}

// Replaces the whole set: a call left null in w is switched off, not kept from before.
void SetSrubWindows(const SrubWindows& w) { gWin = w; }
// Null removes the hook; RegenDataCur then goes straight on to Rentgen.
void SetRegenCursorAll(TRegenCursorAll proc) { gRegenAll = proc; }
TRegenCursorAll RegenCursorAllHook() { return gRegenAll; }
