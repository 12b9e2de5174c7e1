// Value-list builders of the parser's generators: elements that carry a copy of
// their text in module storage, comma-joined argument lists, record constants
// «(code:value;...)» and the words Addr(...) and Nil.
//
//   QYVEL* g = GvAdd(m, call->cel, tyvCPC, "(");
//   QYVEL* a = GvNext(m, g, nullptr, tyvSTR, "text");   // first argument
//   a = GvNext(m, g, a, tyvNAM, "x");                   // «, x»
#pragma once

#include <cstdint>
#include <string_view>

#include "script/core/values.h"

// Gives x the kind and a copy of text in module storage (the string pool for a
// short text, the node pool for a long one). A text longer than a node block
// holds leaves x empty, with an error of the program.
QYVEL* GvPut(QYFRE* m, QYVEL* x, QYTYV kind, std::string_view text);
QYVEL* GvAdd(QYFRE* m, QYVEL* e, QYTYV kind, std::string_view text);
QYVEL* GvComma(QYFRE* m, QYVEL* e);
// Appends text after e behind a comma, or makes it the first element of group
// when e is nil.
QYVEL* GvNext(QYFRE* m, QYVEL* group, QYVEL* e, QYTYV kind, std::string_view text);
// A record constant's field «code:» after e (after «;» unless e is nil, when it
// is the first element of group); returns the colon.
QYVEL* GvField(QYFRE* m, QYVEL* group, QYVEL* e, std::int32_t code);
// «Addr(name)» after e; returns the group.
QYVEL* GvAddr(QYFRE* m, QYVEL* e, std::string_view name);
// «Nil» after e.
QYVEL* GvNil(QYVEL* e);
