// The index of the statements before a node among its siblings (siblings.h).
#include "script/parser/siblings.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/strings.h"
#include "script/core/pastext.h"

namespace {

// What a list holds up to (and with) its sibling last.
struct Seen {
  const QYOPR* last = nullptr;  // null: nothing walked
  QYOPR* decl = nullptr;
  std::unordered_map<std::string, QYOPR*> opens;
};

thread_local std::unordered_map<const QYOPR*, Seen> gIndex;  // by owner
thread_local int gScopes = 0;
thread_local std::int64_t gSteps = 0;

// The summary of the siblings before node. The walk goes back from node to
// where the list was walked before; a list whose walked end is no longer
// before node (an earlier node asked for, the end taken out of the list) is
// walked afresh from node.
const Seen& Before(const QYOPR* node) {
  Seen& s = gIndex[node->own];
  QYOPR* decl = nullptr;
  std::vector<std::pair<std::string, QYOPR*>> opens;  // nearest first
  const QYOPR* p = node->prvO;
  for (; p && p != s.last; p = p->prvO, ++gSteps) {
    if (p->typ == oprDEC && !decl) decl = const_cast<QYOPR*>(p);
    if (p->typ == oprOPN && As<QYOPN>(p)->hnd) opens.emplace_back(UpStr(PView(As<QYOPN>(p)->hnd)), const_cast<QYOPR*>(p));
  }
  if (p != s.last) s = Seen{};  // the walked end was not met: what is known belongs to another stretch
  if (decl) s.decl = decl;
  for (auto it = opens.rbegin(); it != opens.rend(); ++it) s.opens[it->first] = it->second;  // nearest last: it wins
  s.last = node->prvO;
  return s;
}

// Forgets everything when no scope keeps it.
template <class T>
T Answer(T value) {
  if (gScopes == 0) gIndex.clear();
  return value;
}

}  // namespace

SiblingScope::SiblingScope() { ++gScopes; }

SiblingScope::~SiblingScope() {
  if (--gScopes == 0) gIndex.clear();
}

QYOPR* DeclBefore(const QYOPR* node) { return Answer(Before(node).decl); }

QYOPR* OpenBefore(const QYOPR* node, const std::string& up) {
  const Seen& s = Before(node);
  const auto it = s.opens.find(up);
  return Answer(it == s.opens.end() ? nullptr : it->second);
}

std::int64_t SiblingSteps() { return gSteps; }
