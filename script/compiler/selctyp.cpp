// SQL query of data structures (see selctyp.h): the FROM parser, the columns
// and the finishing join. Every token appended is preceded by a name element
// holding one blank; state lives in the type's csf, css, csv, csp, csx, cso.
#include "script/compiler/selctyp.h"

#include <string>
#include <string_view>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/forms.h"
#include "script/core/module.h"
#include "script/core/values.h"
#include "script/core/wyxlog.h"

namespace {

std::string Str(PSTR s) { return std::string(PView(s)); }

// The element gets a copy of text in module storage. A text longer than a node
// block holds (a string constant or name of the source) leaves the element
// empty and refuses t's query whole (typSQR): a warning, and no select text.
QYVEL* Text(QYFRE* m, QYTYP* t, QYVEL* e, QYTYV kind, std::string_view text) {
  if (!PutTextVEL(m, e, kind, text)) {
    if (!InSet(t->kste, typSQR))
      LogWyx("Warning * SelcTYP.[" + Str(t->nam) + "] " + TooLongForNode("текст"_w) + ": запрос не составлен"_w);
    Incl(t->kste, typSQR);
  }
  return e;
}
// A blank, then a token of the kind, after e (or as the first of group's list when e is nil).
QYVEL* Token(QYFRE* m, QYTYP* t, QYVEL* group, QYVEL* e, QYTYV kind, std::string_view text) {
  QYVEL* blank = e ? AppVEL(e, tyvNAM) : SubVEL(group, tyvNAM);
  Text(m, t, blank, tyvNAM, " ");
  return Text(m, t, AppVEL(blank, kind), kind, text);
}
QYVEL* TokenCopy(QYFRE* m, QYTYP* t, QYVEL* e, const QYVEL* source) {
  QYVEL* blank = Text(m, t, AppVEL(e, tyvNAM), tyvNAM, " ");
  return AppVELCopy(blank, source);
}
QYVEL* LineBreak(QYVEL* e) { return AppVEL(e, tyvCRL); }

bool Named(const QYVEL* e, std::string_view word) {
  return e && e->typ == tyvNAM && SameBufI(e->txt, static_cast<std::size_t>(e->szt), word.data(), word.size());
}
bool Source(const QYVEL* e) { return e && (e->typ == tyvNAM || e->typ == tyvCPQ); }

// Reads the FROM part of one data structure's query.
struct From {
  QYFRE* m;
  QYTYP* t;
  void Warn(const std::string& text) const { LogWyx("Warning * SelcTYP.[" + Str(t->nam) + "] " + text); }

  // A source as written: a name, or «[$name]» for a bracket group of $ and a name.
  QYVEL* AppendSource(QYVEL* last, const QYVEL* e) {
    if (e->typ == tyvNAM) return TokenCopy(m, t, last, e);
    const QYVEL* in = e->bot;
    if (in && in->typ == tyvMOD && in->nxt && in->nxt->typ == tyvNAM)
      return Token(m, t, nullptr, last, tyvNAM, "[$" + std::string(VText(in->nxt)) + "]");
    return last;
  }
  // «AS alias» after a source; the alias becomes current. False after a warning.
  bool Alias(const QYVEL*& e, QYVEL*& last, const std::string& missing) {
    last = Token(m, t, nullptr, last, tyvNAM, "AS");
    e = e->nxt;
    if (!e || e->typ != tyvNAM) {
      Warn(missing);
      return false;
    }
    last = TokenCopy(m, t, last, e);
    t->csv = last;
    e = e->nxt;
    return true;
  }

  void First(const QYVEL* e) {
    if (!Source(e)) {
      Warn("отсутствует имя таблицы"_w);
      return;
    }
    QYVEL* head = Text(m, t, NewVEL(m), tyvNAM, " from");
    QYVEL* last = AppendSource(head, e);
    t->csv = last;
    e = e->nxt;
    if (e) {
      if (e->typ != tyvWAS) Warn("нет ключевого слова AS"_w);
      else if (Alias(e, last, "после ключевого слова AS нет псевдонима"_w) && e) Warn("после псевдонима есть еще что-то"_w);
    }
    t->csf = LineBreak(last);
  }
  void Later(const QYVEL* e) {
    QYVEL* last = t->csf;
    if (Named(e, "LEFT") || Named(e, "INNER")) {
      last = TokenCopy(m, t, last, e);
      e = e->nxt;
      if (!Named(e, "JOIN")) {
        t->csf = last;
        Warn("нет join"_w);
        return;
      }
      last = TokenCopy(m, t, last, e);
      e = e->nxt;
      if (!Source(e)) {
        t->csf = last;
        Warn("нет имени источника"_w);
        return;
      }
      last = AppendSource(last, e);
      t->csv = last;
      e = e->nxt;
      if (e && e->typ == tyvWAS) Alias(e, last, "после ключевого слова AS нет псевдонима"_w);
      if (!Named(e, "ON")) {
        t->csf = last;
        Warn("нет on"_w);
        return;
      }
      last = TokenCopy(m, t, last, e);
      last = Text(m, t, AppVEL(last, tyvNAM), tyvNAM, " ");
      for (e = e->nxt; e; e = e->nxt) last = AppVELCopy(last, e);
      t->csf = LineBreak(last);
      return;
    }
    if (e->typ == tyvNAM) {
      last = Text(m, t, AppVEL(last, tyvZAP), tyvZAP, ",");
      last = TokenCopy(m, t, last, e);
      t->csv = last;
      e = e->nxt;
      if (!e || e->typ != tyvWAS) Warn("нет as после имени источника"_w);
      else Alias(e, last, "после as нет имени алиаса"_w);
      t->csf = last;
      return;
    }
    if (e->typ == tyvFLD) {
      if (e->nxt && e->nxt->typ == tyvNAM) t->csv = const_cast<QYVEL*>(e->nxt);
      else Warn("для возврата к предыдущему источнику не хватает имени"_w);
    }
  }
};

// The head of the FROM list is found from its last element.
QYVEL* HeadOf(QYVEL* e) {
  while (e && e->prv) e = e->prv;
  return e;
}

// A copy of the expression list after e: a blank goes before a name that
// follows a name, string, number or group, and before a string or number that
// follows a name; sub-lists are copied the same way.
bool Operand(const QYVEL* e) {
  return e && (e->typ == tyvNAM || e->typ == tyvSTR || e->typ == tyvCNN || e->typ == tyvCPC || e->typ == tyvCPQ);
}
QYVEL* CopyExpr(QYFRE* m, QYTYP* t, QYVEL* group, QYVEL* last, const QYVEL* list) {
  const QYVEL* prev = nullptr;
  for (const QYVEL* e = list; e; prev = e, e = e->nxt) {
    const bool blank = prev && ((e->typ == tyvNAM && Operand(prev)) ||
                                ((e->typ == tyvSTR || e->typ == tyvCNN) && prev->typ == tyvNAM));
    if (blank) last = Text(m, t, last ? AppVEL(last, tyvNAM) : SubVEL(group, tyvNAM), tyvNAM, " ");
    QYVEL* c = last ? AppVEL(last, static_cast<QYTYV>(e->typ)) : SubVEL(group, static_cast<QYTYV>(e->typ));
    CopyVEL(e, c);
    if (e->bot) CopyExpr(m, t, c, nullptr, e->bot);
    last = c;
  }
  return last;
}

// Writes the pending field's column.
void Column(QYFRE* m, QYTYP* t) {
  auto* p = As<QYDEC>(t->csp);
  QYVEL* last;
  if (t->css) {
    last = AppVEL(Text(m, t, AppVEL(t->css, tyvZAP), tyvZAP, ","), tyvCRL);
  } else {
    last = Text(m, t, NewVEL(m), tyvNAM, "Select");
  }
  const std::string src = (t->csx ? std::string(VText(t->csx)) : std::string()) + "." +
                          (p->itf && p->itf->srn ? Str(p->itf->srn) : Str(p->nam));
  if (t->cso) {
    if (!p->itf) NewDEI(p);
    Incl(p->itf->sti, deiCAS);
  }
  const bool cas = p->itf && InSet(p->itf->sti, deiCAS);
  auto cast = [&](const QYVEL* expr) {
    last = Token(m, t, nullptr, last, tyvNAM, "CAST");
    QYVEL* g = Token(m, t, nullptr, last, tyvCPC, "(");
    QYVEL* in = nullptr;
    if (expr) {
      in = CopyExpr(m, t, g, nullptr, expr);
    } else if (p->fbt || cas) {  // a field always cast keeps its source even without a type
      in = Token(m, t, g, nullptr, tyvNAM, src);
    } else {
      in = Token(m, t, g, nullptr, tyvSTR, "");
    }
    std::string type = "string(1)";
    if (p->fbt) FbtToSqlType(p->fbt, p->zsv, type);
    Token(m, t, nullptr, Token(m, t, nullptr, in, tyvNAM, "as"), tyvNAM, type);
    last = g;
  };
  if (cas && t->cso) {
    QYVEL* expr = t->cso->cel;
    if (expr && !expr->nxt && expr->typ == tyvCPC && expr->bot) expr = expr->bot;  // one group: its content
    cast(expr);
  } else if (cas || (!p->fbt) || (!InDec(p->kste, decPMK) && p->fbt != fbtMemo && p->fbt != fbtBlob)) {
    cast(nullptr);
  } else {
    last = Token(m, t, nullptr, last, tyvNAM, src);
  }
  last = Token(m, t, nullptr, Token(m, t, nullptr, last, tyvNAM, "as"), tyvNAM, Str(p->nam));
  t->css = last;
  t->csp = nullptr;
  t->cso = nullptr;
}

// Each string element of the list and its sub-lists gets a fresh text in code
// page 866 (the copies share their texts with the statements they came from).
void ToDos(QYFRE* m, QYTYP* t, QYVEL* list) {
  for (QYVEL* e = list; e; e = e->nxt) {
    if (e->typ == tyvSTR) Text(m, t, e, tyvSTR, WinToDosStr(VText(e)));
    ToDos(m, t, e->bot);
  }
}

}  // namespace

bool IsFromStatement(const QYOPR* s) {
  if (s->typ != oprSMP || s->szo < 5 || s->bod[0] != ':') return false;
  const std::string_view t(s->bod + 1, static_cast<std::size_t>(s->szo - 1));
  return SameBufI(t.data(), 4, "FROM", 4) && (t.size() == 4 || t[4] == ' ');
}

void SelcTYP(QYFRE* m, QYOPR* type, QYOPR* s) {
  auto* t = As<QYTYP>(type);
  From f{m, t};
  if (!IsFromStatement(s)) {
    if (IsOprOff(s)) return;
    if (s->typ == oprSMP && s->szo > 0 && s->bod[0] == ':') {
      f.Warn("После двоеточия нет ключевого слова FROM"_w);
      return;
    }
    if (!s->cel) {
      f.Warn("Оператор без выражения, ["_w + std::string(s->bod ? s->bod : "", static_cast<std::size_t>(s->szo)) + "]");
      return;
    }
    t->cso = s;
    return;
  }
  // the parser keeps the elements after FROM as the statement's list
  if (!s->cel) {
    f.Warn("FROM без ничего"_w);
    return;
  }
  if (!t->csf) f.First(s->cel);
  else f.Later(s->cel);
}

void SelcColumn(QYFRE* m, QYOPR* type, QYOPR* decl) {
  auto* t = As<QYTYP>(type);
  if (t->csp) Column(m, t);
  t->csp = decl;
  t->csx = t->csv;
  t->cso = nullptr;
}

void SelcFinish(QYFRE* m, QYOPR* type) {
  auto* t = As<QYTYP>(type);
  if (!t->csf || !t->csd) return;
  if (t->csp) Column(m, t);
  if (!t->css) {
    LogWyx("Warning * SelcTYP.[" + Str(t->nam) + "] FROM без полей: запрос не составлен"_w);
    return;
  }
  QYVEL* end = LineBreak(t->css);
  QYVEL* from = HeadOf(t->csf);
  end->nxt = from;
  from->prv = end;
  QYVEL* query = HeadOf(t->css);
  ToDos(m, t, query);
  if (InSet(t->kste, typSQR)) return;
  auto* d = As<QYDEC>(t->csd);
  d->vvc = query;
  Incl(d->ste, oprCMP);
  d->kste |= std::uint64_t{1} << decAPS;
}

void SelcExportLink(QYOPR* type, QYOPR* decl) {
  auto* t = As<QYTYP>(type);
  if (t->csp && t->cso) As<QYDEC>(t->csp)->dsf = t->cso;
  t->csp = decl;
  t->cso = nullptr;
}
