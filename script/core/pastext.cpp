// The expression text writer (see pastext.h).
#include "script/core/pastext.h"

#include <array>

#include "foundation/codepages.h"
#include "foundation/strings.h"

namespace {

// The Boolean tokens in Pascal notation, false first.
constexpr std::string_view kPascalBool[] = {"False", "True"};

// A line ends in two bytes, CR and LF, and line_ must be set behind both, or the length of the
// next line is counted wrong.
constexpr std::string_view kCrLf = "\r\n";

// Texts of the kinds that print a fixed text after the prefix; empty: no entry.
constexpr std::array<std::string_view, tyvNOP + 1> kFixed = [] {
  // Starts with every entry empty. Kind prints "?" for an entry left empty, so a new kind with a
  // fixed text must be entered here or get its own case there.
  std::array<std::string_view, tyvNOP + 1> t{};
  t[tyvADD] = "+"; t[tyvSUB] = "-"; t[tyvMUL] = "*"; t[tyvDIV] = "/";
  t[tyvDCC] = " div ";
  t[tyvAND] = " and "; t[tyvORR] = " or "; t[tyvXOR] = " xor ";
  t[tyvSHL] = " shl "; t[tyvSHR] = " shr ";
  t[tyvEQU] = "="; t[tyvNEQ] = "<>"; t[tyvMEN] = "<"; t[tyvBOL] = ">"; t[tyvMNQ] = "<="; t[tyvBLQ] = ">=";
  t[tyvPNT] = "^"; t[tyvFLD] = "."; t[tyvZAP] = ","; t[tyvCPC] = "("; t[tyvCPQ] = "[";
  t[tyvDTP] = ".."; t[tyvDSL] = "//";
  t[tyvWIN] = " in "; t[tyvWIS] = " is "; t[tyvWAS] = " as ";
  t[tyvINH] = "inherited "; t[tyvCAS] = " CASE ";
  t[tyvODT] = ":"; t[tyvDTZ] = ";"; t[tyvBAP] = "'"; t[tyvMOV] = ":=";
  return t;
}();

// Codes outside the list print a visible marker instead of failing. Only code 8 depends on ansi.
std::string_view StdFunction(std::int32_t code, bool ansi) {
  switch (code) {
    case 1: return "Addr";
    case 2: return "Inc";
    case 3: return "Dec";
    case 4: return "FillChar";
    case 5: return "SizeOf";
    case 6: return "0";
    case 7: return "Nil";
    case 8: return ansi ? "ANSICHAR" : "CHAR";
    case 9: return "inherited ";
    case 10: return "High";
    case 11: return "Low";
    case 14: return "Length";
    case 16: return "Self";
    default: return "Unknown{STF}";
  }
}

// Indexed by field code minus 20001, so the order is fixed. "tit" and "qfl" each stand at two
// positions (20001 and 20029, 20011 and 20032), so a text doesn't identify its code.
constexpr std::array<std::string_view, 33> kStructFields = {
    "tit", "typ", "ofset", "lenf", "tfbs", "logf", "ordn", "doma", "sycr", "tdb", "qfl",
    "paf", "siz", "kem",   "iem",  "dem",  "dam",  "uem",  "uam",  "rad",  "utg", "use",
    "sgn", "qel", "ena",   "eca",  "nam",  "bts",  "tit",  "len",  "dec",  "qfl", "fld"};

// Code 20001 gives index 0, "tit", and 20033 gives index 32, "fld". 20034 and codes below 20001
// fail the range test and print the marker.
std::string_view StructField(std::int32_t code) {
  const std::int32_t i = code - 20001;
  return i >= 0 && i < static_cast<std::int32_t>(kStructFields.size()) ? kStructFields[static_cast<std::size_t>(i)]
                                                                         : "Unknown{SKP}";
}

// A null module, or one that belongs to no program, counts as not having the flag.
bool AnsiS(const QYFRE* m) { return m && m->prg && InSet(m->prg->fpr, fprAnsiS); }

bool IsPChar(std::string_view s) { return SameBufI(s.data(), s.size(), "PCHAR", 5); }

// Writes a node tree back as text.
class Writer {
 public:
  // out_ refers to the caller's string and line_ starts at 0, so the string may hold no earlier
  // text except what belongs to the first line, such as the opening apostrophe of a frame.
  Writer(QYFRE* m, bool result, std::string& text, std::uint32_t options)
      : m_(m), result_(result), out_(text), opt_(options) {}

  // Prints an element and its following siblings. Element calls this again for a sub-list, so the
  // recursion goes as deep as the tree.
  void List(const QYVEL* e) {
    for (; e; e = e->nxt) Element(e);
  }

 private:
  bool Opt(QYPTO bit) const { return InSet(opt_, bit); }
  bool Wyx() const { return Opt(ptoWYX); }

  // Step 5: a line break.
  void Break() { BreakAt(out_.size()); }
  // Inserts a break at any offset of the text written so far. In a framed text the break must
  // close the literal, join with "+" and open a new literal on the next line, because a Pascal
  // literal can't span lines.
  void BreakAt(std::size_t at) {
    std::string brk;
    if (Opt(ptoAPO)) brk += "'+";
    brk += kCrLf;
    // Taken before the reopening apostrophe is added, so that apostrophe counts towards the length
    // of the new line.
    line_ = at + brk.size();
    if (Opt(ptoAPO)) brk += '\'';
    out_.insert(at, brk);
  }

  std::string Prefix(const QYVEL* e) const {
    if (Opt(ptoBLK)) {
      const QYFRE* src = e->ufr ? e->ufr : m_;  // the offset is one in the element's own module
      // oif counts from 0, so the character in front of the element is at oif - 1. An element at
      // offset 0 has none, and oif equal to ztx is still valid. Several source blanks shrink to
      // one.
      const bool blank = e->oif > 0 && src->tex && e->oif <= src->ztx && src->tex[e->oif - 1] == ' ';
      return blank ? " " : "";
    }
    return Opt(ptoBQT) ? "`" : "";
  }

  void Element(const QYVEL* e) {
    // Remembered so that a Wyx break can still go in front of this element after it has been
    // written.
    const std::size_t start = out_.size();
    if (InSet(e->ste, velCOM)) out_ += '{';
    if (InSet(e->ste, velSIB)) {
      out_ += '\'';
      out_ += kCrLf;
      line_ = out_.size();
      out_ += '+';
    }
    Kind(e);
    // The braces enclose the element's own text only; its sub-list follows outside them.
    if (InSet(e->ste, velCOM)) out_ += '}';
    if (e->bot) List(e->bot);
    // Kind wrote just the opening bracket. The closing one has to wait until the sub-list is
    // printed.
    if (e->typ == tyvCPC) out_ += ')';
    if (e->typ == tyvCPQ) out_ += ']';
    if (InSet(e->ste, velSIE)) out_ += "+'";
    // The length is tested after the whole element, sub-list included. Elements of the sub-list
    // have already made the same test, so line_ may have moved past start by now.
    if (Opt(ptoBLK) || out_.size() - line_ <= kPasLineMax) return;
    if (!Wyx() || out_.back() != '.') {
      // The usual case: the long line keeps this element and the next one starts a new line.
      Break();
    } else if (start > line_ && out_[start - 1] != '.') {
      // Needs something on the line in front of the element, or the break would leave an empty
      // line, and that text must not end in "." either. If neither place will do, the line stays
      // long until a later element allows a break.
      BreakAt(start);  // a Wyx line never ends in "."
    }
  }

  // Kinds whose text depends on the element or the notation return from their own case; the others
  // take their text from kFixed. tyvCRL and tyvNOP write no prefix.
  void Kind(const QYVEL* e) {
    const std::string_view text = VText(e);
    const bool wyx = Wyx();
    switch (e->typ) {
      case tyvNAM: out_ += Prefix(e) + Name(e); return;
      case tyvSTR: out_ += Prefix(e); Str(text, wyx ? '"' : '\'', Opt(ptoDOS)); return;
      case tyvSTA: out_ += Prefix(e); Str(text, '\'', false); return;
      case tyvCNN:
      case tyvDTX:  // the number in front of ".." of a range
        out_ += Prefix(e) + DropUnder(text);
        return;
      case tyvCNH:
        out_ += Prefix(e);
        // A Wyx hexadecimal constant must start with a digit; one that does
        // already keeps its text, so that writing and reading it again is stable.
        if (wyx) out_ += (!text.empty() && text[0] >= '0' && text[0] <= '9' ? "" : "0") + std::string(text) + "H";
        else out_ += "$" + std::string(text);
        return;
      case tyvCRD: out_ += Prefix(e); out_ += text; return;
      case tyvBLT: out_ += Prefix(e) + (wyx ? "T" : std::string(kPascalBool[1])); return;
      case tyvBLF: out_ += Prefix(e) + (wyx ? "F" : std::string(kPascalBool[0])); return;
      case tyvMOD: out_ += Prefix(e) + (wyx ? "$" : " mod "); return;
      case tyvNOT:
        // "not " carries a blank only behind it, so after a name one is added in front: a, not, b
        // prints "a not b" and not "anot b".
        if (e->prv && e->prv->typ == tyvNAM) out_ += ' ';
        out_ += Prefix(e) + "not ";
        return;
      case tyvRAI:
      case tyvCON:
        out_ += Prefix(e) + (e->typ == tyvRAI ? "raise" : "continue");
        // The blank separates the word from an operand and is left out at the end of a list.
        if (e->nxt) out_ += ' ';
        return;
      case tyvSTF: out_ += Prefix(e); out_ += StdFunction(e->tst, AnsiS(m_)); return;
      case tyvSKP: out_ += Prefix(e); out_ += StructField(e->tst); return;
      case tyvCRL: Break(); return;
      case tyvNOP: return;
      default: break;
    }
    // The kind may lie past the end of the table, so the index is checked first. Such a kind and
    // one with an empty entry both print "?".
    const std::string_view fixed = e->typ < kFixed.size() ? kFixed[e->typ] : std::string_view();
    out_ += Prefix(e);
    out_ += fixed.empty() ? "?" : fixed;
  }

  // Step 3: a name with its qualification.
  std::string Name(const QYVEL* e) const {
    std::string name;
    const std::string_view text = VText(e);
    // The first match decides: a type code replaces the text, then "Result", then the name without
    // underscores. In Wyx, or when the module has frcNONU, the underscores stay.
    if (e->fbt != 0) {
      TypToPas(m_, e->fbt, e->zsv, name, text);
    } else if (result_ && InSet(e->ste, velPRR)) {
      name = "Result";
    } else if (!Wyx() && !InSet(m_->frc, frcNONU)) {
      name = DropUnder(text);
    } else {
      name = text;
    }
    // With velUSM the "_auto" is fixed and the module is mdu or, if that is null, the one being
    // printed. Through mds, UsmAutoSuffix decides about the suffix.
    if (InSet(e->ste, velUSM)) {
      name = std::string(PView((e->mdu ? e->mdu : m_)->nam)) + "_auto." + name;
    } else if (e->mds) {
      name = UnitName(e->mds) + "." + name;
    }
    // Compared after the unit name was added, so a qualified PChar no longer matches and stays as
    // it is.
    if (AnsiS(m_) && IsPChar(name)) name = "PAnsiChar";
    // pre goes in front of everything built so far and rules out mdp. The dot appears only with
    // velPRT: "Obj" and "z" give "Objz" without it and "Obj.z" with it.
    if (e->pre) {
      name = std::string(PView(e->pre)) + (InSet(e->ste, velPRT) ? "." : "") + name;
    } else if (e->mdp) {
      name = UnitName(e->mdp) + "." + name;
    }
    return name;
  }

  static std::string UnitName(QYUSM* entry) {
    bool flag;
    // Asking for the suffix also flags the used module with frcASUF, so printing a name has an
    // effect outside the text.
    return std::string(PView(entry->nam)) + (UsmAutoSuffix(entry, flag) ? "_auto" : "");
  }

  // Step 4: a string constant. A quote character inside is doubled in Pascal
  // and becomes a blank in Wyx, where it would end the string; in a framed text
  // every apostrophe is doubled once more.
  void Str(std::string_view s, char quote, bool dos) {
    // Inside a framed text each quote of the constant is an apostrophe piece.
    const std::string mark = Opt(ptoAPO) ? std::string(1, quote) + "+#39+" + quote : std::string(1, quote);
    // In a frame, an x in Pascal quotes becomes '+#39+'x'+#39+': the literal closes, #39 supplies
    // the quote and the literal opens again.
    out_ += mark;
    for (char c : s) {
      // The break is written at the CR, so CR LF gives one break and an LF alone disappears.
      if (c == '\n') continue;
      if (c == '\r') {
        // A string constant can't run over a line end. It is closed, joined with "+" and opened
        // again: one CR LF two prints as 'one'+ and, on the next line, 'two'.
        out_ += mark + "+";
        out_ += kCrLf;
        line_ = out_.size();
        out_ += mark;
        continue;
      }
      // Converted before the comparisons below, so that they see the character that is written.
      if (dos) DosToWinCh(c);
      if (c == quote && quote == '"') c = ' ';
      // Doubled once for the notation and, inside a frame, once more for the
      // frame, so that the framed text yields the constant as the notation has it.
      const int copies = (c == quote ? 2 : 1) * (c == '\'' && Opt(ptoAPO) ? 2 : 1);
      // An apostrophe in a Pascal constant is written twice, or four times in a frame. In a Wyx
      // constant it is written once, or twice in a frame.
      out_.append(static_cast<std::size_t>(copies), c);
    }
    out_ += mark;
  }

  QYFRE* m_;
  bool result_;
  std::string& out_;
  std::uint32_t opt_;
  // Offset in out_ at which the current line starts. It never exceeds out_.size(), which keeps the
  // unsigned subtraction in Element from wrapping.
  std::size_t line_ = 0;
};

}  // namespace

// Clearing comes first because Writer counts its first line from offset 0. With ptoAPO a null list
// gives an empty literal, two apostrophes.
void VelToPas(QYFRE* m, const QYVEL* first, bool result, std::string& text, std::uint32_t options) {
  text.clear();
  if (InSet(options, ptoAPO)) text += '\'';
  Writer(m, result, text, options).List(first);
  if (InSet(options, ptoAPO)) text += '\'';
}

void TypToPas(const QYFRE* m, std::uint8_t code, std::int32_t len, std::string& text, std::string_view name) {
  const bool ansi = AnsiS(m);
  switch (code) {
    case 0: text = ansi && IsPChar(name) ? std::string("PAnsiChar") : std::string(name); return;
    case 2: text = ansi ? "AnsiChar" : "char"; return;
    case 3: text = "byte"; return;
    case 4: text = "word"; return;
    case 5: text = "shortint"; return;
    case 6: text = "SmallInt"; return;
    case 7: text = "longint"; return;
    case 8: text = "real48"; return;
    case 9: text = len != 0 ? "String[" + std::to_string(len) + "]" : std::string("ShortString"); return;
    case 10: text = "boolean"; return;
    case 11: text = "single"; return;
    case 12: text = "double"; return;
    case 13: text = "extended"; return;
    case 14: text = "Comp"; return;
    case 15: case 31: case 32: text = "Int64"; return;
    case 16: text = "CARDINAL"; return;
    case 18: text = ansi ? "AnsiString" : "String"; return;
    case 19: text = "Pointer"; return;
    case 26: text = "BZDATEL"; return;
    case 27: text = "BZTIMEL"; return;
    case 28: text = "BZUMOMENT"; return;
    default: text = "???"; return;
  }
}

bool UsmAutoSuffix(QYUSM* entry, bool& flag) {
  flag = true;
  QYFRE* used = entry ? entry->sre : nullptr;
  // Tested before the form and usage checks, so these modules leave flag true even when the entry
  // was never used. A null entry or one without a module ends here too.
  if (!used || InSet(used->frc, frcEXTU) || InSet(used->frc, frcBTXT)) return false;
  // One counter of at least 1 is enough to count as used.
  if (InSet(used->frc, frcFOSU) || (entry->qus < 1 && entry->qud < 1)) {
    flag = false;
    return false;
  }
  Incl(used->frc, frcASUF);
  return true;
}

std::string DropUnder(std::string_view s) {
  std::string out;
  // One pass over the bytes: "A_B" gives "AB", while a 0x96 between C and D gives "C_D". Running
  // the result through again would lose that underscore.
  for (char c : s)
    if (c == '\x96') out += '_';
    else if (c != '_') out += c;
  return out;
}

std::string WyxQuoted(std::string_view text) {
  std::string q = "\"";
  // Bytes are replaced one for one, so the result is exactly two longer than the text. Writer::Str
  // treats a double quote the same way.
  for (char c : text) q += c == '"' ? ' ' : c;
  return q + "\"";
}

bool PascalBool(std::string_view word, bool& value) {
  // The loop value is both the index into kPascalBool and the answer, which relies on "False"
  // standing first. Without a match value keeps what it had.
  for (bool b : {false, true})
    if (CmpSSI(kPascalBool[b], word) == 0) {
      value = b;
      return true;
    }
  return false;
}
