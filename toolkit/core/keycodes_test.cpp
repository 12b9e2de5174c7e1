/*
 * Checks the key codes from both sides: virtual keys and characters turned into codes, and key
 * texts parsed into grid links. The expected numbers are written out in tables with one column per
 * modifier combination, and a shared helper turns a column number into the three modifier flags.
 * The last test joins the two sides by building function-key texts and comparing their codes with
 * those of the same keystrokes.
 */
#include "toolkit/core/keycodes.h"

#include <gtest/gtest.h>

namespace {

// Columns: Alt+Ctrl+Shift, Alt+Ctrl, Alt+Shift, Alt, Ctrl+Shift, Ctrl, Shift, none.
struct Mods { bool shift, ctrl, alt; };
// The order must match the column order of the code tables, since every expected row is read by
// this index.
constexpr Mods kCols[8] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}};

std::int32_t Code(int vk, int col) { return KeybCodeVK(vk, kCols[col].shift, kCols[col].ctrl, kCols[col].alt); }

TEST(KeybCodeVK, FirstAndLastKeyOfEveryGroupInEveryCombination) {
  struct Row { int first, last; std::int32_t codes[8]; } rows[] = {
      {13, 13, {1309, 1312, 1315, 1318, 1321, 1324, 1327, 13}},
      {33, 40, {1249, 1257, 1265, 1273, 1289, 1281, 1297, 1241}},
      {45, 46, {1307, 1310, 1313, 1316, 1319, 1322, 1325, 1305}},
      {112, 123, {1117, 1129, 1141, 1189, 1153, 1165, 1177, 1105}},
  };
  for (const Row& r : rows)
    for (int col = 0; col < 8; ++col) {
      EXPECT_EQ(Code(r.first, col), r.codes[col]) << r.first << " col " << col;
      // Codes run on within a group, so the last key is the base plus the distance: F12 without
      // modifiers is 1105 + 11 = 1116.
      EXPECT_EQ(Code(r.last, col), r.codes[col] + r.last - r.first) << r.last << " col " << col;
    }
}

TEST(KeybCodeVK, KeysWithCodesOnlyInSomeCombinations) {
  struct Row { int first, last; std::int32_t codes[8]; } rows[] = {
      // digits (8 itself is special with Shift, so the last digit checked is 9)
      {48, 57, {-2, 1211, -2, 1231, 1328, 1338, -1, -1}},
      {65, 90, {1053, 1027, 1079, 1001, 1500, -1, -1, -1}},
      {186, 192, {1348, 1355, 1362, 1369, 1376, 1383, -1, -1}},
      {219, 222, {1390, 1394, 1398, 1402, -1, -1, -1, -1}},
  };
  for (const Row& r : rows)
    for (int col = 0; col < 8; ++col) {
      const std::int32_t c = r.codes[col];
      // -2 marks a cell to skip, as -1 already means that the key has no code.
      if (c == -2) continue;  // shifted digit rows are checked below
      EXPECT_EQ(Code(r.first, col), c) << r.first << " col " << col;
      // A missing code is the same -1 for the whole group, so the distance is added only to real
      // codes.
      EXPECT_EQ(Code(r.last, col), c < 0 ? -1 : c + r.last - r.first) << r.last << " col " << col;
    }
  EXPECT_EQ(Code(48, 0), 1201);
  EXPECT_EQ(Code(57, 2), 1221 + 9);
  EXPECT_EQ(KeybCodeVK(189, true, true, false), -1);
  EXPECT_EQ(KeybCodeVK(188, true, true, false), 1378);
  // The digit 8: the star's code with Shift, whatever else is down; no code without.
  for (int col = 0; col < 8; ++col)
    EXPECT_EQ(Code(VK_8, col), kCols[col].shift ? kKeyShift8 : -1) << "col " << col;
  EXPECT_EQ(KeybCodeVK(VK_MULTIPLY, false, false, false), kKeyMultiply);
  EXPECT_EQ(KeybCodeVK(VK_MULTIPLY, true, true, true), kKeyMultiply);
  EXPECT_EQ(KeybCodeVK(27, false, false, true), -1);
  EXPECT_EQ(KeybCodeCh('*'), -1);
  EXPECT_EQ(KeybCodeCh('a'), 97);
  EXPECT_EQ(KeybCodeCh(13), 13);
}

TEST(ParseGridKey, KeyTextTable) {
  // The address is only compared, never dereferenced, so no real grid is needed.
  TWGrid* const grid = reinterpret_cast<TWGrid*>(0x10);
  auto find = [grid](std::string_view name) { return name == "GRID" ? grid : nullptr; };
  // Modifiers match in either case but key names do not: "shift+F10" gives 1177 + 9 = 1186, while
  // "GRID.del" gives 0.
  struct Case { const char* text; std::uint32_t code; const char* gridName; } cases[] = {
      {"DEL", 1306, ""}, {"INS", 1305, ""}, {"^F05", 1169, ""}, {"ALT+A", 1001, ""},
      {"^ALT+A", 1027, ""}, {"ALT+^A", 1027, ""}, {"GRID.SHIFT+F10", 1186, "GRID"},
      {"GRID.del", 0, "GRID"}, {"shift+F10", 1186, ""}, {"ALT+", 0, ""}, {"F5", 0, ""},
      {"a", 0, ""}, {"A", 97, ""}, {"SHIFT+A", 65, ""}, {"^A", 1, ""}, {"^SHIFT+ALT+CR", 13, ""},
      {"other.ESC", 27, "other"}, {"F13", 0, ""}, {"F00", 0, ""},
  };
  for (const Case& c : cases) {
    TEGrid link;
    ParseGridKey(link, c.text, find);
    EXPECT_EQ(link.FGridCode, c.code) << c.text;
    EXPECT_EQ(link.FGridName, c.gridName) << c.text;
    EXPECT_EQ(link.FGridObj, std::string_view(c.gridName) == "GRID" ? grid : nullptr) << c.text;
  }
  TEGrid link;
  ParseGridKey(link, "GRID.shift+f10", find);
  EXPECT_EQ(link.FGridEvent, "SHIFT+F10");
}

TEST(ParseGridKey, FunctionKeyTextsAgreeWithKeystrokes) {
  for (int n = 1; n <= 12; ++n)
    for (const Mods& m : kCols) {
      // The number is padded to two digits because the parser does not accept "F5".
      std::string text = std::string(m.alt ? "ALT+" : "") + (m.ctrl ? "^" : "") + (m.shift ? "SHIFT+" : "") + "F" +
                         (n < 10 ? "0" : "") + std::to_string(n);
      TEGrid link;
      ParseGridKey(link, text, [](std::string_view) { return nullptr; });
      EXPECT_EQ(static_cast<std::int32_t>(link.FGridCode), KeybCodeVK(VK_F1 + n - 1, m.shift, m.ctrl, m.alt)) << text;
    }
}

}  // namespace
