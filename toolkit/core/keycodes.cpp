// Key-command code tables and the key text parser.
#include "toolkit/core/keycodes.h"

#include "foundation/strings.h"

namespace {

// Column of a modifier combination in the eight-column tables:
// Alt+Ctrl+Shift, Alt+Ctrl, Alt+Shift, Alt, Ctrl+Shift, Ctrl, Shift, none.
int Column(bool shift, bool ctrl, bool alt) {
  // The Alt columns come out as 0 to 3, so the same number also indexes the four-entry Alt tables.
  // Ctrl+Shift without Alt gives 4.
  if (alt) return ctrl ? (shift ? 0 : 1) : (shift ? 2 : 3);
  return ctrl ? (shift ? 4 : 5) : (shift ? 6 : 7);
}

// Each modified code follows the Insert and Delete pair of its column: 1307 and 1308, then 1309.
constexpr std::int32_t kEnter[8] = {1309, 1312, 1315, 1318, 1321, 1324, 1327, 13};
// Eight keys share each base, and Ctrl (1281) lies below Ctrl+Shift (1289), so the values do not
// follow the column order.
constexpr std::int32_t kNavigation[8] = {1249, 1257, 1265, 1273, 1289, 1281, 1297, 1241};
constexpr std::int32_t kInsDel[8] = {1307, 1310, 1313, 1316, 1319, 1322, 1325, 1305};
constexpr std::int32_t kFKeys[8] = {1117, 1129, 1141, 1189, 1153, 1165, 1177, 1105};

// Bases with Alt down, the four Alt columns only.
constexpr std::int32_t kAltDigits[4] = {1201, 1211, 1221, 1231};
constexpr std::int32_t kAltLetters[4] = {1053, 1027, 1079, 1001};
constexpr std::int32_t kAltOem[4] = {1348, 1355, 1362, 1369};
constexpr std::int32_t kAltOem2[4] = {1390, 1394, 1398, 1402};

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Needs col from 0 to 3, which holds because KeybCodeVK comes here only with Alt down.
std::int32_t WithAlt(int vk, int col) {
  if (In(vk, VK_0, VK_9)) return kAltDigits[col] + vk - VK_0;
  if (In(vk, VK_A, VK_Z)) return kAltLetters[col] + vk - VK_A;
  if (In(vk, VK_OEM_FIRST, VK_OEM_LAST)) return kAltOem[col] + vk - VK_OEM_FIRST;
  if (In(vk, VK_OEM2_FIRST, VK_OEM2_LAST)) return kAltOem2[col] + vk - VK_OEM2_FIRST;
  return -1;
}

// Plain and Shift-only keys have no code here. With Ctrl, the digit 0 gives 48 + 1290 = 1338, and
// with Shift as well 1328.
std::int32_t WithoutAlt(int vk, bool shift, bool ctrl) {
  if (!ctrl) return -1;
  if (In(vk, VK_0, VK_9)) return vk + (shift ? 1280 : 1290);
  if (In(vk, VK_A, VK_Z)) return shift ? vk + 1435 : -1;
  if (In(vk, VK_OEM_FIRST, VK_OEM_LAST)) {
    // The minus key (189) is left out, so 1379 is not given out between 1378 and 1380.
    if (shift) return vk == VK_OEM_MINUS ? -1 : vk + 1190;
    return vk + 1197;
  }
  return -1;
}

// Removes a modifier prefix (ignoring case) while the text is longer than it.
bool CutModifier(std::string& key, std::string_view prefix) {
  // A bare "ALT+" is kept as the key name, which then matches nothing and gets code 0.
  if (key.size() <= prefix.size()) return false;
  if (UpStr(key.substr(0, prefix.size())) != prefix) return false;
  key.erase(0, prefix.size());
  return true;
}

std::uint32_t KeyNameCode(const std::string& name, bool shift, bool ctrl, bool alt) {
  static const struct { const char* name; std::uint32_t code; } kFixed[] = {
      {"DEL", 1306}, {"INS", 1305}, {"CR", 13}, {"SP", 32}, {"ESC", 27}, {"TAB", 9}, {"BKSP", 8}};
  for (const auto& f : kFixed)
    if (name == f.name) return f.code;
  // Letters must be upper case. Ctrl outranks Shift: "^A" is 1, "ALT+^A" 1027, "ALT+A" 1001,
  // "SHIFT+A" 65 and "A" 97.
  if (name.size() == 1 && In(name[0], 'A', 'Z')) {
    const std::uint32_t k = name[0] - 'A' + 1;
    if (ctrl) return alt ? 1026 + k : k;
    return alt ? 1000 + k : shift ? 64 + k : 96 + k;
  }
  // Two digits are required, so "F5" gives 0; "F00" and "F13" have the right form but fail the
  // range check.
  if (name.size() == 3 && name[0] == 'F' && In(name[1], '0', '1') && In(name[2], '0', '9')) {
    const int n = (name[1] - '0') * 10 + (name[2] - '0');
    if (In(n, 1, 12)) return kFKeys[Column(shift, ctrl, alt)] + n - 1;
  }
  return 0;
}

}  // namespace

std::int32_t KeybCodeVK(std::uint16_t vk, bool shift, bool ctrl, bool alt) {
  const int col = Column(shift, ctrl, alt);
  if (vk == VK_RETURN) return kEnter[col];
  if (In(vk, VK_PRIOR, VK_DOWN)) return kNavigation[col] + vk - VK_PRIOR;
  if (In(vk, VK_INSERT, VK_DELETE)) return kInsDel[col] + vk - VK_INSERT;
  if (In(vk, VK_F1, VK_F12)) return kFKeys[col] + vk - VK_F1;
  // The star's key: its code with Shift, none without (the digit comes as a character).
  if (vk == VK_8) return shift ? kKeyShift8 : -1;
  if (vk == VK_MULTIPLY) return kKeyMultiply;
  return alt ? WithAlt(vk, col) : WithoutAlt(vk, shift, ctrl);
}

std::int32_t KeybCodeCh(std::uint16_t ch) { return ch == '*' ? -1 : ch; }

void ParseGridKey(TEGrid& link, std::string_view text,
                  const std::function<TWGrid*(std::string_view)>& findGrid) {
  std::string key(text);
  if (const auto dot = text.find('.'); dot != std::string_view::npos) {
    link.FGridName = std::string(text.substr(0, dot));
    link.FGridObj = findGrid(link.FGridName);
    key = std::string(text.substr(dot + 1));
  }
  // Taken before the loop cuts the modifiers, so the event text still contains them.
  link.FGridEvent = UpStr(key);
  bool shift = false, ctrl = false, alt = false;
  // Repeating until a pass cuts nothing lets modifiers stand in any order: "^ALT+A" loses "^" in
  // the first pass and "ALT+" in the second.
  for (bool cut = true; cut;) {
    cut = false;
    if (CutModifier(key, "ALT+")) cut = alt = true;
    if (CutModifier(key, "^")) cut = ctrl = true;
    if (CutModifier(key, "SHIFT+")) cut = shift = true;
  }
  link.FGridCode = KeyNameCode(key, shift, ctrl, alt);
}
