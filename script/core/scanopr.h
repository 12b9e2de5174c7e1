// Statement nodes made during the scan: the builders the structural scanner
// calls for each statement or block header it recognises.
//
// Each builder places its node under the module's current node (or at the top
// level) by a fixed placement table and returns nil where that kind may not
// stand. A body is n bytes of the module text at scp, or the body buffer's
// pieces followed by them (the node then owns a copy). Every builder leaves the
// body buffer empty (zbo = -1). Block openers make their node current.
//
//   m->scp = start;  if (QYOPR* n = OpenSMP(m, len)) n->inl = line;  else refuse();
#pragma once

#include <cstdint>

#include "script/core/nodes.h"

QYOPR* OpenSMP(QYFRE* m, std::int32_t n);
QYOPR* OpenSMPText(QYFRE* m, const char* text, std::int32_t n);
QYOPR* OpenSEC(QYFRE* m, std::int32_t n);
QYOPR* OpenPRO(QYFRE* m, std::int32_t n);
QYOPR* OpenFOR(QYFRE* m, std::int32_t n, QYLTY loop);
QYOPR* OpenIFU(QYFRE* m, std::int32_t n, bool tryBlock);
QYOPR* OpenCAS(QYFRE* m, std::int32_t n);
QYOPR* OpenCSA(QYFRE* m, std::int32_t n);
QYOPR* OpenENU(QYFRE* m, std::int32_t n);
QYOPR* OpenWTH(QYFRE* m);
QYOPR* OpenTYP(QYFRE* m, std::int32_t n);

// Header texts of the current node; false when the current node is of another
// kind. With pending pieces the header is an own copy (apr, azp).
bool SetWthHead(QYFRE* m, std::int32_t n, bool starred);
bool SetProHead(QYFRE* m, const char* text, std::int32_t n);
bool SetEnuHead(QYFRE* m, const char* text, std::int32_t n, bool flag);
bool SetTypHead(QYFRE* m, const char* text, std::int32_t n, bool starred);
// Hides and closes the current node and ends the open header.
void CloseHidOPR(QYFRE* m);

void SetBodyScan(QYOPR* node, std::int32_t n, QYFRE* m);
void SetBodyText(QYOPR* node, const char* text, std::int32_t n, QYFRE* m);

// Shifts every body and header that points into the old text range
// [tex, tex + ztx) to the same place in text; called before the old text goes.
void RebaseFRE(QYFRE* m, const char* text);

// The deepest block nesting the scanner builds: deeper texts are refused, so
// that the recursive walks over the tree stay within the stack.
inline constexpr std::int32_t kWyxMaxNest = 256;
