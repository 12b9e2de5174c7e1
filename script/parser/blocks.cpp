// Block statements: if and try blocks with their open conditions and the
// module's initialisation section, case statements, and with-blocks with the
// form objects of settings.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/decl.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "script/parser/utils.h"

namespace {

// Copies the block's text by its length; a block without text gives an empty string.
std::string Text(const QYOPR* n) { return std::string(n->bod ? std::string_view(n->bod, n->szo) : std::string_view()); }
std::string Mod(const QYFRE* m) { return std::string(PView(m->nam)); }

// FormObject sets wthWOS on the blocks it accepts, so a block placed directly in a form object
// passes this test too, and form objects can nest to any depth the parser allows.
bool FormOwner(const QYOPR* o) {
  return o && ((o->typ == oprWTH && InSet(As<QYWTH>(o)->kste, wthWOS)) ||
               (o->typ == oprTYP && InSet(As<QYTYP>(o)->kste, typFOS)));
}

// The block describes an object of the nearest settings type.
bool FormObject(QYFRE* m, QYOPR* block, const QYVEL* name, const QYVEL* cls) {
  // Climbs over enclosing form objects to the type that collects them all, whatever the nesting
  // depth.
  QYOPR* type = block->own;
  while (type && !(type->typ == oprTYP && InSet(As<QYTYP>(type)->kste, typFOS))) type = type->own;
  if (!type) {
    WarnBoxWyx("Не найдена структура описания визуализации ?!"_w, Mod(m));
    return false;
  }
  auto* w = As<QYWTH>(block);
  QYWOS* obj = NewQYWOS(m, block);
  // Other kinds of with-block keep different objects in ext, so the wthWOS bit must be set
  // together with it: the bit tells which type ext points to.
  w->ext = obj;
  w->kste |= 1u << wthWOS;
  obj->owt = type;
  obj->vio = NewVEL(m);
  // The offset just behind the header text; -1 stands for an unknown position.
  obj->vio->oif = block->oif >= 0 ? block->oif + block->szo : -1;
  obj->nam = BslTextUp(m, name->txt, name->szt);
  if (cls) obj->prn = BslTextUp(m, cls->txt, cls->szt);
  auto* t = As<QYTYP>(type);
  if (!t->nms) t->nms = new TQYNam;
  QYNME* e = t->nms->RegNameA(obj->nam);
  if (!e) return false;
  // A second object of the same name gets the existing entry. The two are chained through prv and
  // nxt, and the entry moves on to the newest, so a third object links to the second. The rot
  // field of each leads back to the start of the chain.
  if (e->typ == PNMT_FOS && e->adx) {
    obj->prv = static_cast<QYWOS*>(e->adx);
    obj->prv->nxt = obj;
  }
  obj->rot = obj->prv ? RootWOS(obj->prv) : obj;
  e->typ = PNMT_FOS;
  e->adx = obj;
  return true;
}

// «-Type Name»: the block declares its variable in the enclosing procedure.
bool BlockVariable(QYFRE* m, QYUSM* ctx, QYOPR* node, std::int32_t& skip) {
  // For "-TBtn Ok" the blank is at 5, the type is "TBtn", the name is "Ok" and skip becomes 6, so
  // WithHeader goes on to parse just "Ok". Blanks and underscores around the name are dropped for
  // the declaration only.
  const char* h = node->bod;
  const std::int32_t n = node->szo;
  std::int32_t blank = 1;
  while (blank < n && h[blank] != ' ') ++blank;
  if (blank >= n) {
    LogWyx("Warning * PWithWyx. with ... in [" + Text(node) + "]");
    return false;
  }
  const std::string_view type(h + 1, blank - 1);
  std::string_view name(h + blank + 1, n - blank - 1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '_')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '_')) name.remove_suffix(1);
  skip = blank + 1;
  ShortStr check(name);
  if (!CheckNam(check)) {
    TakeOsd(node).err = 318;
    ErrMarkWyx(m, node, h, blank + 2, n);
    return false;
  }
  // When the climb ends, holder is the direct child of the procedure that contains this block, or
  // the block itself. The declaration is made at that level, not inside nested blocks.
  QYOPR* holder = node;
  QYOPR* pro = node->own;
  while (pro && pro->typ != oprPRO) {
    holder = pro;
    pro = pro->own;
  }
  if (!pro) {
    LogWyx("Warning * PWithWyx. nx=NIL ?!");
    return false;
  }
  QYNME* entry;
  // The name goes into the procedure's own table, so one name can't be declared by two blocks of
  // that procedure; the second is logged and its header fails.
  if (!DeclName(m, As<QYPRO>(pro)->nms, name.data(), static_cast<std::int32_t>(name.size()), nullptr, PNMT_Var, entry, false)) {
    LogWyx("Warning * PWithWyx. Повторное использование имени ["_w + std::string(name) + "]");
    return false;
  }
  auto* d = As<QYDEC>(AOprDCL(m, holder));
  d->ktyp = pvtVAR;
  d->nam = BsoText(m, name.data(), static_cast<std::int32_t>(name.size()));
  d->tps = BslText(m, type.data(), static_cast<std::int32_t>(type.size()));
  d->inl = node->inl;
  SetOwoDEC(d, pro, entry);
  entry->adx = d;
  std::int32_t len;
  QYUSM* used;
  // A standard type supplies its bounds, and the length found with it becomes the size. It may
  // also name a module that has to be in use before the variable can work.
  if (const QYSTT* std = StdTypEntry(type, len)) {
    d->fbt = std->fbt;
    d->lbt = std->lbt;
    d->zsv = len;
    if (!std->mod.empty() && !UseModWyx(m, ctx, std->mod, used, false)) return false;
  } else if (type == "TAPP") {
    if (!UseModWyx(m, ctx, "ZEZA", used, false)) return false;
    // The module entry is kept for the whole module, and its use count is raised for that extra
    // reference.
    m->vcm = used;
    if (used) ++used->qus;
  }
  return true;
}

// «+ a, b, c;»: the block a holds a new block b, which holds c and the body;
// false when the new levels do not fit in the nesting limit.
bool NestHeaders(QYFRE* m, QYOPR* node) {
  // Start and length of each header in the block's text.
  std::vector<std::pair<std::int32_t, std::int32_t>> parts;
  int depth = 0;
  bool quoted = false;
  for (std::int32_t i = 0, start = 0; i <= node->szo; ++i) {
    // A comma is assumed behind the last byte, so the last part is closed like the others, even
    // with a quote or bracket still open. "a, f(b,c)" gives the parts (0, 1) and (3, 6), as the
    // comma inside the brackets has depth 1.
    const char c = i < node->szo ? node->bod[i] : ',';
    if (c == '"') quoted = !quoted;
    if (quoted && i < node->szo) continue;
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && (depth == 0 || i == node->szo)) {
      std::int32_t a = start;
      while (a < i && node->bod[a] == ' ') ++a;
      parts.emplace_back(a, i - a);
      start = i + 1;
    }
  }
  if (parts.size() < 2) return true;
  // Asked before a block is built: "a, b, c" needs room for two more levels.
  if (!NestRoom(m, parts.size() - 1)) return false;
  std::vector<QYOPR*> body;
  // Collected first, because building the inner blocks and moving the children both change the
  // links this loop follows.
  for (QYOPR* c = As<QYWTH>(node)->fir; c; c = c->nxtO) body.push_back(c);
  QYOPR* inner = node;
  for (std::size_t k = 1; k < parts.size(); ++k) {
    QYOPR* w = ConstrWTH(m, inner, true, nullptr);
    Excl(w->ste, oprCMP);
    w->cel = nullptr;
    w->szo = parts[k].second;
    if (!Lasting(m, {node->bod + parts[k].first, static_cast<std::size_t>(w->szo)}, w->bod)) return false;
    // Every part is a slice of the one header, so its file offset is the header's plus the slice's
    // start.
    w->oif = node->oif >= 0 ? node->oif + parts[k].first : -1;
    w->inl = node->inl;
    w->uro = inner->uro + 1;
    inner = w;
  }
  for (QYOPR* c : body) {
    // The children go to the innermost block, and their level is set from their new owner.
    MoveOPR(c, inner, true, true);
    c->uro = inner->uro + 1;
  }
  // Shortened last, so a false return above leaves the header at its full length.
  node->szo = parts[0].second;
  return true;
}

// The caller must have checked that the text isn't empty, as the first byte is read at once. A
// prefix is handled first, then the rest is parsed as an expression, and the shape of the
// resulting list decides which special block this is.
bool WithHeader(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  auto* w = As<QYWTH>(node);
  std::int32_t skip = 0;
  if (node->bod[0] == '-') {
    if (!BlockVariable(m, ctx, node, skip)) return false;
  } else if (node->szo >= 7 && std::string_view(node->bod, 7) == "Source ") {
    w->kste |= 1u << wthSRC;
    // The mark is acted on at the end of PWithWyx, after the children are parsed.
    skip = 7;
  } else if (!InSet(m->frc, frcWEBU) && !InSet(m->frc, frcCSSU) && !NestHeaders(m, node)) {
    return false;
  }
  const char* h = node->bod + skip;
  const std::int32_t n = node->szo - skip;
  // The offset moves with the skipped prefix, so the elements still point to their true place in
  // the source.
  if (!PCalcWyx(m, ctx, h, node, node->cel, node->oif >= 0 ? node->oif + skip : -1, n)) return false;
  QYVEL* e = node->cel;
  if (!e || e->typ != tyvNAM) return true;
  const std::string_view first = VText(e);
  QYVEL* next = e->nxt;
  if (next && next->typ == tyvCPC) {
    if (first == "M") {
      QYVEL* a = next->bot;
      // Just the first comma at the group's own level separates the pair: M(a, b, c) gives ls1 = a
      // and ls2 = b, c. Commas in inner groups hang below bot and aren't met here.
      QYVEL* comma = a ? a->nxt : nullptr;
      while (comma && comma->typ != tyvZAP) comma = comma->nxt;
      if (!a || a->typ != tyvNAM || !comma) {
        Incl(node->ste, oprHID);
        return false;
      }
      QYWPR* pair = NewWthPair(m);
      pair->ls1 = a;
      pair->ls2 = comma->nxt;
      // Cuts the list on both sides of the comma, which then belongs to neither half.
      comma->prv->nxt = nullptr;
      if (pair->ls2) pair->ls2->prv = nullptr;
      w->ext = pair;
      w->kste |= 1u << wthPAR;
    } else if (first == "Pos") {
      w->ext = NewWthByte(m);
      w->kste |= 1u << wthPOS;
    } else if (first == "Transaction") {
      return TransactionWyx(m, ctx, node);
    } else if (SameKWS(first, "SCRIPT") && m->prg && InSet(m->prg->fpr, fprWEB)) {
      w->kste |= 1u << wthSCR;
      if (!w->nms) w->nms = new TQYNam;
    }
    return true;
  }
  if (!next) {
    if (first == "Transaction") return TransactionWyx(m, ctx, node);
    // A lone name is a form object only directly inside a form owner; elsewhere it is an ordinary
    // header.
    return !FormOwner(node->own) || FormObject(m, node, e, nullptr);
  }
  // Matches exactly four elements, as in Ok<TBtn>, where Ok is the object's name and TBtn goes to
  // prn.
  if (next->typ == tyvMEN && next->nxt && next->nxt->typ == tyvNAM && next->nxt->nxt && next->nxt->nxt->typ == tyvBOL &&
      !next->nxt->nxt->nxt) {
    if (FormOwner(node->own)) return FormObject(m, node, e, next->nxt);
    WarnBoxWyx("PWithWyx. Некорректное вложение настройки ["_w + Text(node) + "]", Mod(m));
    // The misplaced setting is reported, but the header still counts as parsed.
    LogWyx("Warning * PWithWyx. Некорректное вложение настройки ["_w + Text(node) + "]");
  }
  return true;
}

// An if whose condition is an open statement, «-Src(...):Mode H ...» or its
// negation «~ -Src...», runs its branch when the source opened (the else-branch
// for the negation); the open goes in front of the if and its state variable is
// the condition. False when the text is no such statement: it is then a plain
// condition. ok := the open statement's result.
bool OpenCondition(QYFRE* m, QYUSM* ctx, QYOPR* node, bool& ok) {
  auto* f = As<QYIFU>(node);
  const std::string_view text(node->bod, node->szo);
  const bool negated = text.size() > 3 && text.starts_with("~ -");
  if (!negated && !text.starts_with('-')) return false;
  const std::size_t at = negated ? 3 : 1;
  const std::int32_t rest = static_cast<std::int32_t>(text.size() - at);
  const NameStop name = NameEnd(text.data() + at, rest);
  // A name directly followed by a bracket or colon marks an open statement. Text such as "-x+1" is
  // left to the expression parser.
  if (name.stop <= 0 || (text[at + name.stop] != '(' && text[at + name.stop] != ':')) return false;
  ok = POpenWyx(m, ctx, node, f->opn, name.stop, rest, text.data() + at);
  auto* o = As<QYOPN>(f->opn);
  if (ok) o->ifo = f;
  Excl(node->ste, oprNIL);
  if (negated) Incl(f->kste, ifsNOPN);
  // The condition becomes a single name element, so PIfWyx doesn't parse this text as an
  // expression.
  if (o->dco) node->cel = NewVELNam(m, PView(As<QYDEC>(o->dco)->nam));
  return true;
}

// The open of the condition is closed at the end of the branch it guards;
// an empty branch leaves it without a close.
void CloseCondition(QYFRE* m, QYIFU* f) {
  // With the negation the source is open in the else-branch, so the close belongs at that end.
  QYOPR*& last = InSet(f->kste, ifsNOPN) ? f->lse : f->lst;
  if (last) GetOpenOPX(m, last, f->opn);
  Incl(As<QYOPN>(f->opn)->kste, opnIFU);
}

}  // namespace

// Walks backwards from the last statement, so the latest open is handled first. Opens in nested
// blocks aren't met, because only siblings are followed.
void CloseOpens(QYFRE* m, QYOPR* last, QYOPR*& anchor) {
  for (QYOPR* n = last; n; n = n->prvO)
    if (n->typ == oprOPN) GetOpenOPX(m, anchor, n);
}

bool PIfWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  auto* f = As<QYIFU>(node);
  bool ok = true;
  // Module-level text loses its trailing blanks first, so that "INITIAL  " still matches the
  // keyword.
  if (!node->own)
    while (node->szo > 0 && node->bod[node->szo - 1] == ' ') --node->szo;
  if (!node->own && SameKW(node->bod, node->szo, "INITIAL")) {
    Incl(f->kste, ifsInit);
    // After the warning the first section stays the module's initialisation.
    if (m->ifi) WarnBoxWyx("Повторная секция инициализации модуля"_w + std::string(kWyxBoxEnd), Mod(m));
    else m->ifi = node;
  } else if (!InSet(f->kste, ifsTRY) && !OpenCondition(m, ctx, node, ok)) {
    ok = PCalcWyx(m, ctx, node->bod, node, node->cel, -1, node->szo);
  }
  const std::string at = "[" + Mod(m) + "].[" + Text(node) + "]";
  // ifsELSE tells which branch is being worked on. It has to be switched before each ParseList and
  // each CloseOpens, so that it agrees with the list passed.
  Excl(f->kste, ifsELSE);
  // ParseList stands before ok in the condition, so the branch is parsed, and its errors reported,
  // even when the header failed.
  ok = ParseList(m, ctx, f->fir, ".. if-parser-error " + at, ChildLog::If) && ok;
  Incl(f->kste, ifsELSE);
  ok = ParseList(m, ctx, f->fer, ".. if(else)-parser-error " + at, ChildLog::If) && ok;
  Excl(f->kste, ifsELSE);
  CloseOpens(m, f->lst, f->lst);
  Incl(f->kste, ifsELSE);
  CloseOpens(m, f->lse, f->lse);
  // Comes after both CloseOpens calls, so opens made inside the branch are dealt with before the
  // one that guards it.
  if (f->opn) CloseCondition(m, f);
  return ok;
}

bool PCaseWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  if (node->own && node->own->typ == oprTYP) As<QYCAS>(node)->kste |= 1u;
  bool ok = PCalcWyx(m, ctx, node->bod, node, node->cel, node->oif, node->szo);
  const std::string at = ".. case-parser-error [" + Mod(m) + "].[" + Text(node) + "]";
  return ParseList(m, ctx, As<QYCAS>(node)->fir, at, ChildLog::Driver) && ok;
}

bool PWithWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  auto* w = As<QYWTH>(node);
  bool ok = node->szo > 0;
  if (ok && !(w->kste & (1u << 2))) ok = WithHeader(m, ctx, node);
  // These blocks skip the header parse. The flag is read once, so the decrement and increment of
  // iot stay balanced even if kste changes while the children are parsed.
  const bool typeBlock = w->kste & (1u << 2);
  if (typeBlock) --m->iot;
  ok = ParseList(m, ctx, w->fir, ".. with-parser-error [" + Mod(m) + "].[" + Text(node) + "]]", ChildLog::With) && ok;
  if (typeBlock) ++m->iot;
  CloseOpens(m, w->lst, w->lst);
  if (InSet(w->kste, wthSRC) && node->own) {
    // a «Source» block hands its children to its owner, right after itself
    std::vector<QYOPR*> body;
    // Moving a child rewrites its sibling links, so the list is copied before the first move.
    for (QYOPR* c = w->fir; c; c = c->nxtO) body.push_back(c);
    QYOPR* after = node;
    for (QYOPR* c : body) {
      MoveOPRBef(c, node->own, after->nxtO, !InSet(node->ste, oprELS), true);
      // The next child goes behind this one: with children c1 and c2 the owner's list reads node,
      // c1, c2.
      after = c;
    }
    // The emptied block stays in the tree but is hidden.
    Incl(node->ste, oprHID);
  }
  return ok;
}
