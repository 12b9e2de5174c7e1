// Settings texts whose expansions would build far more than the text holds:
// defines and text macros used by every property line of a settings type;
// shapes of macros and defines that once took time growing faster than the
// text; and realistic texts of macros and defines that must load. The tests
// take each at its smallest, the benchmark at growing sizes, the fuzz seeds a
// few bytes of each.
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

// Realistic texts, which must load. A grid's columns made by a macro of
// about 90 bytes, one call a line of 14 (1,000 calls make 14 KB).
inline std::string ColumnMacro(std::size_t size) {
  const std::string head =
      "@Col(n,w)    + Columns<TColumn>;\r\n      Name=\"n\";\r\n      Width=w;\r\n      Visible=T;\r\n    \\;\r\n@\r\n";
  return Lines(head, "  Col(C1,10)\r\n", size);
}

// Grids of three columns each, made by a grid macro that calls the column
// macro three times, one call a line of about 31 bytes (2,000 calls make 62 KB).
inline std::string GridMacro(int calls) {
  std::string text =
      "@Col(n,w)    + Columns<TColumn>;\r\n      Name=\"n\";\r\n      Width=w;\r\n      Visible=T;\r\n    \\;\r\n@\r\n"
      "@Grid(g,a,b,c)  + g<TWGrid>;\r\n  Col(a,10)\r\n  Col(b,20)\r\n  Col(c,30)\r\n  \\;\r\n@\r\n"
      "\x92#F<TWForm> ! *;\r\n";
  for (int k = 0; k < calls; ++k) {
    const std::string n = std::to_string(k);
    text += "  Grid(G" + n + ",C" + n + ",N" + n + ",S" + n + ")\r\n";
  }
  return text + "\\;\r\n";
}

// A wider column of 210 bytes, one call a line of 28 (3,000 calls make 84 KB).
inline std::string WideColumnMacro(std::size_t size) {
  const std::string head =
      "@Col(n,c,w)    + Columns<TColumn>;\r\n      Name=\"n\";\r\n      Caption=\"c\";\r\n      Width=w;\r\n"
      "      Hint=\"c\";\r\n      Tag=10;\r\n      Visible=T;\r\n      ReadOnly=T;\r\n      Alignment=taLeftJustify;\r\n"
      "      Color=clWindow;\r\n    \\;\r\n@\r\n";
  return Lines(head, "  Col(C1234,Caption 12,10)\r\n", size);
}

// A macro of about 1.5 KB that makes a procedure, called calls times.
inline std::string ProcedureMacro(int calls) {
  std::string text = "@Proc(n)n @@;\r\n" + Repeat("  Left=1; Top=2; Width=3;\r\n", 54) + "\\;\r\n@\r\n";
  for (int k = 0; k < calls; ++k) text += "Proc(P" + std::to_string(k) + ")\r\n";
  return text;
}

// A hint of 122 bytes given by a define to buttons of about 40 bytes each.
inline std::string HintDefine(std::size_t size) {
  const std::string define = "DEFINE H \"" + Repeat("Press to keep the changes. ", 4) + "Esc - cancel.\".\r\n";
  return Lines(define, "  + Save<TWButton>;\r\n    Hint=H;\r\n  \\;\r\n", size);
}

// A macro of 50 statements of one letter, called from every line: what the
// scan builds from it is many times what it inserts.
inline std::string TinyStatements(std::size_t size) {
  return Lines("@S()" + Repeat("x;", 50) + "@\r\n", "S()\r\n", size);
}

// Member calls of a name of 250 characters, 1,000 parts a line: every part
// of two bytes becomes a statement that holds the joined name (256 bytes).
inline std::string MemberLists(std::size_t size) {
  return Lines("", "  " + std::string(250, 'N') + ".(" + Repeat("a,", 999) + "a);\r\n", size);
}

// Shapes that once took time growing faster than the text. A macro of many
// parameters whose body names each once.
inline std::string ManyParameters(std::size_t size) {
  std::string params, body;
  for (std::size_t k = 0; params.size() + body.size() < size / 2; ++k) {
    params += (k ? ",p" : "p") + std::to_string(k);
    body += " p" + std::to_string(k);
  }
  return "@M(" + params + ")" + body + "@\r\nM();\r\n";
}

// Many macros, then many calls of a name that is no macro.
inline std::string ManyMacros(std::size_t size) {
  std::string text;
  for (int k = 0; text.size() < size / 2; ++k) text += "@M" + std::to_string(k) + "()x@\r\n";
  for (int k = 0; text.size() < size; ++k) text += "x=N(" + std::to_string(k % 10) + ");\r\n";
  return text;
}

// A macro of many parameters whose body names the last one many times.
inline std::string LastParameter(std::size_t size) {
  const int n = static_cast<int>(size / 16) + 1;
  std::string params;
  for (int k = 0; k < n; ++k) params += (k ? ",p" : "p") + std::to_string(k);
  const std::string last = " p" + std::to_string(n - 1);
  return "@M(" + params + ")" + Repeat(last, static_cast<std::size_t>(n)) + "@\r\n" +
         Repeat("M();", static_cast<std::size_t>(n) / 80 + 1);
}

// A body of many references to one parameter (0xB6 joins each to the next, so
// the body holds no text), called with nothing: the calls insert nothing.
inline std::string EmptyCalls(std::size_t size) {
  return "@M(p)" + Repeat("p\xB6", size / 4) + "@\r\n" + Repeat("M();", size / 16);
}

// Many defines of one name above the define being expanded: «Left=A;» expands
// A, whose text B is looked up below A, past every B above it.
inline std::string SameNamedDefines(std::size_t size) {
  const std::size_t n = size / 24 + 1;
  return Lines("DEFINE Z 0.\r\nDEFINE A B.\r\n" + Repeat("DEFINE B 1.\r\n", n), "Left=A;\r\n", size);
}

}  // namespace expshapes
