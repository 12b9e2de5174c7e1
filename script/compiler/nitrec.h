// Controls generated for record fields (project mode): every field of a form's
// displayed record that has interface information and no control on the form
// yet gets a control descriptor of the kind its type calls for, with a system
// record marked automatic (sycAFO). An enumeration field asks whether to show
// a radio group (Yes) or a combo box (No, also the answer without a display).
//
//   NitRec(m, formClass, table, recordType, "", "", quiet);
#pragma once

#include <string>

#include "script/core/forms.h"

// quiet (a settings module generated anew): no information boxes, and the new controls stay
// visible. Nested records are followed at most kNitNestMax levels. False, with
// a compile error and no control made, when the load's field budget
// (fieldwalk.h) does not cover the record's fields.
bool NitRec(QYFRE* m, QYOPR* formClass, QYCTB* table, QYOPR* record, const std::string& namePrefix,
            const std::string& pathPrefix, bool quiet);
inline constexpr int kNitNestMax = 16;

// Pays the load's field budget for a walk of a form class over the fields of a
// record; false, with a compile error of the class, when it does not cover them.
bool NitAffordable(QYFRE* m, const QYOPR* formClass, const QYOPR* record);
