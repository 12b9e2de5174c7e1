// The grid's keys, events and navigation (see wgrid.h): every key, typed
// character, click, wheel turn, scroll-bar step and message becomes one code
// that DoKeyCommand runs, and what the grid does not run itself goes to the
// window's hook. Typing searches the cursor in its order.
#include <cstdlib>
#include <cstring>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "foundation/sysinfo.h"
#include "foundation/winmsg.h"
#include "localdata/blktab.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "toolkit/core/keycodes.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"
#include "toolkit/data/wrecedit.h"

namespace {
// Key-command codes the grid runs.
constexpr std::int32_t kSpace = 32, kEnter = 13, kEsc = 27, kPlus = 43, kAltI = 1009, kF1 = 1105, kF12 = 1116,
                       kPgUp = 1241, kPgDn = 1242, kEnd = 1243, kHome = 1244, kLeft = 1245, kUp = 1246,
                       kRight = 1247, kDown = 1248, kCtrlPgUp = 1281, kCtrlPgDn = 1282, kShiftUp = 1302,
                       kShiftDown = 1304, kIns = 1305, kDel = 1306;
// The search compares at most this many characters at the server.
constexpr std::size_t kSearchMax = 64;
// Clicks this soon after the window appeared belong to the double-click that opened it.
constexpr std::int64_t kClickGuardNs = 333'000'000;
// The vertical bar is a lever: its thumb always returns to the middle.
constexpr int kLeverMiddle = (1 + 100) / 2;
constexpr int kSizeGrip = 16;  // a layout drag this near the right or bottom edge sizes the grid

// While this is null the real RunRecordCommand runs; a seam gets the record commands instead,
// after the grid's own checks of event mask and emptiness.
TGridRecordSeam gRecordSeam = nullptr;
std::int64_t (*gClock)() = nullptr;

bool IsBlk(const BDSK* dat) { return dat && dat->jes && dat->jes->tpd == cldBLK; }
}  // namespace

void SetGridRecordSeam(TGridRecordSeam seam) { gRecordSeam = seam; }
// The clock must count in the same ticks as FShowStart: ClickCell subtracts the two and converts
// the difference with QPFreq.
void SetGridClock(std::int64_t (*now)()) { gClock = now; }
std::int64_t GridNow() { return gClock ? gClock() : QPCNow(); }

// ---- the one entry ----------------------------------------------------------------------

bool TWGrid::DoKeyCommand(std::int32_t code) {
  const bool empty = GetEmpty();
  bool done = false, moved = false;
  // A command the event mask forbids leaves done false, so its code goes on to the hook. An
  // allowed one is used up even when the grid is empty and nothing runs.
  auto record = [&](TEventGrid e, TGridRecordCmd cmd, bool onEmpty) {
    if (!Has(e)) return;
    done = true;
    if (empty && !onEmpty) return;
    FMrw = FCurr;
    (gRecordSeam ? gRecordSeam : RunRecordCommand)(*this, cmd);
  };
  auto rows = [&](std::int32_t delta, FRACUC step) {
    MoveRows(delta, step);
    moved = true;
  };
  switch (code) {
    case kSpace:
      if (Has(evgUPDATE) && !empty) SyncRecNum();
      record(evgUPDATE, TGridRecordCmd::Edit, false);
      break;
    case kAltI: record(evgCOPYAP, TGridRecordCmd::Copy, false); break;
    case kIns: record(evgINSERT, TGridRecordCmd::Append, true); break;
    case kDel:
      if (!Has(evgDELETE)) break;
      if (empty) {
        done = true;
        break;
      }
      SyncRecNum();
      (gRecordSeam ? gRecordSeam : RunRecordCommand)(*this, TGridRecordCmd::Delete);
      // With done still false, the new code drops the search text and tells the hook and the
      // linked objects that another record may be current.
      code = kEvRecordChanged;
      break;
    // RowCount includes the head row: with 10 data rows it is 11, and a page up moves by 1 - 11 =
    // -10 rows.
    case kPgUp: rows(1 - RowCount(), frcuPGD); break;
    case kPgDn: rows(RowCount() - 1, frcuPGU); break;
    case kUp: rows(-1, frcuARD); break;
    case kDown: rows(1, frcuARU); break;
    case kEnd: SetLeftCol(std::max(Fclw - 1, 0)), done = true; break;
    case kHome: SetLeftCol(0), done = true; break;
    case kLeft:
      if (LeftCol() > 0) SetLeftCol(LeftCol() - 1);
      done = true;
      break;
    case kRight:
      if (LeftCol() < Fclw - 1) SetLeftCol(LeftCol() + 1);
      done = true;
      break;
    case kCtrlPgUp: MoveToEdge(true), moved = true; break;
    case kCtrlPgDn: MoveToEdge(false), moved = true; break;
    case kShiftUp:
    case kShiftDown:
      if (!Has(evgMOVERC)) break;
      done = true;
      if (!empty) MoveRecord(code == kShiftUp ? -1 : 1);
      break;
    // FScrMul is the number of pages VScroll worked out just before it sent this code.
    case kEvThumbUp: MoveRowsTimes(1 - RowCount(), frcuPGD, FScrMul), moved = true; break;
    case kEvThumbDown: MoveRowsTimes(RowCount() - 1, frcuPGU, FScrMul), moved = true; break;
    default:
      if (code >= kF1 && code <= kF12) done = !FUserKeysFF;
  }
  // The order matters. A move is renamed first so that it clears the search text; a search hit is
  // renamed only after the clearing, so the text that found the record survives while the hook
  // still sees a plain record change.
  if (moved) code = kEvRecordChanged;
  if (code == kEvRecordChanged && !FNoClearSearch) ClearSearch();
  if (code == kEvSearchHit) code = kEvRecordChanged;
  // Home ends here with true; Down goes on to the hook as kEvRecordChanged. With the source closed
  // even a move stops here.
  if ((done && !moved) || !FSrcO || !FSource) return done || moved;

  FcoRecord = GetEmpty() ? nullptr : DataFrameUbn(*FSource, FCurr);
  FkrRecord = GetEmpty() ? nullptr : KernFrameUbn(*FSource, FCurr);
  // The hook may delete the grid; after that no member may be touched.
  TGuarded<TWGrid> self(this);
  CallOnKeyb(code);
  if (!self) return true;
  const HWND window = FFrm ? FFrm->Handle() : 0;
  switch (code) {
    case kEnter:
      if (FSelectedRec) {
        // Copies rz bytes, so the caller's buffer must hold a whole record. The close is posted,
        // not run here, so this call ends while the window still exists.
        if (!GetEmpty() && FSource->jes) std::memcpy(FSelectedRec, GetcoRecord(), FSource->jes->rz);
        if (FSelectedFlg) *FSelectedFlg = true;
        done = true;
        PostMessage(window, WM_WSELF, kSelfClose, 0);
      } else if (Has(evgCRCLOS)) {
        done = true;
        PostMessage(window, WM_WSELF, kSelfClose, 0);
      }
      break;
    case kEsc:
      // A standing search text takes Esc for itself: flag and window stay as they are.
      if (!Fserif.empty()) {
        ClearSearch();
        break;
      }
      if (FSelectedFlg) *FSelectedFlg = false;
      done = true;
      if (!(FFrm && FFrm->AsMainForm())) PostMessage(window, WM_WSELF, kSelfClose, 0);
      break;
    case kPlus:
      DoKeyCommand(kDown);
      RegenSelf();
      break;
    case kEvRecordChanged: NotifyLinked("WyxEvent_Grid_RecChange"); break;
    default: break;
  }
  return done || moved;
}

void TWGrid::CallOnKeyb(std::int32_t& code) {
  if (!FOnKeyb) return;
  const bool blk = IsBlk(FSource) && FSrcO;
  if (blk) SyncRecNum();
  FOnKeyb(*this, code);
  if (blk && !GetEmpty()) StoreFrameNoNyr(*FSource, FCurr);
}

void TWGrid::FocusEvent(std::int32_t code) {
  SetFocus();
  DoKeyCommand(code);
}

// ---- keys and typed characters ----------------------------------------------------------

void TWGrid::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) {
    // Enter is left to KeyPress; if it were tried here and not used up, the hook would see it
    // twice.
    const std::int32_t code = KeybCodeVK(key, shift & ssShift, shift & ssCtrl, shift & ssAlt);
    // A key the grid ran is not typed as well (Space would run twice).
    if (code != -1 && code != kEnter && DoKeyCommand(code)) {
      key = 0;
      return;
    }
  }
  TDrawGrid::KeyDown(key, shift);
}

void TWGrid::KeyPress(char& ch) {
  FKeyPressChar = ch;
  // Reset before the hook is asked, or an earlier yes would swallow this character too.
  FYKeyPress = false;
  TGuarded<TWGrid> self(this);
  DoKeyCommand(kEvKeyPress);
  // Search goes before commands, so a plus extends a text already begun but moves down a row when
  // there is none.
  if (!self || FYKeyPress || SearchChar(ch)) return;
  const std::int32_t code = KeybCodeCh(static_cast<std::uint8_t>(ch));
  if (code != -1 && DoKeyCommand(code)) return;
  if (self) TDrawGrid::KeyPress(ch);
}

bool TWGrid::IsSearchChar(char dos, bool fresh) {
  if (fresh && (dos == '*' || dos == '+' || dos == '-' || dos == ' ')) return false;
  // Code page 866 has its Cyrillic letters at 128-175 and 224-239, with frame graphics between.
  // The cast is needed where char is signed: 0x80 would otherwise compare as -128.
  const auto b = static_cast<unsigned char>(dos);
  return (b >= 32 && b <= 126) || (b >= 128 && b <= 175) || (b >= 224 && b <= 239);
}

bool TWGrid::SearchChar(char ch) {
  if (FDisableSearchSymbol || !FSource) return false;
  char c = ch;
  WinToDosCh(c);
  if (!IsSearchChar(c, Fserif.empty())) return false;
  // Lets a character that finds nothing be taken back: if G has a record and GX has none, the text
  // returns to G.
  const ShortStr old = Fserif;
  Fserif = ShortStr(Fserif.str() + UpChar(c));
  const std::string s = Fserif.str();
  ShowSearch(" ...");
  // Characters typed meanwhile extend the text; only the newest text is searched.
  TGuarded<TWGrid> self(this);
  ProcessMessages();
  if (!self) return true;
  // If 7 is typed while the call for G handles messages, the inner call searches G7 and this one,
  // still holding G, stops here.
  if (Fserif.str() != s) return true;
  if (!Reads()) {
    Fserif = old;  // no rows shown, nothing to find
  } else if (FBefSearchInVisi) {
    FBefSearchInVisi(*this, Fserif);
    if (!self) return true;
    DoKeyCommand(kEvSearchHit);
  } else {
    std::int32_t n = 0;
    // Only the comparison is cut: a text of 70 characters is searched by its first 64 and still
    // shown whole.
    if (!SearchOrderUbn(*FSource, ShortStr(s.substr(0, kSearchMax)), n)) {
      Fserif = old;
    } else if (Fserif.str() == s) {
      FCurr = FrameRowOf(n);
      RegenSelf();
      DoKeyCommand(kEvSearchHit);
    }
  }
  if (self) ShowSearch(" ...");
  return true;
}

void TWGrid::ShowSearch(std::string_view suffix) {
  const std::string text = Fserif.str() + std::string(suffix);
  if (TWEdit* e = Fseser.get()) e->ShowSearchText(text);
  if (FSearchPanel.empty() || !FFrm) return;
  if (TWStatusPanel* p = FFrm->FindStatPanel(FSearchPanel)) {
    const std::string shown = "Искомое: "_w + DosToWinStr(text);
    p->SetText(shown);
    p->FitText();
  }
}

void TWGrid::ClearSearch() {
  // Record changes come here too, so the grid repaints only if there was a text to remove.
  const bool had = !Fserif.empty();
  Fserif = ShortStr();
  ShowSearch("");
  if (had) Invalidate();
}

void TWGrid::ResetSearchPanel() {
  if (FSearchPanel.empty() || !FFrm) return;
  if (TWStatusPanel* p = FFrm->FindStatPanel(FSearchPanel)) p->SetText("Искомое: "_w);
}

// ---- mouse ------------------------------------------------------------------------------

bool TWGrid::ClickCell(std::int32_t col, std::int32_t row, std::string& field, bool& head) {
  if (FFrm) {
    std::int64_t since = GridNow() - FFrm->FShowStart;
    // False is returned for the guard alone; a click beside the cells returns true with an empty
    // field.
    if (TicksToNs(since, QPFreq()) <= kClickGuardNs) return false;
  }
  field.clear();
  head = false;
  if (col < 0 || col >= Clq() || row < 0 || !FSrcO) return true;
  TColumn& c = *Fcol[static_cast<std::size_t>(col)].cld;
  if (row == 0) {
    field = c.FNameO;
    head = true;
    return true;
  }
  // Each record takes FRowsPerRec grid rows below the head: with 2, rows 1 and 2 are record 1 and
  // row 3 gives (3 - 1) / 2 + 1 = 2. The max avoids a division by zero.
  const std::int32_t r = (row - 1) / std::max(FRowsPerRec, 1) + 1;
  if (r > FrameRows()) return true;
  field = c.FNameO;
  if (r != FCurr) {
    FCurr = r;
    FCurrCol = col;
    Invalidate();
    DoKeyCommand(kEvRecordChanged);
  } else if (col != FCurrCol) {
    FCurrCol = col;
    Invalidate();
  }
  return true;
}

void TWGrid::GridMouseDown(TMouseButton b, int x, int y) {
  const bool committed = EndEditor();  // an editor's commit keeps the click from opening the next one
  int c = -1, r = -1;
  MouseToCell(x, y, c, r);
  FMcl = c;
  FMrw = r;
  FMClickRect = CellRect(c, r);
  FMClick = {x - FMClickRect.Left, y - FMClickRect.Top};
  if (b != mbLeft) return;
  bool head = false;
  ClickCell(c, r, FMcf, head);
  if (FMcf.empty()) return;
  std::int32_t code = head ? kEvHeadClick : kEvCellClick;
  FOnMCH = head;
  TGuarded<TWGrid> self(this);
  // Called directly instead of through DoKeyCommand, so that the code the hook leaves comes back
  // here: by changing it the hook prevents the sort or the editor.
  CallOnKeyb(code);
  if (!self) return;
  TColumn* col = c >= 0 && c < Clq() ? Fcol[static_cast<std::size_t>(c)].cld : nullptr;
  if (head && col)
    if (auto* panel = dynamic_cast<TWPanel*>(col->FHeadPanel)) panel->ShowToolPanel(FMClickRect);
  if (code == kEvHeadClick) SortOnHead(c + 1);
  else if (!head && !committed && code == kEvCellClick) EditOnClick(c);
}

void TWGrid::GridMouseMove(TShiftState, int x, int y) {
  if (Fedf) return;
  int c = -1, r = -1;
  MouseToCell(x, y, c, r);
  if (FLeftHeld) {
    std::string field;
    bool head = false;
    ClickCell(c, r, field, head);
  }
  auto away = [&] {
    HideTips();
    SetCursor(crDefault);
    FMcf.clear();
    DoKeyCommand(kEvMouseCell);
  };
  if (r == 0) {
    HeadHint(c);
    return away();
  }
  if (r < 1) return HideTips();
  const bool inSlots = c >= 0 && c < Clq();
  if (!inSlots) HeadHint(-1);
  if (!FSrcO || !FSource) return;
  const std::int32_t rec = (r - 1) / std::max(FRowsPerRec, 1) + 1;
  if (rec > FrameRows()) return away();
  if (!inSlots) {
    HideTips();
    return SetCursor(crDefault);
  }
  TColumn& col = *Fcol[static_cast<std::size_t>(c)].cld;
  if (!col.FFipa) return HideTips();
  FMcf = col.FNameO;
  FHeadMR = -2;
  SetMouseCursor(col);
  if (rec != FCurrMR || c != FCurrColMR) {
    FCurrMR = rec;
    FCurrColMR = c;
    // Zero marks a cell just entered. The next move inside it asks for the hint again if none
    // shows, and raises the count so that later moves do not.
    FQCurrMR = 0;
    FmrRecord = DataFrameUbn(*FSource, rec);
    FmkRecord = KernFrameUbn(*FSource, rec);
    TGuarded<TWGrid> self(this);
    DoKeyCommand(kEvMouseCell);
    if (self) UpdateHint();
  } else if (FQCurrMR++ == 0 && !(FHiw && FHiw->Visible())) {
    UpdateHint();
  }
}

// While the window's layout is edited, Ctrl with the left button drags the
// grid with its label, or sizes it from near its right or bottom edge.
void TWGrid::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (FFrm && FFrm->FyEdit && b == mbLeft && (shift & ssCtrl)) {
    int mode = 0;
    // In a grid 200 wide, x from 184 on sizes the width; near the corner both flags are set.
    if (x >= Width() - kSizeGrip) mode |= wmsSzX;
    if (y >= Height() - kSizeGrip) mode |= wmsSzY;
    FMov = {mode ? static_cast<TWMSMode>(mode) : wmsMov, x, y, Width(), Height()};
    return;
  }
  FLeftHeld = b == mbLeft;
  // The grid takes the focus first, so that an in-cell editor the click
  // opens keeps it.
  TGuarded<TWGrid> self(this);
  TDrawGrid::MouseDown(b, shift, x, y);
  if (self) GridMouseDown(b, x, y);
}

void TWGrid::MouseMove(TShiftState shift, int x, int y) {
  if (FMov.mode == wmsMov) {
    // x is relative to the grid, which follows the pointer, so each difference is only the step
    // since the last move.
    SetBounds(Left() + x - FMov.x, Top() + y - FMov.y, Width(), Height());
  } else if (FMov.mode != wmsNone) {
    // Here the left edge stands still, so the size is the starting one plus the whole drag:
    // pressed at 195 of 200 and now at 205 gives 210.
    SetBounds(Left(), Top(), FMov.mode & wmsSzX ? FMov.width + x - FMov.x : Width(),
              FMov.mode & wmsSzY ? FMov.height + y - FMov.y : Height());
  } else {
    GridMouseMove(shift, x, y);
    TDrawGrid::MouseMove(shift, x, y);
  }
}

void TWGrid::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
  if (FMov.mode != wmsNone) {
    // The base class was not told of the press, so it is not told of the release.
    FMov.mode = wmsNone;
    return;
  }
  if (b == mbLeft) FLeftHeld = false;
  if (FOnMCH) {
    FOnMCH = false;
    Invalidate();
  }
  TDrawGrid::MouseUp(b, shift, x, y);
}

void TWGrid::DblClick() {
  // Posted, so Enter runs from WndProc after the mouse handling is over.
  PostMessage(Handle(), WM_WGRIDDBL, FCurrMR > 0 ? 1 : 0, 0);
  TDrawGrid::DblClick();
}

bool TWGrid::DoMouseWheelDown(TShiftState, int, int) {
  if (!Fedf) {
    DoKeyCommand(kDown);
    // The rows may have moved under a resting pointer, so the hook is told again.
    DoKeyCommand(kEvMouseCell);
    ShowAppTip();
  }
  return true;
}

bool TWGrid::DoMouseWheelUp(TShiftState, int, int) {
  if (!Fedf) {
    DoKeyCommand(kUp);
    DoKeyCommand(kEvMouseCell);
    ShowAppTip();
  }
  return true;
}

void TWGrid::DoEnter() {
  TDrawGrid::DoEnter();
  Invalidate();
}

void TWGrid::DoExit() {
  TDrawGrid::DoExit();
  Invalidate();
}

// ---- scroll bars ------------------------------------------------------------------------

void TWGrid::VScroll(TScrollCode code, int& position) {
  switch (code) {
    case scLineUp: DoKeyCommand(kUp); break;
    case scLineDown: DoKeyCommand(kDown); break;
    case scPageUp: DoKeyCommand(kPgUp); break;
    case scPageDown: DoKeyCommand(kPgDn); break;
    case scTrack: {
      // The further the thumb is pulled, the more pages each step counts: with the bar at 50 and
      // the last position 50, a drag to 55 gives a = 5, m = 4 and 5 * 4 = 20 pages.
      const int a = std::abs(position - (FScv ? FScv->Position() : kLeverMiddle));
      const int m = a <= 1 ? 1 : a <= 3 ? 2 : a <= 5 ? 4 : a <= 7 ? 8 : 12;
      FScrMul = std::abs(position - FScvPos) * m;
      if (position > FScvPos) DoKeyCommand(kEvThumbDown);
      else if (position < FScvPos) DoKeyCommand(kEvThumbUp);
      FScvPos = position;
      break;
    }
    case scEndScroll: FScvPos = position; break;
    default: break;
  }
  position = kLeverMiddle;
}

void TWGrid::HScroll(TScrollCode code, int& position) {
  switch (code) {
    case scLineUp: DoKeyCommand(kLeft); break;
    case scLineDown: DoKeyCommand(kRight); break;
    case scPageUp: DoKeyCommand(kHome); break;
    case scPageDown: DoKeyCommand(kEnd); break;
    // The bar counts from 1, the left column from 0.
    case scTrack: SetLeftCol(std::max(position - 1, 0)); break;
    default: break;
  }
}

// ---- messages ---------------------------------------------------------------------------

void TWGrid::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_WREGEN:
      DoKeyCommand(kEvRecordChanged);
      ResetSearchPanel();
      ShowCounters();
      if (FInputKey > 0) PosOnKey(FInputKey);
      return;
    case WM_WRESIZED: Reanchor(); return;
    case WM_WGRIDFONT:
    case WM_WGRIDCOLOR:
      FontColorChanged(m.Msg, static_cast<std::int32_t>(m.WParam), static_cast<std::int32_t>(m.LParam));
      return;
    case WM_WGRIDENDED:
      // The editor ends before the current record changes, so that it ends on its own record.
      EndEditor();
      if (m.WParam == 1) DoKeyCommand(kUp);
      else if (m.WParam == 2) DoKeyCommand(kDown);
      return;
    case WM_WGRIDENDED + 1: return;
    case WM_WGRIDDBL:
      if (m.WParam != 0) DoKeyCommand(kEnter);
      return;
    case WM_WGRIDSAVED: DoKeyCommand(1000011); return;
    case WM_WGRIDKEY: DoKeyCommand(static_cast<std::int32_t>(m.WParam)); return;
    case WM_WGRID1534: DoKeyCommand(kEvMsg1534); return;
    case WM_WGRIDFRAME: WarnFrame(static_cast<std::int32_t>(m.WParam)); return;
    default: TDrawGrid::WndProc(m);
  }
}
