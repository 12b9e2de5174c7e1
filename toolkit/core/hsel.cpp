// SELECT splitting by a small state machine over words between blanks.
#include "toolkit/core/hsel.h"

#include "foundation/strings.h"

namespace {

// Which clause of a SELECT the reader is in.
enum State { kNone, kSelect, kFrom, kWhere, kAfterOrder, kOrderBy, kAfterGroup, kGroupBy, kHaving };

// The clause at pos; empty when absent (pos 0).
std::string_view Clause(const HSEL& p, std::int32_t pos, std::int32_t len) {
  if (pos <= 0 || len <= 0) return {};
  return std::string_view(p.sel).substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len));
}

// A part a filter can be merged into: one with a select list and a table,
// and nothing beyond its clauses.
bool Mergeable(const HSEL& p) { return p.zSEL > 0 && p.zFRO > 0 && !p.beyond; }

bool SameWord(std::string_view word, std::string_view keyword) { return UpStr(word) == keyword; }

// What separates words: a blank, a tab, a line end or a form feed, as SQL
// takes them; a run of them is one gap between two words.
constexpr std::string_view kBlanks = " \t\n\r\f";

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// What opens a quoted text that the splitter does not look into: a literal's
// apostrophe, a name's double quote or backtick; the same character ends it.
bool IsQuote(char c) { return c == '\'' || c == '"' || c == '`'; }

// The length of the comment that starts at t[at], 0 when none does: "--" runs
// up to the line end, which stays a blank; "/*" through "*/". Either runs to
// the end of the text when nothing ends it, as SQL reads them.
std::size_t CommentAt(std::string_view t, std::size_t at) {
  const std::string_view head = t.substr(at, 2);
  std::size_t end = std::string_view::npos;
  if (head == "--") {
    end = t.find('\n', at + 2);
  } else if (head == "/*") {
    end = t.find("*/", at + 2);
    if (end != std::string_view::npos) end += 2;
  } else {
    return 0;
  }
  return (end == std::string_view::npos ? t.size() : end) - at;
}

// The position past the blanks and comments that start at `at`.
std::size_t PastGap(std::string_view t, std::size_t at) {
  while (at < t.size()) {
    if (IsBlank(t[at])) ++at;
    else if (const std::size_t n = CommentAt(t, at)) at += n;
    else break;
  }
  return at;
}

// The length of the text up to the end of its last word: blanks and
// comments after it are left out; a quoted text or a name in square brackets
// is a word.
std::size_t ContentEnd(std::string_view t) {
  std::size_t end = 0;
  for (std::size_t at = 0; at < t.size();) {
    if (IsBlank(t[at])) {
      ++at;
    } else if (const std::size_t n = CommentAt(t, at)) {
      at += n;
    } else {
      const char c = t[at];
      const std::size_t close = IsQuote(c) || c == '[' ? t.find(c == '[' ? ']' : c, at + 1) : at;
      at = close == std::string_view::npos ? t.size() : close + 1;
      end = at;
    }
  }
  return end;
}

// Whether s ends with a blank and then the word.
bool EndsWithWord(std::string_view s, std::string_view word) {
  return s.size() > word.size() && IsBlank(s[s.size() - word.size() - 1]) &&
         SameWord(s.substr(s.size() - word.size()), word);
}

// Closes the clause open in state s at position w (the keyword's start); false
// when no clause is open.
bool CloseOpen(HSEL& p, int s, std::int32_t w) {
  switch (s) {
    case kFrom: p.zFRO = w - p.pFRO; return true;
    case kWhere: p.zWHE = w - p.pWHE; return true;
    case kOrderBy: p.zORD = w - p.pORD; return true;
    case kGroupBy: p.zGRO = w - p.pGRO; return true;
    case kHaving: p.zHAV = w - p.pHAV; return true;
    default: return false;
  }
}

// Gives every clause still open at the end of the text its length up to end,
// the position past the text's last character.
void CloseAtEnd(HSEL& p, std::int32_t end) {
  for (auto [pos, len] : {std::pair{&p.pORD, &p.zORD}, {&p.pHAV, &p.zHAV}, {&p.pGRO, &p.zGRO},
                          {&p.pWHE, &p.zWHE}, {&p.pFRO, &p.zFRO}})
    if (*pos > 0 && *len == 0) *len = end - *pos;
}

// What a finished word did: went on, broke the clause order, or began a UNION.
enum class Word { kOn, kDisorder, kUnion };

// Acts on one finished word of part p: w is its start, next where the clause
// it opens would start (past the blank after it, or at the comment after it).
Word OnWord(HSEL& p, int& s, std::string_view word, std::int32_t w, std::int32_t next) {
  if (SameWord(word, "?SELECT") || SameWord(word, "SELECT")) {
    if (s != kNone) return Word::kDisorder;
    p.pSEL = next, s = kSelect;
  } else if (SameWord(word, "FROM")) {
    if (s != kSelect) return Word::kDisorder;
    p.zSEL = w - p.pSEL, p.pFRO = next, s = kFrom;
  } else if (SameWord(word, "WHERE")) {
    if (s != kFrom) return Word::kDisorder;
    p.zFRO = w - p.pFRO, p.pWHE = next, s = kWhere;
  } else if (SameWord(word, "HAVING")) {
    if (s != kGroupBy) return Word::kDisorder;
    p.zGRO = w - p.pGRO, p.pHAV = next, s = kHaving;
  } else if (SameWord(word, "ORDER")) {
    if (s == kOrderBy || !CloseOpen(p, s, w)) return Word::kDisorder;
    s = kAfterOrder;
  } else if (SameWord(word, "GROUP")) {
    if ((s != kFrom && s != kWhere) || !CloseOpen(p, s, w)) return Word::kDisorder;
    s = kAfterGroup;
  } else if (SameWord(word, "BY")) {
    if (s == kAfterOrder) p.pORD = next, s = kOrderBy;
    else if (s == kAfterGroup) p.pGRO = next, s = kGroupBy;
    else return Word::kDisorder;
  } else if (SameWord(word, "UNION")) {
    CloseOpen(p, s, w);
    return Word::kUnion;
  } else if ((s == kNone && !word.empty() && !SameWord(word, "ALL")) || SameWord(word, "LIMIT")) {
    p.beyond = true;
  }
  return Word::kOn;
}

// How the split of one part ended: in disorder; at the end of its text,
// `end` being the position past its last character (a comment that runs to the
// end of the text is left out, so that nothing appended to a clause lands in
// it); or at a UNION whose word starts at `end`, the next part's text starting
// at `next` (1-based in the part's text).
struct PartEnd {
  Word how;
  std::int32_t end = 0, next = 0;
};

// Splits the part whose text starts t, writing its positions into p. A comment
// separates words as a blank does and is passed over whole; a name in square
// brackets is text up to its bracket, quotes and comment marks included.
PartEnd SplitPart(HSEL& p, std::string_view t) {
  const auto size = static_cast<std::int32_t>(t.size());
  int s = kNone, paren = 0, bracket = 0;
  char quote = 0;
  std::int32_t w = 1;
  for (std::int32_t i = 1; i <= size; ++i) {
    const char c = t[static_cast<std::size_t>(i - 1)];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    const auto comment = static_cast<std::int32_t>(bracket == 0 ? CommentAt(t, static_cast<std::size_t>(i - 1)) : 0);
    if (comment > 0 && i + comment > size) return {Word::kOn, i};
    if (bracket == 0 && IsQuote(c)) {
      quote = c;
    } else if ((comment > 0 || IsBlank(c)) && paren == 0 && bracket == 0) {
      const std::int32_t next = comment > 0 ? i : i + 1;
      const Word r = OnWord(p, s, t.substr(static_cast<std::size_t>(w - 1), static_cast<std::size_t>(i - w)), w, next);
      if (r != Word::kOn) return {r, w, next};
      w = next + comment;
    } else if (c == '(' || c == '[') {
      ++(c == '(' ? paren : bracket);
    } else if (c == ')' || c == ']') {
      if (--(c == ')' ? paren : bracket) < 0) return {Word::kDisorder};
    } else if (c == ',' && paren == 0 && bracket == 0 &&
               (s == kNone || s == kAfterOrder || s == kAfterGroup)) {
      return {Word::kDisorder};
    }
    if (comment > 0) i += comment - 1;
  }
  return {Word::kOn, size + 1};
}

// Whether the text after UNION goes on, past any blanks and comments, with the
// word ALL: the part is then joined with UNION ALL. The word stays in the
// part's text, passed over before its SELECT.
bool StartsWithAll(std::string_view rest) {
  const std::size_t at = PastGap(rest, 0);
  return rest.size() > at + 3 && SameWord(rest.substr(at, 3), "ALL") && PastGap(rest, at + 3) > at + 3;
}

bool StartsWithQuery(std::string_view text) { return !text.empty() && text[0] == '?'; }

void AppendClause(std::string& out, std::string_view keyword, const HSEL& p, std::int32_t pos, std::int32_t len) {
  if (pos > 0) out.append(keyword).append(Clause(p, pos, len));
}

// Splits a text into a chain owned by `first`; false (chain released) on failure.
bool SplitText(std::string_view text, HSEL& first) {
  first.sel = std::string(text);
  if (SplitSEL(first)) return true;
  FreeHSEL(first);
  return false;
}

}  // namespace

HSEL* NewHSEL(HSEL& part) {
  HSEL* p = new HSEL;
  p->prv = &part;
  part.nxt = p;
  return p;
}

void FreeHSEL(HSEL& first) {
  for (HSEL* p = first.nxt; p;) {
    HSEL* next = p->nxt;
    delete p;
    p = next;
  }
  first.nxt = nullptr;
}

// Each part keeps its own piece of the text, up to the blank before UNION:
// its positions are the same as in the rest of the text, and a statement of
// many UNIONs is split in one pass with every character copied once.
bool SplitSEL(HSEL& part) {
  const std::string whole = std::move(part.sel);
  std::string_view rest = whole;
  for (HSEL* p = &part;;) {
    const PartEnd end = SplitPart(*p, rest);
    if (end.how != Word::kUnion) {
      p->sel = std::string(rest);
      if (end.how == Word::kDisorder) return false;
      CloseAtEnd(*p, end.end);
      return p->pSEL > 0 && p->zSEL > 0 && p->pFRO > 0 && p->zFRO > 0;
    }
    p->sel = std::string(rest.substr(0, static_cast<std::size_t>(end.end - 1)));
    rest.remove_prefix(static_cast<std::size_t>(end.next - 1));  // UNION and its blank or comment
    p = NewHSEL(*p);
    p->unionAll = StartsWithAll(rest);
  }
}

std::string FromTableSEL(const HSEL& part) {
  if (part.pFRO == 0) return {};
  const std::string_view from = Clause(part, part.pFRO, part.zFRO);
  return std::string(from.substr(0, from.find_first_of(kBlanks)));
}

bool MergeSEL(std::string_view filter, std::string_view base, std::string& result) {
  result = std::string(filter);
  HSEL b, f;
  if (!SplitText(base, b)) return false;
  if (!SplitText(filter, f)) return FreeHSEL(b), false;
  bool usable = true;
  for (const HSEL* p = &b; p; p = p->nxt) usable = usable && Mergeable(*p);
  const std::string_view fromF = Clause(f, f.pFRO, f.zFRO);
  if (!usable || fromF.size() < 8 || !SameWord(fromF.substr(0, 8), "[$ELECT]")) {
    FreeHSEL(b), FreeHSEL(f);
    return false;
  }
  std::string out = StartsWithQuery(filter) ? "?select " : "select ";
  for (const HSEL* p = &b; p; p = p->nxt) {
    out.append(Clause(*p, p->pSEL, p->zSEL)).append(" from ").append(Clause(*p, p->pFRO, p->zFRO));
    if (p->pWHE > 0 && f.pWHE > 0) {
      out.append(" where (").append(Clause(*p, p->pWHE, p->zWHE)).append(") and (");
      out.append(Clause(f, f.pWHE, f.zWHE)).append(")");
    } else {
      AppendClause(out, " where ", *p, p->pWHE, p->zWHE);
      AppendClause(out, " where ", f, f.pWHE, f.zWHE);
    }
    const HSEL& g = f.pGRO > 0 ? f : *p;
    AppendClause(out, " group by ", g, g.pGRO, g.zGRO);
    if (g.pGRO > 0) AppendClause(out, " having ", g, g.pHAV, g.zHAV);
    const HSEL& o = f.pORD > 0 ? f : *p;
    AppendClause(out, " order by ", o, o.pORD, o.zORD);
    if (p->nxt) out.append(p->nxt->unionAll ? " UNION ALL select " : " UNION select ");
  }
  FreeHSEL(b), FreeHSEL(f);
  result = std::move(out);
  return true;
}

void ReOrderSEL(std::string_view text, std::string_view order, std::string& result) {
  result = std::string(text);
  HSEL p;
  if (!SplitText(text, p)) return;
  if (p.nxt || p.beyond) return FreeHSEL(p);
  std::string out = StartsWithQuery(text) ? "?select " : "select ";
  out.append(Clause(p, p.pSEL, p.zSEL)).append(" from ").append(Clause(p, p.pFRO, p.zFRO));
  AppendClause(out, " where ", p, p.pWHE, p.zWHE);
  AppendClause(out, " group by ", p, p.pGRO, p.zGRO);
  if (p.pGRO > 0) AppendClause(out, " having ", p, p.pHAV, p.zHAV);
  out.append(" order by ").append(order);
  result = std::move(out);
}

void OrderOfSEL(std::string_view text, bool& ascending, std::string& order) {
  order.clear();
  ascending = true;
  HSEL p;
  if (!SplitText(TrimView(text, kBlanks), p)) return;
  FreeHSEL(p);
  if (p.pORD == 0) return;
  std::string_view clause = Clause(p, p.pORD, p.zORD);
  clause = clause.substr(0, ContentEnd(clause));
  if (EndsWithWord(clause, "DESC")) {
    ascending = false;
    clause.remove_suffix(5);
  } else if (EndsWithWord(clause, "ASC")) {
    clause.remove_suffix(4);
  }
  order = std::string(TrimView(clause, kBlanks));
}
