// Declaration statements: "-" and typed declarations with their lists, field
// lines of records with their interface part and attribute words, and the FROM
// section of records.
#include "script/parser/decl.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "script/parser/utils.h"

namespace {

using Bits = std::uint64_t;  // A set of QYDCC bits.
// The shift is done on the 64-bit type, so bit numbers above 31 work as well.
constexpr Bits Bit(QYDCC b) { return Bits{1} << b; }

std::string Str(PSTR s) { return std::string(PView(s)); }
std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }

// Looks only at the direct owner, so a statement inside a branch or block of a type gives null
// here.
QYTYP* OwnType(const QYOPR* node) {
  return node->own && node->own->typ == oprTYP ? As<QYTYP>(node->own) : nullptr;
}
bool PublicType(const QYTYP* t) { return t && InSet(t->ste, oprPBL); }

// The node whose name table receives the statement's declarations.
QYOPR* ScopeOwner(QYOPR* node) {
  // Climbs from the direct owner to the nearest procedure, type or WITH block that has its own
  // scope. Other blocks are passed over, and null means that nothing of the kind encloses the
  // statement.
  for (QYOPR* o = node->own; o; o = o->own)
    if (o->typ == oprPRO || o->typ == oprTYP || (o->typ == oprWTH && InSet(As<QYWTH>(o)->kste, wthSCR))) return o;
  return nullptr;
}

// What the items of one statement are declared with.
struct Decl {
  // One Decl lives for one statement. The type, the flags and the mode are settled before the
  // items are read, pub is set anew for each list item, and lastMov and lastDec carry results from
  // one item to the next.
  QYFRE* m;
  QYUSM* ctx;
  QYOPR* node;
  QYDCX dc;
  // Both are views into the statement's text, so they are valid only as long as that text is.
  std::string_view type, module;
  const QYSTT* std = nullptr;
  std::int32_t len = 0;
  Bits flags = 0;
  // constMode stands for a list of constants, noAssign forbids «=» in the list, and typed marks
  // the statement form that declares types instead of variables.
  bool constMode = false, noAssign = false, typed = false, pub = false;
  QYOPR* lastMov = nullptr;
  QYOPR* lastDec = nullptr;
};

// Works by pointer difference, so s must be a view into the text of the node itself. A copy of the
// same characters would give a meaningless offset, which is why the helpers below pass substrings
// along and not strings.
std::int32_t At(const Decl& d, std::string_view s) { return static_cast<std::int32_t>(s.data() - d.node->bod); }
// A negative oif means that the node has no place in the file; its parts then get -1 too, not a
// small wrong offset.
std::int32_t Oif(const Decl& d, std::string_view s) { return d.node->oif >= 0 ? d.node->oif + At(d, s) : -1; }

// Returns false so that a caller can report and leave in one statement. For 318 and 319 the place
// is marked as well, counted from 1, and at must therefore point into the statement's text, even
// when it is empty.
bool Fail(Decl& d, int code, std::string_view at) {
  TakeOsd(d.node).err = code;
  if (code == 318 || code == 319) ErrMarkWyx(d.m, d.node, d.node->bod, At(d, at) + 1, d.node->szo);
  return false;
}

bool Calc(Decl& d, std::string_view s, QYVEL*& list) {
  return PCalcWyx(d.m, d.ctx, s.data(), d.node, list, Oif(d, s), Len(s));
}

// The type word of text (up to its end): a module part before the last "." or
// backquote, then the type name; std entry for a plain standard name.
void SetType(Decl& d, std::string_view word) {
  // Only the last separator counts: «A.B.C» gives the module «A.B» and the type «C».
  const std::size_t sep = word.find_last_of(".`");
  if (sep != std::string_view::npos) {
    d.module = word.substr(0, sep);
    word = word.substr(sep + 1);
  }
  d.type = word;
  // A name with a module part is not looked up among the standard types. It is kept as a text, and
  // its module is taken into use when the item is declared.
  d.std = d.module.empty() ? StdTypEntry(word, d.len) : nullptr;
}

// «name[dims]»: the dimension list, "0.." put in front of a dimension without "..".
bool Dimensions(Decl& d, std::string_view name, std::size_t open, QYVEL*& dims) {
  int depth = 0;
  bool quoted = false;
  std::size_t close = std::string_view::npos;
  // Finds the bracket that closes the one at open, counting round and square brackets together and
  // skipping quoted text.
  for (std::size_t i = open; i < name.size() && close == std::string_view::npos; ++i) {
    const char c = name[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '[' || c == '(') ++depth;
    if ((c == ']' || c == ')') && --depth == 0) close = i;
    if (depth < 0) return Fail(d, 319, name.substr(i));
  }
  // The match must be a square bracket and the last thing in the name: «a[1)» gives 319, and
  // «a[1]x» gives 318 at the x.
  if (close == std::string_view::npos || name[close] != ']') return Fail(d, 319, name.substr(open));
  if (!TrimView(name.substr(close + 1)).empty()) return Fail(d, 318, name.substr(close + 1));
  if (!Calc(d, name.substr(open + 1, close - open - 1), dims)) return false;
  // The parsed list holds all dimensions, separated by comma elements. For «a[5, 1..3]» the first
  // part has no range element and becomes «0..5», while the second stays as written.
  for (QYVEL* seg = dims; seg;) {
    bool range = false;
    QYVEL* e = seg;
    for (; e && e->typ != tyvZAP; e = e->nxt) range = range || e->typ == tyvDTP;
    if (!range) {
      QYVEL* zero = NewVEL(d.m);
      zero->typ = tyvCNN;
      zero->txt = "0";
      zero->szt = 1;
      QYVEL* dots = NewVEL(d.m);
      dots->typ = tyvDTP;
      dots->txt = "..";
      dots->szt = 2;
      zero->prv = seg->prv;
      // A new front element for the first dimension has to become the head of the list; for a
      // later one it is hooked in behind the comma.
      if (seg->prv) seg->prv->nxt = zero;
      else dims = zero;
      zero->nxt = dots;
      dots->prv = zero;
      dots->nxt = seg;
      seg->prv = dots;
    }
    seg = e ? e->nxt : nullptr;
  }
  return true;
}

// The declaration kind of a statement: fields directly in records and classes
// and in the branches of a record's variant case.
QYPVT VarKind(const Decl& d) {
  const QYOPR* own = d.node->own;
  // A direct owner decides first. The second test covers a branch inside a case whose lowest kste
  // bit is set, where the direct owner is the branch and not the record.
  if (QYTYP* t = OwnType(d.node)) return InSet(t->kste, typCLS) ? pvtFCS : pvtFRC;
  if (own && own->typ == oprCSA && own->own && own->own->typ == oprCAS && (As<QYCAS>(own->own)->kste & 1u))
    return pvtFRC;
  return d.typed ? pvtTYP : pvtVAR;
}

bool DeclVarItem(Decl& d, std::string_view name, std::string_view value) {
  QYFRE* m = d.m;
  Bits flags = d.flags;
  QYVEL* dims = nullptr;
  name = TrimView(name);
  ShortStr check(name);
  // A name that fails the check may still be a valid name with something behind it. The first
  // character that cannot belong to a name decides which form is tried, and the shortened name is
  // checked again afterwards.
  if (!CheckNam(check)) {
    std::size_t bad = 0;
    while (bad < name.size() && IsNamChar(name[bad])) ++bad;
    const char c = bad < name.size() ? name[bad] : '\0';
    const bool record = OwnType(d.node) != nullptr;
    const bool web = m->prg && InSet(m->prg->fpr, fprWEB);
    bool accepted = false;
    if (web && c == '(' && name.size() >= 3 && CmpSSI(name.substr(0, 3), "PHP") == 0) {
      // In a web program a name starting with «PHP» and a bracket behind its name characters is
      // taken as it stands, without the second check.
      accepted = true;
    } else if (c == '/' && bad > 0) {
      name = name.substr(0, bad);
    } else if (record && c == ' ' && CmpSSI(TrimView(name.substr(bad)), "PRIMARY KEY") == 0) {
      // The key words are cut off and turned into a flag: «Code PRIMARY KEY» declares Code with
      // decPMK. The flag goes into the local copy, so the next items of the list are not affected.
      name = name.substr(0, bad);
      flags |= Bit(decPMK);
    } else if (record && c == ' ' && CmpSSI(TrimView(name.substr(bad)), "FOREIGN KEY") == 0) {
      name = name.substr(0, bad);
      flags |= Bit(decFGK);
    } else if (c == '[' && bad > 0) {
      if (!Dimensions(d, name, bad, dims)) return false;
      name = TrimView(name.substr(0, bad));
    }
    ShortStr again(name);
    // The position is treated as counted from 1, hence the step back; the limit keeps substr
    // within the name.
    std::int32_t pos;
    if (!accepted && !CheckNamPos(again, pos))
      return Fail(d, 318, name.substr(std::min<std::size_t>(pos > 0 ? pos - 1 : 0, name.size())));
  }
  QYNME* entry = nullptr;
  const std::int32_t kind = d.typed ? PNMT_TypeQ : PNMT_Var;
  // A taken name stops the item, except in a web program, where the variable is declared all the
  // same. The name entry may then be missing, so it is tested before use further down.
  if (!DeclName(m, d.dc.table, name.data(), Len(name), nullptr, kind, entry, d.pub)) {
    if (!(m->prg && InSet(m->prg->fpr, fprWEB))) {
      TakeOsd(d.node).err = 2;
      if (m->prg)
        ErrModPRG(m->prg, m, d.node->inl, "имя ["_w + std::string(name) + "] переменной принадлежит другому объекту"_w);
      return false;
    }
  }
  auto* dec = As<QYDEC>(AOprDCL(m, d.dc.before));
  d.lastDec = dec;
  dec->ktyp = VarKind(d);
  dec->kste |= flags;
  dec->nam = BsoText(m, name.data(), Len(name));
  dec->inl = d.node->inl;
  dec->dim = dims;
  if (d.pub) Incl(dec->ste, oprPBL);
  SetOwoDEC(dec, ScopeOwner(d.node), entry);
  if (entry) entry->adx = dec;
  // own is null for a field in a variant branch although field is true there, so it has to be
  // tested before its public bit is asked for.
  QYTYP* own = OwnType(d.node);
  const bool field = dec->ktyp == pvtFRC || dec->ktyp == pvtFCS;
  QYUSM* used;
  // A standard type is copied into the declaration as its type codes, and the module it comes
  // from, if it has one, is taken into use. For other types just the name is stored.
  if (d.std) {
    dec->fbt = d.std->fbt;
    dec->lbt = d.std->lbt;
    dec->zsv = d.len;
    if (!d.std->mod.empty() && !UseModWyx(m, d.ctx, d.std->mod, used, own && PublicType(own))) return false;
  } else {
    dec->tps = BslText(m, d.type.data(), Len(d.type));
    if (!d.module.empty() && !UseModWyx(m, d.ctx, d.module, used, false)) {
      WarnBoxWyx("[" + std::string(d.module) + "]", PView(m->nam));
      return false;
    }
  }
  if (d.type == "BDSK") dec->kste |= Bit(decSRD);
  if (d.type == "PBDSK") dec->kste |= Bit(decSDA);
  // In a WITH block with this bit the type name is also entered in the block's own table, which is
  // created when the first such name arrives.
  if (d.typed && d.node->own && d.node->own->typ == oprWTH && (As<QYWTH>(d.node->own)->kste & (1u << 2))) {
    auto* w = As<QYWTH>(d.node->own);
    if (!w->nms) w->nms = new TQYNam;
    RegNameIn(m, w->nms, name.data(), Len(name), dec, kind);
    dec->kste |= Bit(decITY);
  }
  if (d.dc.second) RegNameIn(m, d.dc.second, name.data(), Len(name), dec, kind);
  if (field && !d.std) UseClassMod(m, d.ctx, d.type, own && PublicType(own));
  if (value.empty()) return true;
  // A declared type keeps its value in the declaration itself. A variable gets a separate
  // assignment statement, which the declaration refers to through mvo.
  if (d.typed) return Calc(d, value, dec->vvc);
  const char* body;
  if (!Lasting(m, value, body)) return false;
  // The first assignment is anchored at the declaration statement and each later one at the
  // assignment before it, so the ones of a list stay linked in sequence.
  auto* mov = As<QYMOV>(InsMOV(m, d.lastMov ? d.lastMov : d.node, false, Len(value), body, dec->nam));
  // Computed from value and not from body, because the offset needs a view into the statement's
  // own text.
  mov->oif = Oif(d, value);
  mov->inl = d.node->inl;
  d.lastMov = mov;
  dec->mvo = mov;
  return Calc(d, value, mov->cel);
}

bool DeclConstItem(Decl& d, std::string_view name, std::string_view value) {
  QYFRE* m = d.m;
  if (TrimView(value).empty()) {
    PSimpWarn(m, d.node, "нет выражения инициализации константы"_w);
    return false;
  }
  name = TrimView(name);
  ShortStr check(name);
  std::int32_t pos;
  if (!CheckNamPos(check, pos)) return Fail(d, 318, name.substr(std::min<std::size_t>(pos > 0 ? pos - 1 : 0, name.size())));
  QYNME* entry;
  // A taken name is refused here in a web program too, so the entry is used below without a test.
  if (!DeclName(m, d.dc.table, name.data(), Len(name), nullptr, PNMT_Const, entry, d.pub)) {
    TakeOsd(d.node).err = 2;
    return false;
  }
  auto* dec = As<QYDEC>(AOprDCL(m, d.dc.before));
  d.lastDec = dec;
  dec->ktyp = pvtCNS;
  dec->nam = BsoText(m, name.data(), Len(name));
  dec->inl = d.node->inl;
  if (d.pub) Incl(dec->ste, oprPBL);
  SetOwoDEC(dec, ScopeOwner(d.node), entry);
  entry->adx = dec;
  Incl(d.node->ste, oprNIL);
  return Calc(d, value, dec->vvc);
}

std::vector<std::string_view> Apostrophes(std::string_view names) {
  std::vector<std::string_view> out;
  // Always gives at least one part, which may be empty: «a» gives one name, «a'b» gives two.
  for (std::size_t start = 0;;) {
    const std::size_t q = names.find('\'', start);
    out.push_back(names.substr(start, q == std::string_view::npos ? std::string_view::npos : q - start));
    if (q == std::string_view::npos) return out;
    start = q + 1;
  }
}

bool DeclItem(Decl& d, std::string_view item) {
  while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
  // The mark stands before the whole item, so it covers all names joined by apostrophes but not
  // the next item: in «#a'b, c» the names a and b are public and c is not.
  d.pub = !item.empty() && item.front() == '#';
  if (d.pub) item.remove_prefix(1);
  // The first of the two assignment signs splits the item; everything behind it, further signs
  // included, belongs to the value.
  const std::size_t eq = item.find_first_of("=\x92");
  if (eq == std::string_view::npos) {
    if (d.constMode) {
      PSimpWarn(d.m, d.node, "нет значения константы"_w);
      return false;
    }
    for (std::string_view name : Apostrophes(item))
      if (!DeclVarItem(d, name, {})) return false;
    return true;
  }
  const std::string_view names = item.substr(0, eq), value = item.substr(eq + 1);
  // With a value, a type item is taken as one name and not split at apostrophes. This has to come
  // before the noAssign test, which concerns variables only.
  if (d.typed) return DeclVarItem(d, names, value);
  if (d.noAssign) {
    PSimpWarn(d.m, d.node, "присвоение недопустимо"_w);
    return false;
  }
  // Each name gets its own parse of the value: «a'b = 1» makes two declarations that share no
  // expression nodes.
  for (std::string_view name : Apostrophes(names))
    if (!(d.constMode ? DeclConstItem(d, name, value) : DeclVarItem(d, name, value))) return false;
  return true;
}

// The list is cut at commas outside quotes and brackets.
bool DeclList(Decl& d, std::string_view list) {
  // The items stay views into the list, which the offsets and the SAY case below rely on. In «a[1,
  // 2], b = F(x, y)» only the comma after the bracket separates, so there are two items.
  std::vector<std::string_view> items;
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && --depth < 0) return Fail(d, 319, list.substr(i));
    if (c == ',' && depth == 0) {
      items.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  // An open bracket or quote is noticed only at the end, so the mark goes behind the last
  // character. Nothing has been declared at this point.
  if (depth != 0 || quoted) return Fail(d, 319, list.substr(list.size()));
  items.push_back(list.substr(start));
  for (std::size_t k = 0; k < items.size(); ++k) {
    // Remembered so that only an assignment made by this item is examined for SAY; an item without
    // a value leaves lastMov as it was.
    QYOPR* before = d.lastMov;
    if (!DeclItem(d, items[k])) return false;
    auto* mov = As<QYMOV>(d.lastMov);
    if (mov && mov != before && mov->cel && InSet(mov->cel->ste, velSAY) && k + 1 < items.size()) {
      // the rest of the list belongs to the SAY expression
      const std::string_view rest(items[k + 1].data(), list.data() + list.size() - items[k + 1].data());
      QYVEL* tail;
      if (!Calc(d, rest, tail)) return false;
      AppVELComma(mov->cel, tail);
      return true;
    }
  }
  return true;
}

// ---- field lines of records ----------------------------------------------

std::string Caption(const QYFRE* m, const QYTYP* t) { return Str(m->nam) + "." + Str(t->nam); }

void NotRegistered(QYFRE* m, const QYTYP* t, std::string_view name) {
  WarnBoxWyx("Не зарегистрировать "_w + std::string(name) + " в пространстве имен"_w + std::string(kWyxBoxEnd),
             Caption(m, t));
}

bool IsDateTime(const QYDEC* dec) { return dec->fbt == fbtDaTi; }

// own adds a second bit for a key that is not imported. The first key field stays the type's key:
// another one is logged but still gets its own bits, and naming the same field twice is accepted
// quietly.
void PrimaryKey(Decl& d, QYTYP* t, QYDEC* dec, bool own) {
  if (own) dec->kste |= Bit(decPKK);
  dec->kste |= Bit(decPMK);
  dec->lbt = lbtKEY;
  if (t->pmk && t->pmk != dec)
    LogWyx("?! " + Str(d.m->nam) + "." + Str(t->nam) + ": повторный первичный ключ "_w + Str(dec->nam));
  else
    t->pmk = dec;
}

// «table.field-table.field...» of a field of type "*": one link per step.
void LinkChain(Decl& d, QYTYP* t, QYDEC* dec, std::string_view chain) {
  QYLID* link = nullptr;
  // «A.x-B.y» gives two links, the first with sru A and ali x, the second with sru B and ali y. A
  // step without a field behind the dot still gets its link, with ali left unset and a warning.
  for (std::size_t start = 0; start <= chain.size();) {
    std::size_t dash = chain.find('-', start);
    if (dash == std::string_view::npos) dash = chain.size();
    const std::string_view step = chain.substr(start, dash - start);
    const std::size_t dot = step.find('.');
    link = link ? AddLID(d.m, link) : NewLIDDEC(dec);
    link->sru = BslText(d.m, step.data(), Len(step.substr(0, dot)));
    if (dot == std::string_view::npos || dot + 1 >= step.size())
      PSimpWarn(d.m, d.node, "[" + Str(t->nam) + "." + Str(dec->nam) + "] нет целевого поля"_w);
    else
      link->ali = BslText(d.m, step.data() + dot + 1, Len(step.substr(dot + 1)));
    start = dash + 1;
  }
}

// The attribute words after "=" of a field line.
void Ifin(Decl& d, QYTYP* t, QYDEC* dec, std::string_view text) {
  QYDEI* itf = dec->itf;
  std::size_t p = 0;
  auto word = [&](std::string_view w) {
    // A word counts only when a blank or the end of the text follows, so «KEYS» is not read as
    // KEY. The position moves on only after a full match.
    if (p + w.size() > text.size() || CmpSSI(text.substr(p, w.size()), w) != 0) return false;
    if (p + w.size() < text.size() && text[p + w.size()] != ' ') return false;
    p += w.size();
    return true;
  };
  // Read before the loop, because words such as KEY, REL or USERID replace lbt while the later
  // words still have to be judged by the original kind of field.
  const std::int32_t gdr = dec->lbt == lbtGDRKEY;
  while (p < text.size()) {
    if (text[p] == ' ') {
      ++p;
      continue;
    }
    if (word("IMPORT KEY")) PrimaryKey(d, t, dec, false);
    else if (word("KEY")) PrimaryKey(d, t, dec, true);
    else if (word("CLASS")) itf->vct = 2;
    else if (word("BUT")) itf->vct = 1;
    else if (word("KIND")) itf->vct = 4;
    else if (word("MEMO")) itf->vct = 6;
    else if (word("BITSET")) itf->vct = 5;
    else if (word("LINK")) {
      itf->vct = 3;
      if (gdr) WarnBoxWyx("link-связь не может быть задана по физическому полю"_w, Caption(d.m, t));
    } else if (word("REL")) dec->lbt = lbtREL;
    else if (word("NIO") || word("HEUTE") || word("WEBS") || word("IMAGE")) {
    } else if (word("MAKE")) dec->lbt = IsDateTime(dec) ? lbtMOMINP : lbtHOST;
    else if (word("EDIT")) dec->lbt = IsDateTime(dec) ? lbtMOMEDT : lbtLINK;
    else if (word("DELT")) dec->lbt = IsDateTime(dec) ? lbtMOMDLT : lbtDINK;
    else if (word("SERVER")) {
      if (IsDateTime(dec)) dec->lbt = lbtUpdUM;
    } else if (word("USERID")) dec->lbt = lbtUpdID;
    else {
      // Anything that is not a known word is a link target up to the next blank. A directory key
      // field takes the name before a bracket and is registered with the type's links, a «*» field
      // takes a chain, and for other fields the text is just logged.
      std::size_t end = text.find(' ', p);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view spec = text.substr(p, end - p);
      p = end;
      if (gdr) {
        QYLID* link = NewLIDDEC(dec);
        const std::size_t paren = spec.find('(');
        link->sru = BslText(d.m, spec.data(), Len(spec.substr(0, paren)));
        RegQYDFK(d.m, t->dfl, dec);
      } else if (d.type == "*") {
        LinkChain(d, t, dec, spec);
      } else {
        LogWyx("Warning * Ifin. " + Str(d.m->nam) + "." + Str(t->nam) + ": [" + std::string(spec) + "]");
      }
    }
  }
}

bool CutSuffix(std::string_view& s, std::string_view suffix) {
  if (s.size() < suffix.size() || s.substr(s.size() - suffix.size()) != suffix) return false;
  s.remove_suffix(suffix.size());
  return true;
}

// The interface part of a field line; false when rest is none.
bool VarInt(Decl& d, QYTYP* t, QYDEC* dec, std::string_view rest) {
  QYFRE* m = d.m;
  const bool pub = PublicType(t);
  // Runs for the first such field of a record only, since the bit is set at once. It enters the
  // names of the type a second time, each with a dash in front; names the type does not have are
  // skipped.
  if (!InSet(t->kste, typCLS) && !InSet(t->kste, typFOS) && !InSet(t->kste, typFIN)) {
    Incl(t->kste, typFIN);
    const std::pair<PSTR, std::int32_t> names[] = {{t->nam, PNMT_TypeS}, {t->npt, PNMT_TQYsr}, {t->npp, PNMT_TPQYS}};
    for (const auto& [nm, kind] : names) {
      if (!nm) continue;
      const std::string dashed = "\x96" + Str(nm);
      QYNME* e;
      if (!DeclName(m, m->nms, dashed.data(), Len(dashed), t, kind, e, pub)) NotRegistered(m, t, dashed);
    }
  }
  QYDEI* itf = NewDEI(dec);
  const std::string field = Str(dec->nam);
  // These names only bring a warning; the field is accepted and processed like the others.
  for (std::string_view prop : {"LEFT", "TOP", "WIDTH", "HEIGHT"})
    if (CmpSSI(field, prop) == 0)
      LogWyx("Warning * VarInt. Поле ["_w + field + "] структуры ["_w + Str(m->nam) + "." + Str(t->nam) + "] " +
             "оказалось одноименным свойству формы, что вызовет ошибку инициализации "_w +
             "этого свойства в ее конструкторе. "_w + "Поле нужно переименовать."_w);
  // Counts the quoted texts: the first is the caption, the second the description, and a third
  // makes the text invalid.
  int quotes = 0;
  bool attributes = false;
  std::string_view caption, description;
  for (std::size_t p = 0; p < rest.size();) {
    const char c = rest[p];
    if (c == ' ') {
      ++p;
    } else if (c == '`' || c == '"') {
      std::size_t q = p;
      int ticks = 0;
      while (q < rest.size() && rest[q] == '`' && ticks < 2) ++q, ++ticks;
      const std::size_t open = rest.find('"', q);
      // Backquotes are allowed only in front of the caption, and bare text before a quote is
      // accepted only after a backquote.
      if (open == std::string_view::npos || (ticks && quotes)) return false;
      const std::string_view source = TrimView(rest.substr(q, open - q));
      if (!ticks && !source.empty()) return false;
      // Two backquotes, or a single one with no source name behind it, set the bit. A source name
      // is stored in either case, so one backquote with a name sets srn alone.
      if (ticks == 2 || (ticks == 1 && source.empty())) Incl(itf->sti, deiCAS);
      if (!source.empty()) itf->srn = BslText(m, source.data(), Len(source));
      const std::size_t close = rest.find('"', open + 1);
      if (close == std::string_view::npos || quotes == 2) return false;
      (quotes++ ? description : caption) = rest.substr(open + 1, close - open - 1);
      p = close + 1;
    } else if (c == '<') {
      const std::size_t close = rest.find('>', p);
      if (close == std::string_view::npos) return false;
      const std::string_view size = rest.substr(p + 1, close - p - 1);
      const std::size_t dot = size.find('.');
      std::int32_t pos;
      const std::string_view w = size.substr(0, dot), h = dot == std::string_view::npos ? "" : size.substr(dot + 1);
      if (!IsDigitsText(w, pos) || (dot != std::string_view::npos && !IsDigitsText(h, pos))) return false;
      itf->fom = BslText(m, size.data(), Len(size));
      // «<10.2>» gives fom «10.2», lts 10 and dcs 2. At most nine digits are converted, which
      // keeps the number within the range of int, while fom holds the full text.
      itf->lts = std::stoi(std::string(w.substr(0, 9)));
      if (!h.empty()) itf->dcs = std::stoi(std::string(h.substr(0, 9)));
      p = close + 1;
    } else if (c == '=') {
      // The attribute words reach to the next quote, so captions may follow them. The quote itself
      // is left for the next round of the loop.
      std::size_t end = rest.find('"', p + 1);
      if (end == std::string_view::npos) end = rest.size();
      attributes = true;
      Ifin(d, t, dec, rest.substr(p + 1, end - p - 1));
      p = end;
    } else {
      return false;
    }
  }
  // At most one ending is removed, and this must happen before the caption is stored:
  // «Ready@TIMER» sets the timer bit and keeps «Ready» as the caption.
  if (CutSuffix(caption, "@PROGRESS")) Incl(itf->sti, deiPRB);
  else if (CutSuffix(caption, "@TIMER")) Incl(itf->sti, deiTMR);
  else if (CutSuffix(caption, "@NOFORM")) Incl(itf->sti, deiNOF);
  if (quotes) itf->ncl = BsoText(m, caption.data(), Len(caption));
  if (quotes > 1) itf->dcl = BsoText(m, description.data(), Len(description));
  if (attributes && m->prg && InSet(m->prg->fpr, fprWFSNC) && quotes < 2)
    LogWyx("Warning * PSimpWyx. " + Str(m->nam) + "." + Str(t->nam) + ": нет комментария к полю "_w + field);
  // Has to wait until the whole line is read, because the link comes from the attribute words,
  // which may stand after the captions.
  if (dec->lbt == lbtGDRKEY && !itf->lid)
    PSimpWarn(m, d.node, "Не описана связь по полю справочника ["_w + Str(t->nam) + "." + field + "]");
  if (InSet(t->kste, typFIN)) {
    // The texts also become string constants of the module, named after type and field: Code in
    // DOCS gives ColCaptDOCSCode, and ColHintDOCSCode if there is a description. A name that
    // cannot be registered is reported and the field is kept.
    const std::pair<std::string_view, PSTR> texts[] = {{"ColCapt", quotes ? itf->ncl : nullptr},
                                                       {"ColHint", quotes > 1 ? itf->dcl : nullptr}};
    for (const auto& [prefix, text] : texts) {
      if (!text) continue;
      const std::string name = std::string(prefix) + Str(t->nam) + field;
      QYOPR* made = DeclStrCns(m, t, pub, text, BslStr(m, name));
      if (!made) NotRegistered(m, t, name);
      else if (prefix == "ColCapt") itf->dca = made;
      else itf->dhi = made;
    }
  }
  return true;
}

// The numbering constant of a field with an interface: 0 for the type's first,
// «previous + 1» after it.
void NumberField(Decl& d, QYTYP* t, QYDEC* dec) {
  // With the fields Code, Date and Name in DOCS this gives DOCSCode = 0, DOCSDate = DOCSCode + 1
  // and DOCSName = DOCSDate + 1. A field without an interface part takes no number.
  const std::string name = Str(t->nam) + Str(dec->nam);
  QYNME* entry;
  // When the name is taken, liv stays as it is, so the next field counts on from the last constant
  // that was really made.
  if (!DeclName(d.m, d.m->nms, name.data(), Len(name), nullptr, PNMT_Const, entry, PublicType(t))) {
    NotRegistered(d.m, t, name);
    return;
  }
  // Each constant is placed relative to the one before it, because its value refers to that one by
  // name. The owner is the type's own owner, so the constant lives beside the type and not in it.
  auto* c = As<QYDEC>(NOprDCL(d.m, t->liv ? t->liv : t));
  c->ktyp = pvtCNS;
  c->nam = BsoStr(d.m, name);
  c->inl = d.node->inl;
  if (PublicType(t)) Incl(c->ste, oprPBL);
  SetOwoDEC(c, t->own, entry);
  entry->adx = c;
  if (t->liv) {
    c->vvc = NewVELNam(d.m, PView(As<QYDEC>(t->liv)->nam));
    AppVELCnn(AppVEL(c->vvc, tyvADD), "1");
  } else {
    c->vvc = NewVEL(d.m);
    c->vvc->typ = tyvCNN;
    c->vvc->txt = "0";
    c->vvc->szt = 1;
  }
  t->liv = c;
}

}  // namespace

bool PDeclWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  const char* t = node->bod;
  const std::int32_t n = node->szo;
  Decl d{m, ctx, node, DeclContext(m, node), {}, {}};
  // The first character tells the two statement forms apart, and the type form is not accepted
  // directly inside a type.
  d.typed = t[0] == '\x92';
  if (d.typed && OwnType(node)) return false;
  std::int32_t p = 1;
  const bool caret = p < n && t[p] == '^';
  if (caret) {
    d.flags |= Bit(decPNT);
    ++p;
  }
  const std::int32_t start = p;
  while (p < n && (IsNamChar(t[p]) || t[p] == '.' || t[p] == '`')) ++p;
  if (p >= n || p == start) return false;
  const std::string_view word(t + start, p - start);
  // A bracket or colon right after the word means that this is no declaration, and the statement
  // is passed on. The text starts one character later there, so position and length are both
  // reduced by one.
  if (t[p] == '(' || t[p] == ':') {
    if (d.typed || caret || word.find_first_of(".`") != std::string_view::npos) return false;
    QYOPR* open;
    return POpenWyx(m, ctx, node, open, p - 1, n - 1, t + 1);
  }
  // The pointer mark may stand before the type or after it and sets the same bit. Without a mark a
  // blank must follow.
  if (t[p] == '^') d.flags |= Bit(decPNT);
  else if (t[p] == '*') d.flags |= Bit(decARO);
  else if (t[p] != ' ') return false;
  ++p;
  while (p < n && t[p] == ' ') ++p;
  SetType(d, word);
  if (d.type.empty()) return false;
  // K in the place of a type starts a list of constants. They take their type from their values,
  // so the standard entry is cleared.
  if (!d.typed && word == "K") {
    if (caret) return false;
    d.constMode = true;
    d.std = nullptr;
  } else {
    // Variables directly in a type cannot be given a value; DeclItem refuses the assignment with a
    // warning.
    d.noAssign = OwnType(node) != nullptr;
  }
  // When an item fails, the items before it stay declared, but the statement is not marked here as
  // done.
  if (!DeclList(d, std::string_view(t + p, n - p))) return false;
  Incl(node->ste, oprNIL);
  return true;
}

// The node must stand directly in a type. general becomes true only when the text after the name
// is no interface part, so a caller can tell this case from a real error, where it stays false.
bool PFieldWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, bool& general) {
  general = false;
  const std::string_view s(node->bod, node->szo);
  QYTYP* t = OwnType(node);
  Decl d{m, ctx, node, DeclContext(m, node), {}, {}};
  d.flags = Bit(decINT);
  std::size_t p = 1;
  // A star followed by a blank after the mark means decVRT and is skipped; otherwise the mark
  // means decSQT and the type word begins at once.
  if (p < s.size() && s[p] == '\x97') {
    ++p;
    if (s.substr(p, 2) == "* ") {
      d.flags |= Bit(decVRT);
      p += 2;
    } else {
      d.flags |= Bit(decSQT);
    }
  }
  while (p < s.size() && s[p] == ' ') ++p;
  const std::size_t blank = s.find(' ', p);
  if (blank == std::string_view::npos || blank == p) return false;
  SetType(d, s.substr(p, blank - p));
  p = blank;
  while (p < s.size() && s[p] == ' ') ++p;
  // Several of these signs may stand before the name in any order, and each adds its own bit.
  for (; p < s.size(); ++p) {
    if (s[p] == '&') d.flags |= Bit(decAND);
    else if (s[p] == '/') d.flags |= Bit(decDIV);
    else if (s[p] == ':') d.flags |= Bit(decDPT);
    else break;
  }
  const std::size_t nameAt = p;
  while (p < s.size() && IsNamChar(s[p])) ++p;
  // The dimensions are taken along as part of the name, since they may contain blanks and commas.
  // Without a closing bracket the name runs to the end of the line, and Dimensions reports it.
  if (p < s.size() && s[p] == '[') {
    int depth = 0;
    bool quoted = false;
    for (; p < s.size(); ++p) {
      if (s[p] == '"') quoted = !quoted;
      if (quoted) continue;
      if (s[p] == '[') ++depth;
      if (s[p] == ']' && --depth == 0) {
        ++p;
        break;
      }
    }
  }
  const std::string_view name = s.substr(nameAt, p - nameAt);
  const std::string_view rest = TrimView(s.substr(p));
  if (!DeclVarItem(d, name, {})) return false;
  auto* dec = As<QYDEC>(d.lastDec);
  QYUSM* klib;
  // Needed for every field line, also for one without an interface part.
  if (!UseModWyx(m, ctx, "KLIB", klib, true)) return false;
  UseToolkitMods(m, ctx);
  if (!rest.empty()) {
    if (!VarInt(d, t, dec, rest)) {
      general = true;
      return false;
    }
    // Reached only with a valid interface part, so the type's bit and the numbering constants
    // cover exactly the fields that have one.
    Incl(t->kste, typVDS);
    NumberField(d, t, dec);
  }
  Incl(node->ste, oprNIL);
  return true;
}

bool PFromWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, const char* text, std::int32_t n) {
  QYTYP* t = OwnType(node);
  // text has to point into the body of the node, because the offset is taken as a pointer
  // difference.
  const std::int32_t at = static_cast<std::int32_t>(text - node->bod);
  if (!PCalcWyx(m, ctx, text, node, node->cel, node->oif >= 0 ? node->oif + at : -1, n)) return false;
  // A type gets one such constant. A further FROM section still has its text parsed into its own
  // node, but declares nothing.
  if (t->csd) return true;
  const std::string name = "Select" + Str(t->nam);
  QYNME* entry;
  // For the type DOCS the name is SelectDOCS. If it is taken, a box is shown and the section still
  // counts as done, since its text has already been parsed.
  if (!DeclName(m, m->nms, name.data(), Len(name), nullptr, PNMT_Const, entry, PublicType(t))) {
    WarnBoxWyx("Не зарегистрировать "_w + name + " в пространстве имен"_w + std::string(kWyxBoxEnd), Str(m->nam));
    return true;
  }
  auto* c = As<QYDEC>(NOprDCL(m, t));
  c->ktyp = pvtCNS;
  c->nam = BsoStr(m, name);
  c->inl = node->inl;
  if (PublicType(t)) Incl(c->ste, oprPBL);
  SetOwoDEC(c, t->own, entry);
  entry->adx = c;
  // Set only after the name was registered, so after a collision a later section of the type would
  // try again.
  t->csd = c;
  return true;
}
