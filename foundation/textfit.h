// Typed text made fit for a code page that lacks some of its characters, from
// one fixed table of plain-ASCII look-alikes ("≈" to "~", "→" to "->", "ő" to
// "o", "«" to '"', "€" to "EUR"). Text the user types passes here on its way
// in, so that what the system (1251) or a field (866) cannot hold is never
// changed silently: the caller puts the fitted text back where the user sees
// it and names what was replaced or taken out.
//
//   TTextFit f = FitTo1251("a≈b🙂", 0, 3, true);  // text "a~b", replaced "≈", removed "🙂"
//   if (f.Changed()) MessageWarning(FitNotice(f), "Ввод текста"_w);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The look-alike of a character in plain ASCII; empty when it has none.
std::string_view LookAlike(char32_t c);

// A text fitted to a code page, with the characters that were replaced or removed.
struct TTextFit {
  std::string text;                 // 1251
  std::u32string replaced, removed;  // each character once, in order
  std::size_t caret = 0;             // where the caret goes in text
  bool Changed() const { return !replaced.empty() || !removed.empty(); }
};

// Fits text: a character stays when holds takes it and 1251 has it; any other
// becomes its look-alike (only when lookAlikes) or is taken out, as is a
// look-alike that would take the text past maxLen characters (0: no limit).
// caret, a place in text (in characters), moves with its characters.
TTextFit FitText(std::u32string_view text, bool (*holds)(char32_t), std::size_t maxLen, std::size_t caret,
                 bool lookAlikes);
// UTF-8 text (as a widget holds it) fitted to 1251.
TTextFit FitTo1251(std::string_view utf8, std::size_t maxLen, std::size_t caret, bool lookAlikes);

// Characters named for a box, in 1251, separated by blanks: each as itself
// where 1251 holds it, else by its number ("U+2248").
std::string NameChars(std::u32string_view chars);
// The box text telling what the fit to 1251 replaced (and by what) and took out;
// for a secret (a password) it names no character, since they are the secret's.
std::string FitNotice(const TTextFit& fit, bool secret = false);
