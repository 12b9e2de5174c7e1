// Compiling and running "%" patterns; splitting at a top-level separator.
#include "foundation/patterns.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/qbject.h"

namespace {

// Pieces point into the caller's pattern text and are not copied, so that text must outlive every
// RunPat on the compiled pattern.
void AddPiece(CompiledPat& c, const char* text, std::size_t len) {
  if (c.count == c.room) {
    PatPiece* grown;
    KGetMem(grown, (c.room + 4) * sizeof(PatPiece));
    std::memcpy(grown, c.pieces, c.count * sizeof(PatPiece));
    // The inside array belongs to the pattern itself and must not go to KFreeMem. The size passed
    // is that of the old block, so room is raised only afterwards.
    if (c.pieces != c.inside) KFreeMem(c.pieces, c.room * sizeof(PatPiece));
    c.pieces = grown;
    c.room += 4;
  }
  c.pieces[c.count++] = {text, static_cast<std::uint32_t>(len), 0};
}

// Only the counts are cleared; entries from an earlier run stay in v beyond q.
void ResetCaps(CompiledPat& c) {
  if (c.shortCaps) c.shortCaps->q = 0;
  if (c.longCaps) c.longCaps->q = 0;
}

// Only the first nine runs are kept.
void Store(CompiledPat& c, const char* text, std::size_t n) {
  // Once nine runs are stored, later ones are dropped but matching goes on. Short captures are cut
  // to ShortStr::kMax, while long ones keep the full text and its length in z.
  if (c.shortCaps) {
    if (c.shortCaps->q == 9) return;
    c.shortCaps->v[c.shortCaps->q++] = std::string_view(text, std::min(n, ShortStr::kMax));
  } else if (c.longCaps) {
    if (c.longCaps->q == 9) return;
    PDL& d = c.longCaps->v[c.longCaps->q++];
    d.z = static_cast<std::int32_t>(n);
    d.s.assign(text, n);
  }
}

// The leftmost place from pos of the piece such that need bytes fit before end.
// The first four (or two) bytes are compared as one word before the rest.
std::size_t Find(const char* t, std::size_t pos, std::size_t end, const PatPiece& p, std::size_t need) {
  // Testing need against end - pos, after pos > end is ruled out, keeps the unsigned subtraction
  // from wrapping.
  if (pos > end || need > end - pos) return std::string_view::npos;
  // An empty piece, as "%%" produces, matches at once and gives an empty run.
  if (p.len == 0) return pos;
  const std::size_t word = p.len >= 4 ? 4 : p.len >= 2 ? 2 : 1;
  // Both words start at zero so that the bytes a shorter copy leaves untouched compare equal.
  std::uint32_t want = 0;
  std::memcpy(&want, p.text, word);
  for (std::size_t at = pos; at + need <= end; ++at) {
    std::uint32_t got = 0;
    std::memcpy(&got, t + at, word);
    if (got == want && std::memcmp(t + at + word, p.text + word, p.len - word) == 0) return at;
  }
  return std::string_view::npos;
}

}  // namespace

// A null place allocates the pattern on the heap and marks it owned, which tells FreePat to
// release it.
CompiledPat* CompilePat(CompiledPat* place, const char* pattern, std::size_t n) {
  const bool owned = !place;
  if (owned) KGetMem(place, sizeof(CompiledPat));
  new (place) CompiledPat;
  place->owned = owned;
  CompiledPat& c = *place;
  if (n == 0) return place;
  std::size_t i = 0;
  if (pattern[0] == '%') c.lead = true, i = 1;
  std::size_t run = i;
  for (; i < n; ++i)
    if (pattern[i] == '%') {
      AddPiece(c, pattern + run, i - run);
      run = i + 1;
    }
  // Text left after the last "%" is a piece pinned to the end; otherwise the pattern ends in "%"
  // and the final run is open.
  if (run < n) AddPiece(c, pattern + run, n - run);
  else c.trail = true;
  // Walking backwards gives each piece the total length of those behind it: "a%bc%def" gets 5, 3
  // and 0.
  std::uint32_t after = 0;
  for (std::uint32_t k = c.count; k-- > 0;) {
    c.pieces[k].after = after;
    after += c.pieces[k].len;
  }
  return place;
}

CompiledPat* CompilePatS(CompiledPat* place, const char* pattern, std::size_t n, PBS* caps) {
  place = CompilePat(place, pattern, n);
  place->shortCaps = caps;
  return place;
}

CompiledPat* CompilePatA(CompiledPat* place, const char* pattern, std::size_t n, PBL* caps) {
  place = CompilePat(place, pattern, n);
  place->longCaps = caps;
  return place;
}

// Fixed ends are checked first, then the middle pieces are found left to right, each at its
// leftmost place, without backtracking. So "%.%" on "a.b.c" stores "a" and "b.c". A failed match
// can leave some runs stored.
bool RunPat(CompiledPat* pat, const char* text, std::size_t n) {
  CompiledPat& c = *pat;
  ResetCaps(c);
  if (!c.lead && c.count == 0) return false;  // the empty pattern
  std::size_t pos = 0, end = n;
  std::uint32_t first = 0, last = c.count;
  if (!c.lead) {
    const PatPiece& p = c.pieces[0];
    if (n < std::size_t{p.len} + p.after || std::memcmp(text, p.text, p.len) != 0) return false;
    pos = p.len;
    first = 1;
  }
  if (!c.trail) {
    if (first == last) return pos == n;  // a pattern without "%": the whole text
    const PatPiece& p = c.pieces[last - 1];
    if (end - pos < p.len || std::memcmp(text + end - p.len, p.text, p.len) != 0) return false;
    end -= p.len;
    --last;
  }
  for (std::uint32_t k = first; k < last; ++k) {
    const PatPiece& p = c.pieces[k];
    // Without a trailing "%", after still counts the last piece, already cut from end, so adding
    // it would reject valid matches.
    const std::size_t at = Find(text, pos, end, p, std::size_t{p.len} + (c.trail ? p.after : 0));
    if (at == std::string_view::npos) return false;
    Store(c, text + pos, at - pos);
    pos = at + p.len;
  }
  Store(c, text + pos, end - pos);
  return true;
}

// An owned pattern is gone after this call; one in caller storage is left with no pieces.
void FreePat(CompiledPat* pat) {
  if (pat->pieces != pat->inside) KFreeMem(pat->pieces, pat->room * sizeof(PatPiece));
  pat->pieces = pat->inside;
  pat->room = 4;
  pat->count = 0;
  if (pat->owned) {
    pat->~CompiledPat();
    KFreeMem(pat, sizeof(CompiledPat));
  }
}

bool MatchS(std::string_view text, std::string_view pattern, PBS& caps) {
  CompiledPat place;
  CompilePatS(&place, pattern.data(), pattern.size(), &caps);
  const bool ok = RunPat(&place, text.data(), text.size());
  FreePat(&place);
  return ok;
}

bool MatchA(std::string_view text, std::string_view pattern, PBL& caps) {
  // Empty text fails even against "%", and caps keeps its old contents; MatchS would match there.
  if (text.empty()) return false;
  CompiledPat place;
  CompilePatA(&place, pattern.data(), pattern.size(), &caps);
  const bool ok = RunPat(&place, text.data(), text.size());
  FreePat(&place);
  return ok;
}

// Splits at the first separator outside brackets: "f(a,b),c" at ',' gives "f(a,b)" and "c". On
// failure caps is untouched.
bool SplitTop(std::string_view text, char separator, PBL& caps) {
  int round = 0, square = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Tested before the counting, so a bracket can itself be the separator.
    if (c == separator && round == 0 && square == 0) {
      caps.q = 2;
      caps.v[0].s.assign(text.substr(0, i));
      caps.v[1].s.assign(text.substr(i + 1));
      return true;
    }
    if (c == '(') ++round;
    else if (c == ')') --round;
    else if (c == '[') ++square;
    else if (c == ']') --square;
    // A closing bracket with no opener ends the search.
    if (round < 0 || square < 0) return false;
  }
  return false;
}
