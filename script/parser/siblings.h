// What the statements before a node among its siblings hold, for the look-ups
// that once walked back over every earlier sibling for each statement: the
// nearest declaration (may an assignment in a record stand there) and the
// nearest open of each handle (the open of a data loop). The look-ups of one
// parse share an index that remembers, per owner, how far back its list was
// walked, so that a list is walked once as the parse moves down it and the
// look-ups of a list of n statements cost time linear in n.
//
//   SiblingScope scope;                             // for the length of a parse
//   if (const QYOPR* d = DeclBefore(child)) ...;    // the nearest oprDEC before child
//   QYOPR* o = OpenBefore(at, "HORDERS");           // the nearest oprOPN of that handle
#pragma once

#include <cstdint>
#include <string>

#include "script/core/nodes.h"

// Keeps the index for as long as it lives (scopes nest: the outermost frees
// it). Outside every scope each look-up walks afresh and keeps nothing.
class SiblingScope {
 public:
  SiblingScope();
  ~SiblingScope();
  SiblingScope(const SiblingScope&) = delete;
  SiblingScope& operator=(const SiblingScope&) = delete;
};

QYOPR* DeclBefore(const QYOPR* node);
// up: the handle's name in upper case.
QYOPR* OpenBefore(const QYOPR* node, const std::string& up);

// The siblings the look-ups of this thread have walked over so far: the
// measure of their work, for tests.
std::int64_t SiblingSteps();
