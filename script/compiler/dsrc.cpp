// Data-source statements: open statements and loops over the records of a
// data handle (see stmt.h).
#include "script/compiler/stmt.h"

bool OpenCmp(QYFRE*, QYOPR*) { return false; }
bool FrameLoopCmp(QYFRE*, QYOPR*) { return false; }
