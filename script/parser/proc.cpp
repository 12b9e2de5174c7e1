// Procedure declarations: the name table a procedure belongs to, its name part
// and declaration (with overload chains of form methods), the heading's
// attribute letters, parameter groups, result type and one-statement tail, the
// constructor and destructor markers, with-parameters and the body.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/errtext.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/keyname.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "script/parser/utils.h"

namespace {

// Turns one procedure node into a declared procedure: Run picks the name table, stores and
// declares the name, splits the heading into letters, parameter groups, result and tail, then
// parses the body. The steps share the node, above all its flag word kste, and their order
// matters: the table step marks class and form-class methods, which the name and parameter steps
// then test. Parameters and "Result" enter the procedure's own name table before the body is
// parsed. A failing step returns false; if it left an error code in the node, PProcWyx turns that
// into the reported text.
constexpr std::uint32_t Bit(QYPRC b) { return 1u << b; }
constexpr std::uint32_t Pab(QYPAC b) { return 1u << b; }
std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }
// What the parts of a heading are trimmed of: a heading may run over lines.
constexpr std::string_view kHeadingBlanks = " \r\n";

// The attribute letters of a heading and their flags.
constexpr std::pair<char, QYPRC> kAttrs[] = {
    {'F', proMEF}, {'^', proAVL}, {'O', proOVR}, {'V', proVRT}, {'D', proDYN}, {'$', proSTC}, {'%', proSAC},
    {'E', proEXP}, {'M', proOFO}, {'C', proCLS}, {'B', proABS}, {'L', proOVL}, {'R', proRIN}, {'+', proLCK},
    {'A', proASM}};

// Parses one procedure heading.
struct Proc {
  QYFRE* m;
  QYUSM* ctx;
  QYOPR* node;
  // The same object as node, seen as a procedure; flags set through one are read through the
  // other.
  QYPRO* p;
  // Empty until NamePart has accepted the name, so PProcWyx falls back on the node's whole text in
  // its report.
  std::string name;

  std::string Mod() const { return std::string(PView(m->nam)); }
  std::string Text() const { return std::string(node->bod ? std::string_view(node->bod, node->szo) : ""); }
  // Goes to the log in any case, but to the program's error list only when the module belongs to a
  // program.
  void Error(const std::string& text) const {
    LogWyx("Error * PProcWyx. " + text);
    if (m->prg) ErrModPRG(m->prg, m, node->inl, text);
  }
  // The constant false lets a caller store the code and leave in one statement, as in "return
  // Fail(212)".
  bool Fail(int code) const {
    TakeOsd(node).err = code;
    return false;
  }
  // Like Fail, but also marks the place. The pointer must lie inside node->bod, since the 1-based
  // column is computed as its distance from there.
  bool Mark(int code, const char* at) const {
    TakeOsd(node).err = code;
    ErrMarkWyx(m, node, node->bod, static_cast<std::int32_t>(at - node->bod) + 1, node->szo);
    return false;
  }

  // Each character an attribute letter; after the first blank only blanks.
  bool Attributes(std::string_view s) {
    std::size_t i = 0;
    bool ok = true;
    for (; i < s.size() && s[i] != ' ' && ok; ++i) {
      const char c = s[i];
      // These three letters are accepted and logged but set no flag.
      if (c == 'H' || c == 'S' || c == 'W') {
        LogWyx(".. Procedure [" + Mod() + "].[" + name + "] " + c + " ...");
        continue;
      }
      ok = false;
      for (const auto& [letter, flag] : kAttrs)
        if (c == letter) {
          // Flags are set letter by letter, so those before a bad letter stay set on failure; a
          // caller that wants to go on must restore kste itself.
          p->kste |= Bit(flag);
          ok = true;
        }
    }
    if (ok && s.find_first_not_of(' ', i) == std::string_view::npos) return true;
    LogWyx("Tpr ERROR in [" + Text() + "]");
    WarnBoxWyx("[" + Text() + "]" + std::string(kWyxBoxEnd) + "[" + std::string(s) + "]" + std::string(kWyxBoxEnd), Mod());
    return false;
  }
  // At most one of these six flags may be set. Heading uses this to tell letters from a statement:
  // "OV" would set two of them, so it is read as a statement.
  bool ValidCombination() const {
    int n = 0;
    for (QYPRC f : {proOVR, proVRT, proDYN, proEXP, proOFO, proASM}) n += (p->kste >> f) & 1u;
    return n <= 1;
  }

  // The table the procedure is declared in; nil after an error code.
  TQYNam* Table() {
    QYOPR* own = node->own;
    QYOPR* outer = nullptr;
    // Climbs out of the wrapper blocks, keeping the outermost one in outer, so that the choice of
    // table below goes by the block that surrounds them.
    while (own && own->typ == oprWTH && InSet(As<QYWTH>(own)->kste, wthWRP)) {
      outer = own;
      own = own->own;
    }
    // A procedure nested in another one's wrappers is moved out to the level of the outermost
    // wrapper. Its owner changes by that and has to be read again.
    if (outer && own && own->typ == oprPRO) {
      MoveOprFor(outer, node);
      own = node->own;
    }
    const bool typeBlock = own && own->typ == oprWTH && (As<QYWTH>(own)->kste & (1u << 2));
    // A node of type oprPRT is valid only directly in a type block and fails with 210 elsewhere;
    // its name goes into the module's table.
    if (node->typ == oprPRT) {
      if (!typeBlock) {
        TakeOsd(node).err = 210;
        return nullptr;
      }
      p->kste |= Bit(proITY);
      return m->nms;
    }
    if (!own) return m->nms;
    if (own->typ == oprPRO) return As<QYPRO>(own)->nms;
    if (own->typ == oprTYP && InSet(As<QYTYP>(own)->kste, typCLS)) {
      auto* t = As<QYTYP>(own);
      // Both method flags must be set here, before the heading is read: the '+' and '-' markers
      // need proMET, and key parameters and overload chains need proMEF.
      p->kste |= Bit(proMET);
      p->cls = t;
      if (InSet(t->kste, typCLF)) {
        p->kste |= Bit(proMEF);
        p->ffo = t;
      }
      // A class gets its name table with the first method that needs it.
      if (!t->nms) t->nms = new TQYNam;
      return t->nms;
    }
    if (own->typ == oprWTH && InSet(As<QYWTH>(own)->kste, wthSCR)) return As<QYWTH>(own)->nms;
    if (typeBlock) return m->nms;
    // Any other kind of owner, such as a record type, is refused with 29 unless the module allows
    // it through frcARPI.
    if (!InSet(m->frc, frcARPI)) {
      TakeOsd(node).err = 29;
      return nullptr;
    }
    // With that permission the nearest enclosing procedure provides the table, or the module if
    // there is none.
    for (QYOPR* o = own; o; o = o->own)
      if (o->typ == oprPRO) return As<QYPRO>(o)->nms;
    return m->nms;
  }

  // The name part: '#', the name, a ":H"/":W"/":I"/":K" suffix, byte 0x85.
  // hidden := the procedure is hidden and nothing more is parsed.
  bool NamePart(TQYNam* table, bool& hidden) {
    hidden = false;
    std::string_view t(node->bod, node->szo);
    if (!t.empty() && t[0] == '#') {
      SetOprPBL(node);
      t.remove_prefix(1);
    }
    const std::size_t colon = t.find(':');
    if (colon != std::string_view::npos) {
      // One colon at most, with at least one character after it: "p:W:H" and "p:" both fail. Only
      // the first character after the colon is looked at.
      if (t.find(':', colon + 1) != std::string_view::npos || colon + 1 >= t.size()) return false;
      switch (t[colon + 1]) {
        case 'H': p->kste |= Bit(proWEE); break;
        case 'W': p->kste |= Bit(proWEI); break;
        case 'I': case 'K':
          // Leaves before the name is stored or declared, so a hidden procedure has no name and
          // takes no place in the table.
          Incl(node->ste, oprHID);
          hidden = true;
          return true;
        default: return false;
      }
      t = t.substr(0, colon);
    }
    t = TrimView(t, kHeadingBlanks);
    while (!t.empty() && t.front() == '_') t.remove_prefix(1);
    while (!t.empty() && t.back() == '_') t.remove_suffix(1);
    // The suffix and the blanks are gone by now, so the byte has to stand directly after the name,
    // as in "p\x85:W".
    if (!t.empty() && t.back() == '\x85') {
      p->kste |= Bit(proPRF);
      t.remove_suffix(1);
    }
    ShortStr check(t);
    std::int32_t pos;
    bool declare = true;
    if (!CheckNamPos(check, pos)) {
      // The first character that cannot be part of a name decides which of the exceptions below
      // applies.
      std::size_t bad = 0;
      while (bad < t.size() && IsNamChar(t[bad])) ++bad;
      const char c = bad < t.size() ? t[bad] : '\0';
      // In a web program a name that begins with PHP and breaks at a bracket is kept as written
      // but not declared.
      if (m->prg && InSet(m->prg->fpr, fprWEB) && c == '(' && t.size() >= 3 && CmpSSI(t.substr(0, 3), "PHP") == 0) {
        declare = false;
      } else if (InSet(p->kste, proMEF) && c == ' ') {
        // «TWButton btnOK»: the type statement goes in front, the name stays
        const char* at;
        if (!Lasting(m, t, at)) return false;
        // The whole text "TWButton btnOK" becomes a statement in front of the method and is parsed
        // at once; what follows the first blank is then checked again as the method's name.
        QYOPR* s = ForOpr(m, node, oprSMP);
        s->bod = at;
        s->szo = Len(t);
        s->inl = node->inl;
        QYOPR* next;
        POperWyx(m, ctx, s, next);
        t = TrimView(t.substr(bad), kHeadingBlanks);
        ShortStr again(t);
        if (!CheckNamPos(again, pos)) return Mark(28, t.data() + (pos > 0 ? pos - 1 : 0));
      } else if (InSet(m->frc, frcPMOV) && t.find('=') != std::string_view::npos) {
        // For "a=b" under frcPMOV only the left side "a" is kept as the name, and it is not
        // declared in the table.
        p->kste |= Bit(proMOVI);
        t = TrimView(t.substr(0, t.find('=')), kHeadingBlanks);
        declare = false;
      } else {
        return Mark(28, t.data() + (pos > 0 ? pos - 1 : 0));
      }
    }
    name = std::string(t);
    p->nam = BslText(m, t.data(), Len(t));
    if (declare) {
      QYNME* entry;
      if (!DeclName(m, table, t.data(), Len(t), node, PNMT_Proc, entry, InSet(node->ste, oprPBL))) {
        QYNME* taken = m->nch;
        // A taken name is an error unless this is a form-class method and the entry is a
        // procedure. The letter F in the heading cannot help, because the heading is read after
        // the name.
        if (!InSet(p->kste, proMEF) || !taken || taken->typ != PNMT_Proc) return Fail(2);
        // The new node takes over the table entry and points back to the old one. After three
        // declarations the entry leads to the third, whose prv is the second, whose prv is the
        // first.
        p->prv = static_cast<QYOPR*>(taken->adx);
        taken->adx = node;
      }
    }
    // The name also goes into the procedure's own table, even where it was not declared outside.
    RegNameIn(m, p->nms, t.data(), Len(t), node, PNMT_SelfP);
    return true;
  }

  // ---- parameters -----------------------------------------------------------

  static std::string_view Letters(std::uint8_t fbt) {
    // Gives the default name of an unnamed parameter by its standard type: "(NN)" gets the name
    // "n". An empty result leaves the choice to Group, which falls back on "x" or the type name.
    switch (fbt) {
      case fbtChar: return "c";
      case fbtByte: case fbtWord: case fbtLint: return "n";
      case fbtStrn: return "s";
      case fbtAddr: return "a";
      default: return "";
    }
  }

  // Tries a group as a key, with modifier prefixes in any order: "^S" is S with ctrl set. The
  // parameter record is added only on success, so after a false result Group can read the same
  // text as an ordinary parameter.
  bool KeyParameter(std::string_view g) {
    bool ctrl = false, alt = false, shift = false;
    for (bool more = true; more;) {
      more = false;
      // The size test asks for more than the prefix alone, so something is always left to serve as
      // the key.
      if (g.size() > 4 && CmpSSI(g.substr(0, 4), "ALT+") == 0) alt = more = true, g.remove_prefix(4);
      else if (g.size() > 6 && CmpSSI(g.substr(0, 6), "SHIFT+") == 0) shift = more = true, g.remove_prefix(6);
      else if (g.size() > 1 && g[0] == '^') ctrl = more = true, g.remove_prefix(1);
    }
    QYVEL* e = NewVELTxt(m, g.data(), Len(g));
    e->typ = tyvNAM;
    bool plain = !g.empty();
    for (char c : g) plain = plain && IsNamChar(c);
    // A word that is no known key still passes if it consists of name characters only. A leading
    // blank spoils that: in "F(a, b)" the group "a" is a key parameter, while " b" becomes a
    // parameter of type b.
    if (!KeyNameVEL(m, e, ctrl, alt, shift) && !plain) return false;
    QYPRA* a = AddPRA(node);
    a->ste |= Pab(pabKBE);
    a->din = e;
    return true;
  }

  // The inline enumeration «(Red, Green)» of a parameter type.
  bool InlineEnum(std::string_view items, PSTR& typeName) {
    TQYNam* table;
    // The new enumeration node brings the table in which both its type name and its elements are
    // declared.
    auto* e = As<QYENU>(ForENU(m, node, table));
    if (!table) return false;
    const bool pub = InSet(e->ste, oprPBL);
    QYNME* entry;
    // The stored name carries its length in byte 0 and its text from byte 1.
    if (!DeclName(m, table, e->nam + 1, e->nam[0], e, PNMT_Enum, entry, pub)) return Fail(2);
    typeName = e->nam;
    // The "<=" keeps an empty last item in play, so it reaches the name check. For "Red, Green"
    // (10 characters) start runs 0, 4, 11 and the loop ends after two items.
    for (std::size_t start = 0; start <= items.size();) {
      std::size_t comma = items.find(',', start);
      if (comma == std::string_view::npos) comma = items.size();
      const std::string_view item = TrimView(items.substr(start, comma - start), kHeadingBlanks);
      start = comma + 1;
      ShortStr check(item);
      if (!CheckNam(check)) return false;
      auto* d = As<QYDEC>(AddDEC(m, e, false));
      d->ktyp = pvtELE;
      d->nam = BsoText(m, item.data(), Len(item));
      ++e->qen;
      ++e->qel;
      QYNME* v;
      if (!DeclName(m, table, item.data(), Len(item), d, PNMT_Elet, v, pub)) return Fail(2);
      SetOwoDEC(d, e, v);
    }
    return true;
  }

  // Enters one parameter in the procedure's own table. A bad name leaves code 211; a repeated one
  // is reported here with its text and leaves no code, so PProcWyx adds no second report for it.
  bool Declare(QYPRA* a) {
    const std::string_view n = PView(a->nam);
    ShortStr check(n);
    std::int32_t pos;
    if (!CheckNamPos(check, pos)) {
      TakeOsd(node).err = 211;
      return false;
    }
    QYNME* entry;
    if (!DeclName(m, p->nms, n.data(), Len(n), a, PNMT_Param, entry, false)) {
      Error("Повторное использование имени параметра ["_w + std::string(n) + "] процедуры ["_w + name + "]");
      return false;
    }
    return true;
  }

  // Reads one group between commas, which may hold several names with a shared type, as in
  // "a'b:S40". Signs, words and names are scanned first; the last record then gets type, default
  // and name, and the earlier ones copy from it.
  bool Group(std::string_view g, bool first) {
    while (!g.empty() && g.back() == ' ') g.remove_suffix(1);
    if (TrimView(g, kHeadingBlanks).empty()) return Fail(212);
    // The key reading comes first for form methods, with leading blanks still in place, because
    // they decide whether a plain word counts as a key.
    if (InSet(p->kste, proMEF) && KeyParameter(g)) return true;
    g = TrimView(g, kHeadingBlanks);
    std::vector<QYPRA*> recs{AddPRA(node)};
    // The star is cut off before the scan so that it does not end up in the type: "NN*" leaves the
    // type "NN".
    if (g.back() == '*') {
      recs.back()->ste |= Pab(pabARO);
      g = TrimView(g.substr(0, g.size() - 1), kHeadingBlanks);
    }
    std::string_view token, type;
    bool typed = false;
    std::size_t start = std::string_view::npos;  // where the current token starts
    for (std::size_t i = 0; i < g.size(); ++i) {
      const char c = g[i];
      QYPRA* a = recs.back();
      if (start == std::string_view::npos) {
        if (c == ' ' || c == '\r' || c == '\n') continue;
        if (c == '\'') return Fail(211);
        if (c == '+' || c == '-' || c == '^' || c == '\x97') {
          // A sign needs a record without flags, so it comes first and stands alone. Only the 0x97
          // byte may follow a '+' or join a trailing star.
          const std::uint32_t others = a->ste & ~(Pab(pabWHT) | Pab(pabARO));
          if (c == '\x97' ? others != 0 : a->ste != 0) return Fail(211);
          a->ste |= c == '+' ? Pab(pabWHT) : c == '-' ? Pab(pabDES) : c == '^' ? Pab(pabWHT) | Pab(pabPNT) : Pab(pabVAR);
          continue;
        }
        start = i;
      }
      token = g.substr(start, i + 1 - start);
      if (c == ' ') {
        const std::string_view word = TrimView(token, kHeadingBlanks);
        const QYPAC flag = CmpSSI(word, "CONST") == 0 ? pabCNS : CmpSSI(word, "OUT") == 0 ? pabOUT
                           : CmpSSI(word, "MESSAGE") == 0 ? pabMSG : pabGEN;
        // A keyword turns into a flag and the next token starts afresh; any other word stays in
        // the token, and the scan runs on.
        if (flag != pabGEN) {
          a->ste |= Pab(flag);
          start = std::string_view::npos;
          token = {};
        }
      } else if (c == '\'') {
        a->nam = BsoStr(m, TrimView(token.substr(0, token.size() - 1), kHeadingBlanks));
        QYPRA* next = AddPRA(node);
        // The next name inherits the passing mode but not the '+', '-' or '^' sign: after the 0x97
        // byte, "a'b:NN" makes both a and b pabVAR.
        next->ste = a->ste & (Pab(pabVAR) | Pab(pabARO) | Pab(pabCNS) | Pab(pabOUT));
        recs.push_back(next);
        start = std::string_view::npos;
        token = {};
      } else if (c == ':') {
        const std::string_view nm = TrimView(token.substr(0, token.size() - 1), kHeadingBlanks);
        if (nm.empty()) return Fail(211);
        std::string_view stored = nm;
        // Of a name with a slash only the part before it is kept, "a/b" giving "a", unless the
        // name contains a blank.
        if (nm.find(' ') == std::string_view::npos && nm.find('/') != std::string_view::npos) stored = nm.substr(0, nm.find('/'));
        a->nam = BsoStr(m, stored);
        type = TrimView(g.substr(i + 1), kHeadingBlanks);
        typed = !type.empty();
        start = std::string_view::npos;
        break;
      } else if (c == '=') {
        // An '=' before any colon means the group has no name: in "NN=5" the type text is the
        // whole token, and the default is split off further down.
        type = TrimView(g.substr(start), kHeadingBlanks);
        typed = true;
        start = std::string_view::npos;
        break;
      }
    }
    // A token left over at the end is a type without a name, so in "(a,b:NN)" the first group is a
    // parameter of type a.
    if (!typed && start != std::string_view::npos) {
      type = TrimView(g.substr(start), kHeadingBlanks);
      typed = !type.empty();
    }
    QYPRA* last = recs.back();
    // A MESSAGE parameter uses its text as both type and name and is not declared in the table.
    if (InSet(last->ste, pabMSG)) {
      p->kste |= Bit(proMSG);
      last->typ = last->nam = BsoStr(m, type);
      return true;
    }
    // Without a type only a lone '+' or '-' is left as valid: the constructor or destructor
    // marker. It must belong to a class method (213) and be the first group (215, 216); a name
    // without a type gives 214.
    if (!typed) {
      const bool lone = recs.size() == 1 && !last->nam;
      if (!lone) return Fail(214);
      const bool plus = last->ste == Pab(pabWHT), minus = last->ste == Pab(pabDES);
      if (!plus && !minus) return Fail(212);
      if (!InSet(p->kste, proMET)) return Fail(213);
      if (!first) return Fail(plus ? 215 : 216);
      p->kste |= Bit(plus ? proCON : proDES);
      // The marker is no real parameter, so its record, the only one so far, is dropped from the
      // list.
      p->frp = p->lsp = nullptr;
      return true;
    }
    if (!type.empty() && type.front() == '(') {
      if (type.back() != ')') return false;
      if (!InlineEnum(type.substr(1, type.size() - 2), last->typ)) return false;
    } else {
      const std::size_t eq = type.find('=');
      if (eq != std::string_view::npos) {
        const std::string_view def = TrimView(type.substr(eq + 1), kHeadingBlanks);
        // The default's text is not terminated, so its length goes along; the value lands in the
        // record's din.
        if (!PCalcWyx(m, ctx, def.data(), node, last->din, -1, Len(def))) return false;
        type = TrimView(type.substr(0, eq), kHeadingBlanks);
      }
      last->typ = BsoStr(m, type);
    }
    last->fbt = StdTypCode(PView(last->typ), last->zsv);
    // Code 0 means no standard type, so the name is handed on as a possible class from another
    // module.
    if (!last->fbt) UseClassMod(m, ctx, PView(last->typ), false);
    // The '^' sign goes only with an unnamed parameter: "(^p:TX)" fails.
    if (last->nam && InSet(last->ste, pabPNT)) return Fail(217);
    if (!last->nam) {
      std::string_view letters = Letters(last->fbt);
      if (InSet(p->kste, proWEE) && p->frp == last) {
        last->nam = last->typ;
      } else if (InSet(last->ste, pabVAR) || InSet(last->ste, pabCNS)) {
        last->nam = letters.empty() ? last->typ : BsoStr(m, letters);
      } else {
        last->nam = BsoStr(m, letters.empty() ? "x" : letters);
        last->ste |= Pab(pabGEN);
      }
    }
    if (!Declare(last)) return false;
    // When the last name equals its type, each earlier name is its own type too: "CONST
    // TList'TStrings" gives TList:TList and TStrings:TStrings. Otherwise they take over type, code
    // and zsv of the last record.
    const bool ownTypes = PView(last->nam) == PView(last->typ);
    for (auto it = recs.rbegin() + 1; it != recs.rend(); ++it) {
      QYPRA* a = *it;
      a->typ = ownTypes ? a->nam : last->typ;
      a->fbt = ownTypes ? StdTypCode(PView(a->typ), a->zsv) : last->fbt;
      if (!ownTypes) a->zsv = last->zsv;
      if (!Declare(a)) return false;
    }
    return true;
  }

  // ---- heading ----------------------------------------------------------------

  // The result part from its first character: ":Type" and the tail.
  bool Result(std::string_view r, bool& function) {
    function = false;
    r = TrimView(r, kHeadingBlanks);
    std::string_view tail = r;
    if (!r.empty() && r[0] == ':') {
      if (r.size() > 1 && r[1] == ' ') {
        Error("Недопустим пробел перед указанием типа результата функции"_w);
        return false;
      }
      // The type ends at the first blank: ":NN Result:=a+b" gives the type "NN" and the tail
      // "Result:=a+b".
      const std::size_t blank = r.find(' ');
      const std::string_view type = r.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
      if (type.empty()) return false;
      p->kste |= Bit(proFUN);
      p->tyr = BsoStr(m, type);
      function = true;
      tail = blank == std::string_view::npos ? std::string_view() : TrimView(r.substr(blank), kHeadingBlanks);
    }
    return Tail(tail, function);
  }

  // The tail: " Windows" and a part from the word FORM are cut off the
  // heading; the rest becomes the body's first statement.
  bool Tail(std::string_view tail, bool function) {
    if (tail.empty()) return true;
    const char* cut = nullptr;
    if (tail == "Windows") {
      cut = tail.data();
      // The blank before the word counts: "Show Windows" leaves "Show", but "ShowWindows" stays
      // whole as a statement.
      tail = tail.substr(0, 0);
    } else if (tail.size() > 8 && tail.substr(tail.size() - 8) == " Windows") {
      cut = tail.data() + tail.size() - 8;
      tail = TrimView(tail.substr(0, tail.size() - 8), kHeadingBlanks);
    }
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i + 5 <= tail.size(); ++i) {
      const char c = tail[i];
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == '(') ++depth;
      if (c == ')') --depth;
      // FORM counts only as a separate word outside quotes and brackets. "Go FORM Main" matches at
      // 3: wsf becomes "Main" and the tail "Go".
      if (depth == 0 && (i == 0 || tail[i - 1] == ' ') && CmpSSI(tail.substr(i, 4), "FORM") == 0 && tail[i + 4] == ' ') {
        p->wsf = BsoStr(m, TrimView(tail.substr(i + 5), kHeadingBlanks));
        cut = tail.data() + i;
        tail = TrimView(tail.substr(0, i), kHeadingBlanks);
        break;
      }
    }
    // Shortens the heading to end at the cut. This relies on the tail being a view into the buffer
    // at p->spr; a FORM cut lies before a Windows cut and replaces it.
    if (cut) p->zpr = static_cast<std::int32_t>(cut - p->spr);
    if (tail.empty()) return true;
    // A heading joined from continued lines is the procedure's own buffer.
    const char* text;
    if (!Lasting(m, tail, text)) return false;
    InsTxtOPR(node, text, Len(tail), function && node->typ == oprPRO);
    return true;
  }

  // Tells four shapes apart by the first separator found: a bracket, else a colon, else a single
  // word, else a word and a rest. What stands before the separator must be attribute letters; what
  // follows goes to Result.
  bool Heading() {
    if (!p->spr) return true;
    const std::string_view h = TrimView(std::string_view(p->spr, p->zpr), kHeadingBlanks);
    if (h.empty()) return true;
    // Tail measures its cut from p->spr, so the trimmed bounds must be stored before it runs.
    p->spr = h.data();
    p->zpr = Len(h);
    const std::size_t open = h.find('(');
    std::string_view result;
    if (open != std::string_view::npos) {
      if (!Attributes(h.substr(0, open))) return false;
      int depth = 0;
      bool quoted = false;
      std::size_t start = open + 1, close = std::string_view::npos;
      bool first = true;
      for (std::size_t i = open; i < h.size() && close == std::string_view::npos; ++i) {
        const char c = h[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) close = i;
        // Only commas at depth 1 separate groups: in "(a:NN, c:(Red, Green))" the comma between
        // the colours is at depth 2 and stays in its group.
        if ((c == ',' && depth == 1) || close == i) {
          const std::string_view g = h.substr(start, i - start);
          // An empty "()" means no parameters, but an empty group after a comma, as in "(a:NN,)",
          // still goes to Group and fails there.
          if (!(close == i && TrimView(g, kHeadingBlanks).empty() && first)) {
            if (!Group(g, first)) return false;
            first = false;
          }
          start = i + 1;
        }
      }
      if (close == std::string_view::npos) return false;
      result = h.substr(close + 1);
    } else if (const std::size_t colon = h.find(':'); colon != std::string_view::npos) {
      if (!Attributes(h.substr(0, colon))) return false;
      result = h.substr(colon);
    } else if (const std::size_t blank = h.find(' '); blank == std::string_view::npos) {
      // A single word may be letters or a statement. The letters are checked beforehand because
      // Attributes shows a warning box for an unknown one, and the flags are put back when the
      // word turns out to be a statement.
      const std::uint32_t saved = p->kste;
      bool letters = true;
      for (char c : h) {
        bool known = c == 'H' || c == 'S' || c == 'W';
        for (const auto& [letter, flag] : kAttrs) known = known || c == letter;
        letters = letters && known;
      }
      if (letters && Attributes(h) && ValidCombination()) return true;
      p->kste = saved;
      result = h;
    } else {
      if (!Attributes(h.substr(0, blank))) return false;
      result = h.substr(blank + 1);
    }
    bool function;
    if (!Result(result, function)) return false;
    if (!function) return true;
    QYNME* entry;
    // Fails when the procedure's own table already holds "Result", for instance through a
    // parameter of that name.
    if (!DeclName(m, p->nms, "Result", 6, node, PNMT_PrcR, entry, false)) return false;
    const std::string_view tyr = PView(p->tyr);
    p->fbr = StdTypCode(tyr, p->zsv);
    // Type "F", when it is no standard type, makes a Boolean function with the statement
    // "Result=F". The +1 skips the length byte and 8 is the length of that text.
    if (!p->fbr && tyr == "F") {
      p->fbr = fbtBool;
      InsTxtOPR(node, reinterpret_cast<const char*>(BsoStr(m, "Result=F") + 1), 8, false);
    } else if (!p->fbr) {
      UseClassMod(m, ctx, tyr, InSet(node->ste, oprPBL));
    }
    // A result type with the time code is likewise turned into a Boolean, with "Result=T"; tyr
    // keeps the name as written.
    if (p->fbr == fbtTime) {
      p->fbr = fbtBool;
      InsTxtOPR(node, reinterpret_cast<const char*>(BsoStr(m, "Result=T") + 1), 8, false);
    }
    return true;
  }

  bool Run() {
    TQYNam* table = Table();
    if (!table) return false;
    if (!p->nms) return false;
    bool hidden;
    if (!NamePart(table, hidden)) return false;
    if (hidden) return true;
    if (!Heading()) return false;
    if (InSet(p->kste, proCON)) {
      // A constructor's type is its class, so a type in the heading is refused; the check must
      // come before tyr is filled in below.
      if (p->fbr || p->tyr) {
        LogWyx("Warning * PProcWyx. Конструктор ["_w + name + "] наделен типом."_w);
        return false;
      }
      if (p->cls) p->tyr = As<QYTYP>(p->cls)->nam;
    }
    // All the wrappers are counted and checked against the nesting limit before the first one is
    // built.
    std::size_t wraps = 0;
    for (const QYPRA* a = p->frp; a; a = a->nxt) wraps += InSet(a->ste, pabWHT);
    if (!NestRoom(m, wraps)) return false;
    // Each wrap encloses the whole body so far, so going from last to first puts the first
    // parameter outermost: "(+w:TForm, +v:TX)" gives w around v.
    for (QYPRA* a = p->lsp; a; a = a->prv) {
      if (!InSet(a->ste, pabWHT)) continue;
      const std::string header = std::string(PView(a->nam)) + (InSet(a->ste, pabPNT) ? "^" : "");
      const std::string_view text = PView(BsoStr(m, header));
      WrapWTH(node, text.data(), Len(text));
    }
    if (InSet(p->kste, proASM)) return true;
    QYOPR* saved = static_cast<QYOPR*>(m->prp);
    // Names this procedure as the current one while its body is parsed. The old value returns even
    // after a failure, so an enclosing procedure carries on as itself.
    m->prp = node;
    const bool ok = ParseList(m, ctx, p->fir, ".. procedure-parser-error [" + Mod() + "].[" + name + "]", ChildLog::With);
    m->prp = saved;
    // Runs after a failed body too, so that open blocks still get their closing nodes.
    CloseOpens(m, p->lst, p->lst);
    if (m->ssfL) {
      std::string list;
      VelToPas(m, static_cast<QYVEL*>(m->ssfL), false, list, 0);
      LogWyx("Warning * PProcWyx. [" + Mod() + "].[" + name + "] Остался "_w + "неиспользованным Source-flags-список ["_w + list +
             "]");
      // Cleared so that leftover flags do not reach the next procedure.
      m->ssfL = nullptr;
    }
    return ok;
  }
};

}  // namespace

bool PProcWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  Proc pr{m, ctx, node, As<QYPRO>(node), {}};
  if (pr.Run()) return true;
  // Failures without a code either gave their own message or pass on as a bare false.
  if (Osd(node).err) {
    const std::string text = pr.name.empty() ? pr.Text() : pr.name;
    std::string code;
    ErrTextWyx(Osd(node).err, code);
    LogWyx(".. procedure-parser-error [" + pr.Mod() + "].[" + text + "]: error-code=" + code);
    pr.Error("[" + text + "]: " + code);
    if (Osd(node).ser) LogWyx(std::string(PView(Osd(node).ser)));
    LogWyx(".. procedure-parser-error [" + pr.Mod() + "]. Текст: ["_w + pr.Text() + "]");
  }
  return false;
}
