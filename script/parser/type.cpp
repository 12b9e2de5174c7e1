// Record and type declarations: the header forms, settings types and settings
// transactions of windows, the header tail and the body.
#include <string>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/module.h"
#include "script/core/program.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/lookup.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "script/parser/utils.h"

namespace {

std::string Mod(const QYFRE* m) { return std::string(PView(m->nam)); }

// The name must pass CheckNam and also still equal its ShortStr copy, so a text changed by the
// copy or by the check is refused.
bool Passes(std::string_view name) {
  ShortStr s(name);
  return CheckNam(s) && s.view() == name;
}

// Parses the heading of one type.
class Header {
 public:
  Header(QYFRE* m, QYUSM* ctx, QYTYP* t, TQYNam* table) : m_(m), ctx_(ctx), t_(t), table_(table) {}
  bool Run();

 private:
  bool Name(std::string_view name);
  bool Second(std::string_view name, PSTR& field, std::int32_t kind);
  // Returns false so that a caller can store the code and leave in one statement. The heading uses
  // 16 for a bad form or name, 17 for a bad name after a pointer mark and 2 for a name that cannot
  // be declared.
  bool Fail(std::int32_t code) {
    TakeOsd(t_).err = code;
    return false;
  }
  QYFRE* m_;
  QYUSM* ctx_;
  QYTYP* t_;
  // Table that receives the heading's names: the enclosing procedure's, or the module's when there
  // is none.
  TQYNam* table_;
};

// The name is stored before it is declared, so a type refused with code 2 still shows its name.
bool Header::Name(std::string_view name) {
  name = TrimView(name);
  if (!Passes(name)) return Fail(16);
  t_->nam = BslText(m_, name.data(), static_cast<std::int32_t>(name.size()));
  if (!DeclTypName(m_, table_, t_)) return Fail(2);
  return true;
}

// Sets the field before declaring the name, as Name does: "A^A" fails with code 2 but leaves "A"
// in npt. The entry is public when the type is.
bool Header::Second(std::string_view name, PSTR& field, std::int32_t kind) {
  name = TrimView(name);
  if (!Passes(name)) return Fail(17);
  field = BslText(m_, name.data(), static_cast<std::int32_t>(name.size()));
  QYNME* e;
  if (!DeclName(m_, table_, name.data(), static_cast<std::int32_t>(name.size()), t_, kind, e, InSet(t_->ste, oprPBL)))
    return Fail(2);
  return true;
}

// Reads the heading one character at a time. State 0 is the type's name, 1 and 2 follow the first
// and second "^", 3 is inside "(", 5 inside "<", 7 inside "[", 4 follows ")" or ">", 8 follows "]"
// and 9 follows "=". A mark that does not fit the state ends with code 16.
bool Header::Run() {
  const char* h = t_->bod;
  const std::int32_t n = t_->szo;
  std::int32_t start = 0, state = 0;
  if (n > 0 && h[0] == '#') {
    // Has to be set before any name is declared, because the declarations and the module uses
    // below read this flag.
    Incl(t_->ste, oprPBL);
    start = 1;
  }
  // Start of the part being read; each accepted mark moves it just past itself, so part(i) is the
  // text between two marks.
  std::int32_t mark = start;
  const auto part = [&](std::int32_t i) { return std::string_view(h + mark, i - mark); };
  QYCLD* cls = nullptr;
  const auto newClass = [&] {
    Incl(t_->kste, typCLS);
    cls = NewRec<QYCLD>(m_);
    cls->typ = t_;
    t_->ctr = cls;
  };
  for (std::int32_t i = start; i < n; ++i) {
    const char c = h[i];
    if (state == 9 && c == '"') {  // a quoted text after '=' is skipped whole
      // Stops on the closing quote, which the outer loop then steps over, so brackets and marks
      // inside the text do not change the state.
      for (++i; i < n && h[i] != '"';) ++i;
      continue;
    }
    switch (c) {
      case '(':  // the class's ancestor follows
      case '[':  // the interface's class follows
        // Name may already have stored 16 or 2, and that code is kept; 16 is added when the
        // bracket came in a wrong state and no code is set.
        if (state != 0 || !Name(part(i))) return Osd(t_).err ? false : Fail(16);
        state = c == '(' ? 3 : 7;
        mark = i + 1;
        break;
      case ')': {
        if (state != 3) return Fail(16);
        const std::string_view anc = TrimView(part(i));
        newClass();
        // A backquote that is not the first character splits module from class: "M`B" gives anq
        // "M" and anc "B". Otherwise the whole text goes into anc.
        const std::size_t q = anc.find('\x60');
        if (q != std::string_view::npos && q > 0) {
          cls->anq = BslText(m_, anc.data(), static_cast<std::int32_t>(q));
          cls->anc = BslText(m_, anc.data() + q + 1, static_cast<std::int32_t>(anc.size() - q - 1));
        } else {
          cls->anc = BslText(m_, anc.data(), static_cast<std::int32_t>(anc.size()));
        }
        // Three kinds of ancestor are tried in turn: a plain name, a class qualified by its
        // module, and finally a form settings module such as "Base.FORM.Cust". What none of them
        // accepts fails the heading.
        if (Passes(anc)) {
          UseClassMod(m_, ctx_, anc, InSet(t_->ste, oprPBL));
        } else if (q != std::string_view::npos && q > 0 && Passes(anc.substr(q + 1))) {
          QYUSM* e;
          if (!UseModWyx(m_, ctx_, anc.substr(0, q), e, InSet(t_->ste, oprPBL))) return Fail(16);
        } else if (!FormClassAncestor(m_, ctx_, t_, cls, anc)) {
          return Fail(16);
        }
        state = 4;
        mark = i + 1;
        break;
      }
      case '<':
        if (state != 0) return Fail(16);
        {
          const std::string_view name = TrimView(part(i));
          if (!Passes(name)) return Fail(16);
          t_->nam = BslText(m_, name.data(), static_cast<std::int32_t>(name.size()));
          // This exact upper-case word marks a settings transaction and is not entered in the
          // names table, unlike an ordinary type name.
          if (name == "TRANSACTION") Incl(t_->kste, typFST);
          else if (!DeclTypName(m_, table_, t_)) return Fail(2);
        }
        state = 5;
        mark = i + 1;
        break;
      case '>': {
        if (state != 5) return Fail(16);
        const std::string_view name = TrimView(part(i));
        Incl(t_->kste, typFOS);
        QYFOS* ext = NewFosExt(m_);
        t_->ctr = ext;
        ext->fan = BslTextUp(m_, name.data(), static_cast<std::int32_t>(name.size()));
        // Empty angle brackets are accepted; a name between them must pass the check.
        if (!name.empty()) {
          if (!Passes(name)) return Fail(16);
          UseClassMod(m_, ctx_, name, InSet(t_->ste, oprPBL));
        }
        if (InSet(t_->kste, typFST)) MakFST(m_, t_, name);
        ext->fve = NewVEL(m_);
        // Source position just behind the heading: a type at 100 with a heading of 12 characters
        // gives 112. A negative position means unknown and stays -1.
        ext->fve->oif = t_->oif >= 0 ? t_->oif + n : -1;
        state = 4;
        mark = i + 1;
        break;
      }
      case ']': {
        if (state != 7) return Fail(16);
        const std::string_view anc = TrimView(part(i));
        if (!Passes(anc)) return Fail(16);
        newClass();
        // An interface is a class as well, so typITF is added to the typCLS that newClass has set.
        Incl(t_->kste, typITF);
        UseClassMod(m_, ctx_, anc, InSet(t_->ste, oprPBL));
        state = 8;
        mark = i + 1;
        break;
      }
      case '=':
        if (state != 8) return Fail(16);
        state = 9;
        mark = i + 1;
        break;
      // For "A^B^C" the first mark declares A, the second declares B into npt, and the end of the
      // heading puts C into npp. A third mark is refused.
      case '^':
        if (state == 0) {
          if (!Name(part(i))) return false;
          state = 1;
        } else if (state == 1) {
          if (!Second(part(i), t_->npt, PNMT_TQYtr)) return false;
          state = 2;
        } else {
          return Fail(16);
        }
        mark = i + 1;
        break;
      default:
        break;
    }
  }
  const std::string_view rest = TrimView(part(n));
  switch (state) {
    case 0: return Name(rest);
    case 1: return Second(rest, t_->npt, PNMT_TQYtr);  // a mark with no name after it fails too
    case 2: return Second(rest, t_->npp, PNMT_TPQY);
    // Text behind the closing bracket of a class, as V in "C(B) V", is one more name declared for
    // the type. Behind a "<...>" form cls is null and such text is ignored.
    case 4:
      if (cls && !rest.empty()) {
        if (!Passes(rest)) return Fail(16);
        QYNME* e;
        if (!DeclName(m_, table_, rest.data(), static_cast<std::int32_t>(rest.size()), t_, 34, e, InSet(t_->ste, oprPBL)))
          return Fail(2);
      }
      return true;
    case 8: return true;
    // The quoted text needs at least one character, since the two quotes alone have size 2. A
    // failure here stores no code; PTypeWyx then supplies 16.
    case 9: return rest.size() > 2 && rest.front() == '"' && rest.back() == '"';
    default: return Fail(16);  // an unclosed bracket
  }
}

// The header tail: the caption, a KEY field line and the rest as a statement.
bool Tail(QYFRE* m, QYUSM* ctx, QYTYP* t) {
  if (InSet(t->kste, typZVZ) || t->zpr <= 0) return true;
  QYVEL* list;
  if (!PCalcWyx(m, ctx, t->spr, t, list, -1, t->zpr)) return false;
  // The first string token is the caption, whatever stands before it.
  QYVEL* caption = list;
  while (caption && caption->typ != tyvSTR) caption = caption->nxt;
  if (caption) t->kom = BsoText(m, caption->txt, caption->szt);
  // KEY counts when it is the first token and a caption follows somewhere after it. KEY(id) makes
  // id the key field; without a name in brackets the field is called kyy.
  if (caption && list != caption && list->typ == tyvNAM && SameKWS(VText(list), "KEY")) {
    std::string key = "kyy";
    if (list->nxt && list->nxt->typ == tyvCPC && list->nxt->bot && list->nxt->bot->typ == tyvNAM) key = VText(list->nxt->bot);
    const std::string line = "+NN " + key + "\"" + std::string("Ключ"_w) + "\" = key \"" +
                             std::string("Первичный ключ записи"_w) + "\"";
    // The line is a local string, so the type must be given a copy that outlives this call.
    const char* copy = CopyTextQYFRE(m, line);
    if (!copy) {  // a key name of the heading too long for a node block
      const std::string why = TooLongForNode("строка ключевого поля"_w);
      LogWyx("Error * PTypWyx. [" + std::string(PView(m->nam)) + "] " + why);
      if (m->prg) ErrModPRG(m->prg, m, t->inl, why);
      return false;
    }
    AddTxtTYP(t, copy, static_cast<std::int32_t>(line.size()));
  }
  // Without a caption the whole tail is kept; with one, the text from the next token on; with the
  // caption last, nothing.
  const char* from = t->spr;
  if (caption && caption->nxt) from = caption->nxt->txt;
  else if (caption) from = nullptr;
  // A token's text need not lie inside the tail, and the length below is computed from this
  // pointer, so one from elsewhere is left out.
  if (from && from >= t->spr && from < t->spr + t->zpr) {
    std::string_view rest(from, t->spr + t->zpr - from);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const char* at;  // a heading joined from continued lines is the type's own buffer
    if (!Lasting(m, rest, at)) return false;
    if (at) AddTxtTYP(t, at, static_cast<std::int32_t>(rest.size()));
  }
  return true;
}

// «&field.rest»: the tokens of rest become the field's interface list.
void ExtendInterface(QYFRE* m, QYUSM* ctx, QYTYP* t, QYOPR* line) {
  // Hidden before any check, so a line that ends in a warning is hidden too. Warnings do not fail
  // the record, as nothing is returned.
  Incl(line->ste, oprHID);
  std::string_view s(line->bod + 1, line->szo - 1);
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  // The first period splits the line: from "&fld.Caption "x" + 1." come the field "fld" and the
  // tokens of "Caption "x" + 1".
  const std::size_t dot = s.find('.');
  const std::string_view field = TrimView(s.substr(0, dot));
  const std::string_view rest = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  const std::string caption = Mod(m) + "." + std::string(PView(t->nam));
  QYNME* e = t->nms ? t->nms->GetName(field) : nullptr;
  if (!e) return WarnBoxWyx("Интерфейс. Не найдено поле ["_w + std::string(field) + "]", caption);
  if (e->typ != PNMT_Var || !e->adx)
    return WarnBoxWyx("Интерфейс. Имя ["_w + std::string(field) + "] не принадлежит полю,"_w +
                          " а относится к объекту типа "_w + StrInt(e->typ), caption);
  QYDEI* itf = As<QYDEC>(static_cast<QYOPR*>(e->adx))->itf;
  if (!itf) return WarnBoxWyx("Интерфейс. Поле ["_w + std::string(field) + "] без интерфейса"_w, caption);
  QYVEL* list;
  if (!PCalcWyx(m, ctx, rest.data(), line, list, -1, static_cast<std::int32_t>(rest.size()))) return;
  QYVEL* last = list;
  while (last && last->nxt) last = last->nxt;
  // The list is closed with a tyvNIL element. When there are no tokens that element is the list
  // itself, so fod is not left null.
  QYVEL* end = last ? AppVEL(last, tyvNIL) : NewVEL(m);
  itf->fod = list ? list : end;
}

// «G text.»: the text becomes a plain statement right after the line. False
// when the copy of a text of the line's own cannot be had.
bool GLine(QYFRE* m, QYOPR* line) {
  // For "G   f(1)." p becomes 4 and end 8, which leaves "f(1)"; the new statement's source
  // position is moved on by the same 4.
  Incl(line->ste, oprHID);
  std::int32_t p = 1;
  while (p < line->szo && line->bod[p] == ' ') ++p;
  std::int32_t end = line->szo;
  if (end > p && line->bod[end - 1] == '.') --end;
  QYOPR* s = AftOPR(m, line, oprSMP);
  if (!Lasting(m, {line->bod + p, static_cast<std::size_t>(end - p)}, s->bod)) return false;
  s->szo = end - p;
  s->inl = line->inl;
  s->oif = line->oif >= 0 ? line->oif + p : -1;
  return true;
}

// «PUBLIC a b» in a record: module constants TypeA and TypeB of value 0.
void PublicConstants(QYFRE* m, QYTYP* t, QYOPR* s) {
  Incl(s->ste, oprHID);
  const bool pub = InSet(t->ste, oprPBL);
  // Starts behind the word PUBLIC itself. In a record R, "PUBLIC a b" gives Ra and Rb, entered in
  // the module's table even when the record stands in a procedure.
  for (QYVEL* e = s->cel->nxt; e; e = e->nxt) {
    if (e->typ != tyvNAM) continue;
    const std::string name = std::string(PView(t->nam)) + std::string(VText(e));
    QYNME* entry;
    // A name that cannot be declared is passed over, and the remaining ones are still handled.
    if (!DeclName(m, m->nms, name.data(), static_cast<std::int32_t>(name.size()), nullptr, PNMT_Const, entry, pub)) continue;
    auto* d = As<QYDEC>(NOprDCL(m, t));
    d->ktyp = pvtCNS;
    d->kste |= std::uint64_t{1} << decCOP;
    d->nam = BsoText(m, name.data(), static_cast<std::int32_t>(name.size()));
    d->inl = s->inl;
    if (pub) Incl(d->ste, oprPBL);
    d->vvc = NewVELNam(m, "0");
    // The value is built as a name element and then retyped into a number.
    d->vvc->typ = tyvCNN;
    SetOwoDEC(d, nullptr, entry);
    entry->adx = d;
  }
}

// The body: every child is parsed; section lines «&field.rest» and «G text.»
// belong to the record (they are no web statements here), and in a record
// that is no class a statement «PUBLIC names» declares module constants.
bool Body(QYFRE* m, QYUSM* ctx, QYTYP* t) {
  const std::string at = ".. record-parser-error [" + Mod(m) + "].[" + std::string(PView(t->nam)) + "]";
  bool ok = true;
  // One failed child does not end the loop, so later children are parsed and logged as well; the
  // module's frcBADS flag does end it.
  for (QYOPR* n = t->fir; n && !InSet(m->frc, frcBADS);) {
    // Taken before the child is handled; POperWyx receives it by reference and may choose another
    // node to go on with.
    QYOPR* next = n->nxtO;
    if (n->typ == oprSEC && !IsOprOff(n) && n->szo > 0 && n->bod[0] == '&') {
      ExtendInterface(m, ctx, t, n);
    } else if (n->typ == oprSEC && !IsOprOff(n) && n->szo > 1 && n->bod[0] == 'G' && n->bod[1] == ' ') {
      // The sibling is read again because GLine has put a statement right after n, and that one
      // must be parsed next. On failure the old sibling stays.
      if (GLine(m, n)) next = n->nxtO;
      else ok = false;
    } else if (!POperWyx(m, ctx, n, next)) {
      ok = false;
      LogChildFail(at, n, ChildLog::Record);
    } else if (n->typ == oprSMP && !IsOprOff(n) && !InSet(t->kste, typCLS) && n->cel && n->cel->typ == tyvNAM &&
               SameKWS(VText(n->cel), "PUBLIC")) {
      // Reached after POperWyx has succeeded on the line, since the test reads its tokens in cel.
      // In a class the same line stays an ordinary statement.
      PublicConstants(m, t, n);
    }
    n = next;
  }
  return ok;
}

}  // namespace

// Ties a settings transaction to its form. Problems are shown in a box and not returned, so they
// do not fail the heading that called it.
void MakFST(QYFRE* m, QYOPR* transaction, std::string_view formName) {
  bool top;
  QYNME* e = wyxFindO(m, formName, transaction, top, false);
  if (!e) {
    if (QYOSD* d = transaction->osd) {  // a missing window is reported by the box alone
      d->err = 0;
      d->ser = nullptr;
    }
    ErrBoxWyx("Не найти формы ["_w + std::string(formName) + "] для транзакция"_w, "MakFST");
    return;
  }
  if (e->typ != PNMT_Type) {
    ErrBoxWyx("Форма ["_w + std::string(formName) + "] транзакции оказалась не структурой, а типом "_w + StrInt(e->typ), "MakFST");
    return;
  }
  auto* form = static_cast<QYTYP*>(static_cast<QYOPR*>(e->adx));
  // Must come before the cast of ctr below: that field holds a QYFOS for form types but a QYCLD
  // for classes.
  if (!InSet(form->kste, typFOS)) {
    ErrBoxWyx("Структура ["_w + std::string(formName) + "] не описывает форму"_w, "MakFST");
    return;
  }
  AddFormTrn(static_cast<QYFOS*>(form->ctr), transaction);
}

// The heading comes first, because Tail and Body rely on the name, flags and extension record it
// sets. When it fails, the type is neither parsed further nor moved.
bool PTypeWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, QYOPR*& next) {
  auto* t = As<QYTYP>(node);
  if (node->own && node->own->typ == oprWTH && (As<QYWTH>(node->own)->kste & (1u << 2))) Incl(t->kste, typITY);
  QYOPR* pro = node->own;
  while (pro && pro->typ != oprPRO) pro = pro->own;
  // A type inside a procedure, at whatever depth, is declared in the table of the nearest one.
  TQYNam* table = pro ? As<QYPRO>(pro)->nms : m->nms;
  Header header(m, ctx, t, table);
  if (!header.Run()) {
    if (!Osd(t).err) TakeOsd(t).err = 16;
    return false;
  }
  // The table may already exist with fields declared in it, so it is kept.
  if (!t->nms) t->nms = new TQYNam;
  if (t->nam && !InSet(t->kste, typFST)) RegNameIn(m, t->nms, PView(t->nam).data(), static_cast<std::int32_t>(PView(t->nam).size()), t, PNMT_SelfT);
  if (InSet(t->kste, typCLS)) RegNameIn(m, t->nms, "Self", 4, t, 27);
  else if (!InSet(t->kste, typFOS) && !t->ctr) t->ctr = NewRecExt(m);
  bool ok = Tail(m, ctx, t);
  // Body stands left of && so that it runs even when Tail has failed; the other way round its
  // children would be left unparsed.
  ok = Body(m, ctx, t) && ok;
  // a type inside a block of a procedure moves in front of that block
  if (pro && node->own != pro) {
    QYOPR* block = node;
    while (block->own != pro) block = block->own;
    // Read before the move, while node still has its old neighbours; afterwards nxtO would lead to
    // the block and the caller would go on from the wrong place.
    next = node->nxtO;
    MoveOPRBef(node, pro, block, true, !InSet(node->ste, oprELS));
  }
  if (InSet(t->kste, typIAD)) GenFisaOnce(m, node);
  return ok;
}
