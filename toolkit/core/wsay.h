// The record layer's windows on the toolkit's side: the borderless text-mode
// message window built on a run-time window, the grid operations of the
// browse contexts, and the walk that lets every grid showing a changed cursor
// reload.
//
//   InstallRecordWindows();        // the runner does it at start
//   SayKind("Готово"_w, 7);         // white on light green, at the bottom, closes on a key
//   RemoveRecordWindows();
//
//   TWAppSeams s;  RecordLayerWAppSeams(s);  SetWAppSeams(s);   // 1026, 1028, 1029 to the record layer
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/wokno.h"

struct TWAppSeams;

// Builds (does not show) the window of n lines separated by the byte 1 in the
// description: size from the widest line and n text heights, place code
// (upper four bits 0 centred, 1 top, 2 bottom; lower four 0 centred, 1 left,
// 2 right on the screen), one centred label per line, empty lines half high.
void OknoSayOpen(OKNO& o, std::uint8_t n, std::string_view text, std::uint8_t place, std::uint8_t back,
                 std::uint8_t fore);
void OknoSay(OKNO& o, std::uint8_t n, std::string_view text, std::uint8_t place, std::uint8_t back,
             std::uint8_t fore);
void OknoSayClose(OKNO& o);

// The message window of SayWindow: seven lines at the bottom centre, modal,
// closed by any key.
void SayWindowOkno(const std::string& lines, std::uint8_t fore, std::uint8_t back);

// Every toolkit window in chain order lets its grids on cursor h reload
// (TWForm::RegenCursorGrids); a grid that throws is logged ("RegenCursor ["
// name "]") and the walk goes on. GUI thread only.
void RegenCursorAllWindows(std::int32_t h, std::uint8_t mode);

// Installs the message window, the kind-4 lines of the index code, the grid
// operations of browse contexts, and RegenCursorAllWindows unless the grid's
// side installed its own walk before.
void InstallRecordWindows();
void RemoveRecordWindows();

// The runner's record-layer entries: the browse lists, the notices 1026, 1028
// and 1029, handle close and parameters.
void RecordLayerWAppSeams(TWAppSeams& s);
