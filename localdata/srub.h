// The record layer's side towards the user and the window toolkit: message
// wrappers and the coloured message window, browse contexts with their row
// arithmetic and their correction after rows of a cursor moved, and the
// handlers of the toolkit's hook for a changed cursor.
//
//   SayWarning("Файл занят"_w, "OpenBDSK");      // message first, caption second
//   SayKind("Индекс пересоздан"_w, 4);           // black on yellow, closes on a key
//   RegenDataCur(cursor, kind);                   // message 1026 of the hook
//
// The windows themselves belong to the toolkit, which installs what this layer
// asks of it (SetSrubWindows) and the walk over the grids of every window that
// a cursor refresh starts (SetRegenCursorAll). Without them a message window
// becomes a line of the error log, and a refresh reloads only the handles.
//
// No routine of the system adds a browse context; the operations below are
// what the layer offers on one.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/xlist.h"

struct BDSK;

// ---- message wrappers (an empty caption gives the box's default)

void SayError(const std::string& message, const std::string& caption = {});
void SayInform(const std::string& message, const std::string& caption = {});
void SayWarning(const std::string& message, const std::string& caption = {});
// Error question; true for Yes.
bool SayErrorOK(const std::string& message, const std::string& caption = {});

// The text-mode colour pair of a message kind 0..7; false (nothing set) for others.
bool SayColors(std::uint8_t kind, std::uint8_t& fore, std::uint8_t& back);
// SayWindow in the colours of the kind; a kind outside 0..7 keeps the
// colours of the previous message (black on light grey at first).
void SayKind(const std::string& text, std::uint8_t kind);
// The text in a small modal window at the bottom of the screen that closes on any key.
void SayWindow(const std::string& text, std::uint8_t fore, std::uint8_t back);
// The window's seven lines, separated by the byte 1: an empty line, the text
// with three blanks on each side, five empty lines.
std::string SayWindowText(const std::string& text);

// ---- browse contexts

// The context of one grid's walk over a handle: the grid and its first, last and top rows.
struct TLblk {
  void* grid = nullptr;  // the toolkit's grid that shows the context
  // first and last record shown, the top row, the current row and the rows visible
  std::int32_t first = 0, last = 0, top = 0, current = 0, visible = 0;
  void* record = nullptr;  // the grid's record buffer
  bool filtered = false;  // shows the filtered handle instead of the main one
  BDSK* filt = nullptr;  // the filtered handle
  BDSK* main = nullptr;  // the main handle
  void* fixPos = nullptr;  // remembered position (FixPosUbn), owned
  std::uint16_t fixSize = 0;  // size of the remembered position
  std::int64_t key = 0;  // key of the current record
  bool editing = false;  // the current record is being edited (a vanished record is reported)
  bool noPositions = false;  // the handle keeps no positions: a correction only repaints the grid
  char mode = 0;            // '1': a main handle's grid is not repainted on correction
  void* window = nullptr;   // the toolkit window whose status bar shows the position
};

// The walk contexts of the grids open in the process.
class TLblkList : public TPList {
 public:
  TLblk& Add();        // a new cleared context at the end
  void Remove(TLblk& ctx);  // frees its remembered position too
  ~TLblkList() override;
};

BDSK* CurBdskLblk(const TLblk& ctx);
// Corrects the first context with a main handle whose shown handle is on cursor h.
void CorrTfp(TLblkList& list, std::int32_t h, std::int32_t dr);
void LblkCorrect(TLblk& ctx, std::int32_t dr);

// how: 1 top := a, 2 top := first, 3 top += a.
void LblkSetTop(TLblk& ctx, std::int32_t a, int how);
// how: 1 current := a, 2 current += a.
void LblkSetCur(TLblk& ctx, std::int32_t a, int how);
void LblkCenter(TLblk& ctx, std::int32_t a);
void LblkSync(TLblk& ctx, std::int32_t a);
void LblkShowRow(TLblk& ctx);
void LblkGotoRow(TLblk& ctx, std::int32_t row);
void LblkFixPos(TLblk& ctx, std::int32_t n);
std::int32_t LblkTagPos(TLblk& ctx);

// ---- the hook's handlers

// 1026: reloads the calling thread's handles on cursor h; when one was, every
// grid showing h reloads and the cursor inspection request goes out.
void RegenDataCur(std::int32_t h, std::int32_t mode);
// 1028 (yR false) and 1029 (yR true).
bool RegenPosCur(std::int32_t h, std::int32_t dr, bool yR);

// ---- lists of the unit

// 0 makes the unit's lists, 1 frees them.
void SrubLists(std::uint8_t mode);
// The browse contexts; null outside SrubLists(0) .. SrubLists(1).
TLblkList* LblkList();
// Registers TFonb, LABEWE, IDXPIL and UPAL ("srub", "Unit.srub"). The
// enumerations of their class fields (LABEWE.TPL: LABEWEP, LABEWE.LWS: the
// bit set LAWECL, UPAL.PPT: PULAB, UPAL.PEX: EXLAB, UPAL.CRS: CRES) are
// offered beside them; nothing else uses either.
void RegisterSrubStructures();
struct HENUM;
extern const HENUM LabewepEnum, LaweclEnum, PulabEnum, ExlabEnum, CresEnum;

// ---- what the toolkit supplies

// What a walk needs of the toolkit: a message window, the grid repaint and move, the position
// status.
struct SrubWindows {
  // shows a message window with its colours
  void (*sayWindow)(const std::string& text, std::uint8_t fore, std::uint8_t back) = nullptr;
  void (*repaintGrid)(void* grid) = nullptr;  // repaints a grid
  // Moves the grid to row in its current column, whole-row selection kept.
  void (*gotoRow)(void* grid, std::int32_t row) = nullptr;
  void (*outPosStatus)(const TLblk& ctx) = nullptr;  // shows the walk's position in the status bar
};
void SetSrubWindows(const SrubWindows& w);

// Every grid of every open window that shows cursor h reloads; installed by
// the grid's side of the toolkit.
using TRegenCursorAll = void (*)(std::int32_t h, std::uint8_t mode);
void SetRegenCursorAll(TRegenCursorAll proc);
TRegenCursorAll RegenCursorAllHook();
