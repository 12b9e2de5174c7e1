// The record layer's message window, browse-context grid operations and the
// cursor refresh walk over the toolkit's windows.
#include "toolkit/core/wsay.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "localdata/ntx.h"
#include "localdata/srub.h"
#include "localdata/ubina.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/grids.h"
#include "toolkit/core/tremult.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wform.h"

namespace {

// Joins the record layer to the toolkit: it builds the message window, offers grid and status bar
// operations that take untyped pointers, and walks the open windows when a cursor changes.
// SayWindowOkno builds its window through OknoSay and OknoSayOpen, runs it modally and then closes
// it. InstallRecordWindows puts the callbacks and the walk in place and RemoveRecordWindows takes
// them out again, while RecordLayerWAppSeams only fills a struct that the caller installs.
std::vector<std::string_view> SplitLines(std::string_view text, int n) {
  std::vector<std::string_view> lines;
  // Gives exactly n lines: missing ones come out empty, and text after the nth is dropped. With n
  // = 3, "ab", 1, 1, "  x  " gives "ab", "" and "  x  ". The views point into the caller's text,
  // which must outlive them.
  for (int i = 0; i < n; ++i) {
    const std::size_t cut = text.find('\x01');
    lines.push_back(text.substr(0, cut));
    text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  }
  return lines;
}

// The line's width without its outer blanks, plus an "a" for each blank taken.
int LineWidth(TCanvas& c, std::string_view line) {
  const std::size_t b = line.find_first_not_of(' ');
  if (b == std::string_view::npos) return c.TextWidth(std::string(line.size(), 'a'));
  const std::size_t e = line.find_last_not_of(' ');
  // For "  x  " b and e are both 2, so blanks = 2 + (5 - 1 - 2) = 4 and the line measures as "x"
  // plus "aaaa".
  const std::size_t blanks = b + (line.size() - 1 - e);
  return c.TextWidth(line.substr(b, e - b + 1)) + (blanks ? c.TextWidth(std::string(blanks, 'a')) : 0);
}

// Any code other than 1 and 2 centres. A window larger than the screen gets a negative position
// unless the code is 1.
int Placed(int code, int screen, int size) {
  if (code == 1) return 0;
  if (code == 2) return screen - size;
  return (screen - size) / 2;
}

// The untyped pointer must have been made from a TWForm pointer, since the cast back adjusts
// nothing. The first status bar in control order wins; no window or no bar gives null.
TStatusBar* StatusBarOf(void* window) {
  auto* f = static_cast<TWForm*>(window);
  if (!f) return nullptr;
  for (IWProtocol* c : f->Ctrl())
    if (c->WKind() == TWKind::StatusBar) return dynamic_cast<TStatusBar*>(c);
  return nullptr;
}

void RepaintGrid(void* grid) {
  if (grid) static_cast<TCustomGrid*>(grid)->Invalidate();
}

// The grid must exist, as it is dereferenced at once. Row selection is switched off just for the
// move and comes back only if it was on; the masks leave the other options as they were.
void GotoRow(void* grid, std::int32_t row) {
  auto& g = *static_cast<TCustomGrid*>(grid);
  const bool rows = g.Options() & goRowSelect;
  if (rows) g.SetOptions(static_cast<TGridOptions>(g.Options() & ~goRowSelect));
  MoveColRowX(g, g.Col(), row, true, true);
  if (rows) g.SetOptions(static_cast<TGridOptions>(g.Options() | goRowSelect));
}

void OutLblkStatus(const TLblk& ctx) {
  TPosStatus s;
  s.noPositions = ctx.noPositions;
  s.first = ctx.first;
  s.current = ctx.current;
  s.last = ctx.last;
  const BDSK* shown = CurBdskLblk(ctx);
  s.linkedCount = shown ? shown->rq : 0;
  s.statusBar = StatusBarOf(ctx.window);
  OutPosStatus(s);
}

}  // namespace

void OknoSayOpen(OKNO& o, std::uint8_t n, std::string_view text, std::uint8_t place, std::uint8_t back,
                 std::uint8_t fore) {
  const std::vector<std::string_view> lines = SplitLines(text, n);
  std::size_t longest = 0;
  for (std::string_view l : lines) longest = std::max(longest, l.size());
  o.column = 1;
  o.row = 1;
  // These sizes are in text cells, counted in bytes: a longest line of 5 gives width 9, and 3
  // lines give height 5. The pixel size is set further down, once the form exists.
  o.width = static_cast<std::int32_t>(longest) + 4;
  o.height = n + 2;
  o.backColor = back;
  o.textColor = fore;
  OknoOpen(o);
  TForm& f = *o.form;
  TCanvas& c = f.Canvas();
  // Measuring needs the form's own font on the canvas, otherwise the sizes would not match the
  // labels.
  c.Font.Assign(f.Font());
  const int th = c.TextHeight("ШШШШ"_w);
  int width = 0, empty = 0;
  for (std::string_view l : lines) {
    width = std::max(width, LineWidth(c, l));
    // Counts only lines of no length at all; a line of blanks keeps its full height.
    empty += l.empty();
  }
  f.SetClientWidth(width);
  f.SetClientHeight(n * th);
  // The low four bits place the window across and the high four down: 32 is 0x20, centred across
  // and at the bottom.
  f.SetLeft(Placed(place & 15, Screen->Width(), f.Width()));
  f.SetTop(Placed(place >> 4, Screen->Height(), f.Height()));
  int y = th;
  for (std::string_view l : lines) {
    OknoAddLabel(o, (width - c.TextWidth(l)) / 2, y, l);
    y += l.empty() ? th / 2 : th;
  }
  // Empty lines stood half high: the window is that much lower and keeps its bottom edge.
  const int saved = empty * (th / 2);
  f.SetClientHeight(f.ClientHeight() - saved);
  // Applies to every place code, so a window placed at the top with one empty line ends th / 2
  // below the screen's edge.
  f.SetTop(f.Top() + saved);
  f.SetBorderStyle(bsDialog);
  f.SetBorderIcons(0);
  f.SetWindowOwner(nullptr);
}

void OknoSay(OKNO& o, std::uint8_t n, std::string_view text, std::uint8_t place, std::uint8_t back,
             std::uint8_t fore) {
  OknoSayOpen(o, n, text, place, back, fore);
}

void OknoSayClose(OKNO& o) { OknoClose(o); }

void SayWindowOkno(const std::string& lines, std::uint8_t fore, std::uint8_t back) {
  OKNO o;
  // OknoSay takes the background before the text colour, the reverse of this function's own
  // parameters.
  OknoSay(o, 7, lines, 32, back, fore);
  TForm* f = o.form;
  f->OnKeyDown = [f](TWinControl*, std::uint16_t&, TShiftState) { f->Close(); };
  // Puts back the system menu that OknoSayOpen had removed.
  f->SetBorderIcons(biSystemMenu);
  f->ShowModal();
  OknoSayClose(o);
}

void RegenCursorAllWindows(std::int32_t h, std::uint8_t mode) {
  // Without an Application there is no thread to compare with, and the walk goes ahead. On a wrong
  // thread the refresh is logged and dropped, not queued.
  if (Application && !Application->IsGuiThread()) {
    OutExcept("RegenCursorAll: not on the window thread");
    return;
  }
  // A refresh may free windows (see RegenCursorGrids): the walk keeps guards, not the chain.
  std::vector<TGuarded<TWForm>> windows;
  // The whole chain is copied before the first refresh. A window freed on the way reads as null
  // and is skipped; one opened on the way is not visited.
  for (TWForm* f = TWForm::FirstWindow(); f; f = f->NextWindow()) windows.emplace_back(f);
  for (const auto& w : windows)
    if (TWForm* f = w.get()) f->RegenCursorGrids(h, mode != 0);
}

void InstallRecordWindows() {
  SrubWindows w;
  w.sayWindow = SayWindowOkno;
  w.repaintGrid = RepaintGrid;
  w.gotoRow = GotoRow;
  w.outPosStatus = OutLblkStatus;
  SetSrubWindows(w);
  SetMessK4([](const std::string& text) { SayKind(text, 4); });
  if (!RegenCursorAllHook()) SetRegenCursorAll(RegenCursorAllWindows);
}

void RemoveRecordWindows() {
  SetSrubWindows({});
  SetMessK4(nullptr);
  // Clears the hook only if it still holds this walk, so one installed by the grid's side
  // survives.
  if (RegenCursorAllHook() == RegenCursorAllWindows) SetRegenCursorAll(nullptr);
}

void RecordLayerWAppSeams(TWAppSeams& s) {
  s.initBrowseLists = [] { SrubLists(0); };
  s.doneBrowseLists = [] { SrubLists(1); };
  s.reloadCursor = [](WPARAM h, LPARAM kind) {
    RegenDataCur(static_cast<std::int32_t>(h), static_cast<std::int32_t>(kind));
  };
  s.repositionCursor = [](WPARAM h, LPARAM dr, bool yR) {
    RegenPosCur(static_cast<std::int32_t>(h), static_cast<std::int32_t>(dr), yR);
  };
  // The handle must be a BDSK pointer and not null, as it is dereferenced unchecked.
  s.closeHandle = [](void* h) { CloseUbnNyr(*static_cast<BDSK*>(h)); };
  s.setParams = [](void* h, const std::string& p) { return SetParamsUbnNyr(*static_cast<BDSK*>(h), p); };
}
