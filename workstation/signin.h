// The supplier's sign-in: the guest looks the typed login up in the account
// table, the server then checks the password as it refreshes (ALTER USER) or
// makes (CREATE USER) the database user of that login, and the workstation
// connects again as the supplier and reads the supplier's id. Each step is
// reported to the main window as message 2026 (wParam 0 a step 1..9, wParam 1
// an error code); failures also show a warning box owned by the window.
//
//   class MainWindow : public TSignInWindow { ... };   // the window side
//   TSignIn s(window, sets, install);
//   s.SignIn();                                        // the OK button, Enter in an edit
//   if (s.FSELID) ...                                  // signed in on CurrentConnection
//
// The client never reads or compares an account's password: the server checks
// it (a wrong one is its 102, shown as 1000102; an unknown login its 101). A
// reserved login ("admin", "guest", "zweb", "zweb2" in any case) is refused
// with 9999987 before anything is sent. The guest step never shows the sign-in
// dialog; "AutoLogin" applies to the supplier's own connect only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/otree.h"
#include "workstation/connect.h"
#include "workstation/install.h"
#include "workstation/rowtypes.h"

// What the sign-in needs of the main window.
class TSignInWindow {
 public:
  virtual ~TSignInWindow() = default;
  // The texts of the login and password edits (code page 1251).
  virtual std::string LoginText() = 0;
  virtual std::string PasswordText() = 0;
  // Posts message 2026 to the window.
  virtual void PostStatus(std::int32_t wParam, std::int32_t lParam) = 0;
  // A warning or error box owned by the window.
  virtual void WarningBox(const std::string& text, const std::string& caption) = 0;
  virtual void ErrorBox(const std::string& text, const std::string& caption) = 0;
  virtual void FocusLogin() = 0;
  virtual void FocusPassword() = 0;
  // Shows or hides the sign-in panel (hiding only; showing it is the sign-out).
  virtual void ShowSignInPanel(bool visible) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // The menu items of a signed-in supplier.
  virtual void ShowSupplierMenus() = 0;
};

// Status steps of message 2026.
enum : std::int32_t {
  stsClosing = 1, stsClosed = 2, stsNotActive = 3, stsConnecting = 4, stsActive = 5,
  stsConnected = 6, stsChecking = 7, stsRegistering = 8, stsUserFound = 9
};

// The sign-in: reads the connection settings, connects and saves them.
class TSignIn {
 public:
  // sets: the program's settings tree (its "Connect" object); saveSets writes it.
  TSignIn(TSignInWindow& window, TObjeList* sets, bool (*saveSets)(TObjeList*), const InstallSettings& install);

  // Key hook of the login and password edits: Enter signs in, Escape is eaten.
  void SignInKeyDown(std::int32_t& code);
  void SignIn();
  bool CheckUserAsGuest(std::int32_t& err);
  // With false it only closes the connection.
  bool RegisterUserOnServer(bool reg, std::int32_t& err);
  void ConnectAsUser(const std::string& login, const std::string& password);
  void OpenSupplierSession(const std::string& login);

  std::int32_t FSELID = 0;  // the signed-in supplier, 0 while nobody is
  _sListLIC FUSER{};        // the account row found
  REBOK FAuthorization{};   // the sign-in record of the current connection

 private:
  void Post(std::int32_t step) { window_.PostStatus(0, step); }
  void PostError(std::int32_t err) { window_.PostStatus(1, err); }
  void Warn(std::int32_t err, const std::string& caption);
  // The user statement for the found account; err in the public form.
  bool RunUserStatement(const std::string& verb, const std::string& clauses, std::int32_t& err);
  void CloseGuest();

  TSignInWindow& window_;
  TObjeList* sets_;
  bool (*saveSets_)(TObjeList*);
  InstallSettings install_;
};
