// Cloning of syntax nodes: a node with its value list, its kind part and its
// children copied into a list of the same or another module.
//
// Every source node's clo receives its copy. Cross-references are fixed as the
// copies are made: an open node's copy is recorded in its closing node and its
// if node (their aoc), so kinds 19 and 20 must be cloned after their targets.
// Texts of another module are copied into the target module, and a copied body
// that the source owns becomes the copy's own, so source and copy may be
// released in either order.
//
//   QYOPR* c = CloneQYOPR(m, src, owner, false, false, &As<QYOWN>(owner)->lst, &As<QYOWN>(owner)->fir);
#pragma once

#include "script/core/nodes.h"

// The copy appended to the list of the two anchors under owner (else: an if
// owner's else list, marked oprELS); nil after a box for a kind that cannot be
// cloned.
QYOPR* CloneQYOPR(QYFRE* m, QYOPR* source, QYOPR* owner, bool hook, bool els, QYOPR** last, QYOPR** first);
