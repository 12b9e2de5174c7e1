// FisaText: the text form in which a record structure crosses the wire.
//
//   "v1," "{" name "," title "," count "," size "," key ",["
//       ( "{" field "," type "," offset "," length "," base "," kind "," order
//         [ ",{" domain "," child "," items ",[" ( "{" key "," '"' text '"' "}" )* "]}" ] "}" )*
//   "]}"
//
// The client writes the structure part (from "{") behind its own items of
// commands 17 and 19; the server sends a whole text in reply to command 77.
// Nothing is escaped, so the writer refuses names holding , { } [ ] or a double
// quote and item texts holding a double quote. The reader is one pass with a
// state counter; it trusts nothing: numbers are range-checked, a field must lie
// inside the record, the key field must exist, and memory grows only with the
// fields and items actually present in the text.
//
//   std::string t = "v1,";  int32_t err;  FisaToText(t, fisa, "BASE", err);
//   FISA x;  std::string msg;  if (!FisaFromText(t, x, msg)) log("Error * ReceiveFisaM. " + msg);
//   ...  FreeFisaDomains(x);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/fisa.h"

// Appends the structure part of x under `name`; fails with errRsvBadParameter
// (and appends nothing) when a name or text cannot travel unescaped.
bool FisaToText(std::string& out, const FISA& x, std::string_view name, std::int32_t& err);

// Parses a whole text into x (name into x.tdb, title into x.tit). On failure x
// is left empty (its domains freed) and `message` holds the reason. Commas met
// in no known state are reported in `notes` as ".. ReceiveFisaM. [value] state ?"
// when notes is given.
bool FisaFromText(std::string_view text, FISA& x, std::string& message,
                  std::vector<std::string>* notes = nullptr);
