// The end-to-end driver of the workstation (a test program, run by
// scripts/e2e.sh under a real X server and window manager): it runs the
// workstation's own program body in this process against the turvsqld that
// the script started, and works it as a user at the keyboard alone, from the
// first key: every step of the user's is a key pressed on the X server's
// keyboard (XTest, xkeys.h), which goes wherever the X server gives the keys;
// nothing is clicked, focused or run by code for a user's step. The driver
// itself runs on a thread of its own, so that a modal window or a box the
// program runs in a loop of its own is worked as any other window is.
//
// The day: the login, Tab, the password, Enter; the invoices, the refusals
// and the orders picked from the menu bar (F10, Right, Enter), each taking
// the keys at once (Down moves its current row); the orders, on top, exported
// through the grid's pop-up menu (the Menu key) and the save dialog (the file
// name typed, Enter) to DBF and XLSX; the buyers from the menu bar, searched
// by an INN typed into the search and Enter, the card of a buyer opened by
// Space, its INN typed and saved by the close
// command (Alt+F4) and «Да», a new buyer's card opened by Ins and closed, a
// buyer deleted by Del and «Да», Down moving the current row after every box;
// then "Авторизация" from the bar with every list window open (sign-out), the
// sign-in again by keys, the orders from the bar, and the program ended with
// them open (Alt+F4).
//
// After each key the driver waits for the state it then checks (text in the
// field, the current row moved, a window opened and having the keys): it asks
// the program, through the window manager's ping, to handle what the X
// server sent before, then reads the state on the GUI thread, until it holds
// or the bound kLimit passes. Reads for the checks and the pictures use the
// library (grid rows, captions, pictures; the pages of a page control are
// switched by code for their pictures, and the orders are filtered by code
// for theirs: no key of the window filters them; the price lists, which have
// no item on the bar, are opened by code). A box the day does not expect
// fails the run at once rather than waiting for an answer no one gives.
//
// Before each picture it checks what the picture shows: the window on top and
// the rows its grid shows, that the window lies wholly in the main window's
// area (or on the screen), that no caption starts outside its parent or is
// cut, and that no column of the window's shown grids cuts its head or a text
// of the rows shown (what a paint hook draws before a text, such as a flag's
// tick, counted).
//
//   E2E_LOGIN=supplier1 E2E_PASSWORD=... E2E_OUT=DIR BRENMOOR_WS_INSTALL=FILE
//     QT_QPA_PLATFORM=xcb DISPLAY=:N brenmoor-guidriver
//
// DIR receives the pictures, the two exports, "expected.txt" (the order
// numbers the grid showed, which the script checks against the database and
// the exports; the buyer whose INN was typed and the INN) and "boxes.txt"
// (every box's caption and text). With E2E_PICTURES_ONLY=1 the driver leaves
// out the export and the buyers' changes (the run at another screen size).
// The exit code is the number of failed checks, each named on stderr.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "toolkit/core/captions.h"
#include "toolkit/core/winfit.h"
#include "toolkit/core/wpage.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"
#include "workstation/e2e/xkeys.h"
#include "workstation/editcln.h"
#include "workstation/connect.h"
#include "workstation/mainform.h"
#include "workstation/program.h"
#include "workstation/viewbuy.h"
#include "workstation/viewdocs.h"

namespace {

constexpr std::int32_t kArrowDown = 1248;
// How long any one step may take to come: only a step that never comes waits
// that long (a sanitized program beside every other test on two cores took
// minutes to show its first window).
constexpr auto kLimit = std::chrono::seconds(600);

std::atomic<int> gFailed{0};
std::string gOut;
bool gFullDay = true;
XKeys gX;
std::uint32_t gMainX = 0;  // the main window's X window

void Check(bool ok, const std::string& what) {
  if (ok) return;
  ++gFailed;
  std::fprintf(stderr, "guidriver: FAILED: %s\n", what.c_str());
}

// A step that did not come: the day cannot go on, and nothing here waits
// for a program that may be stuck.
[[noreturn]] void Fatal(const std::string& what) {
  std::fprintf(stderr, "guidriver: FAILED: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(std::min(125, gFailed.load() + 1));
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Utf8(const std::string& cp1251) { return cp1251::Cp1251ToUtf8(cp1251); }

// ---- the GUI thread's side ------------------------------------------------------------------

std::mutex gMx;
std::condition_variable gCv;

// A read or a check run on the GUI thread for the driver's thread.
struct GuiCall {
  std::function<bool()> f;
  bool result = false, done = false;
};

constexpr std::uint32_t kCall = 0x8101;

// Runs the driver's calls from the program's queue, in whatever loop runs it
// (the main one, a modal window's, a box's).
class TGuiCalls : public TWinControl {
 public:
  using TWinControl::TWinControl;
  void WndProc(TMessage& m) override {
    if (m.Msg != kCall) return TWinControl::WndProc(m);
    auto* call = reinterpret_cast<GuiCall*>(m.WParam);
    const bool r = call->f();
    {
      std::lock_guard<std::mutex> g(gMx);
      call->result = r;
      call->done = true;
    }
    gCv.notify_all();
  }
};
TGuiCalls* gCalls = nullptr;

// The boxes the program showed, and how many of them the day expected.
struct Boxes {
  int shown = 0, expected = 0;
  bool up = false;
  std::string last;  // caption and text of the last one, UTF-8
} gBoxes;

// Notes every box and leaves it to the keyboard.
int WatchedBox(const TBoxRequest& r) {
  const std::string line = Utf8(r.Caption) + ": " + Utf8(r.Text);
  std::ofstream(gOut + "/boxes.txt", std::ios::app) << line << "\n";
  {
    std::lock_guard<std::mutex> g(gMx);
    ++gBoxes.shown;
    gBoxes.up = true;
    gBoxes.last = line;
  }
  const int answer = TApplication::ShowWindowBox(r);
  std::lock_guard<std::mutex> g(gMx);
  gBoxes.up = false;
  return answer;
}

// ---- the driver's side ----------------------------------------------------------------------

// Runs f on the GUI thread and gives its result.
bool Gui(const std::function<bool()>& f) {
  GuiCall call{f};
  if (!Application->PostMessage(gCalls->Handle(), kCall, reinterpret_cast<WPARAM>(&call), 0))
    Fatal("the program's queue took no call");
  std::unique_lock<std::mutex> g(gMx);
  if (!gCv.wait_for(g, kLimit, [&] { return call.done; })) Fatal("the program did not run a call within the bound");
  return call.result;
}

void NoStrayBox(const std::string& step) {
  std::lock_guard<std::mutex> g(gMx);
  if (gBoxes.shown > gBoxes.expected) Fatal("a box no step expected came (" + step + "): " + gBoxes.last);
}

// Waits until done() holds: each round the program first handles every event
// the X server sent it before (the keys pressed), then done() reads the state.
// What came is named on the output, so that a run's log shows how far it got.
void Until(const std::string& what, const std::function<bool()>& done, bool named = true) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  for (;;) {
    if (!gX.Ping(gMainX, deadline)) Fatal(what + ": did not come within the bound");
    NoStrayBox(what);
    if (done()) break;
  }
  if (named) std::printf("guidriver: %s\n", what.c_str());
  std::fflush(stdout);
}

void Key(const std::string& chord) {
  if (!gX.Press(chord)) Fatal("the X server has no key " + chord);
}

void Type(const std::string& text) {
  if (!gX.Type(text)) Fatal("the X server cannot type " + text);
}

// The program has handled the key just pressed (no state of ours shows it).
void Settle(const std::string& what) {
  Until(what, [] { return true; }, false);
}

// The X server gives the keys to the program's main window (which control of
// it has them, the caller asks the program).
bool MainHasTheKeys() { return gX.Focus() == gMainX; }

// A window of the program's other than the main one has the keys (a modal
// window, a box, a dialog).
bool AnotherWindowHasTheKeys() {
  const std::uint32_t f = gX.Focus();
  if (f == 0 || f == gMainX) return false;
  const std::vector<std::uint32_t> own = gX.OwnWindows();
  return std::find(own.begin(), own.end(), f) != own.end();
}

// One of Qt's own windows (a box, the save dialog) has the keys: the X
// server gives them to it, and the program has taken it as its active window.
bool QtWindowHasTheKeys() {
  return AnotherWindowHasTheKeys() && Gui([] { return Screen->ActiveForm() == nullptr; });
}

// A box is up and has the keys; the day expected it.
void BoxUp(const std::string& what) {
  {
    std::lock_guard<std::mutex> g(gMx);
    ++gBoxes.expected;
  }
  std::string box;
  Until(what, [&] {
    std::lock_guard<std::mutex> g(gMx);
    box = gBoxes.last;
    return gBoxes.up && gBoxes.shown == gBoxes.expected;
  });
  std::printf("guidriver: the box: %s\n", box.c_str());
  Until(what + ": the box has the keys", QtWindowHasTheKeys);
}

// ---- reads of the program's state (GUI thread) ----------------------------------------------

// Where a field of the grid's current record lies and its length; null when
// the record or the field is missing.
const char* FieldOf(TWGrid* g, const char* name, std::size_t& length) {
  const FISA* f = g->GSourceFids();
  if (!f || !g->GetcoRecord()) return nullptr;
  for (const FIPRA& p : f->paf) {
    if (strcasecmp(p.tit.c_str(), name) != 0) continue;
    length = p.lenf;
    return static_cast<const char*>(g->GetcoRecord()) + p.ofset - 1;
  }
  return nullptr;
}

// The value of an integer field of the grid's current record.
std::int32_t IntOf(TWGrid* g, const char* name) {
  std::size_t length = 0;
  const char* at = FieldOf(g, name, length);
  std::int32_t v = 0;
  if (at) std::memcpy(&v, at, 4);
  return v;
}

// The text of a string field of the grid's current record (its length byte first).
std::string TextOf(TWGrid* g, const char* name) {
  std::size_t length = 0;
  const char* at = FieldOf(g, name, length);
  if (!at || length == 0) return {};
  return std::string(at + 1, std::min<std::size_t>(static_cast<unsigned char>(at[0]), length - 1));
}

void Paint(TWGrid* g) { g->DrawCell(0, 1, g->CellRect(0, 1), 0); }

// Visits every record of the grid, first to last, by moving the grid's
// record; the grid is left on its first record.
void EachRow(TWGrid* g, const std::function<void()>& visit) {
  g->GoEdge(true);
  Paint(g);
  for (int i = 0; i < 1000 && !g->GetEmpty(); ++i) {
    visit();
    const std::int32_t key = IntOf(g, "KYY");
    g->DoKeyCommand(kArrowDown);
    Paint(g);
    if (IntOf(g, "KYY") == key) break;
  }
  g->GoEdge(true);
  Paint(g);
}

// The value of an integer field of every record of the grid, first to last.
std::vector<std::int32_t> Walk(TWGrid* g, const char* field) {
  std::vector<std::int32_t> out;
  EachRow(g, [&] { out.push_back(IntOf(g, field)); });
  return out;
}

std::vector<std::int32_t> Keys(TWGrid* g) { return Walk(g, "KYY"); }

// The window on top of the main window's children.
TForm* TopChild(TFormMAIN& main) { return main.MDIChildCount() ? main.MDIChildren(0) : nullptr; }

// The grid a list window gives the keyboard to when it opens.
TWGrid* ListGrid(TForm* w) {
  if (auto* buyers = dynamic_cast<TVIEWCLN*>(w)) return buyers->CLTSELLIST;
  if (auto* docs = dynamic_cast<TViewDocs*>(w)) return docs->Heads;
  return nullptr;
}

// The window lies wholly in the main window's area (or, for a window of its
// own, on the screen), no caption of it starts outside its parent or is cut,
// no column of its shown grids cuts its head or a text of the rows shown, and
// no number edit cuts its value.
void CheckWindow(TForm* w, const std::string& name) {
  std::string outside;
  for (const std::string& f : PlaceFaults(*w)) outside += " [" + f + "]";
  Check(outside.empty(), name + " lies where it can be seen:" + outside);
  std::string faults;
  for (const std::string& f : CaptionFaults(w)) faults += " [" + Utf8(f) + "]";
  Check(faults.empty(), "no caption outside its parent or cut in " + name + ":" + faults);
  std::string cut;
  for (const std::string& c : CutColumnsOf(w)) cut += " [" + Utf8(c) + "]";
  Check(cut.empty(), "no column cut in " + name + ":" + cut);
  std::string values;
  for (const std::string& e : CutNumberEdits(w)) values += " [" + Utf8(e) + "]";
  Check(values.empty(), "no number edit cuts its value in " + name + ":" + values);
}

void Picture(TFormMAIN& main, const std::string& name) {
  Application->ProcessMessages();
  Check(GrabFormToPng(main.Handle(), gOut + "/" + name + ".png"), "picture " + name);
}

// Checks the window and keeps its picture, then the same for each further
// page of its page controls (switched by code: no key of the window turns
// them), which ends on its first page again.
void CheckPictures(TFormMAIN& main, TForm* w, const std::string& name) {
  CheckWindow(w, name);
  Picture(main, name);
  for (int i = 0; i < w->ComponentCount(); ++i) {
    auto* pc = dynamic_cast<TWPageControl*>(w->Components(i));
    if (!pc || pc->PageCount() < 2) continue;
    for (int p = 1; p < pc->PageCount(); ++p) {
      pc->SetActivePage(pc->Pages(p));
      Application->ProcessMessages();
      const std::string page = name + "-" + pc->Pages(p)->Name();
      CheckWindow(w, page);
      Picture(main, page);
    }
    pc->SetActivePage(pc->Pages(0));
    Application->ProcessMessages();
  }
}

// ---- the day's steps (driver thread) --------------------------------------------------------

// Down, pressed on whatever has the keys, moves the grid's current row to the
// next record; the grid is left on its first record.
void DownMoves(TWGrid* g, const std::string& when) {
  std::int32_t first = 0;
  Gui([&] {
    Paint(g);
    first = IntOf(g, "KYY");
    return true;
  });
  Key("Down");
  std::int32_t moved = 0;
  Until("Down moves the current row " + when, [&] {
    return Gui([&] {
      Paint(g);
      moved = IntOf(g, "KYY");
      return moved != first;
    });
  });
  Gui([&] {
    const std::vector<std::int32_t> keys = Keys(g);
    const auto at = std::find(keys.begin(), keys.end(), first);
    Check(at != keys.end() && at + 1 != keys.end() && at[1] == moved, "Down moves to the next row " + when);
    return true;
  });
}

// Down, pressed until the grid, now on its first record of keys, stands on key.
void DownTo(TWGrid* g, const std::vector<std::int32_t>& keys, std::int32_t key) {
  const auto at = std::find(keys.begin(), keys.end(), key);
  for (auto i = keys.begin(); i != at && i + 1 != keys.end(); ++i) {
    Key("Down");
    Until("Down moves on to the buyer " + std::to_string(i[1]),
          [&] { return Gui([&] { return IntOf(g, "KYY") == i[1]; }); });
  }
}

// Types over what the field with the keys offers (Home, Shift+End: a later
// sign-in offers the last login).
void Retype(TWEdit* e, const std::string& text, const std::string& what) {
  Key("Home");
  Key("Shift+End");
  Type(text);
  Until(what + " holds what was typed", [&] { return Gui([&] { return e->Text() == text; }); });
}

// The same once the main window's field has the keys.
void TypeInto(TWEdit* e, const std::string& text, const std::string& what) {
  Until(what + " has the keys", [&] { return MainHasTheKeys() && Gui([&] { return e->Focused(); }); });
  Retype(e, text, what);
}

// The login where the window puts the keys, Tab, the password, Enter: the
// first sign-in at the program's start, a later one after the sign-out.
void SignIn(TFormMAIN& main) {
  Gui([&] {
    CheckWindow(&main, "the sign-in");
    return true;
  });
  TypeInto(main.EDLOG, Env("E2E_LOGIN"), "the login field");
  Key("Tab");
  TypeInto(main.EDPAS, Env("E2E_PASSWORD"), "the password field");
  Key("Return");
  Until("signed in as " + Env("E2E_LOGIN") + ": the panel gives way to the menu", [&] {
    return Gui([&] { return main.Auth().FSELID != 0 && !main.PNAUTOR->Visible() && main.MI03->Visible(); });
  });
  Gui([&] {
    CheckWindow(&main, "main");
    return true;
  });
}

// Picks the item of the menu bar `right` places right of the first menu
// (F10, Right, Enter; hidden items are passed over) and waits for the list
// window to open with its grid taking the keys; then Down moves its current
// row at once.
TForm* OpenFromBar(TFormMAIN& main, int right, const std::string& name) {
  int before = 0;
  Gui([&] {
    before = main.MDIChildCount();
    return true;
  });
  Key("F10");
  Settle("F10 on the main window");
  for (int i = 0; i < right; ++i) {
    Key("Right");
    Settle("Right along the menu bar");
  }
  Key("Return");
  TForm* top = nullptr;
  TWGrid* grid = nullptr;
  Until(name + " picked from the menu bar opens with its grid taking the keys", [&] {
    return MainHasTheKeys() && Gui([&] {
             top = main.MDIChildCount() == before + 1 ? TopChild(main) : nullptr;
             grid = top ? ListGrid(top) : nullptr;
             return grid && grid->Focused();
           });
  });
  Gui([&] {
    Paint(grid);
    Check(!grid->GetEmpty(), name + " shows rows");
    return true;
  });
  DownMoves(grid, "right after " + name + " opens");
  return top;
}

void Pictures(TFormMAIN& main, TForm* w, const std::string& name) {
  Gui([&] {
    Check(TopChild(main) == w, name + " on top for its picture");
    CheckPictures(main, w, name);
    return true;
  });
}

// The grid's pop-up menu by the Menu key, the export item by Up from the end
// of the menu and Enter, the file's name typed into the save dialog and
// Enter; the export's box, where it shows one, answered by Enter. The keys
// come back to the grid, and Down moves its row.
void ExportByKeys(TWGrid* g, const char* item, int ups, const std::string& path, bool box) {
  const std::string what = std::string("the export ") + item;
  TMenuItem* pick = nullptr;
  Gui([&] {
    TMenuItem* root = g->PopupMenu() ? g->PopupMenu()->Items() : nullptr;
    for (int i = 0; root && i < root->Count(); ++i)
      if (root->Items(i)->MenuName == item) pick = root->Items(i);
    return true;
  });
  if (!pick) Fatal("the grid's pop-up menu has no item " + std::string(item));
  Until(what + ": the grid has the keys", [&] { return MainHasTheKeys() && Gui([&] { return g->Focused(); }); });
  Key("Menu");
  Until(what + ": the Menu key pops up the grid's menu",
        [&] { return Gui([&] { return MenuItemScreenRect(pick).Right > 0; }); });
  for (int i = 0; i < ups; ++i) {
    Key("Up");
    Settle("Up in the pop-up menu");
  }
  Key("Return");
  Until(what + ": the save dialog has the keys", QtWindowHasTheKeys);
  Key("Ctrl+a");
  Type(path);
  Key("Return");
  if (box) {
    BoxUp(what + "'s box");
    Key("Return");
  }
  Until(what + ": the file written and the keys back in the grid", [&] {
    return std::ifstream(path).good() && MainHasTheKeys() && Gui([&] { return g->Focused(); });
  });
  DownMoves(g, "after " + what);
}

// The orders, on top: filtered by code for their picture, then exported by
// keys; the order numbers the grid shows go to expected.txt.
void OrdersWork(TFormMAIN& main, TWGrid* g) {
  std::vector<std::int32_t> all;
  Gui([&] {
    all = Keys(g);
    Check(all.size() > 1, "more than one order");
    const std::int32_t one = all.empty() ? 0 : all.back();
    g->SetFilter("select * from [$ELECT] where KYY=" + std::to_string(one));
    Application->ProcessMessages();
    Check(Keys(g) == std::vector<std::int32_t>{one}, "the filter leaves one order");
    CheckPictures(main, TopChild(main), "orders-filtered");
    g->DelFilter();
    Application->ProcessMessages();
    Check(Keys(g) == all, "dropping the filter brings every order back");
    return true;
  });
  ExportByKeys(g, "pupExport", 2, gOut + "/orders.dbf", false);
  ExportByKeys(g, "pupExportXLS", 1, gOut + "/orders.xlsx", true);
  Gui([&] {
    // The supplier and the order numbers the grid shows, first to last: the
    // script holds them against the database and against both exports.
    std::ofstream exp(gOut + "/expected.txt", std::ios::app);
    exp << "selid " << main.Auth().FSELID << "\nNUMORD";
    for (const std::int32_t n : Walk(g, "NUMORD")) exp << ' ' << n;
    exp << "\n";
    return true;
  });
}

// The buyer card that has the keys, once it has them.
TEDITCLN* CardUp(const std::string& what) {
  TEDITCLN* card = nullptr;
  Until(what, [&] {
    return AnotherWindowHasTheKeys() && Gui([&] {
             card = dynamic_cast<TEDITCLN*>(Screen->ActiveForm());
             return card != nullptr;
           });
  });
  return card;
}

void CardPicture(TEDITCLN* card, const std::string& name) {
  Gui([&] {
    CheckWindow(card, name);
    Check(GrabToPng(card->Handle(), gOut + "/" + name + ".png"), "picture " + name);
    return true;
  });
}

// The keys are back in the buyers' grid, the card gone.
void BackInBuyers(TWGrid* g, const std::string& what) {
  Until(what + ": the keys back in the buyers' grid", [&] {
    return MainHasTheKeys() && Gui([&] { return !dynamic_cast<TEDITCLN*>(Screen->ActiveForm()) && g->Focused(); });
  });
}

// Tab until the control has the keys.
void TabTo(TForm* w, TWinControl* c, const std::string& what) {
  for (int i = 0; i < 40; ++i) {
    TWinControl* at = nullptr;
    Gui([&] {
      at = w->ActiveControl();
      return true;
    });
    if (at == c) return;
    Key("Tab");
    Until("Tab moves on towards " + what, [&] { return Gui([&] { return w->ActiveControl() != at; }); });
  }
  Fatal("Tab never reaches " + what);
}

// The buyers' search by keys: the first buyer's INN typed into the search's
// INN field and Enter leave the buyers whose INN holds it; Enter again on the
// same search brings every buyer back. Tab then goes back to the grid.
void SearchByKeys(TVIEWCLN* w) {
  TWGrid* g = w->CLTSELLIST;
  std::vector<std::int32_t> all, found;
  std::string inn;
  Gui([&] {
    std::vector<std::string> inns;
    EachRow(g, [&] {
      all.push_back(IntOf(g, "KYY"));
      inns.push_back(TextOf(g, "SLULINN"));
    });
    inn = inns.empty() ? "" : inns[0];
    for (std::size_t i = 0; i < all.size(); ++i)
      if (inns[i].find(inn) != std::string::npos) found.push_back(all[i]);
    return true;
  });
  if (inn.empty() || found.size() == all.size()) Fatal("the buyers' INNs leave nothing to search for");
  TabTo(w, w->EDSEARCHINN, "the search's INN field");
  Retype(w->EDSEARCHINN, inn, "the search's INN field");
  Key("Return");
  Until("Enter in the search leaves the buyers with the INN typed", [&] { return Gui([&] { return Keys(g) == found; }); });
  Key("Return");
  Until("Enter again on the same search brings every buyer back", [&] { return Gui([&] { return Keys(g) == all; }); });
  TabTo(w, g, "the buyers' grid");
}

// The buyers, on top with the keys: in the full day a search by keys; the
// card of a buyer with a delivery code of its own by Space (its INN typed and
// saved by the close command and «Да» in the full day), a new buyer's card by
// Ins, closed unchanged, and in the full day another buyer deleted by Del and
// «Да»; Down moves the row after every box.
void BuyersWork(TVIEWCLN* w) {
  TWGrid* g = w->CLTSELLIST;
  if (gFullDay) SearchByKeys(w);
  // A buyer whose delivery code no other buyer of the supplier has (a save
  // checks it), and another to delete.
  std::vector<std::int32_t> keys;
  std::int32_t buyer = 0, other = 0;
  Gui([&] {
    std::vector<std::string> codes;
    EachRow(g, [&] {
      keys.push_back(IntOf(g, "KYY"));
      codes.push_back(TextOf(g, "SLKAD"));
    });
    for (std::size_t i = 0; i < keys.size() && !buyer; ++i)
      if (std::count(codes.begin(), codes.end(), codes[i]) == 1) buyer = keys[i];
    for (std::size_t i = 0; i < keys.size() && !other; ++i)
      if (keys[i] != buyer) other = keys[i];
    return true;
  });
  if (!buyer || !other) Fatal("the buyers' list has no buyer with a code of its own and another");
  DownTo(g, keys, buyer);
  Key("space");
  TEDITCLN* card = CardUp("Space opens the current buyer's card with the keys");
  CardPicture(card, "card-buyer1");
  if (gFullDay) {
    const std::string inn = "77" + std::to_string(100000000 + buyer);
    TabTo(card, card->EDSLULINN, "the card's INN field");
    Retype(card->EDSLULINN, inn, "the card's INN field");
    Key("Alt+F4");
    BoxUp("the card's close asks whether to save");
    Key("Return");
    BackInBuyers(g, "the card saved");
    Gui([&] {
      std::string shown = "(not listed)";
      EachRow(g, [&] {
        if (IntOf(g, "KYY") == buyer) shown = TextOf(g, "SLULINN");
      });
      Check(shown == inn, "the buyers' list shows the INN typed into the card: " + shown);
      std::ofstream(gOut + "/expected.txt", std::ios::app) << "buyer " << buyer << "\ninn " << inn << "\n";
      return true;
    });
    DownMoves(g, "after the card's box");
  } else {
    Key("Alt+F4");
    BackInBuyers(g, "the card closed unchanged");
  }
  Key("Insert");
  card = CardUp("Ins opens a new buyer's card with the keys");
  CardPicture(card, "card-new");
  Key("Alt+F4");
  BackInBuyers(g, "the new card closed unchanged");
  DownMoves(g, "after the new card closed");
  if (!gFullDay) return;

  std::vector<std::int32_t> before;
  Gui([&] {
    before = Keys(g);
    return true;
  });
  DownTo(g, before, other);
  Key("Delete");
  BoxUp("Del asks whether to delete the buyer");
  Key("Return");
  BackInBuyers(g, "the buyer deleted");
  Gui([&] {
    std::vector<std::int32_t> want = before;
    want.erase(std::remove(want.begin(), want.end(), other), want.end());
    Check(Keys(g) == want, "Del and «Да» delete the current buyer and no other");
    return true;
  });
  DownMoves(g, "after the deletion's box");
}

// "Авторизация" picked from the bar (F10, Enter opens «БД», Enter picks its
// only shown item) with every list window open: every window goes with the
// connection, the login field takes the keys, and the supplier signs in again.
void SignOutAndBack(TFormMAIN& main) {
  Gui([&] {
    Check(main.MDIChildCount() == 5, "every list window open before the sign-out");
    return true;
  });
  Key("F10");
  Settle("F10 on the main window");
  Key("Return");
  Until("Enter opens the first menu of the bar",
        [&] { return Gui([&] { return MenuItemScreenRect(main.MI001).Right > 0; }); });
  Key("Return");
  Until("signed out: no list window, the connection closed, the panel instead of the menu", [&] {
    return Gui([&] {
      return main.MDIChildCount() == 0 && CurrentConnection == 0 && main.PNAUTOR->Visible() && !main.MI03->Visible();
    });
  });
  SignIn(main);
  OpenFromBar(main, 2, "the orders after signing in again");
}

void Day(TFormMAIN* program) {
  TFormMAIN& main = *program;
  if (!gX.Open(std::getenv("DISPLAY"))) Fatal("no connection to the X server");
  gMainX = gX.FirstOwnWindow(std::chrono::steady_clock::now() + kLimit);
  if (gMainX == 0) Fatal("the main window was never listed by the window manager");
  Until("the program has the keys at its start", [&] {
    return MainHasTheKeys() && Gui([] { return Screen->ActiveForm() != nullptr; });
  });
  SignIn(main);
  Gui([&] {
    Picture(main, "main");
    return true;
  });
  // The orders come last of the documents, so that they are on top for their work.
  Pictures(main, OpenFromBar(main, 3, "invoices"), "invoices");
  Pictures(main, OpenFromBar(main, 4, "refusals"), "refusals");
  TForm* prices = nullptr;
  Gui([&] {
    main.OpenListWindow(2);
    Application->ProcessMessages();
    prices = TopChild(main);
    TWGrid* g = ListGrid(prices);
    Check(main.MDIChildCount() == 3 && g, "the price lists opened");
    if (g) Paint(g), Check(!g->GetEmpty(), "the price lists show rows");
    return true;
  });
  Pictures(main, prices, "pricelists");
  TForm* orders = OpenFromBar(main, 2, "orders");
  Pictures(main, orders, "orders");
  if (gFullDay) OrdersWork(main, ListGrid(orders));
  TForm* buyers = OpenFromBar(main, 1, "buyers");
  Pictures(main, buyers, "buyers");
  BuyersWork(dynamic_cast<TVIEWCLN*>(buyers));
  SignOutAndBack(main);
  Key("Alt+F4");  // the close command: the program ends with the orders open
}

std::mutex gEndMx;
std::condition_variable gEndCv;
bool gEnded = false;
std::thread gDriver;

void Start(TFormMAIN& main) {
  Application->SetBoxFace(WatchedBox);
  gCalls = new TGuiCalls(&main);
  gDriver = std::thread([&main] {
    Day(&main);
    // The program ends by the last key; one that does not end is a failure, not a hang.
    std::unique_lock<std::mutex> g(gEndMx);
    if (!gEndCv.wait_for(g, kLimit, [] { return gEnded; })) Fatal("the program did not end by Alt+F4");
  });
}

}  // namespace

int main() {
  gOut = Env("E2E_OUT");
  gFullDay = Env("E2E_PICTURES_ONLY").empty();
  if (gOut.empty() || Env("E2E_LOGIN").empty()) {
    std::fprintf(stderr, "guidriver: E2E_OUT and E2E_LOGIN must be set\n");
    return 2;
  }
  SetMainWindowStartHook(Start);
  const char* argv[] = {"Brenmoor.exe"};
  WorkstationEntry(1, argv);
  {
    std::lock_guard<std::mutex> g(gEndMx);
    gEnded = true;
  }
  gEndCv.notify_all();
  if (gDriver.joinable()) gDriver.join();
  return gFailed;
}
