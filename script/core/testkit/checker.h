// Tree-invariant checker for script tests and the fuzzer. CheckTree walks a
// module's top-level and channel lists and everything under them and returns
// the first broken rule as text, or "" for a sound tree:
//  - every list starts with a node without prvO, its links are symmetric and it
//    ends at its owner's last anchor; no node is reached twice;
//  - each node's own is the owner of its list and pam the module; zip is the
//    size of its kind; oprELS is set exactly on nodes of an if's else list;
//  - a node's side record (osd) lies in the module's node blocks and is no
//    other node's;
//  - with strictLevels, uro is the depth of the node (the scan keeps this;
//    generated nodes may differ);
//  - a body lies inside the module text (at oif when that is set), inside the
//    node's own copy, or in the module's storage, or belongs to the node;
//  - value lists have symmetric links, sub-lists hang under their element (top),
//    every element comes from a module and none is reached twice.
#pragma once

#include <string>

struct QYFRE;

// Options of the tree checker.
struct WyxCheck {
  bool strictLevels = false;  // levels must be exactly the owner's plus one
};

std::string CheckTree(const QYFRE* m, WyxCheck opt = {});
