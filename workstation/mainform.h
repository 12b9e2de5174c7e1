// The workstation's main window (TFormMAIN): an MDI frame holding the sign-in
// panel, the menu bar that opens the list windows and the status bar in which
// the sign-in reports its steps.
//
//   auto* f = new TFormMAIN(nullptr, app.Sets, install);   // controls, menu, design values
//   Application->SetMainForm(f);
//   f->StartMainWindow();     // signed out: panel shown, menu hidden, step 3 shown;
//                             // a box when the settings file could not be read
//   Application->Run();       // until the window closes
//   delete f;                 // closes the connection still open
//
// Signed out, the panel is visible and every menu item hidden; the sign-in
// (workstation/signin.h) hides the panel and shows "Авторизация" with its
// menu, "[Клиенты]", "[Заявки]", "[Накладные]" and "[Отказы/Извещения]";
// "Авторизация" signs out again. The list windows are made by makers the
// windows' units install (SetListWindowMaker); a kind without one opens
// nothing.
//
// Messages: 2026 (wParam 0: sign-in step lParam 1..9; 1: error code lParam)
// and 2027 (search for a new version) set the status bar; 1527 (the
// connection broke) shows the inactive connection there; 1528 frees the stop
// query it carries. The toolkit's hook sees every message first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/core/wbutton.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/data/wedit.h"
#include "workstation/install.h"
#include "workstation/signin.h"

class TMenuItem;
class TMainMenu;
class TFormMAIN;

inline constexpr std::uint32_t WM_SIGNINSTATUS = 2026;
inline constexpr std::uint32_t WM_VERSIONSEARCH = 2027;

// Makes and shows a list window of kind 1..5 (buyers, price lists, orders,
// invoices, refusals) for the supplier; the main window owns it.
using TListWindowMaker = void (*)(TFormMAIN& main, std::int32_t supplier);
void SetListWindowMaker(int kind, TListWindowMaker maker);

// The workstation's main window: sign-in, menu and the supplier's windows.
class TFormMAIN : public TWForm, public TSignInWindow {
 public:
  // sets: the program's settings tree (a TApplicSets), its "Connect" object.
  TFormMAIN(TComponent* owner, TObjeList* sets, const InstallSettings& install);
  ~TFormMAIN() override;

  void WndProc(TMessage& m) override;

  void StartMainWindow();
  // The signed-out state: caption, key hooks, place, menus hidden, the
  // remembered login and endpoint.
  void ResetMainWindow();
  // Showing the panel signs out: the connection is closed first.
  void ShowSignInPanel(bool visible) override;
  // 0 signs out once every list window is gone (a window that refuses to
  // close keeps the supplier signed in); 1..5 open a list window, cascaded
  // off the others (CascadeListWindow); any other kind does nothing.
  void OpenListWindow(int kind);
  // A list window whose corner lies on another's moves a title bar's height
  // down and right until it lies on none, as long as all of it stays in the
  // area; else it stays where it opened.
  void CascadeListWindow(TForm* w);
  // Closes every MDI child, the last first, and frees each that closed at
  // once rather than from the loop; true when none is left.
  bool CloseChildWindows();
  void HideMenus();
  static void HideMenuTree(TMenuItem* item);
  static void ShowMenuTree(TMenuItem* item);
  static void ShowMenuParents(TMenuItem* item);
  static void ShowMenuPath(TMenuItem* item);
  // The menu items' handlers: "Все объекты заново" does nothing,
  // "Авторизация" signs out, the others open the list windows of kinds 1..5.
  void V00041() {}
  void V00042() { OpenListWindow(0); }
  void V00043() { OpenListWindow(1); }
  void V00044() { OpenListWindow(2); }
  void V00045() { OpenListWindow(3); }
  void V00046() { OpenListWindow(4); }
  void V00047() { OpenListWindow(5); }
  // Texts of status panels 1, 2 and 3.
  void SetStatusPanels(std::string_view a, std::string_view b, std::string_view c);

  // The sign-in with its state: FSELID, FUSER, FAuthorization.
  TSignIn& Auth() { return FSignIn; }

  // ---- TSignInWindow
  std::string LoginText() override { return EDLOG->Text(); }
  std::string PasswordText() override { return EDPAS->Text(); }
  void PostStatus(std::int32_t wParam, std::int32_t lParam) override;
  void WarningBox(const std::string& text, const std::string& caption) override { MassWarningX(text, caption); }
  void ErrorBox(const std::string& text, const std::string& caption) override { MassErrorX(text, caption); }
  void FocusLogin() override { EDLOG->SetFocus(); }
  void FocusPassword() override { EDPAS->SetFocus(); }
  void SetCaption(const std::string& caption) override { TWForm::SetCaption(caption); }
  void ShowSupplierMenus() override;

  TMenuItem *MI00 = nullptr, *MI000 = nullptr, *MI001 = nullptr;
  TMenuItem *MI01 = nullptr, *MI02 = nullptr, *MI03 = nullptr, *MI04 = nullptr, *MI05 = nullptr;
  TWButton* BTOK = nullptr;
  TWEdit* EDPAS = nullptr;
  TWEdit* EDLOG = nullptr;
  TWPanel* PNAUTOR = nullptr;
  TWStatusBar* STATUSBAR = nullptr;

 private:
  void DoCreate();
  // A menu item; its click runs the handler, when there is one.
  TMenuItem* NewItem(std::string_view name, std::string_view caption, void (TFormMAIN::*handler)() = nullptr);
  void SignInStatus(WPARAM kind, LPARAM value);

  TObjeList* FSets;
  TSignIn FSignIn;
};
