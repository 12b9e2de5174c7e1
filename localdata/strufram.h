// Kernel layout matching of a server cursor: the server names the record
// structure its cursor reads ([$CUFRAMES]) and that structure's fields
// (<name>_FIELDS); the fields of the handle's own record structure are matched
// to them by name, and the result is the conversion map (TFCums) of the
// handle's MESHE. The frame layer runs it when a frame opens on a cursor that
// is no SELECT handle and has a MESHE attached.
//
//   std::string report;
//   if (StruFrameNyr(dat, report) && dat.jes->shed->likr->EQU()) ...  // same layout
#pragma once

#include <string>

#include "localdata/bdsk.h"

// True when the map was built; report lists the fields found, the record's
// fields the kernel lacks and the kernel's fields the record lacks. Mismatches
// of the structure's name or procedure are shown as warnings.
bool StruFrameNyr(BDSK& dat, std::string& report);
