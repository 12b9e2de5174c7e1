// Settings texts whose expansions would build far more than the text holds:
// defines and text macros used by every property line of a settings type. The
// tests take each at its smallest, the benchmark at growing sizes, the fuzz
// seeds a few bytes of each.
//
//   std::string text = ChainedDefines(1);             // one line «Left=D2;»
//   std::string big = DefineOnEveryLine(16 * 1024);   // lines until 16 KB
#pragma once

#include <cstddef>
#include <string>

namespace expshapes {

inline std::string Repeat(const std::string& piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t k = 0; k < n; ++k) out += piece;
  return out;
}

// A sum of ones: a long value that compiles to a number.
inline std::string Ones(std::size_t n) { return Repeat("1+", n - 1) + "1"; }

// The head, then line until the text holds size bytes (at least one line),
// then the settings type's end.
inline std::string Lines(std::string head, const std::string& line, std::size_t size) {
  head += "\x92#F<TWForm> ! *;\r\n";
  do head += line;
  while (head.size() + line.size() + 4 <= size);
  return head + "\\;\r\n";
}

// One define of 500 ones, named by every property line.
inline std::string DefineOnEveryLine(std::size_t size) {
  return Lines("DEFINE D " + Ones(500) + ".\r\n", "Left=D;\r\n", size);
}

// D2 names D1 60 times, D1 names D0 60 times, D0 is 40 ones: «D2» is 3,661
// expansions and 288,000 value elements.
inline std::string DefineChain() {
  return "DEFINE D0 " + Ones(40) + ".\r\nDEFINE D1 " + Repeat("D0+", 59) + "D0.\r\nDEFINE D2 " + Repeat("D1+", 59) +
         "D1.\r\n";
}
inline std::string ChainedDefines(std::size_t size) { return Lines(DefineChain(), "Left=D2;\r\n", size); }

// The same with text macros, which the scanner expands: B() is 60 calls of
// A(), A() is 500 ones.
inline std::string ChainedMacros(std::size_t size) {
  return Lines("@A()" + Ones(500) + "@\r\n@B()" + Repeat("A()+", 59) + "A()@\r\n", "Left=B();\r\n", size);
}

}  // namespace expshapes
