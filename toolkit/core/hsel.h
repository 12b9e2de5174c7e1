// The SELECT text splitter, through which the grid merges filters and orderings.
//
// SplitSEL cuts a SELECT text into the positions of its clauses without parsing
// them: it tracks only quotes (apostrophes, double quotes, backticks), comments
// ("--" to the line end, "/*" to "*/"), parentheses, square brackets, commas and
// the keywords SELECT, FROM, WHERE, GROUP BY, HAVING, ORDER BY, UNION (ALL), each
// ended by a blank, a tab, a line end or a comment, as SQL separates words.
// A comment is text inside the clause it stands in, except one that runs to
// the end of the statement: that one belongs to no clause, so that nothing a
// merge appends after the last clause lands inside it.
// A statement with UNION becomes a chain of parts, one per SELECT, each
// holding its own piece of the text (up to the blank before UNION). An
// absent clause reads as empty: no text makes the splitter throw.
//
//   HSEL part; part.sel = text;
//   if (SplitSEL(part)) { ... part.pFRO, part.zFRO ... }
//   FreeHSEL(part);
//
// Moving clause texts around is safe only because literals never hold a raw
// apostrophe: values enter SQL through the server dialect's literal escape, so
// a literal's content can never look like a keyword outside its quotes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One part of a split statement. Positions are 1-based, lengths are character
// counts, 0 means absent. A clause includes the blank in front of the next keyword.
struct HSEL {
  std::string sel;
  std::int32_t pSEL = 0, zSEL = 0;
  std::int32_t pFRO = 0, zFRO = 0;
  std::int32_t pWHE = 0, zWHE = 0;
  std::int32_t pORD = 0, zORD = 0;
  std::int32_t pGRO = 0, zGRO = 0;
  std::int32_t pHAV = 0, zHAV = 0;
  bool unionAll = false;  // this part was joined to the previous one with UNION ALL
  // Text outside the clauses the splitter knows: words before SELECT (a WITH
  // clause) or a LIMIT. A text rebuilt from the clauses would lose it or put
  // a filter after it.
  bool beyond = false;
  HSEL* prv = nullptr;
  HSEL* nxt = nullptr;
};

// A zeroed part chained behind the given one.
HSEL* NewHSEL(HSEL& part);
// Releases every part chained behind the first; the first stays with the caller.
void FreeHSEL(HSEL& first);

// Splits a zeroed part; true when the statement is in order and its last part has
// a select list and a FROM clause.
bool SplitSEL(HSEL& part);
// The first table of the FROM clause: the clause up to its first blank.
std::string FromTableSEL(const HSEL& part);

// Merges a filter "select ... from [$ELECT] where ..." into a base SELECT and
// returns true. Otherwise false with the filter text itself as the result:
// when either does not split, the filter's FROM clause is not "[$ELECT]", or a
// part of the base has no select list or no FROM clause to filter (a constant
// row "select 0 as id union ..."), or holds text beyond its clauses (a WITH
// clause, a LIMIT).
bool MergeSEL(std::string_view filter, std::string_view base, std::string& result);
// The text with its ORDER BY clause replaced. A UNION statement, or one with
// text beyond its clauses (a WITH clause, a LIMIT), is returned unchanged:
// re-ordering only its first part would lose the others' rows, and a rebuilt
// text would lose the rest.
void ReOrderSEL(std::string_view text, std::string_view order, std::string& result);
// The ORDER BY clause without a final direction word, and the direction;
// comments after the clause's last word are not part of it.
void OrderOfSEL(std::string_view text, bool& ascending, std::string& order);
