// Data sections of record types; see data.h.
#include "script/parser/data.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/msgbox.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/names.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/lookup.h"
#include "script/parser/utils.h"

namespace {

// Name kinds of data tables, aliases and function results.
constexpr std::int32_t kPnmtPrcR = 14, kPnmtDTbl = 18, kPnmtDAli = 19;
constexpr unsigned kProFun = 0;  // procedure flag: a function

// Index names are stored in this form, and the lookups of indexes, tables and aliases compare
// upper case with upper case.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpChar(c);
  return u;
}

// The result is a view into the same characters, not a copy. Calc works out source offsets from
// the view's address, so text on its way there must stay a view.
std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The length of the name at the start of s.
std::size_t NameLen(std::string_view s) {
  // The result is 0 for empty text or a first character that cannot be in a name, which callers
  // take as "no name". When it equals s.size() there is no character behind the name, so s[len]
  // must not be read.
  std::size_t i = 0;
  while (i < s.size() && IsNamChar(s[i])) ++i;
  return i;
}

// True when s begins with the word (any case) and a blank; rest := what follows
// the word and its blanks.
bool TakeWord(std::string_view s, std::string_view word, std::string_view& rest) {
  // The size test comes first because it guards s[word.size()]. The blank test keeps SQLX from
  // passing as SQL, and also refuses the word standing alone at the end of the text. On false,
  // rest is left as it was.
  if (s.size() <= word.size() || s[word.size()] != ' ' || !SameKWS(s.substr(0, word.size()), word)) return false;
  rest = SkipBlanks(s.substr(word.size()));
  return true;
}

// Splits at commas outside double quotes and parentheses; false when quotes or
// parentheses do not balance.
bool SplitItems(std::string_view s, std::vector<std::string_view>& items) {
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') quoted = !quoted;
    // Inside quotes, commas and parentheses are plain text: a = f(1, 2), b = "x,y" gives two
    // items, not four.
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
    if (c == ',' && depth == 0) {
      items.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last item has no comma behind it. Empty text therefore gives one empty item, and items is
  // filled even when the result is false.
  items.push_back(s.substr(start));
  return !quoted && depth == 0;
}

// Where "//" starts outside quotes and parentheses, or the length.
std::size_t CommentAt(std::string_view s) {
  int depth = 0;
  bool quoted = false;
  // Written as i + 1 < size so that s[i + 1] exists and empty text does not wrap an unsigned
  // size() - 1.
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (quoted) continue;
    if (s[i] == '(') ++depth;
    if (s[i] == ')') --depth;
    // For "a//b" // c the result is 7: the slashes inside the quotes are passed over.
    if (depth == 0 && s[i] == '/' && s[i + 1] == '/') return i;
  }
  return s.size();
}

// One section statement of a data type with the state its steps share.
class DataSection {
 public:
  DataSection(QYFRE* m, QYUSM* ctx, QYOPR* stmt)
      : m_(m), ctx_(ctx), stmt_(stmt), type_(As<QYTYP>(stmt->own)) {}

  bool Index(std::string_view rest);
  bool Data(std::string_view rest, bool temp);
  bool Alias(std::string_view rest);
  bool Cursor(std::string_view rest);

 private:
  std::string Mod() const { return std::string(PView(m_->nam)); }
  std::string Type() const { return std::string(PView(type_->nam)); }
  std::string Caption() const { return Mod() + "." + Type(); }
  bool Pub() const { return InSet(type_->ste, oprPBL); }
  // The warning of the data sections: a log line, and in a program its error.
  void Warn(const std::string& text) const {
    LogWyx("Warning * PDataWyx. " + text + ", модуль ["_w + Mod() + "]");
    if (m_->prg) ErrModPRG(m_->prg, m_, stmt_->inl, text);
  }
  QYVEL* Calc(std::string_view s, bool& ok) const;

  bool SqlTable(QYDTB* table, std::string_view rest);
  bool IndexItems(QYDTB* table, QYVEL* first);
  bool CheckKey(const QYDTB* table, const QYDTI* item) const;
  bool Constant(QYDTB* table, std::string_view item);
  TQYNam* ConstantTable() const;

  bool AliasSource(QYDDA* alias, std::string_view source);
  bool AliasTail(QYDDA* alias, std::string_view tail);
  bool Where(QYDDA* alias, std::string_view text);
  void Withdraw(QYDDA* alias, QYNME* taken);
  bool Links(std::string_view list);
  QYOPR* Field(std::string_view name, std::string_view prefix, std::string_view caption) const;
  void PointerNames();

  QYFRE* m_;
  QYUSM* ctx_;
  QYOPR* stmt_;
  QYTYP* type_;
};

// Parses s as an element list; ok tells whether that worked, and the list may be null even then,
// so callers test both. A piece starting 12 characters into a body at offset 100 is parsed with
// offset 112, and text outside the body with -1. The upper bound is inclusive so that an empty
// piece at the very end still has an offset.
QYVEL* DataSection::Calc(std::string_view s, bool& ok) const {
  const bool inBody = stmt_->oif >= 0 && s.data() >= stmt_->bod && s.data() <= stmt_->bod + stmt_->szo;
  QYVEL* list = nullptr;
  ok = PCalcWyx(m_, ctx_, s.data(), stmt_, list,
                inBody ? stmt_->oif + static_cast<std::int32_t>(s.data() - stmt_->bod) : -1,
                static_cast<std::int32_t>(s.size()));
  return list;
}

// ---- INDEX --------------------------------------------------------------------

// Faulty elements show boxes but never fail the section, nor does a failed parse.
bool DataSection::Index(std::string_view rest) {
  bool ok;
  for (QYVEL* e = Calc(rest, ok); e; e = e->nxt) {
    // NAME(expression) arrives as two elements, the name and a tyvCPC element whose bot holds the
    // inner list. Stepping e onto the second keeps the loop from reporting it as a stray element.
    if (e->typ == tyvNAM && e->nxt && e->nxt->typ == tyvCPC) {
      QYDIX* ix = AddQYDDI(type_);
      ix->nam = BsoStr(m_, Upper(VText(e)));
      // The index points at the parsed list itself; IndexItems copies it for each table that uses
      // the index.
      ix->vel = e->nxt->bot;
      e = e->nxt;
    } else if (e->typ == tyvNAM) {
      WarnBoxWyx("tdsIDX. Имя без скобок ..."_w, Caption());
    } else if (e->typ != tyvZAP) {
      WarnBoxWyx("tdsIDX. Недопустимый элемент индексного выражения "_w + std::to_string(e->typ), Caption());
    }
  }
  return true;
}

// ---- DATA and TEMP -------------------------------------------------------------

bool DataSection::Data(std::string_view rest, bool temp) {
  // The table is attached to the type first, because the steps below fill it in. Each failure has
  // to come back here as false so that it is dropped again.
  QYDTB* table = AddQYDDT(type_);
  if (temp) Incl(table->flg, dctTMP);
  bool ok;
  if (std::string_view sql; TakeWord(rest, "SQL", sql)) {
    Incl(table->flg, dctSQL);
    ok = SqlTable(table, sql);
  } else {
    std::vector<std::string_view> items;
    ok = SplitItems(rest, items);
    if (ok) {
      // Constant stands to the left of && because a false ok on the left would skip the call.
      for (std::string_view item : items) ok = Constant(table, item) && ok;  // every item is tried
    }
  }
  if (!ok) DropQYDDT(type_);
  return ok;
}

// Walks along the element list: name, optional self part, equals sign, path, optional INDEX list.
// The name is declared only after the equals sign and a following element have been found, so text
// that is malformed up to there leaves no entry in the name table.
bool DataSection::SqlTable(QYDTB* table, std::string_view rest) {
  bool parsed;
  QYVEL* e = Calc(rest, parsed);
  if (!parsed || !e || e->typ != tyvNAM) return false;
  const std::string name(VText(e));
  const std::string where = ", структура ["_w + Type() + "]";
  table->nam = BsoStr(m_, name);
  QYVEL* d = e->nxt;
  if (!d) return Warn("Имя таблицы ["_w + name + "] без ничего"_w + where), false;
  if (d->typ == tyvMEN) {
    QYVEL* self = d->nxt;
    if (!self || self->typ != tyvNAM || !SameKWS(VText(self), "SELF") || !self->nxt ||
        (self->nxt->typ != tyvBOL && self->nxt->typ != tyvBLQ))
      return Warn("После треугольной скобки в имени таблицы ["_w + name + "] нет корректного self-определения"_w +
                  where),
             false;
    Incl(table->flg, dctSLF);
    d = self->nxt;
    // The self part ends either in tyvBOL, which needs a tyvEQU behind it, or in tyvBLQ, which
    // stands for both signs. The assignment inside the condition moves d on to the equals sign, so
    // in both cases d->nxt is the start of the path.
    if (d->typ == tyvBOL && (!(d = d->nxt) || d->typ != tyvEQU))
      return Warn("После self-определения в имени таблицы ["_w + name + "] нет знака равенства"_w + where), false;
  } else if (d->typ != tyvEQU) {
    return Warn("После имени таблицы ["_w + name + "] неверный разделитель "_w + std::to_string(d->typ) + where),
           false;
  }
  QYVEL* path = d->nxt;
  if (!path) return Warn("После знака равенства в имени таблицы ["_w + name + "] нет ничего"_w + where), false;
  QYNME* entry;
  // Table names go into the module's name table, not the type's, so they must be unique across all
  // types of the module.
  if (!DeclName(m_, m_->nms, name.data(), static_cast<std::int32_t>(name.size()), table, kPnmtDTbl, entry, Pub()))
    return Warn("Повторно использовано имя ["_w + name + "] таблицы"_w + where), false;
  table->pth = path;
  // Path and index list are one chain of elements. It is cut in front of INDEX, otherwise
  // table->pth would run on into the index names. With nothing behind INDEX, IndexItems gets null
  // and succeeds at once.
  for (QYVEL* i = path; i; i = i->nxt) {
    if (i->typ != tyvNAM || !SameKWS(VText(i), "INDEX")) continue;
    if (i->prv) i->prv->nxt = nullptr;  // the path ends in front of INDEX
    else table->pth = nullptr;
    return IndexItems(table, i->nxt);
  }
  return true;
}

// A bare name refers to an index that the type's INDEX section has already entered, so that
// section must be read before the table. A name the type does not know needs its own expression in
// parentheses.
bool DataSection::IndexItems(QYDTB* table, QYVEL* first) {
  for (QYVEL* e = first; e; e = e->nxt) {
    if (e->typ == tyvNAM) {
      const std::string up = Upper(VText(e));
      QYDIX* ix = type_->idxL;
      while (ix && PView(ix->nam) != up) ix = ix->prv;
      QYDTI* item;
      if (ix) {
        item = AddQYDTI(type_, table);
        item->nam = ix->nam;
        // A copy, so that the table's key and the type's index do not share elements.
        item->kex = CopyVELs(m_, ix->vel);
      } else if (e->nxt && e->nxt->typ == tyvCPC && e->nxt->bot) {
        item = AddQYDTI(type_, table);
        item->nam = BsoStr(m_, up);
        item->kex = CopyVELs(m_, e->nxt->bot);
        e = e->nxt;
      } else {
        Warn("Не найден индекс ["_w + std::string(VText(e)) + "] для "_w + Type() + "." +
             std::string(PView(table->nam)));
        return false;
      }
      // The item is already attached here. A false result travels through SqlTable up to Data,
      // which drops the table.
      if (!CheckKey(table, item)) return false;
    } else if (e->typ == tyvDSL && e->nxt && e->nxt->typ == tyvSTR) {
      table->kom = e->nxt;
      e = e->nxt;
    } else if (e->typ != tyvZAP) {
      // An unexpected element is only reported; the remaining elements are still read and the
      // section can succeed.
      Warn("tdsDAT. Недопустимый элемент в перечислении индексов таблицы "_w + std::to_string(e->typ));
    }
  }
  return true;
}

// Checks a key such as Code+Name element by element: each one must be a tyvADD or the name of a
// member of the type.
bool DataSection::CheckKey(const QYDTB* table, const QYDTI* item) const {
  const std::string tbl(PView(table->nam)), index(PView(item->nam));
  for (const QYVEL* e = item->kex; e; e = e->nxt) {
    if (e->typ == tyvADD) continue;
    if (e->typ != tyvNAM) {
      Warn("недопустимый разделитель между полями в ключевом выражении индекса "_w + index + " таблицы "_w + tbl +
           " структуры "_w + Type());
      return false;
    }
    const std::string_view field = VText(e);
    // Names containing kUnderByte are accepted without a lookup. If the type has no name table,
    // any other name counts as missing.
    if (field.find(kUnderByte) != std::string_view::npos || (type_->nms && type_->nms->GetName(field))) continue;
    const std::string missing = "нет поля "_w + std::string(field) + " в структуре таблицы "_w + tbl + ", индекс "_w + index;
    // With fprExPali set in the program, a missing field is only logged and the check goes on.
    // Otherwise the first missing field fails the key.
    if (m_->prg && InSet(m_->prg->fpr, fprExPali)) {
      LogWyx("Warning * PDataWyx. [" + Mod() + "] " + missing);
      continue;
    }
    Warn(missing);
    return false;
  }
  return true;
}

// The nearest procedure or type around the data type, else the module's table.
TQYNam* DataSection::ConstantTable() const {
  // The search starts at the owner, so the data type's own table is not used. An enclosing type
  // without a name table is passed over.
  for (QYOPR* o = type_->own; o; o = o->own) {
    if (o->typ == oprPRO) return As<QYPRO>(o)->nms;
    if (o->typ == oprTYP && As<QYTYP>(o)->nms) return As<QYTYP>(o)->nms;
  }
  return m_->nms;
}

// «Name = value [// comment]»: a string value becomes a constant, any other a
// function that returns it.
bool DataSection::Constant(QYDTB* table, std::string_view item) {
  // For Tab = "a.dbf" // note, body starts at Tab, after at the equals sign, and value ends up as
  // the text between that sign and the slashes. All of them are views into item, so Calc can still
  // find the offset.
  const std::string_view body = SkipBlanks(item);
  const std::size_t len = NameLen(body);
  const std::string_view after = SkipBlanks(body.substr(len));
  if (!after.empty() && after.front() == '(') {
    LogWyx("Warning * PDataWyx. " + Caption() + ". [" + std::string(item) + "] параметры не обрабатываются"_w);
    return false;
  }
  if (len == 0 || after.empty() || after.front() != '=') {
    WarnBoxWyx("Ошибка StartWord "_w + std::string(item), Caption());
    return false;
  }
  const std::string_view name = body.substr(0, len);
  table->nam = BslTrimU(m_, name.data(), static_cast<std::int32_t>(name.size()));
  std::string_view value = after.substr(1);
  value = value.substr(0, CommentAt(value));
  bool parsed;
  QYVEL* list = Calc(value, parsed);
  if (!parsed || !list) {
    WarnBoxWyx("Ошибка PCalcWyx "_w + std::string(value), Caption());
    return false;
  }
  // The first element decides: Tab = "a.dbf" gives a constant, Tab = Dir + "a.dbf" a function.
  const bool constant = list->typ == tyvSTR;
  QYNME* entry;
  // Declared with a null object, since the declaration or procedure does not exist yet; entry->adx
  // is filled in below as soon as it does.
  if (!DeclName(m_, ConstantTable(), name.data(), static_cast<std::int32_t>(name.size()), nullptr,
                constant ? PNMT_Const : PNMT_Proc, entry, Pub())) {
    WarnBoxWyx("Ошибка регистрации имени "_w + std::string(name), Caption());
    WarnBoxWyx((constant ? "Ошибка Cns "_w : "Ошибка Pro "_w) + std::string(name), Caption());
    return false;
  }
  const PSTR pooled = BsoText(m_, name.data(), static_cast<std::int32_t>(name.size()));
  if (constant) {
    // The new declaration goes to the end of the type's chain, or directly behind the type if the
    // chain is empty. The oprLSO flag and type_->lso both mark that end, so they have to move
    // together.
    QYOPR* lso = type_->lso ? type_->lso : type_;
    auto* d = As<QYDEC>(NOprDCL(m_, lso));
    Excl(lso->ste, oprLSO);
    Incl(d->ste, oprLSO);
    type_->lso = d;
    d->ktyp = pvtCNS;
    // Other steps depend on both flags: AliasSource accepts a constant as a source only with
    // decNMT, and Alias may take over a constant's name only with decCOP.
    d->kste |= std::uint64_t{1} << decCOP | std::uint64_t{1} << decNMT;
    d->nam = pooled;
    d->inl = stmt_->inl;
    list->nxt = nullptr;  // the string element alone
    d->vvc = list;
    if (Pub()) Incl(d->ste, oprPBL);
    SetOwoDEC(d, type_->own, entry);
    entry->adx = d;
    return true;
  }
  // The function's body is a single assignment of the value to Result, so Tab = Dir + "a.dbf"
  // becomes a function that assigns Dir + "a.dbf".
  auto* p = As<QYPRO>(AftPRO(m_, type_, pooled));
  p->inl = stmt_->inl;
  if (Pub()) Incl(p->ste, oprPBL);
  Incl(p->kste, kProFun);
  p->tyr = BslStr(m_, "L");
  p->fbr = fbtLStr;
  entry->adx = p;
  QYNME* result;
  // Result is entered in the function's own name table before the assignment that refers to it by
  // name is built.
  DeclName(m_, p->nms, "Result", 6, p, kPnmtPrcR, result, false);
  QYOPR* mov = ConstrMOV(m_, p, true, tyvNAM, BslStr(m_, "Result"));
  if (mov) mov->cel = CopyVELs(m_, list);
  return true;
}

// ---- ALIAS ---------------------------------------------------------------------

void DataSection::Withdraw(QYDDA* alias, QYNME* taken) {
  if (taken) {  // the constant gets its name back
    taken->typ = PNMT_Const;
    taken->adx = alias->ccn;
  } else {
    // UndoDeclName is given the module but no name, so Alias declares nothing further until source
    // and tail have been accepted.
    UndoDeclName(m_);
  }
  DropQYDDA(type_);
}

// Reads [SQL] name:source [tail]; a LINK list goes to Links and adds no alias. The name is
// declared before the source is examined, so from that point on a failure has to leave through
// Withdraw and not just drop the alias.
bool DataSection::Alias(std::string_view rest) {
  if (std::string_view links; TakeWord(rest, "LINK", links)) return Links(links);
  bool sql = false;
  if (std::string_view after; TakeWord(rest, "SQL", after)) {
    sql = true;
    rest = after;
  }
  QYDDA* alias = AddQYDDA(type_);
  if (sql) Incl(alias->flg, dcaSQL);
  const std::size_t len = NameLen(rest);
  // The colon must touch the name: Cust:Tab is read, Cust :Tab is refused. Testing the length
  // first keeps rest[len] inside the text.
  if (len == 0 || len >= rest.size() || rest[len] != ':') return DropQYDDA(type_), false;
  const std::string name(rest.substr(0, len));
  alias->nam = BsoStr(m_, name);
  QYNME* entry;
  QYNME* taken = nullptr;
  if (!DeclName(m_, m_->nms, name.data(), static_cast<std::int32_t>(name.size()), alias, kPnmtDAli, entry, Pub())) {
    // nch gives the entry that the refused name clashed with. A constant flagged decCOP, as
    // Constant creates them, gives its name up to the alias; any other clash is an error. The
    // constant is kept in ccn, from where Withdraw can restore it.
    QYNME* clash = m_->nch;
    if (!clash || clash->typ != PNMT_Const || !InDec(As<QYDEC>(static_cast<QYOPR*>(clash->adx))->kste, decCOP)) {
      Warn("Повторно использовано имя ["_w + name + "] представления структуры ["_w + Type() + "]");
      return DropQYDDA(type_), false;
    }
    alias->ccn = static_cast<QYOPR*>(clash->adx);
    clash->typ = kPnmtDAli;
    clash->adx = alias;
    taken = clash;
  }
  const std::string_view body = SkipBlanks(rest.substr(len + 1));
  const std::size_t blank = body.find(' ');
  const std::string_view source = body.substr(0, blank);
  // VIRTUAL has this meaning only without SQL and with no blank behind it; otherwise it is looked
  // up like any other source name.
  if (blank == std::string_view::npos && !sql && SameKWS(source, "VIRTUAL")) {
    Withdraw(alias, taken);  // a virtual alias declares nothing
    return true;
  }
  // The order of the tests matters: AliasTail reads the dcaTBL flag that AliasSource sets. The
  // source must consist of name characters alone.
  if (source.empty() || NameLen(source) != source.size() || !AliasSource(alias, source) ||
      !AliasTail(alias, blank == std::string_view::npos ? std::string_view() : body.substr(blank))) {
    Withdraw(alias, taken);
    return false;
  }
  QYDFKL own{type_->dfl};
  // The alias starts with the key tree of its parent, or of the type if it has no parent. It has
  // to be a copy, because Links later adds keys to the alias's tree.
  alias->dfl = CopyQYDFL(m_, alias->par ? alias->par->dfl : &own);
  PointerNames();
  return true;
}

// The kind of the name found selects the field to fill: dec for a constant, dep for a procedure,
// tbl for a table, par for another alias. The first three set dcaTBL, which AliasTail uses to
// choose the clauses it reads.
bool DataSection::AliasSource(QYDDA* alias, std::string_view source) {
  alias->src = BsoStr(m_, source);
  const std::string up = Upper(source), name(PView(alias->nam)), src(source);
  const std::string where = "структура ["_w + Type() + "]";
  bool top;
  QYNME* e = wyxFindU(m_, up, stmt_, top, false, false);
  if (!e) {
    Warn("Не найден источник ["_w + src + "] для представления ["_w + name + "] для структуры ["_w + Type() + "]");
    return false;
  }
  switch (e->typ) {
    case PNMT_Const: {
      auto* d = As<QYDEC>(static_cast<QYOPR*>(e->adx));
      if (!InDec(d->kste, decNMT))
        return Warn("имя представления ["_w + src + "] принадлежит константе без признака, "_w + where), false;
      alias->dec = d;
      break;
    }
    case PNMT_Proc:
      alias->dep = static_cast<QYOPR*>(e->adx);
      break;
    case kPnmtDTbl: {
      auto* t = static_cast<QYDTB*>(e->adx);
      // Finding the name is not enough. Table names are shared by the whole module, so the table
      // must also be in this type's own list, or another type's table would be accepted.
      QYDTB* own = type_->tabL;
      while (own && Upper(PView(own->nam)) != up) own = own->prv;
      if (!own)
        return Warn("Не найдено таблицы ["_w + src + "] у себя в структуре ["_w + Type() + "], alias [" + name + "]"),
               false;
      alias->tbl = t;
      break;
    }
    case kPnmtDAli: {
      // The alias is already in this list and its name already declared. Without the test for own
      // == alias, Cust:Cust would make it its own parent.
      QYDDA* own = type_->aliL;
      while (own && (own == alias || Upper(PView(own->nam)) != up)) own = own->prv;
      if (!own)
        return Warn("Не найдено представления ["_w + src + "] у себя в структуре ["_w + Type() + "], alias [" + name +
                    "]"),
               false;
      // par must be set before InheritDDA, which is given only the alias.
      alias->par = static_cast<QYDDA*>(e->adx);
      InheritDDA(alias);
      return true;  // a parent alias: not a table source
    }
    default:
      return Warn("имя ["_w + src + "] принадлежит объекту типа "_w + std::string(PnmtText(e->typ)) +
                  ", а не таблице или представлению"_w),
             false;
  }
  Incl(alias->flg, dcaTBL);
  return true;
}

// The text after the source: [LAB label] [WHERE text | ORDER BY text].
bool DataSection::AliasTail(QYDDA* alias, std::string_view tail) {
  const bool table = InSet(alias->flg, dcaTBL);
  tail = TrimView(tail);
  // For a table source without SQL a closing "-" is not part of the tail: LAB Main - is read as
  // LAB Main.
  if (table && !InSet(alias->flg, dcaSQL) && !tail.empty() && tail.back() == '-') tail = TrimView(tail.substr(0, tail.size() - 1));
  if (tail.empty()) return true;
  std::string_view rest;
  if (table && TakeWord(tail, "LAB", rest)) {
    const std::size_t len = NameLen(rest);
    if (len == rest.size()) return true;  // a label in last place
    // Here len is below rest.size(), so the character exists. The label is only stepped over, and
    // nothing is stored for it.
    if (rest[len] != ' ') return false;
    tail = SkipBlanks(rest.substr(len));
  }
  const std::size_t blank = tail.find(' ');
  // A lone word such as WHERE with no text behind it fails the alias.
  if (blank == std::string_view::npos) return false;
  const std::string_view word = tail.substr(0, blank);
  rest = SkipBlanks(tail.substr(blank));
  // WHERE applies to every kind of source, ORDER BY only to table sources. Under a parent alias an
  // ORDER clause is accepted without effect.
  if (SameKWS(word, "WHERE")) return Where(alias, rest);
  if (!table || !SameKWS(word, "ORDER")) return true;  // any other word has no effect
  std::string_view order;
  if (!TakeWord(rest, "BY", order)) return false;
  alias->ord = BsoStr(m_, order);
  return true;
}

// The WHERE text, with an ORDER BY at parenthesis depth 0 split off.
bool DataSection::Where(QYDDA* alias, std::string_view text) {
  // The alias points into the statement's text and takes no copy, so that text must live as long
  // as the alias. It is not zero-terminated at wez.
  alias->wes = text.data();
  alias->wez = static_cast<std::int32_t>(text.size());
  int depth = 0;
  bool quoted = false;
  // Holds plain UTF-8 literals, which is why the message below converts them while its other texts
  // use _w.
  const char* fault = nullptr;
  for (std::size_t i = 0; i < text.size() && !fault; ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) fault = "лишняя круглая скобка";
    std::string_view order, by;
    // For a = 1 ORDER BY b the match comes at i = 5, so wez becomes 5 (a = 1) and ord becomes b.
    // With several blanks before ORDER the first one matches, so none are left at the end. The
    // scan stops here, so quotes and parentheses in the order text are not checked.
    if (c == ' ' && depth == 0 && TakeWord(SkipBlanks(text.substr(i)), "ORDER", order) && TakeWord(order, "BY", by)) {
      alias->ord = BslText(m_, by.data(), static_cast<std::int32_t>(by.size()));
      alias->wez = static_cast<std::int32_t>(i);
      break;
    }
  }
  if (!fault && quoted) fault = "незакрытая строка";
  if (!fault && depth > 0) fault = "незакрытые скобки";
  if (!fault) return true;
  MessageWarning(Mod() + "." + std::string(PView(alias->nam)) + std::string(kWyxBoxEnd) + "[" + std::string(text) +
                     "]" + std::string(kWyxBoxEnd) + cp1251::Utf8To1251(fault),
                 "Ошибка :alias"_w);
  return false;
}

// ---- ALIAS LINK ------------------------------------------------------------------

// A member variable of the type, or nil after the box that says why not.
QYOPR* DataSection::Field(std::string_view name, std::string_view prefix, std::string_view caption) const {
  // Trimming lets Links pass raw pieces of its list. The prefix is empty for a key field and
  // "Params. " for a parameter, so the box tells which of them was wrong.
  const std::string f(TrimView(name));
  QYNME* e = type_->nms ? type_->nms->GetName(f) : nullptr;
  if (!e) {
    WarnBoxWyx(std::string(prefix) + "Нет поля ["_w + f + "]" + std::string(kWyxBoxEnd), caption);
    return nullptr;
  }
  if (e->typ != PNMT_Var) {
    WarnBoxWyx(std::string(prefix) + "Объект ["_w + f + "] не является полем"_w + std::string(kWyxBoxEnd), caption);
    return nullptr;
  }
  return static_cast<QYOPR*>(e->adx);
}

// «field~target[(param, ...)] {, field~target ...}» into the newest alias's tree.
bool DataSection::Links(std::string_view list) {
  QYDDA* alias = type_->aliL;
  // A LINK needs an earlier alias or cursor of the same type to attach to.
  if (!alias) return false;
  const std::string caption = Caption() + "." + std::string(PView(alias->nam));
  if (!alias->dfl) alias->dfl = NewQYDFL(m_);
  QYDFK* key = nullptr;      // the key whose target is being read
  std::size_t mark = 0;      // where the current piece starts
  int depth = 0;
  bool quoted = false;
  // Stores the text from mark up to end as the target of the current key, so key must not be null;
  // each call below is guarded. A leading $ becomes the dfcTBL flag and is not part of the stored
  // name.
  const auto target = [&](std::size_t end) {
    std::string_view t = TrimView(list.substr(mark, end - mark));
    if (!t.empty() && t.front() == '$') {
      Incl(key->ste, dfcTBL);
      t.remove_prefix(1);
    }
    key->ali = BsoStr(m_, TrimView(t));
  };
  // For a~Cust, b~$Tab: the "~" at 1 registers field a and sets mark to 2, the comma at 6 stores
  // Cust, the "~" at 9 registers b, and the end of the list stores Tab with the table flag.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '~' && depth == 0) {
      QYOPR* decl = Field(list.substr(mark, i - mark), "", caption);
      if (!decl) return false;
      key = RegQYDFK(m_, alias->dfl->hed, decl);  // nil when this alias has the key already
      if (!key) {
        WarnBoxWyx("Повтор внешнего ключа ["_w + std::string(TrimView(list.substr(mark, i - mark))) + "]" +
                       std::string(kWyxBoxEnd),
                   caption);
        return false;
      }
      mark = i + 1;
    } else if ((c == '(' || c == ',') && depth == 0) {
      if (!key) return false;  // no field and target before it
      target(i);
      if (c == ',') {
        key = nullptr;
        mark = i + 1;
        continue;
      }
      const std::size_t close = [&] {  // the ")" that returns to depth 0
        // The scan starts on the opening parenthesis, so d is 1 after the first step and a nested
        // pair brings it back only to 1. Parentheses in quotes do not count.
        int d = 0;
        bool q = false;
        for (std::size_t j = i; j < list.size(); ++j) {
          if (list[j] == '"') q = !q;
          if (q) continue;
          if (list[j] == '(') ++d;
          if (list[j] == ')' && --d == 0) return j;
        }
        return std::string_view::npos;
      }();
      if (close == std::string_view::npos) return false;
      std::vector<std::string_view> params;
      if (!SplitItems(list.substr(i + 1, close - i - 1), params)) return false;
      for (std::string_view p : params) {
        // A parameter is field or field.text, split at the first dot: Code.1 gives field Code and
        // text 1. Without a dot, or with nothing behind it, null is passed for the text.
        const std::size_t dot = p.find('.');
        QYOPR* decl = Field(p.substr(0, dot), "Params. ", caption);
        if (!decl) return false;
        const std::string_view text = dot == std::string_view::npos ? std::string_view() : p.substr(dot + 1);
        AddQYDCE(m_, key->prm, decl, text.empty() ? nullptr : BsoStr(m_, text));
      }
      // The target is already stored; clearing key keeps the end of the list from storing it again
      // with the wrong text.
      key = nullptr;
      // The loop's ++i then passes the closing parenthesis, so depth never counts this pair.
      i = close;
      mark = close + 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) {  // ends the list
        if (key) target(i);
        return true;
      }
    }
  }
  // The last target has no comma behind it and is stored here, unless a parameter list has already
  // completed it.
  if (key && !quoted && depth == 0) target(list.size());
  return true;
}

// ---- CURSOR ----------------------------------------------------------------------

bool DataSection::Cursor(std::string_view rest) {
  // A cursor is kept as an alias flagged dcaSQL and dcaCUR, so it stands in the same list and a
  // following LINK attaches to it.
  QYDDA* cursor = AddQYDDA(type_);
  Incl(cursor->flg, dcaSQL);
  Incl(cursor->flg, dcaCUR);
  const std::size_t len = NameLen(rest);
  // A name without a SELECT text behind it is refused as well; that test also guards rest[len].
  if (len == rest.size() || rest[len] != ' ') {
    Warn("Имя ["_w + std::string(rest.substr(0, len)) + "] отделено не пробелом ?! ["_w + std::string(rest) +
         "], структура ["_w + Type() + "]");
    return DropQYDDA(type_), false;
  }
  const std::string name(rest.substr(0, len));
  cursor->nam = BsoStr(m_, name);
  QYNME* entry;
  if (!DeclName(m_, m_->nms, name.data(), static_cast<std::int32_t>(name.size()), cursor, kPnmtDAli, entry, Pub())) {
    Warn("Повторное использование имени ["_w + name + "] курсора, структура ["_w + Type() + "]");
    return DropQYDDA(type_), false;
  }
  std::string_view select = rest.substr(len + 1);
  cursor->wes = select.data();
  cursor->wez = static_cast<std::int32_t>(select.size());
  // «... UNION other»: the SELECT text keeps "UNION ", the other cursor is named apart.
  std::string_view s = select;
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // For SELECT a FROM t UNION Other the last blank is at 21. The word before it is UNION, so uis
  // points at Other with uiz 5, and wez is cut to 22, just behind the blank after UNION.
  const std::size_t lastBlank = s.rfind(' ');
  if (lastBlank != std::string_view::npos) {
    std::string_view before = s.substr(0, lastBlank);
    while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
    const std::size_t wordAt = before.rfind(' ') == std::string_view::npos ? 0 : before.rfind(' ') + 1;
    if (SameKWS(before.substr(wordAt), "UNION")) {
      const std::string_view other = s.substr(lastBlank + 1);
      cursor->uis = other.data();
      cursor->uiz = static_cast<std::int32_t>(other.size());
      // The subtraction is valid because both views lie in the same text.
      cursor->wez = static_cast<std::int32_t>(other.data() - select.data());
    }
  }
  PointerNames();
  return true;
}

// ---- Pointer-type names ------------------------------------------------------------

// "P" + type name for the type's pointer type, once per type, and the same name
// behind byte 0x96 in its record extension.
void DataSection::PointerNames() {
  // npt doubles as the mark that this has been done. Each accepted alias or cursor calls here, and
  // a second declaration would clash with the first.
  if (type_->npt) return;
  const std::string name = "P" + Type();
  type_->npt = BsoStr(m_, name);
  // Both names go into the table of the nearest enclosing procedure, or the module's if there is
  // none. Unlike in ConstantTable, enclosing types are passed over.
  TQYNam* table = m_->nms;
  for (QYOPR* o = type_->own; o; o = o->own) {
    if (o->typ == oprPRO) {
      table = As<QYPRO>(o)->nms;
      break;
    }
  }
  QYNME* entry;
  if (!DeclName(m_, table, name.data(), static_cast<std::int32_t>(name.size()), type_, PNMT_TQYtr, entry, Pub()))
    MessageWarning("Posu. Сгенерированное имя ["_w + name + "] уже имеется ..."_w, Mod());
  const std::string under = kUnderByte + name;
  // ctr is used as a record extension only when it is set and the type has neither typCLS nor
  // typFOS.
  if (auto* ext = static_cast<QYREX*>(type_->ctr); ext && !InSet(type_->kste, typCLS) && !InSet(type_->kste, typFOS))
    ext->wd1 = const_cast<std::uint8_t*>(BsoStr(m_, under));
  DeclName(m_, table, under.data(), static_cast<std::int32_t>(under.size()), type_, PNMT_TQYsr, entry, Pub());
}

}  // namespace

bool PDataWyx(QYFRE* m, QYUSM* ctx, const char* text, std::int32_t section, QYOPR* stmt, std::int32_t n) {
  // These tests must come first: a negative n would turn into a huge size in the cast below, and
  // DataSection treats the owner as a type.
  if (n <= 0 || !stmt->own || stmt->own->typ != oprTYP) return false;
  const std::string_view rest = SkipBlanks(std::string_view(text, static_cast<std::size_t>(n)));
  if (rest.empty()) return false;
  DataSection s(m, ctx, stmt);
  bool ok;
  switch (section) {
    case kDataIndex: ok = s.Index(rest); break;
    // Accepted without reading its text.
    case kDataLab: ok = true; break;
    case kDataData: ok = s.Data(rest, false); break;
    case kDataTemp: ok = s.Data(rest, true); break;
    case kDataAlias: ok = s.Alias(rest); break;
    case kDataCursor: ok = s.Cursor(rest); break;
    default: ok = false;
  }
  // Set only on success, so a refused section keeps its statement unmarked.
  if (ok) Incl(stmt->ste, oprNIL);
  return ok;
}
