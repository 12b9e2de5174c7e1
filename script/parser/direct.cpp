// Directive statements; see direct.h.
#include "script/parser/direct.h"

#include <string>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/links.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"

namespace {

std::string Mod(const QYFRE* m) { return std::string(PView(m->nam)); }

bool ExpWeb(const QYFRE* m) { return m->prg && InSet(m->prg->fpr, fprExpWeb); }

// A report of one handler: a log line under its prefix and, in a program, the
// message (after progPrefix) in the program's error text.
bool Report(QYFRE* m, QYOPR* node, std::string_view logPrefix, std::string_view progPrefix, const std::string& msg) {
  LogWyx(std::string(logPrefix) + msg);
  if (m->prg) ErrModPRG(m->prg, m, node->inl, std::string(progPrefix) + msg);
  return false;
}

bool SetpReport(QYFRE* m, QYOPR* node, const std::string& msg) {
  return Report(m, node, "Warning * PSetpWyx. ", "#-предложение: "_w, msg);
}

// Where a handler stands: at module level, in a record type, or elsewhere.
enum class Place { Module, Type, Other };
Place PlaceOf(const QYOPR* node) {
  if (!node->own) return Place::Module;
  return node->own->typ == oprTYP ? Place::Type : Place::Other;
}

bool Misplaced(QYFRE* m, std::string_view what, std::string_view where) {
  WarnBoxWyx("#-предложение. "_w + std::string(what) + std::string(where), Mod(m));
  return false;
}
const std::string kNested = " находится на недопустимом уровне вложения"_w;
const std::string kModuleLevel = " находится на уровне модуля, что недопустимо"_w;

QYVEL* Parse(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view text, bool& ok) {
  QYVEL* list = nullptr;
  ok = PCalcWyx(m, ctx, text.data(), node, list, -1, static_cast<std::int32_t>(text.size()));
  return list;
}

PSTR PoolUp(QYFRE* m, std::string_view s) { return BslStr(m, UpStr(s)); }

// Makes the type the owner of one of its lists: it starts empty, or with its own
// copies of the inherited items when keep is set.
void OwnList(QYTYP* t, QYWLF& list, QYTYC mark, bool keep) {
  if (InSet(t->kste, mark)) return;
  Incl(t->kste, mark);
  if (keep) DupWLF(list);
  else list = QYWLF{};
}

// ---- #PROJECT.EXPORT.TABLE.PROP=T ------------------------------------------------

// A run of these directives builds one list: the nearest earlier directive among
// the siblings (section lines and hidden statements are passed over) decides.
bool ContinuesRun(const QYOPR* node, std::int32_t state) {
  for (const QYOPR* o = node->prvO; o; o = o->prvO) {
    if (InSet(o->ste, oprSTP)) return o->vop == state;
    if (o->typ != oprSEC && !InSet(o->ste, oprHID)) return false;
  }
  return false;
}

bool ExpTblPropWyx(QYFRE* m, QYOPR* node, std::string_view arg, std::int32_t state) {
  const Place place = PlaceOf(node);
  if (place == Place::Other) return Misplaced(m, "project.export.table.prop", kNested);
  auto* t = place == Place::Type ? As<QYTYP>(node->own) : nullptr;
  if (!ContinuesRun(node, state)) {
    if (!t && InSet(m->frc, frcExportTblSelf)) {
      FreeExpTblFRE(m);
    } else if (!t) {
      Incl(m->frc, frcExportTblSelf);
      m->ExportTblFir = m->ExportTblLst = nullptr;
    } else if (InSet(t->kste, typExportTblSelf)) {
      FreeExpTblTYP(t);
    } else {
      Incl(t->kste, typExportTblSelf);
      t->ExportTblFir = t->ExportTblLst = nullptr;
    }
  }
  if (arg.size() > 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
  const PSTR text = BslStr(m, arg);
  if (t) AddExpTblTYP(t, text);
  else AddExpTblFRE(m, text);
  return true;
}

// ---- Name lists --------------------------------------------------------------------

// Reads a list of names of a directive.
class NameList {
 public:
  NameList(QYFRE* m, QYOPR* node, QYWLF& list) : m_(m), node_(node), list_(list) {}
  // The items of a list that starts at first, each read after prefix.
  bool Items(const QYVEL* first, const std::string& prefix, int depth);

 private:
  bool Fail(const std::string& msg) { return Report(m_, node_, "Error * WebListWyx. ", "", msg); }
  QYFRE* m_;
  QYOPR* node_;
  QYWLF& list_;
};

bool NameList::Items(const QYVEL* first, const std::string& prefix, int depth) {
  const QYVEL* e = first;
  while (e) {
    std::string text = prefix;
    const QYVEL* caption = nullptr;
    bool bracket = false;
    for (; e && e->typ != tyvZAP; e = e->nxt) {
      switch (e->typ) {
        case tyvNAM:
        case tyvFLD:
          text += VText(e);
          break;
        case tyvSTR:
          if (caption) return Fail("Второе объявление строковой константы"_w);
          caption = e;
          break;
        case tyvCPQ:
          if (e->nxt && e->nxt->typ != tyvZAP) return Fail("скобка должна быть последней"_w);
          if (!Items(e->bot, text, depth + 1)) return false;
          bracket = true;
          break;
        default:
          return Fail("недопустимый разделитель ["_w + std::string(VText(e)) + "]");
      }
    }
    if (!bracket) {
      QYWEF* item = AddWEF(list_, PoolUp(m_, text));
      if (depth == 1 && prefix.empty()) Incl(item->ste, wefCPQ);
      if (caption) item->cap = BslStr(m_, VText(caption));
    }
    if (e) e = e->nxt;  // past the comma
  }
  return true;
}

// ---- #WEB.FORM.HIDE, #WEB.GUID.HIDE, #WEB.GUID.FIND ------------------------------------

// The hidden-field list of the page (guid false) or of the guide (guid true).
bool HideList(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view arg, bool guid) {
  const Place place = PlaceOf(node);
  if (place == Place::Other) return Misplaced(m, guid ? "WEB.guid.hide" : "WEB.form.hide", kNested);
  if (place == Place::Module) return WebListWyx(m, ctx, node, guid ? m->ExportHideWeg : m->ExportHideWef, arg);
  auto* t = As<QYTYP>(node->own);
  while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
  const bool keep = !arg.empty() && arg.front() == '+';
  if (keep) arg.remove_prefix(1);
  QYWLF& list = guid ? t->ExportHideWeg : t->ExportHideWef;
  OwnList(t, list, guid ? typExportHideWegSelf : typExportHideWefSelf, keep);
  return WebListWyx(m, ctx, node, list, arg);
}

bool WebFormHideWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view arg) {
  return HideList(m, ctx, node, arg, false);
}

bool WebGuidHideWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view arg) {
  return HideList(m, ctx, node, arg, true);
}

bool WebGuidFindWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view arg) {
  const Place place = PlaceOf(node);
  if (place != Place::Type) return Misplaced(m, "WEB.guid.find", place == Place::Module ? kModuleLevel : kNested);
  if (WebListWyx(m, ctx, node, As<QYTYP>(node->own)->ExportFindWef, arg)) return true;
  return Report(m, node, "Error * WebGuidFindWyx. ", "", "Не добавить в список поисковых полей"_w);
}

// ---- #WEB.FORM.GKEY ---------------------------------------------------------------------

// «F», «F HIDE G» or «F HIDE (G1, G2)» items: F to the key list, each G hidden.
bool WebFormGkeyWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view arg) {
  const Place place = PlaceOf(node);
  if (place != Place::Type) return Misplaced(m, "WEB.form.gkey", place == Place::Module ? kModuleLevel : kNested);
  auto* t = As<QYTYP>(node->own);
  const auto fail = [&](const std::string& msg) { return Report(m, node, "Error * WebFormGkeyWyx. ", "", msg); };
  const auto hide = [&](const QYVEL* g) {
    OwnList(t, t->ExportHideWef, typExportHideWefSelf, true);
    AddWEF(t->ExportHideWef, PoolUp(m, VText(g)));
  };
  bool ok;
  const QYVEL* e = Parse(m, ctx, node, arg, ok);
  if (!ok) return false;
  while (e) {
    if (e->typ != tyvNAM) return fail("не идентификатор, а "_w + std::string(VText(e)));
    AddWEF(t->ExportFindGky, PoolUp(m, VText(e)));
    e = e->nxt;
    if (e && e->typ != tyvZAP) {
      if (e->typ != tyvNAM || !SameKWS(VText(e), "HIDE")) return fail("нет ключевого слова hide"_w);
      e = e->nxt;
      if (!e || e->typ == tyvZAP) return fail("после ключевого слова hide ничего нет"_w);
      if (e->typ == tyvNAM) {
        hide(e);
      } else if (e->typ == tyvCPC) {
        for (const QYVEL* g = e->bot; g; g = g->nxt) {
          if (g->typ == tyvNAM) hide(g);
          else if (g->typ != tyvZAP) return fail("неизвестный разделитель в hide-списке"_w);
        }
      } else {
        return fail("недопустимый разделитель ["_w + std::string(VText(e)) + "]");
      }
      e = e->nxt;
    }
    if (e && e->typ != tyvZAP) return fail("недопустимый разделитель ["_w + std::string(VText(e)) + "]");
    if (e) e = e->nxt;
  }
  return true;
}

// ---- #WEB.COLUMN --------------------------------------------------------------------------

// The column settings of the field declared last in the type.
bool WebColumnWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view arg) {
  const auto fail = [&](const std::string& msg) {
    return Report(m, node, "Error * WebColumnWyx. ", "#-предложение: "_w, msg);
  };
  const Place place = PlaceOf(node);
  if (place == Place::Module) return fail("WEB.column находится на уровне модуля, что недопустимо"_w);
  if (place == Place::Other) return fail("WEB.column находится на недопустимом уровне вложения"_w);
  QYOPR* decl = As<QYTYP>(node->own)->lst;
  while (decl && decl->typ != oprDEC) decl = decl->prvO;
  if (!decl) return fail("WEB.column не следует за декларацией поля структуры"_w);
  bool ok;
  const QYVEL* e = Parse(m, ctx, node, arg, ok);
  if (!ok) return false;
  if (!e || e->typ != tyvSTR) return fail("WEB.column должна задаваться строковой константой"_w);
  As<QYDEC>(decl)->WebColumnSets = BslStr(m, VText(e));
  return true;
}

// The argument handler of a final state, or nil for a state that has none.
using Handler = bool (*)(QYFRE*, QYUSM*, QYOPR*, std::string_view);

}  // namespace

bool WebListWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, QYWLF& list, std::string_view text) {
  bool ok;
  const QYVEL* first = Parse(m, ctx, node, text, ok);
  if (!ok)
    return Report(m, node, "Error * WebListWyx. ", "", "разбор ["_w + std::string(text) + "] закончился ошибкой"_w);
  for (const QYVEL* e = first; e; e = e->nxt) {
    if (e->typ != tyvNAM && e->typ != tyvFLD && e->typ != tyvSTR && e->typ != tyvCPQ && e->typ != tyvZAP)
      return Report(m, node, "Error * WebListWyx. ", "", "недопустимый разделитель ["_w + std::string(VText(e)) + "]");
  }
  return NameList(m, node, list).Items(first, "", 0);
}

bool PSetpWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view word, QYSTP& st) {
  struct Step {
    std::int32_t from;
    std::string_view word;
    std::int32_t to;
  };
  static constexpr Step kSteps[] = {{0, "PROJECT", 1}, {0, "WEB", 2},     {1, "EXPORT", 11}, {11, "TABLE", 111},
                                    {111, "PROP", 1111}, {2, "FORM", 22},  {2, "GUID", 23},   {2, "TABLE", 24},
                                    {2, "PARAMS", 25},   {2, "COLUMN", 26}, {22, "HIDE", 221}, {22, "GKEY", 222},
                                    {23, "HIDE", 232},   {23, "FIND", 231}};
  const bool blank = st.sep == ' ';
  const auto web = [&](char need, const char* refusal, Handler h) {
    if (!ExpWeb(m)) return true;  // without web export these directives are accepted and do nothing
    if (st.sep != need) return SetpReport(m, node, cp1251::Utf8To1251(refusal));
    return h(m, ctx, node, word);
  };
  switch (st.state) {
    case 221:
      return web(' ', "Web.Form.Hide Нужен знак пробела", WebFormHideWyx);
    case 232:
      return web(' ', "Web.Guid.Hide Нужен знак пробела", WebGuidHideWyx);
    case 231:
      return web(' ', "Web.Guid.Find Нужен знак пробела", WebGuidFindWyx);
    case 222:
      return web(' ', "Web.Form.Gkey Нужен знак пробела", WebFormGkeyWyx);
    case 1111:
      if (!ExpWeb(m)) return true;
      if (st.sep != '=') return SetpReport(m, node, "stpProjectExportTableProp Нужен знак равенства"_w);
      return ExpTblPropWyx(m, node, word, st.state);
    case 24:
      if (blank) return WebTableWyx(m, ctx, node, word);
      break;
    case 25:
      if (blank) return WebParamsWyx(m, ctx, node, word);
      break;
    case 26:
      if (blank) return WebColumnWyx(m, ctx, node, word);
      break;
    default:
      break;
  }
  for (const Step& s : kSteps) {
    if (s.from == st.state && SameKWS(word, s.word)) {
      st.state = s.to;
      return true;
    }
  }
  if (st.state == 22 && blank) return WebFormWyx(m, ctx, node, word);
  return SetpReport(m, node, "Неизвестное слово ["_w + std::string(word) + "]");
}

bool PDirectWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  const std::string_view text(node->bod + 1, static_cast<std::size_t>(node->szo > 0 ? node->szo - 1 : 0));
  QYSTP st;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '.' && c != ' ' && c != '=') continue;
    st.sep = c == '.' ? 0 : c;
    if (!PSetpWyx(m, ctx, node, text.substr(start, i - start), st)) return false;
    if (c == '.') {
      start = i + 1;
      continue;
    }
    if (!PSetpWyx(m, ctx, node, text.substr(i + 1), st)) return false;
    Incl(node->ste, oprHID);
    Incl(node->ste, oprSTP);
    node->vop = st.state;
    return true;
  }
  return false;  // no blank or "=": not a directive
}
