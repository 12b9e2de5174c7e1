// The control protocol of control classes written in Wyx (project mode): the
// class's published properties are numbered (ancestors first, a redeclared
// property keeps its number), and the methods by which the window toolkit
// loads, anchors, sets by name, fixes, compares, writes back and applies a
// control's settings and registers its class are generated as syntax nodes of
// the class body, marked compiled. The numbers are those of the property byte
// stream and of the class registration; 255 ends a stream, so a number above
// 254 is refused.
//
//   ProtocolTYP(m, classType);   // the type compiler's step after the members
#pragma once

#include <cstdint>

#include "script/compiler/typy.h"
#include "script/core/nodes.h"

// Numbers the published properties of the class and its ancestors into the
// class extension's chain (its fir..lst), each entry a QYCLP. The counter
// starts at 0; false when an ancestor chain is longer than kAncestorMax (typy.h) or
// returns to a class already on it.
bool PulshTYP(QYFRE* m, QYOPR* type);

// What a standard-type name entry (PNMT_StdT) points at: its first word is
// the kind of the standard type; kinds 32 and 15 are integers, which a
// property of that type holds in 4 bytes (type code 7). Other kinds give the
// property no entry.
struct QYSTD {
  std::int32_t knd;
};

// The numbering and every generated member of a class type (the type
// compiler's protocol step): nothing for a module that is not part of a
// program. A class is generated once (typGEN); compiling it again adds nothing.
void ProtocolTYP(QYFRE* m, QYOPR* type);
inline constexpr QYTYC typGEN{26};
