// The sign-in dialog (TEnterDB): the login chosen from the remembered ones or
// typed, the password, and on its extended panel the database, the server
// entry and the server's network name of a sign-in record. The connect routine
// shows it through its seam when "AutoLogin" is set:
//
//   SetEnterDialog(ShowEnterDB);          // at the program's start
//   REBOK r = ...;  if (ShowEnterDB(r)) ... r holds what was accepted
//
// The dialog opens centred in short mode (the extended panel hidden); the
// arrow buttons show and hide that panel. "Соединиться" puts the login first
// in "cmbLogin.txt" of the current folder (rewritten whole) and accepts. The
// keyboard's language and Caps Lock are shown and refreshed every 500 ms.
//
// The bound edits show their fields in the record code page (866): the dialog
// edits its own copy of the record in it, and hands the texts back in 1251,
// the code page of the sign-in record and of the connect.
#pragma once

#include <string>

#include "toolkit/core/wbutton.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wtimer.h"
#include "toolkit/data/wcombo.h"
#include "toolkit/data/wedit.h"
#include "workstation/connect.h"

// The dialog that connects to the database: server, user and password.
class TEnterDB : public TWForm {
 public:
  // A hidden dialog owned by the application, with x to edit.
  explicit TEnterDB(const REBOK& x);

  // The record as accepted (code page 1251).
  REBOK Result() const;
  // Takes the login of the combo box and remembers it first in the file.
  void LogsList();
  // The keyboard's language and the Caps Lock state into their edits.
  void KeybState();
  bool ShortMode() const { return !PANEXT->Visible(); }
  void SetShortMode(bool v);
  // After each scaling: centred on the screen, in short mode.
  void AfterMasht() override;
  // The controls' handlers: show and hide the extended panel, accept, refresh
  // the keyboard's indicators.
  void BTNEXTEvent() { SetShortMode(false); }
  void BTNSHOEvent() { SetShortMode(true); }
  void BTNCONNECTEvent();
  void TIMEREvent() { KeybState(); }

  REBOK FRec{};          // the record being edited, texts in code page 866
  std::int32_t FzConnect = 0;  // design gap between the extended panel and the connect button
  std::string FLogsListFile;

  TWTimer* TIMER = nullptr;
  TWButton* BTNCONNECT = nullptr;
  TWButton* BTNSHO = nullptr;
  TWEdit* EDTSERVER = nullptr;
  TWEdit* EDTSDB = nullptr;
  TWEdit* EDTDB = nullptr;
  TWPanel* PANEXT = nullptr;
  TWButton* BTNEXT = nullptr;
  TWEdit* TXTCAPS = nullptr;
  TWEdit* TXTLANG = nullptr;
  TWEdit* EDTPASSWORD = nullptr;
  TWComboBox* CMBLOGIN = nullptr;  // not bound: the remembered logins
  TWPanel* PANLOG = nullptr;

 private:
  void CreateControls();
};

// Shows the dialog modally; true when it was accepted, rec then holds the result.
bool ShowEnterDB(REBOK& rec);
