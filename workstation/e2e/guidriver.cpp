// The end-to-end driver of the workstation (a test program, run by
// scripts/e2e.sh): it runs the workstation's own program body in this process
// against the turvsqld that the script started, and from the start hook acts
// as a user would: types the login and password from the first key (where
// the program puts the keys, with no click), presses Enter, opens every
// window of the menu bar (each takes the keys at once: Down moves its current
// row) and the price lists, clicks the orders' head, filters
// the orders, exports them to DBF and XLSX, and saves a picture of every
// window and of each page of its page controls; then, with every list window
// open, picks "Авторизация" from the bar (sign-out), signs in again, opens the
// orders and ends the program with them open. Before each picture it checks
// what the picture shows: the window on top and the rows its grid shows, that
// the window lies wholly in the main window's area (or on the screen), that
// no caption starts outside its parent or is cut, and that no column of the
// window's shown grids cuts its head or a text of the rows shown (what a paint
// hook draws before a text, such as a flag's tick, counted).
//
//   E2E_LOGIN=supplier1 E2E_PASSWORD=... E2E_OUT=DIR BRENMOOR_WS_INSTALL=FILE
//     QT_QPA_PLATFORM=offscreen brenmoor-guidriver
//
// DIR receives the pictures, the two exports and "expected.txt" (the order
// numbers the grid showed, which the script checks against the database and
// the exports). With E2E_PICTURES_ONLY=1 the driver
// only signs in and takes the windows' pictures (the run at another screen
// size). The exit code is the number of failed checks, each named on stderr.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "toolkit/core/captions.h"
#include "toolkit/core/winfit.h"
#include "toolkit/core/wpage.h"
#include "toolkit/data/gridexp.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"
#include "workstation/editcln.h"
#include "workstation/connect.h"
#include "workstation/mainform.h"
#include "workstation/program.h"
#include "workstation/viewbuy.h"
#include "workstation/viewdocs.h"

namespace {

constexpr std::int32_t kArrowDown = 1248;

int gFailed = 0;
std::string gOut;

void Check(bool ok, const std::string& what) {
  if (ok) return;
  ++gFailed;
  std::fprintf(stderr, "guidriver: FAILED: %s\n", what.c_str());
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Types letters and digits into the edit as the keyboard would, after
// clearing what it offers (a later sign-in offers the last login).
void Type(TWEdit* c, const std::string& text) {
  c->SetText("");
  c->SetFocus();
  for (char ch : text) {
    const auto vk = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(ch)));
    Check(SimulateKey(c->Handle(), vk, std::isupper(static_cast<unsigned char>(ch)) ? ssShift : 0),
          std::string("key ") + ch);
  }
}

// Types letters and digits on the keyboard, wherever the program has put the
// keys, as a user does who starts typing once the window is there, over what
// the field offers (Home, Shift+End: a later start offers the last login).
void TypeKeys(const std::string& text) {
  Check(SimulateKey(0, VK_HOME) && SimulateKey(0, VK_END, ssShift), "Home, Shift+End");
  for (char ch : text) {
    const auto vk = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(ch)));
    Check(SimulateKey(0, vk, std::isupper(static_cast<unsigned char>(ch)) ? ssShift : 0), std::string("key ") + ch);
  }
}

// Lets the loop run until a window of the program has the keys, as a user
// waits for the window to come up; false when none has them within a minute.
bool WaitForTheKeys() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!Screen->ActiveForm() && std::chrono::steady_clock::now() < end) Application->ProcessMessages();
  Application->ProcessMessages();  // the window's own focus request after its show
  return Screen->ActiveForm() != nullptr;
}

void Picture(TFormMAIN& main, const std::string& name) {
  Application->ProcessMessages();
  Check(GrabFormToPng(main.Handle(), gOut + "/" + name + ".png"), "picture " + name);
}

// The value of an integer field of the grid's current record.
std::int32_t IntOf(TWGrid* g, const char* name) {
  const FISA* f = g->GSourceFids();
  if (!f || !g->GetcoRecord()) return 0;
  for (const FIPRA& p : f->paf) {
    if (strcasecmp(p.tit.c_str(), name) != 0) continue;
    std::int32_t v = 0;
    std::memcpy(&v, static_cast<const char*>(g->GetcoRecord()) + p.ofset - 1, 4);
    return v;
  }
  return 0;
}

void Paint(TWGrid* g) { g->DrawCell(0, 1, g->CellRect(0, 1), 0); }

// The value of the integer field of every record of the grid, first to last,
// walked with the arrow key; the grid is left on its first record.
std::vector<std::int32_t> Walk(TWGrid* g, const char* field) {
  std::vector<std::int32_t> out;
  g->GoEdge(true);
  Paint(g);
  for (int i = 0; i < 1000 && !g->GetEmpty(); ++i) {
    out.push_back(IntOf(g, field));
    const std::int32_t key = IntOf(g, "KYY");
    g->DoKeyCommand(kArrowDown);
    Paint(g);
    if (IntOf(g, "KYY") == key) break;
  }
  g->GoEdge(true);
  Paint(g);
  return out;
}

std::vector<std::int32_t> Keys(TWGrid* g) { return Walk(g, "KYY"); }

// The window on top of the main window's children.
TForm* TopChild(TFormMAIN& main) { return main.MDIChildCount() ? main.MDIChildren(0) : nullptr; }

std::string Utf8(const std::string& cp1251) { return cp1251::Cp1251ToUtf8(cp1251); }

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

// Checks the window and keeps its picture, then the same for each further
// page of its page controls, which ends on its first page again.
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

// Clicks into the window's grid, as a user brings a window to the top.
void BringUp(TFormMAIN& main, TViewDocs* w, const std::string& name) {
  SimulateClick(w->Heads, 20, w->Heads->Height() - 8, 20, w->Heads->Height() - 8);
  Application->ProcessMessages();
  Check(TopChild(main) == w, name + " on top");
}

// The first sign-in is typed from the first key, with no click and nothing
// focused by hand: the login where the window puts the keys, Tab, the
// password, Enter. A later one clears what the panel offers first.
void SignIn(TFormMAIN& main, bool first) {
  CheckWindow(&main, "the sign-in");
  if (first) {
    Check(WaitForTheKeys(), "the program has the keys at its start");
    TypeKeys(Env("E2E_LOGIN"));
    Check(main.EDLOG->Text() == Env("E2E_LOGIN"), "the login typed at once lands in the login field");
    Check(SimulateKey(0, VK_TAB), "Tab");
    TypeKeys(Env("E2E_PASSWORD"));
    Check(SimulateKey(0, VK_RETURN), "Enter");
  } else {
    Type(main.EDLOG, Env("E2E_LOGIN"));
    Type(main.EDPAS, Env("E2E_PASSWORD"));
    Check(SimulateKey(main.EDPAS->Handle(), VK_RETURN), "Enter");
  }
  Application->ProcessMessages();
  Check(main.Auth().FSELID != 0, "signed in as " + Env("E2E_LOGIN"));
  Check(!main.PNAUTOR->Visible() && main.MI03->Visible(), "the panel gives way to the menu");
  CheckWindow(&main, "main");
}

// The grid a list window gives the keyboard to when it opens.
TWGrid* ListGrid(TForm* w) {
  if (auto* buyers = dynamic_cast<TVIEWCLN*>(w)) return buyers->CLTSELLIST;
  if (auto* docs = dynamic_cast<TViewDocs*>(w)) return docs->Heads;
  return nullptr;
}

// Opens a list window through its item of the menu bar (or by code, for the
// hidden price lists) and checks that it shows rows; one picked from the menu
// bar takes the keys at once: Down, pressed on whatever has the keyboard,
// moves the current row from the first record to the second. The grid is left
// on its first record.
TForm* Open(TFormMAIN& main, TMenuItem* item, int kind, const std::string& name) {
  const int before = main.MDIChildCount();
  if (item) Check(SimulateMenuClick(item), name + " picked from the menu bar");
  else main.OpenListWindow(kind);
  Application->ProcessMessages();
  Check(main.MDIChildCount() == before + 1, name + " opened");
  TForm* top = TopChild(main);
  if (TWGrid* g = ListGrid(top)) {
    Paint(g);
    Check(!g->GetEmpty(), name + " shows rows");
  }
  if (TWGrid* g = item ? ListGrid(top) : nullptr) {
    const std::int32_t first = IntOf(g, "KYY");
    Check(SimulateKey(0, VK_DOWN), name + ": Down pressed");
    Application->ProcessMessages();
    Paint(g);
    const std::int32_t moved = IntOf(g, "KYY");
    const std::vector<std::int32_t> keys = Keys(g);
    Check(keys.size() > 1 && keys[0] == first && keys[1] == moved,
          name + ": Down moves the current row right after the window opens");
  }
  return top;
}

// The same, keeping a picture of the window.
TViewDocs* OpenWindow(TFormMAIN& main, TMenuItem* item, int kind, const std::string& name) {
  TForm* top = Open(main, item, kind, name);
  if (top) CheckPictures(main, top, name);
  return dynamic_cast<TViewDocs*>(top);
}

// "Авторизация" picked from the menu bar with every list window open, and
// the loop left to run what the sign-out left to it: every window is gone
// with the connection, and the supplier signs in again and works on.
void SignOutAndBack(TFormMAIN& main) {
  Check(main.MDIChildCount() == 5, "every list window open before the sign-out");
  Check(SimulateMenuClick(main.MI001), "the sign-out picked from the menu bar");
  Application->ProcessMessages();
  Check(main.MDIChildCount() == 0, "no list window after the sign-out");
  Check(CurrentConnection == 0 && main.PNAUTOR->Visible() && !main.MI03->Visible(),
        "signed out: the connection closed, the panel instead of the menu");
  SignIn(main, false);
  Open(main, main.MI03, 3, "the orders after signing in again");
}

// Clicks the orders' first head (the list windows do not sort: the order
// stays), filters them to one order, drops the filter and exports what the
// grid then shows.
void HeadFilterExport(TFormMAIN& main, TViewDocs* orders) {
  TWGrid* g = orders->Heads;
  BringUp(main, orders, "the orders");
  const std::vector<std::int32_t> all = Keys(g);
  Check(all.size() > 1, "more than one order");
  // A click on the head of the first column, as a user would try to sort.
  const TRect head = g->CellRect(0, 0);
  const int x = (head.Left + head.Right) / 2, y = (head.Top + head.Bottom) / 2;
  Check(SimulateClick(g, x, y, x, y), "click on the orders' first head");
  Application->ProcessMessages();
  Check(Keys(g) == all, "a click on a head keeps the orders' order");
  Check(TopChild(main) == orders, "the orders on top after the click");

  const std::int32_t one = all.empty() ? 0 : all.back();
  g->SetFilter("select * from [$ELECT] where KYY=" + std::to_string(one));
  Application->ProcessMessages();
  Check(Keys(g) == std::vector<std::int32_t>{one}, "the filter leaves one order");
  Check(TopChild(main) == orders, "the filtered orders on top");
  CheckPictures(main, orders, "orders-filtered");
  g->DelFilter();
  Application->ProcessMessages();
  const std::vector<std::int32_t> back = Keys(g);
  Check(back == all, "dropping the filter brings every order back");

  for (const char* ext : {"dbf", "xlsx"}) {
    const std::string path = gOut + "/orders." + ext;
    SetSaveDialogSeam([&](TSaveDialog& d) {
      d.FileName = path;
      return true;
    });
    if (std::strcmp(ext, "dbf") == 0) pupExport(*g);
    else pupExportXLS(*g);
    Application->ProcessMessages();
    Check(std::ifstream(path).good(), std::string("export ") + ext);
  }
  SetSaveDialogSeam(nullptr);
  // The supplier and the order numbers the grid shows, first to last: the
  // script holds them against the database and against both exports.
  std::ofstream exp(gOut + "/expected.txt");
  exp << "selid " << main.Auth().FSELID << "\nNUMORD";
  for (const std::int32_t n : Walk(g, "NUMORD")) exp << ' ' << n;
  exp << "\n";
}

// The buyer card, as the buyers window opens it, for a new buyer and for the
// supplier's first one; the picture, then closed unchanged.
void BuyerCard(TFormMAIN& main, std::int32_t buyer, const std::string& name) {
  auto* card = new TEDITCLN(&main, buyer, main.Auth().FSELID);
  Check(card->PrepareCard(), name + " loaded");
  card->Show();
  Application->ProcessMessages();
  CheckWindow(card, name);
  Check(GrabToPng(card->Handle(), gOut + "/" + name + ".png"), "picture " + name);
  delete card;
}

void Drive(TFormMAIN& main) {
  // Boxes are answered with OK and their texts kept beside the pictures.
  Application->SetBoxFace([](const TBoxRequest& r) {
    std::ofstream(gOut + "/boxes.txt", std::ios::app) << cp1251::Cp1251ToUtf8(r.Caption) << ": "
                                                       << cp1251::Cp1251ToUtf8(r.Text) << "\n";
    return IDOK;
  });
  SignIn(main, true);
  Picture(main, "main");
  if (main.Auth().FSELID != 0) {
    OpenWindow(main, main.MI01, 1, "buyers");
    TViewDocs* orders = OpenWindow(main, main.MI03, 3, "orders");
    OpenWindow(main, main.MI04, 4, "invoices");
    OpenWindow(main, main.MI05, 5, "refusals");
    OpenWindow(main, nullptr, 2, "pricelists");
    if (orders && Env("E2E_PICTURES_ONLY").empty()) HeadFilterExport(main, orders);
    BuyerCard(main, 0, "card-new");
    BuyerCard(main, 1, "card-buyer1");
    SignOutAndBack(main);
  }
  main.Close();  // as its close box: the program ends with the orders open
}

}  // namespace

int main() {
  gOut = Env("E2E_OUT");
  if (gOut.empty() || Env("E2E_LOGIN").empty()) {
    std::fprintf(stderr, "guidriver: E2E_OUT and E2E_LOGIN must be set\n");
    return 2;
  }
  SetMainWindowStartHook(Drive);
  const char* argv[] = {"Brenmoor.exe"};
  WorkstationEntry(1, argv);
  return gFailed;
}
