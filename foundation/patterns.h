// "%" patterns: "%" stands for any run of bytes, every other byte must match as
// it is. A match tells whether a text has the pattern's shape and hands back the
// runs the "%" signs stood for, leftmost first and without backtracking:
//
//   PBS caps;
//   if (MatchS("13.12.2026", "%.%.%", caps)) ...   // caps.v[0..2] = 13, 12, 2026
//   MatchS("1.2.3.4", "%.%.%", caps);              // 1, 2, "3.4"
//
// A match captures one run per "%", of which the first nine are kept (the count
// stays 9); the capture arrays are 0-based. "%%" captures an empty run, a pattern
// without "%" matches only the equal text, the empty pattern matches nothing.
// SplitTop cuts a text at the first separator outside () and [].
//
// Compiled patterns point into the pattern text, which must outlive them; up to
// four literal pieces live inside the compiled pattern, more take a counted block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/shortstr.h"

// One capture of a long text.
struct PDL {
  std::int32_t z = 0;  // its length
  std::string s;
};
// Captures of MatchA and SplitTop.
struct PBL {
  std::int32_t q = 0;
  PDL v[9];
};
// Captures of MatchS, each cut at 255.
struct PBS {
  std::uint8_t q = 0;
  ShortStr v[9];
};

// A literal run of the pattern and the total length of the runs after it.
struct PatPiece {
  const char* text;
  std::uint32_t len;
  std::uint32_t after;
};

// A file-name pattern compiled into pieces.
struct CompiledPat {
  CompiledPat() = default;
  CompiledPat(const CompiledPat&) = delete;
  CompiledPat& operator=(const CompiledPat&) = delete;

  bool lead = false;     // begins with "%"
  bool trail = false;    // ends with "%"
  bool owned = false;    // allocated by CompilePat
  PBS* shortCaps = nullptr;
  PBL* longCaps = nullptr;
  std::uint32_t count = 0, room = 4;
  PatPiece* pieces = inside;
  PatPiece inside[4];
};

// Compiles into place, or into a new counted block when place is null.
CompiledPat* CompilePat(CompiledPat* place, const char* pattern, std::size_t n);
CompiledPat* CompilePatS(CompiledPat* place, const char* pattern, std::size_t n, PBS* caps);
CompiledPat* CompilePatA(CompiledPat* place, const char* pattern, std::size_t n, PBL* caps);
// Matches text[0..n); resets and fills the captures when they are wanted.
bool RunPat(CompiledPat* pat, const char* text, std::size_t n);
// Releases a grown piece array, and the pattern itself when CompilePat made it.
void FreePat(CompiledPat* pat);

bool MatchS(std::string_view text, std::string_view pattern, PBS& caps);
// An empty text gives false and leaves caps untouched.
bool MatchA(std::string_view text, std::string_view pattern, PBL& caps);
// On success caps.q is 2, v[0].s the text before the separator and v[1].s the
// text after it (the z fields are not set). A closing bracket without its
// opening one, no separator outside brackets, or an empty text give false.
bool SplitTop(std::string_view text, char separator, PBL& caps);
