// Kernel layout matching of a server cursor: the server names the record
// structure its cursor reads ([$CUFRAMES]) and that structure's fields
// (<name>_FIELDS); the fields of the handle's own record structure are matched
// to them by name, and the result is the conversion map (TFCums) of the
// handle's MESHE. The frame layer runs it when a frame opens on a cursor that
// is no SELECT handle and has a MESHE attached.
//
// A caller that reads a cursor in the layout of a kernel structure attaches the
// MESHE with that structure's procedure, the one the structure was registered
// with (RegisterStructure, recutil.h):
//
//   SourceNyrIn(db, 1, 0, text, 0, ZeroStructInif, 0, dat, 0);
//   AttachMESHE(dat, GoodsInif);                 // snkr "GOODS", itkr GoodsInif
//   InitFramePos(dat, 20, ShortStr(), row, 0);   // matches the layouts first
//   std::string report;
//   if (StruFrameNyr(dat, report) && dat.jes->shed->likr->EQU()) ...  // same layout
#pragma once

#include <string>

#include "localdata/bdsk.h"

// True when the map was built; report lists the fields found, the record's
// fields the kernel lacks and the kernel's fields the record lacks. Mismatches
// of the structure's name or procedure are shown as warnings.
bool StruFrameNyr(BDSK& dat, std::string& report);
// Attaches to an open cursor the link to the kernel structure that the
// procedure describes: its name (snkr), procedure (itkr), record size (krsz),
// a kernel record buffer of that size (orec, zrec) and the key's place in both
// layouts. A link attached before is released first. False, and nothing
// attached, for a handle that is no open cursor or a procedure that describes
// no structure.
bool AttachMESHE(BDSK& dat, BZInifType itkr);
