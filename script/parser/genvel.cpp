// Value-list builders shared by the parser's generators (see genvel.h).
#include "script/parser/genvel.h"

#include <string>

#include "foundation/cp1251.h"
#include "script/core/module.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"

QYVEL* GvPut(QYFRE* m, QYVEL* x, QYTYV kind, std::string_view text) {
  if (!PutTextVEL(m, x, kind, text)) {  // left empty, with an error of the program
    const std::string why = TooLongForNode("текст элемента"_w);
    LogWyx("Error * GenVel. [" + std::string(PView(m->nam)) + "] " + why);
    if (m->prg) ErrModPRG(m->prg, m, 0, why);
  }
  return x;
}

QYVEL* GvAdd(QYFRE* m, QYVEL* e, QYTYV kind, std::string_view text) { return GvPut(m, AppVEL(e, kind), kind, text); }
QYVEL* GvComma(QYFRE* m, QYVEL* e) { return GvAdd(m, e, tyvZAP, ","); }

QYVEL* GvNext(QYFRE* m, QYVEL* group, QYVEL* e, QYTYV kind, std::string_view text) {
  return e ? GvAdd(m, GvComma(m, e), kind, text) : GvPut(m, SubVEL(group, kind), kind, text);
}

// The field's colon is the record-constant colon (tyvODT): tyvDCC is Wyx's ":"
// operator, which the target text writes as "div".
QYVEL* GvField(QYFRE* m, QYVEL* group, QYVEL* e, std::int32_t code) {
  QYVEL* k = e ? AppVELSkp(GvAdd(m, e, tyvDTZ, ";"), code) : SubVELSkp(group, code);
  return GvAdd(m, k, tyvODT, ":");
}

QYVEL* GvAddr(QYFRE* m, QYVEL* e, std::string_view name) {
  QYVEL* g = GvAdd(m, AppVELStf(e, 1), tyvCPC, "(");
  GvPut(m, SubVEL(g, tyvNAM), tyvNAM, name);
  return g;
}

QYVEL* GvNil(QYVEL* e) { return AppVELStf(e, 7); }
