// The web directives of record types: #WEB.FORM (hidden, automatic, read-only
// and required fields, enabled and disabled enumeration values), #WEB.TABLE (the
// procedures and texts of a table page) and #WEB.PARAMS (the SELECT of the page's
// parameters). Each walks the value list of its argument; see direct.h.
#include <cctype>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/chain.h"
#include "script/core/datadesc.h"
#include "script/core/links.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/direct.h"

namespace {

std::string Text(const QYVEL* e) { return std::string(VText(e)); }
PSTR Pool(QYFRE* m, const QYVEL* e) { return BslStr(m, VText(e)); }
// Upper-case form, used for the field lists of #WEB.FORM; Pool keeps the spelling of the source.
PSTR PoolUp(QYFRE* m, const QYVEL* e) { return BslStr(m, UpStr(VText(e))); }


// What the three directives share: where they stand, their report and their parse.
class WebDirective {
 public:
  WebDirective(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view name, std::string_view lower)
      : m_(m), ctx_(ctx), node_(node), name_(name), lower_(lower) {}

  // The type the directive stands in, or nil after the placement box.
  QYTYP* Type() const {
    // A nil owner has to be ruled out before its kind is read. where stays nil for a directive
    // placed directly in a record type, and that makes the cast below valid.
    const char* where = !node_->own ? " находится на уровне модуля, что недопустимо"
                        : node_->own->typ != oprTYP ? " находится на недопустимом уровне вложения"
                                                    : nullptr;
    if (!where) return As<QYTYP>(node_->own);
    WarnBoxWyx("#-предложение. WEB."_w + std::string(lower_) + cp1251::Utf8To1251(where), std::string(PView(m_->nam)));
    return nullptr;
  }
  // The web part of the type's first data alias, made when missing; nil after a box.
  QYDDAW* Web(QYTYP* t) const {
    // aliL is the tail of the alias chain, so the first alias is reached backwards through prv.
    QYDDA* first = t->aliL;
    while (first && first->prv) first = first->prv;
    if (!first) {
      WarnBoxWyx("#-предложение. для WEB."_w + std::string(lower_) + " нет представления"_w, std::string(PView(m_->nam)));
      return nullptr;
    }
    // The record is made once and then found again, so #WEB.TABLE and #WEB.PARAMS in one type fill
    // the same QYDDAW.
    if (!first->wed) first->wed = NewRec<QYDDAW>(m_);
    return first->wed;
  }
  QYVEL* Parse(std::string_view text, bool& ok) const {
    QYVEL* list = nullptr;
    // The length is passed along because a string_view need not end in a zero byte. Callers look
    // at ok before they use the list.
    ok = PCalcWyx(m_, ctx_, text.data(), node_, list, -1, static_cast<std::int32_t>(text.size()));
    return list;
  }
  // The result is always false, so a check can report and leave in one statement with "return
  // Fail(...)". The log gets the message in any case; the program's error list gets it only when
  // the module has a program.
  bool Fail(const std::string& msg) const {
    LogWyx("Error * Web" + std::string(name_) + "Wyx. " + msg);
    if (m_->prg) ErrModPRG(m_->prg, m_, node_->inl, msg);
    return false;
  }
  bool Bad(const QYVEL* e) const { return Fail("недопустимый разделитель ["_w + Text(e) + "]"); }

 protected:
  QYFRE* m_;
  QYUSM* ctx_;
  QYOPR* node_;
  // These are views, not copies, so the strings passed in must outlive the object. The entry
  // functions at the end pass literals.
  std::string_view name_, lower_;
};

// The field declarations of a type (declarations with interface information).
template <class F>
void ForFields(QYTYP* t, F f) {
  // Visits the type's own list in order and cannot be stopped early; a caller that wants one field
  // has to keep its own flag, as WebForm::Field does.
  for (QYOPR* o = t->fir; o; o = o->nxtO)
    if (o->typ == oprDEC && As<QYDEC>(o)->itf) f(As<QYDEC>(o));
}

// ---- #WEB.FORM ---------------------------------------------------------------------------

// The directive that describes a web form.
class WebForm : public WebDirective {
 public:
  using WebDirective::WebDirective;
  bool Run(std::string_view text);

 private:
  bool Field(const QYVEL* e);
  bool Item(const QYVEL*& e);
  bool Keyword(std::string_view w) const {
    for (std::string_view k : {"HIDE", "AUTO", "READONLY", "REQUIRED", "ITEM"})
      if (SameKWS(w, k)) return true;
    return false;
  }
  QYTYP* t_ = nullptr;
  // The list chosen by the latest list keyword. It stays set after a field, which lets a comma
  // continue the same list.
  QYWLF* list_ = nullptr;
};

bool WebForm::Field(const QYVEL* e) {
  // A keyword here means that the previous keyword or comma was left without its field.
  if (Keyword(VText(e))) return Fail("ключевое слово ["_w + Text(e) + "] вместо поля"_w);
  if (!list_) return Bad(e);
  AddWEF(*list_, PoolUp(m_, e));
  // The list is recognised by its address. Fields of AUTO go into the list like the others and
  // also get a mark on their declaration.
  if (list_ == &t_->ExportAutoWef) {
    bool marked = false;
    ForFields(t_, [&](QYDEC* d) {
      // Both names are raised to upper case, so case does not matter. The marked flag limits the
      // mark to the first declaration of that name.
      if (!marked && UpStr(PView(d->nam)) == UpStr(VText(e))) {
        // The one is widened to 64 bits before the shift; a plain int could not reach the upper
        // half of the set.
        d->kste |= std::uint64_t{1} << decWAF;
        marked = true;
      }
    });
  }
  return true;
}

// «ITEM field(value ENABLE|DISABLE rule, ...)»; e is left on the group.
bool WebForm::Item(const QYVEL*& e) {
  // e is the caller's own cursor. It ends on the bracket group, and the loop step in Run then
  // moves past it.
  e = e->nxt;
  if (!e || e->typ != tyvNAM) return Fail("после ключевого слова item должно следовать имя enum-поля"_w);
  auto* item = NewRec<QYWEFI>(m_);
  item->fld = Pool(m_, e);
  Append(t_->ExportItemWef.fir, t_->ExportItemWef.lst, item);
  e = e->nxt;
  if (!e || e->typ != tyvCPC) return Fail("после ключевого слова item и имени enum-поля должны следовать круглые скобки"_w);
  if (!e->bot) return Fail("пустые скобки после ключевого слова item"_w);
  QYWEFE* entry = nullptr;
  // Place within the current entry: 0 is the value, 1 the word ENABLE or DISABLE, 2 the rule. In
  // «F(A ENABLE, B DISABLE "x")» the comma ends the first entry, and B starts again at 0.
  int at = 0;
  for (const QYVEL* g = e->bot; g; g = g->nxt) {
    if (g->typ == tyvZAP) {
      // The next entry is made when its first element arrives, so a trailing or doubled comma adds
      // no empty entry.
      entry = nullptr;
      continue;
    }
    if (!entry) {
      entry = NewRec<QYWEFE>(m_);
      Append(item->fir, item->lst, entry);
      at = 0;
    }
    // Value and action must be names; a string can only be the rule in third place.
    if (g->typ == tyvSTR && at != 2) return Fail("строковая константа должна следовать за типом действия"_w);
    if (g->typ != tyvNAM && g->typ != tyvSTR) return Bad(g);
    if (at == 0) {
      entry->itm = Pool(m_, g);
    } else if (at == 1) {
      if (SameKWS(VText(g), "DISABLE")) entry->dis = true;
      else if (!SameKWS(VText(g), "ENABLE")) return Fail("неизвестное слово вместо disable/enable"_w);
    } else if (at == 2) {
      // The entry points into the parsed list instead of copying, so that list must live as long
      // as the entry. The element's nxt still leads on to the rest of the group.
      entry->rig = const_cast<QYVEL*>(g);
    }
    ++at;
  }
  return true;
}

bool WebForm::Run(std::string_view text) {
  if (!(t_ = Type())) return false;
  bool ok;
  // In «HIDE a, b AUTO c» HIDE clears it, a sets it, the comma clears it for b, b sets it again,
  // and so AUTO is read as a keyword.
  bool keyword = true;  // a keyword is expected next
  // ok has no value until Parse runs in the initialiser, so the call has to stay ahead of the loop
  // test.
  for (const QYVEL* e = Parse(text, ok); ok && e; e = e->nxt) {
    if (e->typ == tyvNAM && keyword) {
      const std::string_view w = VText(e);
      if (SameKWS(w, "ITEM")) {
        if (!Item(e)) return false;
        // Item has read its whole group, so a keyword is still what comes next.
        continue;
      }
      if (SameKWS(w, "HIDE")) {
        // The flag lets DupWLF run at the first HIDE and not again at a later one, and before
        // Field adds a name to the list.
        if (!InSet(t_->kste, typExportHideWefSelf)) {
          Incl(t_->kste, typExportHideWefSelf);
          DupWLF(t_->ExportHideWef);
        }
        list_ = &t_->ExportHideWef;
      } else if (SameKWS(w, "AUTO")) {
        list_ = &t_->ExportAutoWef;
      } else if (SameKWS(w, "READONLY")) {
        list_ = &t_->ExportReonWef;
      } else if (SameKWS(w, "REQUIRED")) {
        list_ = &t_->ExportRequWef;
      } else {
        return Fail("нет ключевого слова в ["_w + Text(e) + "]");
      }
      keyword = false;
    } else if (e->typ == tyvNAM) {
      if (!Field(e)) return false;
      keyword = true;
    } else if (e->typ == tyvZAP) {
      // A false keyword means that a field is still owed, so this also catches two commas in a
      // row.
      if (!keyword) return Fail("запятая сразу после ключевого слова"_w);
      // Without a list keyword so far, as after a leading ITEM group, a comma has no list to
      // continue.
      if (!list_) return Bad(e);
      keyword = false;
    } else if (e->typ == tyvCPC) {
      if (keyword) return Fail("ожидается ключевое слово, а встретились круглые скобки"_w);
      if (!e->bot) return Fail("пустые круглые скобки"_w);
      // Commas inside the brackets are skipped, not required: «HIDE (a b)» and «HIDE (a, b)» give
      // the same list.
      for (const QYVEL* g = e->bot; g; g = g->nxt) {
        if (g->typ == tyvNAM) {
          if (!Field(g)) return false;
        } else if (g->typ != tyvZAP) {
          return Bad(g);
        }
      }
      keyword = true;
    } else {
      return Bad(e);
    }
  }
  return ok;
}

// ---- #WEB.TABLE --------------------------------------------------------------------------

// The directive that describes a web table.
class WebTable : public WebDirective {
 public:
  using WebDirective::WebDirective;
  bool Run(std::string_view text);

 private:
  // Gives the address of the member of web_ that a keyword fills, or nil for another word. web_
  // must be set before the call.
  PSTR* Slot(std::string_view w);
  bool IsList(std::string_view w) const {
    for (std::string_view k : {"BLOBS", "HREFS", "PARAMS", "AJAXINIT", "AJAXPARAMS"})
      if (SameKWS(w, k)) return true;
    return false;
  }
  bool List(const QYVEL*& e);
  bool Blobs(const QYVEL* first);
  bool Hrefs(const QYVEL* first);
  bool CloseHref(QYDDAWH* h);
  bool AjaxInit(const QYVEL* first);
  bool AjaxParams(const QYVEL* first);
  QYDDA* alias_ = nullptr;
  QYDDAW* web_ = nullptr;
};

PSTR* WebTable::Slot(std::string_view w) {
  struct Entry {
    std::string_view word;
    PSTR QYDDAW::*slot;
  };
  // Holds pointers to members, not addresses, so one constant table serves whichever record web_
  // points to.
  static constexpr Entry kSlots[] = {{"INSERT", &QYDDAW::ins}, {"UPDATE", &QYDDAW::upd}, {"DELETE", &QYDDAW::del},
                                     {"INHERIT", &QYDDAW::asc}, {"XLS", &QYDDAW::xls},    {"CAPTION", &QYDDAW::cap},
                                     {"FILL", &QYDDAW::fil}};
  for (const Entry& s : kSlots)
    if (SameKWS(w, s.word)) return &(web_->*s.slot);
  return nullptr;
}

bool WebTable::Blobs(const QYVEL* first) {
  QYDDAWB* b = nullptr;
  int at = 0;
  // Completes a record once its elements are read. «PIC» alone takes the alias name as fcs and PIC
  // itself as ref; «PIC FN» takes FN as ref and leaves fcs empty.
  const auto close = [&] {
    if (!b->blb) return Fail("не заполнено поле-источник"_w);
    if (!b->ffl && !b->fcs) b->fcs = alias_->nam;
    if (!b->ref) b->ref = b->ffl ? b->ffl : b->blb;
    // Being nil again, b makes the next element open a new record.
    b = nullptr;
    return true;
  };
  for (const QYVEL* e = first; e; e = e->nxt) {
    if (e->typ == tyvZAP) {
      if (b && !close()) return false;
      continue;
    }
    if (!b) {
      b = NewRec<QYDDAWB>(m_);
      Append(web_->firBl, web_->lstBl, b);
      at = 0;
    }
    if (e->typ == tyvWIN) {  // IN leads to the reference
      if (at == 0 || at > 2) return Fail("ключевое слово in должно следовать за полем или файлом"_w);
      // IN moves the place to 2 and skips the increment below, so in «PIC IN R» as in «PIC FN IN
      // R» the name R becomes the reference.
      at = 2;
      continue;
    }
    if (e->typ == tyvSTR) {
      if (at != 1) return Fail("строковая константа должна следовать за полем-источником blob"_w);
      b->fcs = Pool(m_, e);
    } else if (e->typ == tyvNAM) {
      if (at == 0) b->blb = Pool(m_, e);
      else if (at == 1) b->ffl = Pool(m_, e);
      else if (at == 2) b->ref = Pool(m_, e);
    } else {
      return Bad(e);
    }
    ++at;
  }
  // The last record has no comma after it, so it is completed here. An empty b means the list
  // ended in a comma.
  return !b || close();
}

bool WebTable::CloseHref(QYDDAWH* h) {
  // pro is copied before any change, because the SOURCE case builds the new name from the old one.
  const std::string fld(PView(h->fld)), pro(PView(h->pro));
  if (!h->fld) return Fail("не установлено имя поля href"_w);
  if (!h->pro) return Fail("не установлено имя PHP-процедуры для href=["_w + fld + "]");
  if (!h->par) return Fail("не заданы параметры источника PHP-процедуры ["_w + pro + "], href=[" + fld + "]");
  if (!h->pah) return Fail("не заданы параметры заголовка PHP-процедуры ["_w + pro + "], href=[" + fld + "]");
  if (!h->mpr) return true;
  QYVEL* last = h->mpr;
  while (last->nxt) last = last->nxt;
  // The last name of the path may be a marker instead of a module: FUNC sets two flags, SOURCE
  // renames the procedure.
  const bool func = SameKWS(VText(last), "FUNC"), source = SameKWS(VText(last), "SOURCE");
  if (func) {
    Incl(h->ste, dawAJAX);
    Incl(h->ste, dawFJAX);
  } else if (source) {
    // The written name has to be saved before it is replaced: for SOURCE.Orders srn keeps Orders
    // and pro becomes zSelectOrders.
    h->srn = h->pro;
    h->pro = BslStr(m_, "zSelect" + pro);
  }
  if (func || source) {  // the name and the full stop before it leave the path
    // In the path «M1 . SOURCE» two steps back from the marker is M1, and cutting after it drops
    // the full stop as well. With the marker alone there is nothing to keep, and the path becomes
    // nil.
    QYVEL* keep = last->prv && last->prv->prv ? last->prv->prv : nullptr;
    if (keep) keep->nxt = nullptr;
    else h->mpr = nullptr;
  }
  return true;
}

// «FIELD [M1.M2.]PROC("source parameters", header parameters) [RELOAD], ...»
bool WebTable::Hrefs(const QYVEL* first) {
  QYDDAWH* h = nullptr;
  QYVEL* pathEnd = nullptr;
  // What has been read of the current entry: 0 nothing, 1 the field or a full stop, so a name must
  // follow, 2 a module or procedure name, 4 the bracket group.
  int at = 0;
  for (const QYVEL* e = first; e; e = e->nxt) {
    if (!h) {
      h = NewRec<QYDDAWH>(m_);
      Append(web_->firHr, web_->lstHr, h);
      pathEnd = nullptr;
      at = 0;
    }
    if (e->typ == tyvNAM && at == 0) {
      h->fld = Pool(m_, e);
      at = 1;
    } else if (e->typ == tyvNAM && at == 1) {
      // A name is taken for the procedure until another follows a full stop. For «M1.M2.P» pro is
      // M1, then M2 with M1 in the path, then P with the path «M1 . M2».
      if (h->pro) {  // the previous name was a module of the path
        if (pathEnd) {
          pathEnd = AppVEL(pathEnd, tyvFLD);
          pathEnd->txt = ".";
          pathEnd->szt = 1;
          pathEnd = AppVELNam(pathEnd, PView(h->pro));
        } else {
          h->mpr = pathEnd = NewVELNam(m_, PView(h->pro));
        }
      }
      h->pro = Pool(m_, e);
      at = 2;
    } else if (e->typ == tyvFLD) {
      if (at != 2) return Fail("точка только может отделять модуль от PHP-процедуры"_w);
      at = 1;
    } else if (e->typ == tyvCPC) {
      if (at != 2) return Fail("скобки должны следовать за PHP-процедурой"_w);
      const QYVEL* p = e->bot;
      if (!p) return Fail("пустые скобки после PHP-процедуры"_w);
      if (p->typ != tyvSTR) return Fail("параметры должны быть заданы строковой константой"_w);
      // par and pah both point into the parsed group. par is the string in front of the first
      // comma, pah the head of everything after that comma.
      h->par = const_cast<QYVEL*>(p);
      if (!p->nxt || p->nxt->typ != tyvZAP) return Fail("после параметров должна следовать запятая"_w);
      if (!p->nxt->nxt) return Fail("не указаны параметры заголовка"_w);
      h->pah = p->nxt->nxt;
      at = 4;
    } else if (e->typ == tyvNAM && at == 4) {
      // The place stays 4 after the attribute, so a comma or the end of the list may follow it
      // directly.
      if (!SameKWS(VText(e), "RELOAD"))
        return Fail("неизвестный атрибут ["_w + Text(e) + "] функции ["_w + std::string(PView(h->pro)) + "]");
      Incl(h->ste, dawAJLO);
    } else if (e->typ == tyvZAP) {
      if (at != 4) return Fail("запятая должна следовать за скобками"_w);
      // The entry is checked here because its path and marker can be judged only when it is
      // complete.
      if (!CloseHref(h)) return false;
      h = nullptr;
    } else {
      // Elements that fit no place end up here too, such as a second name after the procedure
      // without a full stop, as in «F P Q».
      return Bad(e);
    }
  }
  // The last entry ends with the list. One that stops early, such as «F P», fails in CloseHref for
  // its missing parameters.
  return !h || CloseHref(h);
}

// «(PHP JS)»: exactly two macro names.
bool WebTable::AjaxInit(const QYVEL* first) {
  // Cleared first, so a faulty group leaves nil and not the value of an earlier directive. List
  // has already refused empty brackets, so first is never nil.
  web_->firAI = nullptr;
  if (first->typ != tyvNAM) return Fail("нужно имя PHP-макроса, а не ["_w + Text(first) + "]");
  const QYVEL* js = first->nxt;
  if (!js) return Fail("отсутствует JS-макрос после PHP-макроса"_w);
  if (js->typ != tyvNAM) return Fail("нужно имя JS-макроса, а не ["_w + Text(js) + "]");
  if (js->nxt) return Fail("после JS-макроса указано что-то еще"_w);
  // The PHP macro's element is kept; the JS macro is reached from it through nxt.
  web_->firAI = const_cast<QYVEL*>(first);
  return true;
}

// «(a, b, ...)»: names and commas alternate, a name first.
bool WebTable::AjaxParams(const QYVEL* first) {
  web_->firAP = nullptr;
  bool name = true;
  for (const QYVEL* e = first; e; e = e->nxt) {
    if (e->typ != tyvNAM && e->typ != tyvZAP) return Bad(e);
    // The element must be a name exactly when one is due: «a b» fails at b, «, a» at the comma.
    if ((e->typ == tyvNAM) != name) return Fail("нарушено чередование ["_w + Text(e) + "]");
    name = !name;
  }
  // Set after the whole group has passed, so a failed check leaves nil here.
  web_->firAP = const_cast<QYVEL*>(first);
  return true;
}

// A list keyword and its group; e is left on the group.
bool WebTable::List(const QYVEL*& e) {
  // The word is taken before e moves on. The upper-case form selects the list; the lower-case one
  // goes into the messages.
  const std::string w = UpStr(VText(e));
  std::string lower = w;
  // tolower is defined only for values of unsigned char and EOF, so a byte above 0x7F needs the
  // cast.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  e = e->nxt;
  if (!e || e->typ != tyvCPC) return Fail("после ключевого слова "_w + lower + " должны следовать круглые скобки"_w);
  if (!e->bot) return Fail("пустые скобки после ключевого слова "_w + lower);
  if (w == "BLOBS") return Blobs(e->bot);
  if (w == "HREFS") return Hrefs(e->bot);
  if (w == "AJAXINIT") return AjaxInit(e->bot);
  if (w == "AJAXPARAMS") return AjaxParams(e->bot);
  // IsList admits five words and four are handled above, so PARAMS is what remains. Its group is
  // stored as parsed, without a check of its elements.
  web_->ipf = e->bot;  // PARAMS
  return true;
}

bool WebTable::Run(std::string_view text) {
  QYTYP* t = Type();
  if (!t || !(web_ = Web(t))) return false;
  // Web has returned a record, so the chain is not empty and the walk needs no nil test. It ends
  // at the same first alias that Web used.
  alias_ = t->aliL;
  while (alias_->prv) alias_ = alias_->prv;
  bool ok;
  PSTR* slot = nullptr;  // the slot a value is expected for; nil: a keyword is expected
  for (const QYVEL* e = Parse(text, ok); ok && e; e = e->nxt) {
    if (e->typ == tyvNAM && SameKWS(VText(e), "UPDATE")) {
      // UPDATE marks the alias and the field declarations with interface information, then goes on
      // below as an ordinary slot keyword that still expects its value.
      ForFields(t, [](QYDEC* d) { d->kste |= std::uint64_t{1} << decWUF; });
      Incl(alias_->flg, dcaWUF);
    }
    if (e->typ == tyvNAM && !slot) {
      if (IsList(VText(e))) {
        // List leaves e on the group it has read, and slot stays nil, so the next name is taken as
        // a keyword again.
        if (!List(e)) return false;
      } else if (!(slot = Slot(VText(e)))) {
        return Fail("нет ключевого слова в ["_w + Text(e) + "]");
      }
    } else if (e->typ == tyvNAM) {
      // A keyword in the place of a value means that the one before it was left without a value.
      if (Slot(VText(e)) || IsList(VText(e))) return Fail("ключевое слово ["_w + Text(e) + "] вместо поля"_w);
      *slot = Pool(m_, e);
      // INHERIT needs more than the text of its value: mds is taken from the element as well,
      // since Pool yields just the text.
      if (slot == &web_->asc) web_->ascm = e->mds;
      slot = nullptr;
    } else if (e->typ == tyvSTR) {
      if (!slot) return Fail("нет ключевого слова в ["_w + Text(e) + "]");
      *slot = Pool(m_, e);
      slot = nullptr;
    } else if (e->typ == tyvCPC) {
      if (!slot) return Fail("ожидается ключевое слово, а встретились круглые скобки"_w);
      if (!e->bot) return Fail("пустые круглые скобки"_w);
      for (const QYVEL* g = e->bot; g; g = g->nxt) {
        if (g->typ == tyvNAM || g->typ == tyvSTR) *slot = Pool(m_, g);
        else return Bad(g);
      }
      slot = nullptr;
    } else {
      // Commas between the pairs come here too: this directive is written «INSERT a UPDATE b»,
      // while #WEB.FORM allows commas.
      return Bad(e);
    }
  }
  return ok;
}

// ---- #WEB.PARAMS -------------------------------------------------------------------------

// «SELECT field FROM source(parameters)»: faults are reported, the directive stands.
bool WebParams(WebDirective& d, QYFRE* m, std::string_view text) {
  QYTYP* t = d.Type();
  QYDDAW* web = t ? d.Web(t) : nullptr;
  // False is returned for a wrong place, a type without an alias or a failed parse; the faults in
  // wording below return true.
  if (!web) return false;
  bool ok;
  const QYVEL* e = d.Parse(text, ok);
  if (!ok) return false;
  // The comma operator runs Fail for its report and discards its false, so the directive still
  // counts as handled.
  if (!e || e->typ != tyvNAM || !SameKWS(VText(e), "SELECT")) return d.Fail("нет ключевого слова SELECT"_w), true;
  // Each step moves e and tests it for nil before reading its kind, so a text that ends early gets
  // the message for the missing part.
  if (!(e = e->nxt) || e->typ != tyvNAM) return d.Fail("после ключевого слова SELECT нет имени поля"_w), true;
  web->fld = Pool(m, e);
  if (!(e = e->nxt) || e->typ != tyvNAM || !SameKWS(VText(e), "FROM")) {
    // The field was stored before FROM was seen, so it is taken back.
    web->fld = nullptr;
    return d.Fail("нет ключевого слова FROM"_w), true;
  }
  if (!(e = e->nxt) || e->typ != tyvNAM) return d.Fail("после ключевого слова FROM нет имени источника"_w), true;
  web->sel = Pool(m, e);
  if (!(e = e->nxt) || e->typ != tyvCPC) {
    // Field and source are both withdrawn, so a SELECT without brackets leaves neither.
    web->fld = web->sel = nullptr;
    return d.Fail("после имени источника нет круглых скобок с выражением фактических параметров"_w), true;
  }
  // Empty brackets are accepted here, unlike in the other two directives; paf is then nil.
  web->paf = e->bot;
  return true;
}

}  // namespace

bool WebFormWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view text) {
  // The object is made anew for the call, so the chosen list and the type do not carry over from
  // one directive to the next. The first word goes into the log, the lower-case one into the
  // message boxes.
  return WebForm(m, ctx, node, "Form", "form").Run(text);
}

bool WebTableWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view text) {
  return WebTable(m, ctx, node, "Table", "table").Run(text);
}

bool WebParamsWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, std::string_view text) {
  // The base class is enough here, because WebParams keeps its progress in local variables.
  WebDirective d(m, ctx, node, "Params", "params");
  return WebParams(d, m, text);
}
