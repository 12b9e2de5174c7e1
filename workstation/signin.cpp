// The supplier's sign-in; see signin.h.
#include "workstation/signin.h"

#include <algorithm>
#include <cstring>

#include "dbclient/wire/logins.h"
#include "dbclient/wire/protocol.h"
#include "dbclient/wire/sqldialect.h"
#include "dbclient/zuv.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "localdata/frames.h"
#include "localdata/recutil.h"
#include "localdata/ubina.h"
#include "workstation/connsets.h"
#include "workstation/wstexts.h"

namespace {

constexpr char kDefaultServer[] = "TurvSQL(TCPIP)";
// CheckUserAsGuest sets this one itself when no row matches; the server's own refusals reach the
// same range through PubErrorCode (102 becomes 1000102).
constexpr std::int32_t kUnknownUser = 1000101;
constexpr std::int32_t kWrongPassword = 1000102;
constexpr std::int32_t kNoSuchUser = 1000200;
constexpr std::int32_t kReservedLogin = 9999987;

const std::string& ConnectCaption() {
  static const std::string s = "Подключение TurvSQL"_w;
  return s;
}

std::string ToDos(std::string s) {
  WinToDosK(s);
  return s;
}

std::string ToWin(std::string s) {
  DosToWinK(s);
  return s;
}

// A string literal of the server's dialect.
std::string Literal(const std::string& text) {
  std::string t;
  SqlFieldValue(&text, fbtLStr, false, false, t);
  return t;
}

// Opens the account rows of the login (code page 866) on the connection.
bool OpenAccounts(std::int32_t db, const std::string& login, BDSK& dat, std::int32_t& err) {
  if (!SelectUbnNyr(db, SqlAccounts(), dat, 0)) {
    // A failed select leaves its code in dat itself; once the select has worked, the code is in
    // dat.jes and the rows have to be closed.
    err = PubErrorCode(dat.crex);
    return false;
  }
  if (!SetParamsUbnNyr(dat, Literal(login))) {
    err = PubErrorCode(dat.jes->crex);
    CloseUbnNyr(dat);
    return false;
  }
  // From here the caller must close dat with CloseUbnNyr; err is left as it was.
  return true;
}

}  // namespace

// The window and the settings tree are only referred to and must outlive the object; install is
// copied, so later changes to the caller's copy have no effect.
TSignIn::TSignIn(TSignInWindow& window, TObjeList* sets, bool (*saveSets)(TObjeList*),
                 const InstallSettings& install)
    : window_(window), sets_(sets), saveSets_(saveSets), install_(install) {}

void TSignIn::Warn(std::int32_t err, const std::string& caption) {
  window_.WarningBox("Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(err), caption);
}

void TSignIn::SignInKeyDown(std::int32_t& code) {
  if (code == 13) {
    code = 0;
    SignIn();
  } else if (code == 27) {
    code = 0;
  }
}

// A successful look-up leaves err at 0 and the guest connection open for the user statement.
// Failures inside ConnectAsUser do not come back in err, so they move no focus.
void TSignIn::SignIn() {
  std::int32_t err = 0;
  // A connection left open must not leak into the next attempt.
  if (Connected) RegisterUserOnServer(false, err);
  if (IsReservedLogin(window_.LoginText())) {
    err = kReservedLogin;
    Warn(err, ConnectCaption());
    PostError(err);
  } else if (CheckUserAsGuest(err)) {
    RegisterUserOnServer(true, err);
  }
  if (err == kUnknownUser || err == kReservedLogin) window_.FocusLogin();
  if (err == kWrongPassword) window_.FocusPassword();
}

// Looks the login up on the first endpoint that answers. True leaves the guest connection open and
// FUSER filled, because RunUserStatement needs both.
bool TSignIn::CheckUserAsGuest(std::int32_t& err) {
  bool found = false;
  FUSER = _sListLIC{};
  FAuthorization = REBOK{};
  if (GetConnServerName(sets_).empty()) {
    SetConnServerName(sets_, kDefaultServer);
    SetConnAutoLogin(sets_, false);
    saveSets_(sets_);
  }
  FAuthorization.dan.assign("TurvSQL");
  FAuthorization.sen.assign(GetConnServerName(sets_));
  FAuthorization.tag.assign("Turv");
  FAuthorization.log.assign(install_.GuestAccount.login);
  FAuthorization.psw.assign(install_.GuestAccount.password);
  Post(stsConnecting);
  // The rows hold the login in code page 866, so the typed 1251 text is converted before the
  // comparison.
  const std::string login = ToDos(window_.LoginText());
  for (const std::string& endpoint : install_.ServerEndpoints) {
    // Drops the code of an endpoint that failed earlier, so it is not reported once a later one
    // answers.
    err = 0;
    FAuthorization.nen.assign(endpoint);
    std::int32_t handle = CurrentConnection;
    const bool ok = RegisterInDatabase(FAuthorization, false, handle, err);
    CurrentConnection = handle;
    if (!ok) {
      PostError(err);
      Connected = false;
      continue;
    }
    Connected = true;
    Post(stsConnected);
    BDSK dat;
    if (!OpenAccounts(CurrentConnection, login, dat, err)) {
      PostError(err);
    } else {
      Post(stsChecking);
      if (BegScanUbn(dat, 10)) {
        while (const std::uint8_t* row = NextScanUbn(dat)) {
          _sListLIC rec{};
          // Copies no more than either side holds: a shorter row leaves the rest of rec zero, a
          // longer one is cut.
          std::memcpy(&rec, row, std::min<std::size_t>(dat.jes->rz, sizeof rec));
          // Compared byte for byte, so "Supplier2" does not find the account "supplier2".
          if (rec.NUM.view() != login) continue;
          found = true;
          FUSER = rec;
          Post(stsUserFound);
        }
        EndScanUbn(dat);
      }
      // A list that could not be read whole says nothing of who is in it.
      if (dat.jes->eFrame != 0) {
        found = false;
        FUSER = _sListLIC{};
      }
      if (!found) {
        // A scan failure keeps its own code, such as 526, instead of passing for an unknown user.
        err = dat.jes->eFrame != 0 ? dat.jes->eFrame : kUnknownUser;
        PostError(err);
      }
      CloseUbnNyr(dat);
    }
    // A failed look-up closes the guest connection.
    if (!found) CloseGuest();
    break;
  }
  if (err != 0) Warn(err, ConnectCaption());
  return found;
}

// Closes the supplier's connection too, since RegisterUserOnServer(false) comes here whoever is
// connected. The disconnect's own error is dropped.
void TSignIn::CloseGuest() {
  std::int32_t handle = CurrentConnection, ignored = 0;
  DisconnectDatabase(handle, ignored);
  CurrentConnection = handle;
  Connected = false;
}

// Runs one statement in its own transaction. CREATE with " MULTIREG False" for account 6 ends in
// "MULTIREG False TAG 6". Writes err on failure only.
bool TSignIn::RunUserStatement(const std::string& verb, const std::string& clauses, std::int32_t& err) {
  std::int32_t e = 0, rows = 0, ignored = 0;
  const std::int32_t db = CurrentConnection;
  // The login is record text (866); the password goes as typed (1251), as the
  // connect sends it: no secret passes through a conversion that loses characters.
  std::string sql = " " + verb + " USER " + Literal(std::string(FUSER.NUM.view())) + " PASSWORD " +
                    Literal(window_.PasswordText()) + clauses + " TAG " + std::to_string(+FUSER.KYY);
  // The chain stops at the first call that fails, so e holds that call's code.
  bool ok = ZuvBeginTransaction(db, false, e) != 0 && ZuvSetTransaction(db, SetBit(ataNotLockOnRead), 0, e) &&
            ZuvExecuteSQL(db, sql, e, rows);
  std::fill(sql.begin(), sql.end(), '\0');
  if (ok) ok = ZuvCommitTransaction(db, e);
  if (!ok) {
    // The rollback reports into ignored, so e keeps the code of the step that failed.
    ZuvRollbackTransaction(db, ignored);
    err = PubErrorCode(e);
  }
  return ok;
}

bool TSignIn::RegisterUserOnServer(bool reg, std::int32_t& err) {
  if (!reg) {
    Post(stsClosing);
    if (Connected) {
      CloseGuest();
      Post(stsClosed);
    } else {
      Post(stsNotActive);
    }
    return true;
  }
  Post(stsConnecting);
  const std::string login = ToWin(std::string(FUSER.NUM.view()));
  const std::string password = window_.PasswordText();
  std::int32_t ignored = 0;
  // The result shows in err, which is 0 on entry from SignIn and stays 0 if the statement worked.
  RunUserStatement("ALTER", "", err);
  if (err == kNoSuchUser) {
    Post(stsRegistering);
    if (RunUserStatement("CREATE", " MULTIREG False", err)) {
      // A successful CREATE leaves err alone, so the 1000200 of the ALTER is cleared here or it
      // would be shown below as a failure.
      err = 0;
      RegisterUserOnServer(false, ignored);
      ConnectAsUser(login, password);
    } else {
      RegisterUserOnServer(false, ignored);
      PostError(err);
    }
  } else if (err != 0) {
    RegisterUserOnServer(false, ignored);
    PostError(err);
  } else {
    // The guest connection goes first, since both users share CurrentConnection.
    RegisterUserOnServer(false, ignored);
    ConnectAsUser(login, password);
  }
  if (err != 0) Warn(err, ConnectCaption());
  return err == 0;
}

// Reuses the guest's sign-in record, so the endpoint stays the one that just answered; only the
// login and password change.
void TSignIn::ConnectAsUser(const std::string& login, const std::string& password) {
  std::int32_t err = 0;
  FAuthorization.log.assign(login);
  FAuthorization.psw.assign(password);
  std::int32_t handle = CurrentConnection;
  const bool ok = RegisterInDatabase(FAuthorization, GetConnAutoLogin(sets_), handle, err, true);
  CurrentConnection = handle;
  if (ok) {
    Connected = true;
    SetConnComputerName(sets_, std::string(FAuthorization.nen.view()));
    // Read back from the record, because the sign-in dialog may have put in another login.
    SetConnLogin(sets_, std::string(FAuthorization.log.view()));
    saveSets_(sets_);
    Post(stsConnected);
  } else {
    Connected = false;
    PostError(err);
  }
  if (err != 0) {
    Warn(err, ConnectCaption());
    PostError(err);
    return;
  }
  window_.ShowSignInPanel(false);
  OpenSupplierSession(std::string(FAuthorization.log.view()));
}

void TSignIn::OpenSupplierSession(const std::string& login) {
  std::int32_t err = 0;
  window_.SetCaption("Поставщик  v.001: ["_w + login + "]");
  BDSK dat;
  if (OpenAccounts(CurrentConnection, ToDos(login), dat, err)) {
    // Exactly one row is accepted: none gives 200000, two give 200001.
    if (CheckSingleRow(dat.rq, err) && BegScanUbn(dat, 1)) {
      if (const std::uint8_t* row = NextScanUbn(dat)) {
        _sListLIC rec{};
        std::memcpy(&rec, row, std::min<std::size_t>(dat.jes->rz, sizeof rec));
        FSELID = rec.PCLT;
        window_.ShowSupplierMenus();
      }
      EndScanUbn(dat);
    }
    // A code from the row check comes first; otherwise the scan supplies its own.
    if (err == 0) err = dat.jes->eFrame;
    CloseUbnNyr(dat);
  }
  if (err != 0) window_.ErrorBox("Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(err), "Статус"_w);
}
