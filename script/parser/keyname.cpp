// The key-name table of case branches and key parameters (see keyname.h).
#include "script/parser/keyname.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/strings.h"
#include "script/core/builders.h"

namespace {

// A key constant: the code and either the character word or the scan code.
struct KeyConst {
  // Stored in the element's tst by Set; the arrow and paging keys carry 0 here, so only their text
  // tells them apart.
  std::int32_t code;
  // Picks tyvCNH and four hexadecimal digits; a negative value overrides it and gives a tyvCNN
  // element.
  bool hex;
  std::int32_t value;  // character × 256 (hex) or scan code; -1: "0000"
};

// The one place that changes e, so a refusal made before the call leaves the element as it was. It
// returns true to let callers join it to their conditions with &&. F05 without modifiers arrives
// as {1109, false, 63} and leaves "0063".
bool Set(QYFRE* m, QYVEL* e, KeyConst k) {
  char buf[12];  // room for any 32-bit value, sign included
  if (k.value < 0) std::snprintf(buf, sizeof buf, "0000");
  else if (k.hex) std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(k.value));
  else std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(k.value));
  e->typ = k.hex && k.value >= 0 ? tyvCNH : tyvCNN;
  SetVELText(e, BsoStr(m, buf));
  e->oif = -1;  // the text is no longer the source's
  e->tst = k.code;
  return true;
}

// Indexed by letter number minus one: S is letter 19, so entry 18 gives 31.
constexpr std::array<std::int32_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Letters A to Y need exactly one of Ctrl and Alt, and Shift makes no difference. Ctrl+S gives 19
// × 256, text "1300" with code 19; Alt+S gives "0031" with code 1019.
bool Letter(QYFRE* m, QYVEL* e, char up, bool ctrl, bool alt, bool shift) {
  const std::int32_t n = up - 'A' + 1;
  if (up != 'Z') {
    if (ctrl == alt) return false;
    return Set(m, e, ctrl ? KeyConst{n, true, n * 256} : KeyConst{1000 + n, false, kLetterScan[n - 1]});
  }
  // Z has codes of its own for Shift and also accepts Ctrl with Alt; without either of the two it
  // is refused.
  if (ctrl && !alt) return Set(m, e, shift ? KeyConst{1525, false, -1} : KeyConst{26, true, 26 * 256});
  if (ctrl && alt) return Set(m, e, {shift ? 1078 : 1052, false, -1});
  if (alt) return Set(m, e, shift ? KeyConst{1104, false, -1} : KeyConst{1026, false, 44});
  return false;
}

// Each modifier combination owns a block of twelve codes starting at its base plus 1, so n must
// stay within 1..12 or the code falls into a neighbouring block.
bool Function(QYFRE* m, QYVEL* e, std::int32_t n, bool ctrl, bool alt, bool shift) {
  const std::int32_t scan = 58 + n;
  // Alt+F05 gives 108; F11 and F12 get -1 and therefore "0000".
  const std::int32_t altScan = n <= 10 ? 103 + n : -1;
  if (!ctrl && !alt) return Set(m, e, {(shift ? 1176 : 1104) + n, false, scan});
  if (ctrl && !alt) return Set(m, e, {(shift ? 1152 : 1164) + n, false, -1});
  if (ctrl && alt) return Set(m, e, {(shift ? 1116 : 1128) + n, false, -1});
  return Set(m, e, {(shift ? 1140 : 1188) + n, false, altScan});
}

}  // namespace

bool KeyNameVEL(QYFRE* m, QYVEL* e, bool ctrl, bool alt, bool shift) {
  const std::string_view t = VText(e);
  struct Plain {
    std::string_view name;
    KeyConst key;
  };
  static constexpr Plain kChars[] = {{"ESC", {27, true, 0x1B00}}, {"CR", {13, true, 0x0D00}},
                                     {"SP", {32, true, 0x2000}},  {"TAB", {9, true, 0x0900}},
                                     {"BKSP", {8, true, 0x0800}}, {"INS", {1305, false, 82}},
                                     {"DEL", {1306, false, 83}},  {"ARU", {0, false, 72}},
                                     {"ARD", {0, false, 80}}};
  // A matching name settles the result: with Ctrl or Alt it is refused without trying the later
  // tables, while Shift is ignored.
  for (const Plain& k : kChars)
    if (CmpSSI(t, k.name) == 0) return !ctrl && !alt && Set(m, e, k.key);
  struct Move {
    std::string_view name;
    std::int32_t scan, ctrlScan;
  };
  static constexpr Move kMoves[] = {{"PGUP", 73, 132}, {"PGDN", 81, 118}, {"HOME", 71, 119},
                                    {"END", 79, 117},  {"ARL", 75, 115},  {"ARR", 77, 116}};
  for (const Move& k : kMoves)
    if (CmpSSI(t, k.name) == 0) return !alt && Set(m, e, {0, false, ctrl ? k.ctrlScan : k.scan});
  if (t.size() == 1) {
    const char up = t[0] >= 'a' && t[0] <= 'z' ? static_cast<char>(t[0] - 32) : t[0];
    // The range test keeps Letter's table index within bounds.
    return up >= 'A' && up <= 'Z' && Letter(m, e, up, ctrl, alt, shift);
  }
  static constexpr std::string_view kF[] = {"F01", "F02", "F03", "F04", "F05", "F06",  "F07",
                                            "F08", "F09", "F10", "F11", "F12", "KF11", "KF12"};
  // KF11 and KF12 sit at 12 and 13, so subtracting 1 maps them to 11 and 12, the same constants as
  // F11 and F12.
  for (std::size_t i = 0; i < std::size(kF); ++i)
    if (CmpSSI(t, kF[i]) == 0) return Function(m, e, i < 12 ? static_cast<std::int32_t>(i) + 1 : static_cast<std::int32_t>(i) - 1, ctrl, alt, shift);
  return false;
}
