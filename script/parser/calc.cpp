// The expression parser: tokens, groups, defines, qualifiers, implicit variables.
#include "script/parser/calc.h"

#include <string>

#include "foundation/cp1251.h"
#include "script/core/errtext.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"
#include "script/parser/moduse.h"
#include "script/parser/sectline.h"
#include "script/parser/utils.h"

namespace {

// Ends a module qualifier in front of a name, as in Mod`Name.
constexpr char kBackquote = '\x60';

// A semicolon belongs to a word, so "a;b" reaches Name in one piece.
bool IsNameByte(char c) { return IsNamChar(c) || c == ';'; }
bool IsHexDigitW(char c) { return IsDigitW(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// True only while the bracket is unclosed: Close changes the kind to tyvCPC or tyvCPQ.
bool IsOpen(const QYVEL* e) { return e && (e->typ == tyvOPC || e->typ == tyvOPQ); }

// An operator word and the value kind it becomes.
struct WordOp {
  std::string_view word;
  QYTYV kind;
};
constexpr WordOp kWordOps[] = {
    {"AND", tyvAND}, {"OR", tyvORR},  {"DIV", tyvDCC},   {"MOD", tyvMOD}, {"XOR", tyvXOR},       {"NOT", tyvNOT},
    {"SHL", tyvSHL}, {"SHR", tyvSHR}, {"IN", tyvWIN},    {"IS", tyvWIS},  {"AS", tyvWAS},        {"RAISE", tyvRAI},
    {"INHERITED", tyvINH}, {"CONTINUE", tyvCON},
};

// Single operator characters and their kinds; 0 for a character that is none.
QYTYV OpKind(char c) {
  // Characters and words share kinds: ':' gives the same one as DIV, '$' as MOD and '\\' as OR, so
  // users of the list need not tell the spellings apart.
  switch (c) {
    case '+': return tyvADD;
    case '-': return tyvSUB;
    case '*': return tyvMUL;
    case '/': return tyvDIV;
    case ':': return tyvDCC;
    case '$': return tyvMOD;
    case '%': return tyvPERC;
    case '&': return tyvAND;
    case '\\': return tyvORR;
    case '~': return tyvNOT;
    case '!': return tyvVOS;
    case '#': return tyvNEQ;
    case '=': return tyvEQU;
    case '<': return tyvMEN;
    case '>': return tyvBOL;
    case '^': return tyvPNT;
    case ',': return tyvZAP;
    case kBackquote: return tyvNOA;
    case '.': return tyvFLD;
    case '\x85': return tyv133;
    case '\x8C': return tyv140;
    case '\x8E': return tyvBLQ;
    case '\x8F': return tyvMNQ;
    case '\x92': return tyv146;
    case '\x97': return tyvQRT;
    default: return tyvNIL;
  }
}

// The kind a pair makes when c follows an element of kind first; 0 for none.
QYTYV PairKind(std::uint8_t first, char c) {
  // No result of a pair is the first half of another, so an operator never grows beyond two
  // characters. "<>", "!=" and a single '#' all end as tyvNEQ.
  if (first == tyvDIV && c == '/') return tyvDSL;
  if (first == tyvVOS && c == '=') return tyvNEQ;
  if (first == tyvMEN && c == '=') return tyvMNQ;
  if (first == tyvBOL && c == '=') return tyvBLQ;
  if (first == tyvMEN && c == '>') return tyvNEQ;
  if (first == tyvFLD && c == '.') return tyvDTP;
  return tyvNIL;
}

// What one parse shares through its define expansions: the groups open, and
// the statement's line and text for the report of a spent expansion budget.
struct Shared {
  // Counts through all expansion levels, so brackets that come from defines also use up the limit
  // kWyxMaxParen.
  int groups = 0;
  std::int32_t line = 0;
  std::string_view text;
};

// Computes a constant expression of a definition.
class Calc {
 public:
  // Turns a text into a tree of elements: prv and nxt join neighbours, bot leads from a bracket
  // group to its first member, and top leads from each member back to its group. Run scans the
  // text once and passes words, numbers and operators to the methods below, which append through
  // Link. A define is parsed by a second Calc whose elements are then taken over.
  Calc(QYFRE* m, QYUSM* ctx, QYOPR* node, QYSDF* defs, int depth, Shared& shared)
      : m_(m), ctx_(ctx), node_(node), defs_(defs), depth_(depth), shared_(shared) {}

  bool Run(const char* s, std::int32_t n, std::int32_t base);
  // After a failed Run this still gives the elements made up to that point.
  QYVEL* First() const { return first_; }

 private:
  QYVEL* Make(QYTYV kind, std::int32_t at, std::int32_t len, std::int32_t width);
  void Link(QYVEL* e);
  bool Name(std::int32_t start, std::int32_t end);
  bool Number(std::int32_t& i);
  bool Operator(std::int32_t i);
  bool Close(std::int32_t i);
  bool Qualifier(std::int32_t i);
  bool Expand(const QYSDF* item);
  bool Declare(QYVEL* e);
  bool LibraryCalls();
  bool Fail(std::int32_t code, std::int32_t at);
  bool InSql() const { return node_ && node_->vop == 1; }
  void PendingTo(QYVEL* e);

  QYFRE* m_;
  QYUSM* ctx_;
  QYOPR* node_;
  QYSDF* defs_;
  int depth_;
  Shared& shared_;
  const char* s_ = nullptr;
  std::int32_t n_ = 0, base_ = -1;
  QYVEL* first_ = nullptr;
  // The element that was linked last and the place where Link continues.
  QYVEL* cur_ = nullptr;
  QYVEL* lastOp_ = nullptr;  // the element an operator character made, while it is the current one
  // Unclosed brackets of this text alone, so a define can't leave one open for the text that uses
  // it.
  int groups_ = 0;
  // what the next name takes over
  QYUSM* pendEntry_ = nullptr;
  bool pendSelf_ = false;
  bool pendSystem_ = false;
  std::string_view pendType_;
};

QYVEL* Calc::Make(QYTYV kind, std::int32_t at, std::int32_t len, std::int32_t width) {
  QYVEL* e = NewVEL(m_);
  e->typ = kind;
  e->txt = s_ + at;
  // The length counts the element's own text, while zif is the width it takes in the source, with
  // quotes, hex suffix or dropped underscores.
  e->szt = len;
  e->oif = base_ >= 0 ? base_ + at : -1;
  e->zif = width;
  return e;
}

void Calc::Link(QYVEL* e) {
  if (!cur_) {
    first_ = e;
  } else if (IsOpen(cur_) && !cur_->bot) {
    cur_->bot = e;
    e->top = cur_;
  } else {
    cur_->nxt = e;
    e->prv = cur_;
    e->top = cur_->top;
  }
  cur_ = e;
  lastOp_ = nullptr;
  // Only a name can take a pending type, so for any other element the type is reported and
  // dropped, and it can't attach to a later name.
  if (!pendType_.empty() && e->typ != tyvNAM) {
    WarnBoxWyx("элемент выражения "_w + StrInt(e->typ) + " не может стать переменной типа ["_w + std::string(pendType_) + "]");
    pendType_ = {};
  }
}

bool Calc::Fail(std::int32_t code, std::int32_t at) {
  if (node_) {
    // Code 0 marks the position but leaves the error number as it was.
    if (code) TakeOsd(node_).err = code;
    ErrMarkWyx(m_, node_, s_, at + 1, n_);
  }
  return false;
}

void Calc::PendingTo(QYVEL* e) {
  if (pendSystem_) e->mds = m_->sym;
  // Set after the SYSTEM entry, so an explicit qualifier wins when both are pending.
  if (pendEntry_) e->mds = pendEntry_;
  if (pendSelf_) {
    Incl(e->ste, velUSM);
    e->mdu = m_;
  }
  // The marks serve one name; left set, they would also bind the next one.
  pendEntry_ = nullptr;
  pendSelf_ = pendSystem_ = false;
}

bool Calc::Expand(const QYSDF* item) {
  if (depth_ >= kWyxMaxDefineDepth) {
    LogWyx("Error * PCalcWyx. ["_w + std::string(PView(m_->nam)) + "] подстановка DEFINE ["_w + std::string(PView(item->nam)) +
           "] слишком глубока"_w);
    return false;
  }
  // Every expansion parses the define's text again: the load pays for it.
  if (!SpendExpansion(m_, std::int64_t{1} + item->def->szo, shared_.line, shared_.text)) return false;
  // The inner parse looks defines up from the entry before this one, so a define that uses its own
  // name doesn't find itself again there.
  Calc inner(m_, ctx_, node_, item->prv, depth_ + 1, shared_);
  if (!inner.Run(item->def->bod, item->def->szo, item->def->oif)) return false;
  QYVEL* sub = inner.First();
  while (sub) {
    // Saved before the links are cleared. Each top-level element is linked anew into this list,
    // and the members of a group travel with it through bot.
    QYVEL* next = sub->nxt;
    sub->prv = sub->nxt = nullptr;
    sub->top = nullptr;
    Link(sub);
    sub = next;
  }
  return true;
}

bool Calc::Declare(QYVEL* e) {
  const std::string_view type = pendType_;
  // Cleared before anything can return, so a failed declaration leaves no type behind.
  pendType_ = {};
  e->vac = BslText(m_, type.data(), static_cast<std::int32_t>(type.size()));
  QYOPR* holder = node_;
  QYOPR* pro = node_ ? node_->own : nullptr;
  while (pro && pro->typ != oprPRO) {
    holder = pro;
    pro = pro->own;
  }
  if (!pro) {
    LogWyx("Warning. MakVe. На уровень модуля отправить переменную "_w + std::string(VText(e)) + " нельзя. "_w +
           std::string(PView(m_->nam)));
    // At module level there is no procedure to hold the variable: the name keeps its type text in
    // vac, gets no declaration, and parsing goes on.
    return true;
  }
  QYNME* entry;
  if (!DeclName(m_, As<QYPRO>(pro)->nms, e->txt, e->szt, nullptr, PNMT_Var, entry, false)) {
    TakeOsd(node_).err = 2;
    if (m_->prg)
      ErrModPRG(m_->prg, m_, node_->inl, "имя ["_w + std::string(VText(e)) + "] принадлежит другому объекту"_w);
    return false;
  }
  // Declared at the level of the procedure's direct child, even when the expression stands deep
  // inside nested blocks.
  auto* d = As<QYDEC>(AOprDCL(m_, holder));
  d->ktyp = pvtVAR;
  d->inl = node_->inl;
  d->nam = BsoText(m_, e->txt, e->szt);
  d->tps = e->vac;
  std::int32_t len;
  if (const QYSTT* t = StdTypEntry(type, len)) {
    d->fbt = t->fbt;
    d->lbt = t->lbt;
    d->zsv = len;
  }
  if (CmpSSI(type, "BDSK") == 0 || CmpSSI(type, "PBDSK") == 0)
    d->kste |= (std::uint64_t{1} << decSRD) | (std::uint64_t{1} << decSDA);
  entry->adx = d;
  SetOwoDEC(d, pro, entry);
  // Ties this use of the name directly to the entry just declared.
  e->nmd = entry;
  return true;
}

bool Calc::Name(std::int32_t start, std::int32_t end) {
  const std::string_view word(s_ + start, end - start);
  // Defines come before everything else, so a define can replace even an operator word.
  if (const QYSDF* d = FindDefine(m_, defs_, word)) return Expand(d);
  QYTYV kind = tyvNAM;
  for (const WordOp& w : kWordOps)
    if (CmpSSI(w.word, word) == 0) kind = w.kind;
  if (kind == tyvDCC && m_->prg && InSet(m_->prg->fpr, fprWEB)) kind = tyvNAM;  // DIV is a name of web programs
  if (CmpSSI("CASE", word) == 0 && InSql()) kind = tyvCAS;
  // Only the upper-case letters count, and in SQL text they stay names.
  if ((word == "T" || word == "F") && !InSql()) kind = word == "T" ? tyvBLT : tyvBLF;
  std::int32_t len = end - start;
  if (kind == tyvNAM)
    while (len > 1 && s_[start + len - 1] == '_') --len;
  const bool say = kind == tyvNAM && !cur_ && word == "SAY";
  QYVEL* e = Make(kind, start, len, end - start);
  const bool typed = !pendType_.empty() && kind == tyvNAM;
  const std::string_view type = pendType_;
  if (typed) pendType_ = {};
  Link(e);
  if (kind != tyvNAM) return true;
  PendingTo(e);
  if (say) {
    Incl(e->ste, velSAY);
    QYOPR* p = node_ ? node_->own : nullptr;
    // Passes over nested procedures up to one that stands at module level or belongs to a class,
    // and marks that one.
    while (p && !(p->typ == oprPRO && (!p->own || (p->own->typ == oprTYP && InSet(As<QYTYP>(p->own)->kste, typCLS)))))
      p = p->own;
    if (p) Incl(As<QYPRO>(p)->kste, proSAY);
    else LogWyx("Error * Say-оператор на уровне модуля ["_w + std::string(PView(m_->nam)) + "] ?!");
  }
  if (!typed) return true;
  pendType_ = type;
  return Declare(e);
}

bool Calc::Number(std::int32_t& i) {
  const std::int32_t start = i;
  // Hex is tried first, because its digits may run on into letters: "0FFh" gives the text "0FF"
  // with width 4. The suffix must end the word, otherwise the scan starts again as decimal.
  std::int32_t h = i;
  while (h < n_ && IsHexDigitW(s_[h])) ++h;
  if (h < n_ && (s_[h] == 'H' || s_[h] == 'h') && (h + 1 >= n_ || !IsNameByte(s_[h + 1]))) {
    Link(Make(tyvCNH, start, h - start, h + 1 - start));
    pendEntry_ = nullptr;
    i = h + 1;
    return true;
  }
  std::int32_t j = i;
  while (j < n_ && (IsDigitW(s_[j]) || s_[j] == '_')) ++j;
  QYTYV kind = tyvCNN;
  if (j + 1 < n_ && s_[j] == '.' && IsDigitW(s_[j + 1])) {
    for (++j; j < n_ && IsDigitW(s_[j]);) ++j;
    kind = tyvCRD;
  } else if (j + 1 < n_ && s_[j] == '.' && s_[j + 1] == '.') {
    kind = tyvDTX;
  }
  if (kind != tyvDTX && j < n_ && (s_[j] == 'E' || s_[j] == 'e')) {
    std::int32_t k = j + 1;
    if (k < n_ && IsDigitW(s_[k])) {
      while (k < n_ && IsDigitW(s_[k])) ++k;
      kind = tyvCRD;
      j = k;
    } else if (k >= n_ || !IsNameByte(s_[k])) {
      std::int32_t q = k;
      while (q < n_ && s_[q] == ' ') ++q;
      if (q < n_ && (s_[q] == '+' || s_[q] == '-')) {
        for (++q; q < n_ && s_[q] == ' ';) ++q;
        while (q < n_ && IsDigitW(s_[q])) ++q;
        kind = tyvCRD;
        j = q;
      } else {
        kind = tyvCRE;
        j = k;
      }
    }
  }
  // A word may start with digits, so "2nd" is passed on as a name. After a real number the letters
  // start a word of their own instead.
  if (j < n_ && IsNameByte(s_[j]) && kind != tyvCRD) {
    while (j < n_ && IsNameByte(s_[j])) ++j;
    i = j;
    return Name(start, j);
  }
  // «[#n»: the bracket group refers to the n-th enclosing loop over a data source
  if (kind == tyvCNN && cur_ && cur_->typ == tyvNEQ && *cur_->txt == '#' && !cur_->prv && cur_->top &&
      cur_->top->typ == tyvOPQ && !(cur_->top->prv && cur_->top->prv->typ == tyvNAM)) {
    std::int32_t want = 0;
    for (std::int32_t k = start; k < j; ++k)
      if (IsDigitW(s_[k]) && want < 100000) want = want * 10 + (s_[k] - '0');
    QYOPR* loop = node_ ? node_->own : nullptr;
    for (; loop; loop = loop->own)
      if (loop->typ == oprFOR && As<QYFOR>(loop)->dol && want-- == 0) break;
    if (!loop) return Fail(320, start);
    cur_->top->lsd = loop;
  }
  Link(Make(kind, start, j - start, j - start));
  pendEntry_ = nullptr;
  i = j;
  return true;
}

bool Calc::Close(std::int32_t i) {
  // For "()" the current element is the empty group itself; otherwise the group is the one that
  // holds the current element.
  QYVEL* g = IsOpen(cur_) && !cur_->bot ? cur_ : cur_ ? cur_->top : nullptr;
  if (!g) {
    LogWyxRaw("Error: нет нужной закрывающей скобки ["_w + std::string(s_, n_) + "]");
    return Fail(319, i);
  }
  if ((g->typ == tyvOPC) != (s_[i] == ')')) return Fail(319, i);
  g->typ = g->typ == tyvOPC ? tyvCPC : tyvCPQ;
  const std::int32_t at = static_cast<std::int32_t>(g->txt - s_);
  // The width now covers both brackets: "(a)" gives 3.
  g->zif = i + 1 - at;
  --groups_;
  --shared_.groups;
  // The next element becomes the group's neighbour and no longer its member.
  cur_ = g;
  lastOp_ = nullptr;
  return true;
}

bool Calc::Qualifier(std::int32_t i) {
  // the dotted path of this text that ends with the current name is the module's name
  const auto mine = [&](const QYVEL* e) { return e->txt >= s_ && e->txt < s_ + n_; };
  if (!mine(cur_)) return Fail(0, i);
  // For "A.B`C" the walk goes from B back to A, and the module name is "A.B". Elements that came
  // from a define have their text elsewhere and stop the walk.
  QYVEL* from = cur_;
  while (from->prv && from->prv->typ == tyvFLD && from->prv->prv && from->prv->prv->typ == tyvNAM &&
         mine(from->prv) && mine(from->prv->prv))
    from = from->prv->prv;
  const std::string_view mod(from->txt, static_cast<std::size_t>(cur_->txt + cur_->szt - from->txt));
  // Takes the path out of the list again, leaving the place as it was before the path; for a path
  // that opened a group, the group is empty once more.
  if (from->prv) {
    cur_ = from->prv;
    cur_->nxt = nullptr;
  } else if (from->top) {
    cur_ = from->top;
    cur_->bot = nullptr;
  } else {
    cur_ = first_ = nullptr;
  }
  std::int32_t kind;
  QYFRE* module;
  QYUSM* entry;
  if (!Lunimp(m_, mod, kind, module, entry, node_)) return Fail(0, i);
  // The result waits for the name behind the backquote, which collects it in PendingTo.
  pendSelf_ = module == m_;
  pendEntry_ = entry;
  return true;
}

bool Calc::Operator(std::int32_t i) {
  const char c = s_[i];
  if (c == '(' || c == '[') {
    ++groups_;
    if (++shared_.groups > kWyxMaxParen) return Fail(319, i);
    // The bracket must touch the name; "Str (" stays an ordinary call. The name is then redirected
    // to NumStrType of the KOUT module, while zif keeps its width in the source.
    if (c == '(' && cur_ && cur_->typ == tyvNAM && VText(cur_) == "Str" && cur_->txt + cur_->zif == s_ + i) {
      QYUSM* entry;
      if (!UseModWyx(m_, ctx_, "KOUT", entry, node_ && InSet(node_->ste, oprPBL))) return Fail(0, i);
      cur_->txt = "NumStrType";
      cur_->szt = 10;
      cur_->tst = 13;
      cur_->mds = entry;
    }
    Link(Make(c == '(' ? tyvOPC : tyvOPQ, i, 1, 1));
    return true;
  }
  if (c == ')' || c == ']') return Close(i);
  // Blanks don't end a pending pair, so "< =" also becomes one element, with length and width 3
  // because the gap is counted.
  if (lastOp_ && lastOp_ == cur_) {
    if (const QYTYV pair = PairKind(cur_->typ, c)) {
      cur_->typ = pair;
      cur_->zif = cur_->szt = i + 1 - static_cast<std::int32_t>(cur_->txt - s_);
      return true;
    }
  }
  const QYTYV kind = OpKind(c);
  if (!kind) return Fail(320, i);
  QYVEL* e = Make(kind, i, 1, 1);
  Link(e);
  // Has to follow Link, which clears it.
  lastOp_ = e;
  return true;
}

bool Calc::LibraryCalls() {
  struct Call {
    std::string_view name;
    std::string_view module;
    std::string_view rename;
    // Compares the name byte for byte instead of with CmpSSI.
    bool exact;
    // Also binds the call to the module's entry, and not just loads the module.
    bool refer;
  };
  static constexpr Call kCalls[] = {
      {"RDBLK", "UNIKA", "", false, false},        {"ATBLK", "UNIKA", "", false, false},
      {"ADDBLK", "UNIKA", "", false, false},       {"SIMPREC", "UNIKA", "", false, false},
      {"MASSINFORM", "OSOBA", "", false, false},   {"MASSWARNING", "OSOBA", "", false, false},
      {"MASSERROR", "OSOBA", "", false, false},    {"MASSOK", "OSOBA", "", false, false},
      {"MASSWARNINGOK", "OSOBA", "", false, false}, {"MASSERROROK", "OSOBA", "", false, false},
      {"OPROCARA", "OSOBA", "", false, false},     {"CPROCARA", "OSOBA", "", false, false},
      {"SC", "KLIB", "CharStrEx", true, true},     {"CS", "KLIB", "StrChar", true, true},
      {"CLOSENyr", "UBINA", "", false, true},
  };
  // every element, groups first-child-first, without recursion
  for (QYVEL* e = first_; e;) {
    // A closed round group right after a name is a call.
    if (e->typ == tyvCPC && e->prv && e->prv->typ == tyvNAM) {
      QYVEL* f = e->prv;
      for (const Call& c : kCalls) {
        if (c.exact ? VText(f) != c.name : CmpSSI(VText(f), c.name) != 0) continue;
        QYUSM* entry;
        if (!UseModWyx(m_, ctx_, c.module, entry, false)) return Fail(0, static_cast<std::int32_t>(f->txt - s_));
        if (!c.rename.empty()) {
          f->txt = c.rename.data();
          f->szt = static_cast<std::int32_t>(c.rename.size());
        }
        // A module chosen by a qualifier is kept.
        if (c.refer && !f->mds && !(c.name == "CLOSENyr" && InSet(f->ste, velUSM))) f->mds = entry;
        break;
      }
    }
    if (e->bot) {
      e = e->bot;
      continue;
    }
    while (e && !e->nxt) e = e->top;
    if (e) e = e->nxt;
  }
  return true;
}

bool Calc::Run(const char* s, std::int32_t n, std::int32_t base) {
  s_ = s;
  n_ = n;
  base_ = base;
  std::int32_t name = -1, quote = -1;
  char quoteChar = 0;
  const bool apos = InSet(m_->frc, frcAPOS);
  const bool caseBranch = node_ && node_->own && node_->own->typ == oprCSA;
  for (std::int32_t i = 0; i < n_; ++i) {
    const char c = s_[i];
    if (quote >= 0) {
      // A doubled quote isn't an escape: "a""b" gives two neighbouring strings.
      if (c == quoteChar) {
        QYVEL* e = Make(c == '"' ? tyvSTR : tyvSTA, quote + 1, i - quote - 1, i - quote + 1);
        // The offset points to the opening quote, although the text starts behind it.
        e->oif = base_ >= 0 ? base_ + quote : -1;
        Link(e);
        pendEntry_ = nullptr;
        quote = -1;
      }
      continue;
    }
    if (c == '"' || (c == '\'' && apos)) {
      // A word that touches the quote is finished first, so the elements keep their order.
      if (name >= 0 && !Name(name, i)) return false;
      name = -1;
      quote = i;
      quoteChar = c;
      continue;
    }
    if (IsNameByte(c)) {
      if (name < 0 && IsDigitW(c)) {
        if (!Number(i)) return false;
        // Number leaves i on the first unused byte, and the loop's increment would skip it.
        --i;
        continue;
      }
      if (name < 0) name = i;
      continue;
    }
    if (name >= 0) {
      const std::string_view word(s_ + name, i - name);
      const std::int32_t start = name;
      name = -1;
      if (c == '.' && CmpSSI(word, "SYSTEM") == 0) {
        // Neither the word nor its dot becomes an element; the next name is bound to m_->sym
        // instead.
        pendSystem_ = true;
        continue;
      }
      if (c == '\'' && !apos) {
        // In "Type'name" the word before the apostrophe waits for the name, which Declare then
        // makes a variable. Where apostrophes quote strings, this form doesn't exist.
        pendType_ = word;
        continue;
      }
      if (!Name(start, i)) return false;
      if (c == kBackquote && cur_ && cur_->typ == tyvNAM) {
        if (!Qualifier(i)) return false;
        continue;
      }
    } else if (c == '\'' && !apos) {
      if (m_->prg) ErrModPRG(m_->prg, m_, node_ ? node_->inl : 0, "одиночный апостроф"_w);
      return Fail(0, i);
    }
    if (c == ' ' || c == '\r' || c == '\n') continue;
    if (!Operator(i)) return false;
    // A case branch that starts with ":I*" or ":O*" ends here, and the rest of its text isn't
    // parsed.
    if (caseBranch && c == '*' && first_ && first_->typ == tyvDCC && first_->nxt && first_->nxt->nxt == cur_ &&
        (VText(first_->nxt) == "I" || VText(first_->nxt) == "O"))
      break;
  }
  if (quote >= 0) return Fail(0, quote);
  // A word that reaches the end of the text has no following byte to finish it.
  if (name >= 0 && !Name(name, n_)) return false;
  if (groups_ > 0) return Fail(319, n_ - 1);
  // Runs once, at the outermost level, where the calls that came from defines are already in the
  // list.
  return depth_ > 0 || LibraryCalls();
}

void Report(QYFRE* m, QYOPR* node, const char* text, std::int32_t n) {
  std::string err;
  ErrTextWyx(node ? Osd(node).err : 0, err);
  LogWyx("PCalcWyx-error: " + OperPathWyx(m, node) + "[" + OperTextWyx(std::string_view(text, n)) + "]: " + err);
  if (node && Osd(node).ser) LogWyx(std::string(PView(Osd(node).ser)));
}

}  // namespace

bool PCalcWyx(QYFRE* m, QYUSM* ctx, const char* text, QYOPR* node, QYVEL*& list, std::int32_t baseOffset,
              std::int32_t n) {
  list = nullptr;
  if (n <= 0) return true;
  Shared shared{.line = node ? node->inl : 0, .text = std::string_view(text, static_cast<std::size_t>(n))};
  Calc calc(m, ctx, node, DefineTop(m), 0, shared);
  const bool ok = calc.Run(text, n, baseOffset);
  // Assigned on failure too, so the caller may find a partial list beside a false result.
  list = calc.First();
  if (!ok) Report(m, node, text, n);
  return ok;
}
