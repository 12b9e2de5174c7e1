// Placing the nodes and records the parser makes beside the statements it
// parses: declarations and properties in front of a statement, channel nodes on
// the module's channel list and the parameters of a property.
//
//   QYDEC* d = DeclBefore(m, stmt);  d->ktyp = pvtVAR;  SetDeclOwner(d, pro, entry);
#pragma once

#include <string_view>

#include "script/core/names.h"

// A declaration node before node, with node's owner and level; pro := the
// owner when it is a procedure; ofs := -1.
QYDEC* DeclBefore(QYFRE* m, QYOPR* node);
// A property node before node; its line is node's.
QYPOC* PropBefore(QYFRE* m, QYOPR* node);
// owo := owner; an if owner's else mark decides decOWE; namO := the entry's name.
void SetDeclOwner(QYDEC* d, QYOPR* owner, const QYNME* entry);
// A channel node at the end of the module's channel list, ide := nam := identifier.
QYCNL* PutChannel(QYFRE* m, PSTR identifier);
// The channel whose identifier equals the text exactly, or nil.
QYCNL* FindChannel(QYFRE* m, std::string_view identifier);
// A parameter appended to the property's list.
QYPPA* AddPropParam(QYFRE* m, QYPOC* prop);
