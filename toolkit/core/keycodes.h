// Key-command codes: one integer for every key stroke that can command a window.
//
// Plain characters keep their character codes (KeybCodeCh); keys and modifier
// combinations without a character get codes from 1001 up (KeybCodeVK); two keys
// get codes from 2000000 up; the grid's own events use the space from 1000000 up.
// Action labels and buttons name a key by a key text such as
// "GRID.^F05" or "ALT+A", which ParseGridKey turns into the same codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/vcl/controls.h"

class TWGrid;

// Virtual-key numbers the codes are defined over: the library's, and the
// ranges of digits, letters and punctuation keys.
inline constexpr std::uint16_t VK_0 = 48, VK_8 = 56, VK_9 = 57, VK_A = 65, VK_Z = 90, VK_OEM_FIRST = 186,
                               VK_OEM_LAST = 192, VK_OEM2_FIRST = 219, VK_OEM2_LAST = 222;

inline constexpr std::int32_t kKeyShift8 = 2000000;
inline constexpr std::int32_t kKeyMultiply = 2000001;

// The code of a virtual key with its modifier states; -1 when it has none.
std::int32_t KeybCodeVK(std::uint16_t vk, bool shift, bool ctrl, bool alt);
// The code of a typed character: the character itself, -1 for "*".
std::int32_t KeybCodeCh(std::uint16_t ch);

// The grid link of a key text.
struct TEGrid {
  TWGrid* FGridObj = nullptr;
  std::string FGridName;
  std::string FGridEvent;  // the text after the grid prefix, upper case
  std::uint32_t FGridCode = 0;
};

// Fills a link from a key text. findGrid looks a grid up by name among
// the window's controls (case-insensitive; null when there is none).
void ParseGridKey(TEGrid& link, std::string_view text,
                  const std::function<TWGrid*(std::string_view)>& findGrid);
