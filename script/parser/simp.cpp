// Plain statements: hidden, exit, jump, label and cluster forms, keyword
// statements, expressions and assignments.
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/module.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/clus.h"
#include "script/parser/data.h"
#include "script/parser/decl.h"
#include "script/parser/direct.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "script/parser/prop.h"
#include "script/parser/siblings.h"
#include "script/parser/utils.h"

namespace {

// A null o gives false, so the owner of a top-level statement can be passed unchecked.
bool IsType(const QYOPR* o, QYTYC flag) { return o && o->typ == oprTYP && InSet(As<QYTYP>(o)->kste, flag); }

// The climb starts at the owner, so node itself is not considered; null means that no procedure
// encloses it.
QYOPR* Procedure(QYOPR* node) {
  QYOPR* o = node->own;
  while (o && o->typ != oprPRO) o = o->own;
  return o;
}

// A negative oif marks text without a source position and must stay -1 under any shift: oif 40
// with pos 3 gives 43, oif -1 gives -1.
std::int32_t At(const QYOPR* node, std::int32_t pos) { return node->oif >= 0 ? node->oif + pos : -1; }

// base is the source position of text[0], or -1 when there is none to give. The parsed values come
// back through list.
bool Calc(QYFRE* m, QYUSM* ctx, QYOPR* node, const char* text, std::int32_t n, std::int32_t base, QYVEL*& list) {
  return PCalcWyx(m, ctx, text, node, list, base, n);
}

// Decides how Assignment stores a target: a plain name goes into vrn, anything else is parsed into
// the list vel.
bool PlainName(std::string_view s) {
  if (s.empty() || IsDigitW(s[0])) return false;
  for (char c : s)
    if (!IsNamChar(c)) return false;
  return true;
}

// The function's result variable named by a statement flagged oprPRR.
bool ResultVariable(QYFRE* m, QYOPR* node, std::string_view name) {
  QYOPR* pro = Procedure(node);
  // Outside a procedure this is only logged; the true result keeps the caller from refusing the
  // statement.
  if (!pro) {
    LogWyx("Перменная-результат не относится к функции ?! "_w + std::string(PView(m->nam)));
    return true;
  }
  const QYDCX dc = DeclContext(m, node);
  QYNME* entry;
  if (!DeclName(m, dc.table, name.data(), static_cast<std::int32_t>(name.size()), nullptr, PNMT_Var, entry, false)) {
    // The name is already taken. That is accepted when the module's nch entry is of kind
    // PNMT_PrcR, and no second declaration is made; otherwise the statement gets error 2.
    if (m->nch && m->nch->typ == PNMT_PrcR) return true;  // the function's own "Result"
    TakeOsd(node).err = 2;
    return false;
  }
  // Inside a transaction block the name is also entered in the transaction's own table, which
  // DeclContext hands over as dc.second.
  if (dc.second) RegNameIn(m, dc.second, name.data(), static_cast<std::int32_t>(name.size()), nullptr, PNMT_Var);
  auto* p = As<QYPRO>(pro);
  auto* d = As<QYDEC>(AOprDCL(m, dc.before));
  d->ktyp = pvtVAR;
  d->kste |= std::uint64_t{1} << decPRR;
  d->nam = BsoText(m, name.data(), static_cast<std::int32_t>(name.size()));
  // The variable takes its type from the procedure's return type: fbr, zsv and tyr are copied over
  // together.
  d->fbt = p->fbr;
  d->zsv = p->zsv;
  d->tps = p->tyr;
  d->inl = node->inl;
  SetOwoDEC(d, pro, entry);
  // The name entry and the procedure's dru must both lead to this declaration, so later look-ups
  // by name or through the function meet the same node.
  entry->adx = d;
  p->dru = d;
  return true;
}

// «Left = Right»: one assignment node per target, each with its own value list.
bool Assignment(QYFRE* m, QYUSM* ctx, QYOPR* node, std::int32_t eq, std::int32_t leftEnd) {
  const char* t = node->bod;
  const std::int32_t n = node->szo;
  const std::string_view right(t + eq + 1, n - eq - 1);
  const std::string_view rtrim = TrimView(right);
  // The closing bracket is cut off and the target appended as a last argument: «s=CS(x)» becomes
  // «CS(x,s)».
  if (rtrim.size() >= 3 && SameKW(rtrim.data(), 3, "CS(") && t[n - 1] == ')') {
    // «Left=CS(x)» is the call «CS(x,Left)»
    const std::string call = std::string(rtrim.substr(0, rtrim.size() - 1)) + "," + std::string(TrimView({t, static_cast<std::size_t>(leftEnd)})) + ")";
    char* copy = CopyTextQYFRE(m, call);
    if (!copy) return false;
    // The changed bod pointer is how General learns of the rewriting, and oif drops to -1 because
    // the new text no longer matches the source character by character.
    node->bod = copy;
    node->szo = static_cast<std::int32_t>(call.size());
    node->oif = -1;
    return true;  // the caller parses the rewritten text as an expression
  }
  std::vector<std::string_view> targets;
  int depth = 0;
  bool quoted = false;
  // The loop runs one step past the left side and treats that step as a separator, so the last
  // target is pushed too. For «a'b=5» leftEnd is 3: i=1 pushes «a», i=3 pushes «b». The list is
  // therefore never empty, which targets.back() below relies on.
  for (std::int32_t i = 0, start = 0; i <= leftEnd; ++i) {
    const char c = i < leftEnd ? t[i] : '\'';
    if (c == '"') quoted = !quoted;
    if (quoted && i < leftEnd) continue;
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    // An apostrophe inside brackets belongs to an index or a call and does not split the targets;
    // the closing step splits whatever the depth.
    if (c == '\'' && (depth == 0 || i == leftEnd)) {
      targets.push_back(TrimView({t + start, static_cast<std::size_t>(i - start)}));
      start = i + 1;
    }
  }
  const char* value;
  if (!Lasting(m, right, value)) return false;
  QYOPR* after = node;
  bool ok = true;
  for (std::string_view target : targets) {
    auto* mov = As<QYMOV>(InsMOV(m, after, false, static_cast<std::int32_t>(right.size()), value, nullptr));
    // Each new assignment is inserted relative to the one before it, not to node, which keeps the
    // targets in their written order.
    after = mov;
    mov->oif = At(node, eq + 1);
    if (PlainName(target)) {
      mov->vrn = BslText(m, target.data(), static_cast<std::int32_t>(target.size()));
    } else if (!target.empty()) {
      // target is a view into t, so the pointer difference is its offset in the statement and
      // gives the parser the right source position.
      const std::int32_t at = static_cast<std::int32_t>(target.data() - t);
      if (!Calc(m, ctx, node, target.data(), static_cast<std::int32_t>(target.size()), At(node, at), mov->vel)) ok = false;
    }
    // Reached by an empty target, as in «a'=5», or by one whose parse left no list. The
    // assignments inserted for earlier targets stay in the tree.
    if (!mov->vrn && !mov->vel) {
      LogWyx("Warning * PSimpWyx. Не определена переменная результата MOV ["_w + std::string(t, n) + "]. " +
             std::string(PView(m->nam)));
      return false;
    }
    // The value text is shared by all targets but parsed anew for each, so no two assignments own
    // the same value list. A failure is kept in ok and the loop goes on to the other targets.
    if (!Calc(m, ctx, node, value, static_cast<std::int32_t>(right.size()), mov->oif, mov->cel)) ok = false;
  }
  if (ok && InSet(node->ste, oprPRR) && PlainName(targets.back()) && !ResultVariable(m, node, targets.back())) ok = false;
  // The inserted assignments stand for the statement from here on, so the original is marked even
  // if one of the parses failed.
  Incl(node->ste, oprNIL);
  return ok;
}

// Whether an assignment may stand where node stands; interface statements of a
// record's field are expressions instead (interface := true).
bool AssignAllowed(QYFRE* m, QYOPR* node, bool& interface) {
  interface = false;
  // child trails one level below o, so that DeclBefore searches the list of o itself for what
  // stands before the branch holding node.
  for (QYOPR *child = node, *o = node->own; o; child = o, o = o->own) {
    if (o->typ == oprPRO || IsType(o, typFOS)) return true;
    if (o->typ == oprIFU && InSet(As<QYIFU>(o)->kste, ifsInit)) return true;
    if (o->typ == oprWTH && (InSet(As<QYWTH>(o)->kste, wthWOS) || InSet(m->frc, frcCSSU))) return true;
    if (o->typ == oprTYP)
      if (const QYOPR* d = DeclBefore(child)) {
        // The nearest declaration settles the question: with an interface the text is to be read
        // as an expression, without one it is refused. Both return false, so the caller must look
        // at interface as well. A record with no earlier declaration lets the climb go on.
        interface = As<QYDEC>(d)->itf != nullptr;
        return false;
      }
  }
  return false;
}

// Scans for the first keyword or equals sign outside quotes and brackets, then takes one of two
// ways: an assignment goes to Assignment, everything else is parsed as an expression into
// node->cel. An assignment rewritten into a CS call passes through both.
bool General(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  const char* t = node->bod;
  std::int32_t n = node->szo;
  int depth = 0;
  bool quoted = false, keyword = true;
  std::int32_t eq = -1, leftEnd = -1;
  QYUSM* strada = nullptr;
  for (std::int32_t i = 0; i < n; ++i) {
    const char c = t[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[') ++depth;
    // A closing bracket without an opening one is reported at its own place, counted from 1.
    if ((c == ')' || c == ']') && --depth < 0) {
      TakeOsd(node).err = 319;
      ErrMarkWyx(m, node, t, i + 1, n);
      return false;
    }
    if (depth) continue;
    // Only the text before the first blank outside quotes and brackets can be a keyword; keyword
    // is cleared so that later blanks are not tried.
    if (c == ' ' && keyword) {
      keyword = false;
      const std::string_view word(t, i);
      QYUSM* e;
      if (word == "sql") {
        node->vop = 1;
        // The second module is kept in strada, because it can be attached to the first value only
        // after the expression is parsed.
        if (!UseModWyx(m, ctx, "KRTTI", e, false) || !UseModWyx(m, ctx, "STRADA", strada, true)) return false;
      } else if (word == "Transaction") {
        node->vop = 10;
        if (!UseModWyx(m, ctx, "NyrBAS", e, false)) return false;
      } else if (word == "Sort") {
        node->vop = 11;
        if (!UseModWyx(m, ctx, "SORTX", e, false)) return false;
      } else if (word == "Source-flags") {
        node->vop = 13;
        // «Source-flags» has 12 characters; t and n move past it so that only the flags are
        // parsed, while node->bod keeps the whole text.
        t += 12;
        n -= 12;
      }
      // A keyword ends the scan, so an equals sign later in an SQL text is not taken for an
      // assignment, and its brackets are not counted here.
      if (node->vop) break;
    }
    if (c == '=') {
      std::int32_t b = i;
      while (b > 0 && t[b - 1] == ' ') --b;
      // «==>» and «<==» are operators of their own, and «+=» and «-=» are left to the expression
      // parser; in these cases eq stays -1. In «x := 1» eq is 3 and leftEnd 2, so the target is
      // «x» without the colon.
      if (i + 2 < n && t[i + 1] == '=' && t[i + 2] == '>') node->vop = 7;
      else if (i > 0 && t[i - 1] == '<' && i + 1 < n && t[i + 1] == '=') node->vop = 8;
      else if (!(b > 0 && (t[b - 1] == '+' || t[b - 1] == '-'))) {
        eq = i;
        leftEnd = b > 0 && t[b - 1] == ':' ? b - 1 : i;  // «x := 1»: the colon belongs to the operator
      }
      break;
    }
  }
  // This matters when the scan ran to the end. After a stop at an equals sign depth is 0, and the
  // brackets to its right have not been counted.
  if (!node->vop && (depth != 0 || quoted)) {
    TakeOsd(node).err = 319;
    ErrMarkWyx(m, node, t, n, n);
    return false;
  }
  if (eq >= 0) {
    bool interface;
    // A module with frcCREF set takes assignments anywhere; otherwise a place that is neither
    // allowed nor an interface field is refused.
    if (!AssignAllowed(m, node, interface) && !interface && !InSet(m->frc, frcCREF)) {
      PSimpWarn(m, node, "присвоение на уровне модуля невозможно ["_w + std::string(t, n) + "]");
      return false;
    }
    if (!interface) {
      const char* before = node->bod;
      if (!Assignment(m, ctx, node, eq, leftEnd)) return false;
      // An unchanged pointer means that assignment nodes were made and nothing is left to parse; a
      // new one means the CS call, which goes on below as an expression.
      if (node->bod == before) return true;
      t = node->bod;  // rewritten into a call
      n = node->szo;
    }
  }
  QYOPR* own = node->own;
  if (IsType(own, typCLS) && (SameKW(t, n, "PRIVATE") || SameKW(t, n, "PROTECTED") || SameKW(t, n, "PUBLISHED") ||
                              SameKW(t, n, "PUBLIC")))
    node->vop = SameKW(t, n, "PRIVATE") ? 3 : SameKW(t, n, "PROTECTED") ? 4 : SameKW(t, n, "PUBLISHED") ? 6 : 5;
  // With oif 100 the flags after «Source-flags» start at 112. For other statements t is node->bod,
  // whose oif is already -1 if the text was rewritten.
  const std::int32_t base = node->vop == 13 ? At(node, 12) : (t == node->bod ? node->oif : -1);
  if (!Calc(m, ctx, node, t, n, base, node->cel)) {
    if (node->vop == 1) LogWyx("error. sql-vels. См. выше"_w);
    return false;
  }
  QYVEL* first = node->cel;
  if (node->vop == 13) {
    // The flags are kept by the module, so the statement itself is hidden once they are parsed.
    m->ssfL = first;
    Incl(node->ste, oprHID);
  } else if (node->vop == 1 && first) {
    first->mds = strada;
  }
  // A single value in a statement flagged oprPRR names the result variable: it turns into a
  // declaration and leaves no expression to run.
  if (InSet(node->ste, oprPRR) && first && !first->nxt) {
    Incl(node->ste, oprNIL);
    return ResultVariable(m, node, VText(first));
  }
  if (first && first->typ == tyvNAM && IsType(own, typCLS) && SameKWS(VText(first), "PROPERTY")) {
    Incl(node->ste, oprNIL);
    // PPropWyx gets the values after the word PROPERTY; the statement is marked oprNIL whatever it
    // returns.
    return PPropWyx(m, node, first->nxt, As<QYTYP>(own));
  }
  if (first && first->typ == tyvNAM && IsType(own, typFOS) && SameKWS(VText(first), "PROPERTYNEST")) {
    // Records the source position just behind this statement, or -1 if the statement has none.
    if (auto* ext = static_cast<QYFOS*>(As<QYTYP>(own)->ctr); ext && ext->fve) ext->fve->oif = At(node, node->szo);
    Incl(node->ste, oprNIL);
  }
  return true;
}

bool Exit(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  QYOPR* pro = Procedure(node);
  if (!pro) {
    LogWyx("Warning * PSimpWyx. Оператор выхода из процедуры вне какой-либо процедуры. "_w + std::string(PView(m->nam)));
    return false;
  }
  node->vop = 2;
  // A bare «=» leaves the procedure without setting a value.
  if (node->szo <= 1) return true;
  const char* value;
  if (!Lasting(m, std::string_view(node->bod + 1, node->szo - 1), value)) return false;
  // The value is handed back by an assignment to the procedure's own name: «=x+1» in F assigns
  // «x+1» to F. Its text starts one character into the statement, hence At(node, 1).
  auto* mov = As<QYMOV>(InsMOV(m, node, true, node->szo - 1, value, As<QYPRO>(pro)->nam));
  mov->oif = At(node, 1);
  return Calc(m, ctx, node, mov->bod, mov->szo, mov->oif, mov->cel);
}

// Reads «^name» as a jump and «^^name» as a break, each with an optional bracketed group of
// statements. The group's statements and the jump become nodes of their own, after which the
// original is marked oprNIL.
bool Jump(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  const char* t = node->bod;
  const std::int32_t n = node->szo;
  const bool brk = n > 1 && t[1] == '^';
  std::int32_t p = brk ? 2 : 1;
  const std::int32_t nameAt = p;
  // A jump needs a name that starts with a letter or an underscore; after «^^» the name may be
  // absent.
  if (!brk && (p >= n || !(IsLatin(t[p]) || t[p] == '_' || t[p] == kUnderByte))) {
    TakeOsd(node).err = 323;
    return false;
  }
  while (p < n && IsNamChar(t[p])) ++p;
  const std::string_view name(t + nameAt, p - nameAt);
  if (brk) {
    QYOPR* loop = node->own;
    while (loop && loop->typ != oprFOR) loop = loop->own;
    if (!loop) {
      TakeOsd(node).err = 322;
      return false;
    }
  }
  while (p < n && t[p] == ' ') ++p;
  if (p < n) {
    QYVEL* rest;
    if (!Calc(m, ctx, node, t + p, n - p, At(node, p), rest)) return false;
    // Only one bracketed group may follow the name; any other text, or something behind the group,
    // is error 321.
    if (!rest || rest->nxt || rest->typ != tyvCPC) {
      TakeOsd(node).err = 321;
      return false;
    }
    // each item of the group: «target = value» or a plain statement
    for (QYVEL* e = rest->bot; e;) {
      QYVEL* last = e;
      while (last->nxt && last->nxt->typ != tyvZAP) last = last->nxt;
      // The txt of a string value starts behind its opening quote, so the quotes are added back:
      // with txt at offset 5 and szt 2 the item spans offsets 4 to 8.
      const char* from = e->typ == tyvSTR ? e->txt - 1 : e->txt;
      const char* to = last->typ == tyvSTR ? last->txt + last->szt + 1 : last->txt + last->zif;
      // The item is cut out of the statement text by these pointers, which is meaningful only if
      // both lie within it.
      if (from < t || to > t + n || to < from) {
        TakeOsd(node).err = 321;
        return false;
      }
      const std::string_view item(from, to - from);
      const std::size_t eqAt = item.find('=');
      // An item starting with an equals sign only brings a warning; no node is made and the next
      // item follows.
      if (!item.empty() && item[0] == '=') {
        WarnBoxWyx("exit ...", PView(m->nam));
      } else if (eqAt != std::string_view::npos && eqAt > 0 && item[eqAt - 1] != '+' && item[eqAt - 1] != '-') {
        // The first equals sign splits the item. With + or - in front of it the item is kept whole
        // and becomes a plain statement below.
        const std::string_view target = TrimView(item.substr(0, eqAt));
        const char* at;
        if (!Lasting(m, item.substr(eqAt + 1), at)) return false;
        const std::string_view value(at, at ? item.size() - eqAt - 1 : 0);
        auto* mov = As<QYMOV>(InsMOV(m, node, true, static_cast<std::int32_t>(value.size()), value.data(),
                                     BslText(m, target.data(), static_cast<std::int32_t>(target.size()))));
        if (!Calc(m, ctx, node, value.data(), static_cast<std::int32_t>(value.size()), -1, mov->cel)) return false;
      } else {
        QYOPR* s = ForSMP(m, node, nullptr);
        if (!Lasting(m, item, s->bod)) return false;
        s->szo = static_cast<std::int32_t>(item.size());
        if (!Calc(m, ctx, s, s->bod, s->szo, -1, s->cel)) return false;
      }
      // last->nxt is the comma, so the next item starts one value further; at the end of the group
      // e becomes null.
      e = last->nxt ? last->nxt->nxt : nullptr;
    }
  }
  const char* label;
  if (!Lasting(m, name, label)) return false;
  QYOPR* jump = ForOpr(m, node, brk ? oprBRK : oprJMP);
  jump->bod = label;
  jump->szo = static_cast<std::int32_t>(name.size());
  jump->inl = node->inl;
  if (!brk) {
    ShortStr check(name);
    if (!CheckNam(check)) {
      TakeOsd(node).err = 318;
      ErrMarkWyx(m, node, t, nameAt + 1, n);
      return false;
    }
    // Only lopFOR loops count. A jump naming the variable of the nearest one becomes a break;
    // naming an outer one brings a warning and stays a jump. With j nested in i, «^j» breaks and
    // «^i» jumps.
    bool innermost = true;
    for (QYOPR* o = node->own; o; o = o->own) {
      if (o->typ != oprFOR || As<QYFOR>(o)->ktyp != lopFOR) continue;
      if (CmpSSI(PView(As<QYFOR>(o)->fvr), name) == 0) {
        if (innermost) jump->typ = oprBRK;
        else LogWyx("Warning * PSimpWyx. break для внешнего цикла не сделан по переменной ["_w + std::string(name) + "]");
        break;
      }
      innermost = false;
    }
  }
  Incl(node->ste, oprNIL);
  return true;
}

bool Section(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  const char* t = node->bod;
  const std::int32_t n = node->szo;
  std::int32_t w = 1;
  while (w < n && t[w] != ' ') ++w;
  const std::string_view word(t + 1, w - 1);
  // Inside a procedure a colon and one word with nothing after it are a label; with text behind
  // the word the section forms below are tried.
  if (w >= n && w > 1 && Procedure(node)) {  // a label
    ShortStr check(word);
    if (!CheckNam(check)) {
      TakeOsd(node).err = 318;
      ErrMarkWyx(m, node, t, 2, n);
      return false;
    }
    const QYDCX dc = DeclContext(m, node);
    QYNME* entry;
    if (!DeclName(m, dc.table, word.data(), static_cast<std::int32_t>(word.size()), nullptr, PNMT_Label, entry, false)) {
      TakeOsd(node).err = 2;
      return false;
    }
    auto* d = As<QYDEC>(AOprDCL(m, dc.before));
    d->ktyp = pvtLAB;
    d->nam = BsoText(m, word.data(), static_cast<std::int32_t>(word.size()));
    d->inl = node->inl;
    SetOwoDEC(d, Procedure(node), entry);
    entry->adx = d;
    // The statement turns into a reference to the declaration, linked through cxr, and so still
    // marks the label's place in the list.
    node->typ = oprREF;
    TakeOsd(node).cxr = d;
    // The colon is dropped, and bod, szo and oif must move together: «:L1» with size 3 at 50
    // becomes «L1» with size 2 at 51.
    ++node->bod;
    --node->szo;
    if (node->oif >= 0) ++node->oif;
    return true;
  }
  // The section text starts behind the word and its blank: in «:CLUSTER X» w is 8 and n is 10,
  // which leaves one character.
  if (w < n && word == "CLUSTER" && !node->own) return PClusWyx(m, ctx, t + w + 1, node, n - w - 1);
  if (w < n && node->own && node->own->typ == oprTYP) {
    // record sections; the statement is hidden afterwards
    static constexpr std::string_view kDataWords[] = {"INDEX", "LAB", "DATA", "ALIAS", "TEMP", "CURSOR"};
    // The index k tells PDataWyx which section it reads, so the order of kDataWords must agree
    // with what that function expects.
    for (std::int32_t k = 0; k < 6; ++k)
      if (word == kDataWords[k]) {
        const bool ok = PDataWyx(m, ctx, t + w + 1, k, node, n - w - 1);
        Incl(node->ste, oprHID);
        return ok;
      }
    if (word == "KEYS" || word == "BANK" || word == "FROM") {
      // KEYS and BANK are accepted and hidden without parsing; only FROM is read further.
      const bool ok = word != "FROM" || PFromWyx(m, ctx, node, t + w + 1, n - w - 1);
      Incl(node->ste, oprHID);
      return ok;
    }
  }
  if (n > 3 && (t[1] == 'I' || t[1] == 'O') && t[2] == ' ' && node->own && node->own->typ == oprCSA) {
    std::int32_t p = 2;
    while (p < n && t[p] == ' ') ++p;
    if (p < n && t[p] != '*') {
      QYOPR* marker = ForSMP(m, node, nullptr);
      marker->cel = NewVEL(m);
      marker->cel->typ = tyvDCC;
      marker->cel->txt = ":";
      marker->cel->szt = 1;
      QYVEL* letter = AppVELTxt(marker->cel, t + 1, 1);
      AppVELTxt(letter, "*", 1)->typ = tyvMUL;
      node->bod += p;
      node->szo -= p;
      if (node->oif >= 0) node->oif += p;
      return PSimpWyx(m, ctx, node);
    }
  }
  return General(m, ctx, node);
}

}  // namespace

void PSimpWarn(QYFRE* m, QYOPR* node, std::string_view text) {
  LogWyx("Warning * PSimpWyx. " + std::string(text));
  // The log line is written in any case; the error is entered in the program only if the module
  // belongs to one.
  if (m->prg) ErrModPRG(m->prg, m, node->inl, "Простой Оператор: "_w + std::string(text));
}

// Finds where a name declared at node belongs: the first climb picks the name table, the second
// the statement at which the declaration is inserted.
QYDCX DeclContext(QYFRE* m, QYOPR* node) {
  QYDCX dc{m->nms, nullptr, node};
  for (QYOPR* o = node->own; o; o = o->own) {
    if (o->typ == oprPRO) {
      dc.table = As<QYPRO>(o)->nms;
      break;
    }
    if (o->typ == oprWTH && InSet(As<QYWTH>(o)->kste, wthSCR)) {
      dc.table = As<QYWTH>(o)->nms;
      break;
    }
    // The nearest transaction block supplies a second table, and the climb goes on because the
    // main table is still to be found.
    if (o->typ == oprWTH && InSet(As<QYWTH>(o)->kste, wthTRD) && !dc.second && As<QYWTH>(o)->ext)
      dc.second = static_cast<QYTRD*>(As<QYWTH>(o)->ext)->nms;
    if (o->typ == oprTYP) {
      dc.table = As<QYTYP>(o)->nms;
      break;
    }
  }
  for (QYOPR* o = node->own; o && o->typ != oprPRO; o = o->own) {
    const bool variant = o->typ == oprCSA && o->own && o->own->typ == oprCAS && (As<QYCAS>(o->own)->kste & 1u);
    if (variant || (o->typ == oprWTH && InSet(As<QYWTH>(o)->kste, wthSCR))) {
      dc.before = node;
    } else if (o->typ == oprTYP) {  // fields stay in their record or class
      dc.before = node;
      break;
    } else {
      // An ordinary block passes the declaration outward: for a statement in a loop inside an if,
      // before ends up as the if, the statement directly in the procedure's list.
      dc.before = o;
    }
  }
  return dc;
}

bool PSimpWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  if (node->szo <= 0) return true;
  switch (node->bod[0]) {
    case '-': case '\x92':
      return PDeclWyx(m, ctx, node);
    case '+':
      if (node->own && node->own->typ == oprTYP) {
        // PFieldWyx sets general when the text is no field after all; its own result is then
        // ignored.
        bool general;
        const bool ok = PFieldWyx(m, ctx, node, general);
        return general ? General(m, ctx, node) : ok;
      }
      return General(m, ctx, node);
    case '*':
      Incl(node->ste, oprHID);
      return true;
    case ':':
      return Section(m, ctx, node);
    case '#':
      // A directive that PDirectWyx does not accept is tried again as an ordinary statement.
      return PDirectWyx(m, ctx, node) || General(m, ctx, node);
    case '=':
      return Exit(m, ctx, node);
    case '^':
      return Jump(m, ctx, node);
    default:
      // Statements flagged oprSIP skip General's scan, so an equals sign in them is left to the
      // expression parser.
      if (InSet(node->ste, oprSIP)) return Calc(m, ctx, node, node->bod, node->szo, node->oif, node->cel);
      return General(m, ctx, node);
  }
}
