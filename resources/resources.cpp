// Look-up of the built-in resources; see resources.h.
#include "resources/resources.h"

#include <algorithm>

// Looks a bitmap up by binary search, which holds only while the table stays sorted by byte order
// of the names.
std::string_view BitmapResource(std::string_view name) {
  const auto* end = kBitmapResources + kBitmapResourceCount;
  const auto* it = std::lower_bound(kBitmapResources, end, name,
                                    [](const auto& entry, std::string_view n) { return entry.first < n; });
  // lower_bound stops at the first name not smaller, which may be a different one.
  return it != end && it->first == name ? it->second : std::string_view();
}
