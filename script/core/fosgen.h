// The form-description writer of the project mode: lays out a form for a list
// of controls (GenQYSYL) and writes it as a form module (FosQYSYL), a Wyx text
// of the form-unit kind with the form's font types, the form type and one
// with-block per control, in the syntax of per-window settings:
//
//   QYSYL list{};  list.way = BslStr(m, folder + "/ORDERS.wyx");
//   GenQYSYL(m, list);            // the parser asks for an empty list
//
// Page controls with their tab sheets and bevels holding a group (fosframe.h)
// are written after the other controls, with their contents. Small line
// builders serve the parser's settings merge (FosFontLine, FosGridFont,
// WidEdtLet, WidCmbLet, ColVisDEC). Screen size, window frame
// metrics and the clock of the form line come from FosEnv, which tests set.
// Lines end with CR LF; values are written with the expression writer in Wyx
// notation, strings in double quotes with inner quotes turned into blanks.
// The layout lives in foslayout.cpp, the writer and line builders in fosgen.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "script/core/forms.h"

// Settings of a font object (visual kind mvcFont). Style bits: 0 bold,
// 1 italic, 2 underline, 3 strike-out; pitch 0 default, 1 variable, 2 fixed.
struct TQYFont {
  PSTR nam;  // font name
  std::uint32_t col, bgc;  // colour and background colour
  std::int32_t siz;  // size in points
  std::uint8_t sty, pit;  // style bits and pitch
  std::int32_t reg;  // 1-based number of its registered font while a file is written
};

// A control list: the controls, a from-text, the target file and the form settings.
struct QYSYL {
  QYSYC *fir, *lst;  // first and last entries of the list
  PSTR frm;  // the from-text
  PSTR way;  // the target file: source folder, name and ".wyx"
  TQYForm* fos;  // the form settings, set during generation
};

// What the writer takes from the screen and the clock.
struct FosEnv {
  std::int32_t scw = 1920, sch = 1080;  // screen
  std::int32_t frameW = 4, frameH = 4;  // sizing frame of a window
  std::int32_t caption = 23;            // caption bar
  std::int32_t menuBar = 20;            // menu bar
  BZDATIM (*now)() = NowDaTi;  // clock
};
// Installs an environment and returns the one it replaces.
FosEnv SetFosEnv(const FosEnv& env);
// The environment in force.
const FosEnv& GetFosEnv();

inline constexpr std::uint32_t kFosFormColor = 0xC0C0C0;
inline constexpr std::uint32_t kFosHeadBack = 0xC0C0C0;
inline constexpr std::uint32_t kFosLineBack = 0xFFFFFF;
inline constexpr std::uint32_t kFosCursorColor = 0xFFFFFF;
inline constexpr std::uint32_t kFosCursorBack = 0x800000;
inline constexpr std::string_view kFosFontName = "Courier New";
inline constexpr std::int32_t kFosFontSize = 12;
inline constexpr std::int32_t kFosMaxTabSheets = 128;
// The analysis log of the writer, in the current folder.
inline constexpr std::string_view kFosLogName = "OuSYC.txt";

void GenQYSYL(QYFRE* m, QYSYL& list);
// Writes the file of a laid-out list; menus: the number of menu bars (0 from GenQYSYL).
void FosQYSYL(QYSYL& list, QYFRE* m, std::int32_t menus);

void FosFontLine(std::string& text);
// kind 0 head, 1 line, 2 cursor font of a grid.
void FosGridFont(std::int32_t kind, std::string& text);
constexpr std::int32_t WidEdtLet(std::int32_t letters) { return letters * 10 + 10; }
constexpr std::int32_t WidCmbLet(std::int32_t letters) { return letters * 10 + 31; }
// Default visibility of grid column n (1-based) for a field declaration.
bool ColVisDEC(const QYOPR* field, std::int32_t n);

// A new font object (owned by nobody yet) with the writer's default font.
QYWOS* NewFontWOS(QYFRE* m, std::uint32_t back);
