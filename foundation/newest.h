// Removal from lists whose entries mostly leave newest first, as an owner or
// a parent frees what it holds (components, controls, tab orders, menu items,
// a window's control lists): the search goes from the end, so that freeing n
// entries costs time in n, not in its square.
//
//   EraseNewest(children, c);          // false when c is not there
//   EraseNewest(list, c, &steps);      // steps grows by the entries looked at
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Removes the newest entry equal to x from v; false when none is. steps, when
// given, grows by the number of entries compared.
template <class T, class U>
bool EraseNewest(std::vector<T>& v, const U& x, std::int64_t* steps = nullptr) {
  for (std::size_t i = v.size(); i-- > 0;) {
    if (steps) ++*steps;
    if (v[i] == x) {
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}
