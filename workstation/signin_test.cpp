// The supplier's sign-in against turvsqld with the demo accounts, through a fake main window.
#include "workstation/signin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "foundation/apsets.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "testing/foundation/faultsweep.h"
#include "testing/foundation/savetrial.h"
#include "testing/foundation/testdir.h"
#include "localdata/frames.h"
#include "localdata/recutil.h"
#include "server/hooks.h"
#include "workstation/connsets.h"
#include "testing/workstation/wstest.h"

namespace {

using Posts = std::vector<std::pair<int, int>>;

std::string W(const char* utf8) { return cp1251::Utf8To1251(utf8); }

// A file that cannot be opened gives an empty string, so comparing with "" does not tell a missing
// file from an empty one.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Stands in for the main window: it hands out the typed texts and records what the sign-in does to
// it. Boxes go through the message routines, where the tests read them back from boxes_. The
// values pile up over several sign-ins unless a test resets them.
class FakeWindow : public TSignInWindow {
 public:
  std::string LoginText() override { return login; }
  std::string PasswordText() override { return password; }
  void PostStatus(std::int32_t w, std::int32_t l) override { posts.emplace_back(w, l); }
  void WarningBox(const std::string& t, const std::string& c) override { MessageWarning(t, c); }
  void ErrorBox(const std::string& t, const std::string& c) override { MessageError(t, c); }
  void FocusLogin() override { focus = "login"; }
  void FocusPassword() override { focus = "password"; }
  void ShowSignInPanel(bool v) override { panel = v; }
  void SetCaption(const std::string& c) override { caption = c; }
  void ShowSupplierMenus() override { menus = true; }

  std::string login, password, focus, caption;
  Posts posts;
  bool panel = true, menus = false;
};

// The cast holds only for a TApplicSets, so a test must pass one to TSignIn together with this
// function.
bool SaveSets(TObjeList* t) { return static_cast<TApplicSets*>(t)->Save(); }

// Gives each test a server with known accounts, an installation file and a settings tree of its
// own. A test calls Make, then Type, then SignIn, and compares win_.posts with Steps.
// CurrentConnection and Connected are global, so they are reset before and after each test.
class SignInTest : public WsServerTest {
 protected:
  // One account more, with a Cyrillic login and password.
  void SetUpData(TSqlStore& store) override {
    WsServerTest::SetUpData(store);
    std::int32_t err = 0;
    ASSERT_TRUE(store.Run("insert into ListLICBas (Kyy, Num, Pas, TypLIC, fur, pCLT, pUL, dsb) "
                          "values (6, 'поставщик3', '', 0, 0, 200, 5, 0)",
                          {}, err));
    TUserStore users(store, 1000);
    // The row goes in with an empty Pas and the password is set through the user store, which
    // takes it as UTF-8; Type later converts the same text to 1251.
    ASSERT_TRUE(users.SetAccountPassword(6, "Пароль-3", err)) << err;
    // Accounts whose passwords hold what code page 866 lacks, or end in "~".
    for (std::size_t i = 0; i < std::size(kOddPasswords); ++i) {
      // The index gives both id and login: the first password belongs to account 10, "odd10", and
      // "tilde~" at index 7 to account 17, "odd17".
      const std::string kyy = std::to_string(10 + i);
      ASSERT_TRUE(store.Run("insert into ListLICBas (Kyy, Num, Pas, TypLIC, fur, pCLT, pUL, dsb) values (" + kyy +
                                ", 'odd" + kyy + "', '', 0, 0, 200, 5, 0)",
                            {}, err));
      ASSERT_TRUE(users.SetAccountPassword(10 + i, kOddPasswords[i], err)) << err;
    }
  }
  static constexpr const char* kOddPasswords[] = {"a«b", "»", "x—y", "5€", "wait…", "№¤§©®±µ¶·", "Ґґ Ўў Јј",
                                                   "tilde~", "~", "two~~", "~mid~dle~"};
  void SetUp() override {
    WsServerTest::SetUp();
    InitConnectTypes();
    SetApplicSetsDir(dir_ + "/sets/");
    std::filesystem::create_directories(dir_ + "/sets");
    sets_.reset(NewApplicSets("Brenmoor"));
    // The installation file, owner-only, as an installer leaves it.
    install_ = dir_ + "/workstation.ink";
    TObjeList root("workstation");
    TObjeList* in = root.GetObjek("Install");
    in->SetValue("ENDPOINT1", Endpoint());
    in->SetValue("GUESTLOGIN", "guest");
    in->SetValue("GUESTPASSWORD", W(kGuestPassword));
    ASSERT_TRUE(root.SaveToFile(install_));
    // ReadInstallSettings takes the guest account only from a file closed to others; with wider
    // rights the login checked below would be empty.
    chmod(install_.c_str(), 0600);
    ReadInstallSettings(install_, settings_);
    ASSERT_EQ(settings_.GuestAccount.login, "guest");
    CurrentConnection = 0;
    Connected = false;
  }
  void TearDown() override {
    std::int32_t h = CurrentConnection, err = 0;
    // A test may end signed in, so the connection is closed before the types and the server behind
    // it go away.
    if (h) DisconnectDatabase(h, err);
    CurrentConnection = 0;
    Connected = false;
    // The dialog function holds references to locals of the test that set it, so it must not
    // outlive that test.
    SetEnterDialog(nullptr);
    sets_.reset();
    SetApplicSetsDir("");
    DoneConnectTypes();
    WsServerTest::TearDown();
  }
  // TSignIn copies settings_, so a test that changes the endpoints has to do it before this call.
  // A new object also starts with FSELID 0.
  std::unique_ptr<TSignIn> Make() { return std::make_unique<TSignIn>(win_, sets_.get(), SaveSets, settings_); }
  // Converts the texts to 1251, as the real edits deliver them, and clears the posts so that they
  // cover one attempt. The focus, the panel and the boxes are left as they were.
  void Type(const char* login, const char* password) {
    win_.login = W(login);
    win_.password = W(password);
    win_.posts.clear();
  }
  // Builds the expected posts: each step with wParam 0, then the error, if there is one, with
  // wParam 1. Steps({4, 6, 7}, 1000101) gives (0,4), (0,6), (0,7), (1,1000101).
  static Posts Steps(std::initializer_list<int> steps, int error = 0) {
    Posts p;
    for (int s : steps) p.emplace_back(0, s);
    if (error) p.emplace_back(1, error);
    return p;
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> t;
    for (const auto& b : boxes_->Boxes()) t.push_back(b.text);
    return t;
  }
  // No password in any file the run wrote, apart from the installation file.
  void ExpectNoSecretAtRest() {
    std::vector<std::string> secrets;
    for (const char* p : {kSupplier1Password, kGuestPassword}) {
      std::string w = W(p), d = w;
      WinToDosK(d);
      // Each password is searched for in UTF-8, 1251 and 866, since a file could hold it in any of
      // the forms it takes on its way to the server.
      secrets.insert(secrets.end(), {p, w, d});
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
      if (!e.is_regular_file() || e.path() == install_) continue;
      const std::string bytes = ReadFile(e.path());
      for (const std::string& s : secrets) EXPECT_EQ(bytes.find(s), std::string::npos) << e.path();
    }
  }

  FakeWindow win_;
  std::unique_ptr<TApplicSets> sets_;
  std::string install_;
  InstallSettings settings_;
};

TEST_F(SignInTest, ASupplierSignsInThenAgainWithItsDatabaseUser) {
  auto s = Make();
  Type("supplier1", kSupplier1Password);
  s->SignIn();
  // The guest connects (4, 6), checks the list (7) and finds the row (9); the registration starts
  // (4), ALTER finds no user, so CREATE runs (8); the guest connection closes (1, 2) and the
  // supplier connects (6).
  EXPECT_EQ(win_.posts, Steps({4, 6, 7, 9, 4, 8, 1, 2, 6})) << "the user is made at the first sign-in";
  EXPECT_EQ(s->FSELID, 100);
  EXPECT_TRUE(Connected);
  EXPECT_NE(CurrentConnection, 0);
  EXPECT_FALSE(win_.panel);
  EXPECT_TRUE(win_.menus);
  EXPECT_EQ(win_.caption, W("Поставщик  v.001: [supplier1]"));
  // The message is built only when the check fails, and then there is a box, so index 0 exists.
  EXPECT_TRUE(boxes_->Boxes().empty()) << BoxTexts()[0];
  EXPECT_EQ(s->FUSER.PAS.view(), "") << "the server never gives a password out";
  // Signed out and in again: the database user now exists.
  std::int32_t err = 0;
  s->RegisterUserOnServer(false, err);
  EXPECT_EQ(CurrentConnection, 0);
  s = Make();
  Type("supplier1", kSupplier1Password);
  s->SignIn();
  // Step 8 is gone, because ALTER now finds the user and no CREATE is needed.
  EXPECT_EQ(win_.posts, Steps({4, 6, 7, 9, 4, 1, 2, 6}));
  EXPECT_EQ(s->FSELID, 100);
  // The settings file holds the login and the endpoint, never a password.
  const std::string file = ReadFile(sets_->FileName());
  EXPECT_NE(file.find("supplier1"), std::string::npos);
  EXPECT_NE(file.find(Endpoint()), std::string::npos);
  EXPECT_NE(file.find("TurvSQL(TCPIP)"), std::string::npos);
  EXPECT_EQ(GetConnLogin(sets_.get()), "supplier1");
  EXPECT_EQ(GetConnComputerName(sets_.get()), Endpoint());
  // The settings start without a server name, so CheckUserAsGuest stores the default one and turns
  // AutoLogin off.
  EXPECT_FALSE(GetConnAutoLogin(sets_.get()));
  ExpectNoSecretAtRest();
}

TEST_F(SignInTest, ACyrillicLoginAndPasswordPassTheStatementsAndTheConnect) {
  // The first round makes the database user, the second finds it, which is why only the first
  // expects step 8.
  for (const Posts& want : {Steps({4, 6, 7, 9, 4, 8, 1, 2, 6}), Steps({4, 6, 7, 9, 4, 1, 2, 6})}) {
    auto s = Make();
    Type("поставщик3", "Пароль-3");
    s->SignIn();
    EXPECT_EQ(win_.posts, want);
    EXPECT_EQ(s->FSELID, 200);
    EXPECT_EQ(win_.caption, W("Поставщик  v.001: [поставщик3]"));
    std::int32_t err = 0;
    // Signs out so that the next sign-in starts without a connection; otherwise SignIn would close
    // it first and post 1 and 2 ahead of the expected steps.
    s->RegisterUserOnServer(false, err);
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
  auto s = Make();
  Type("поставщик3", "пароль-3");
  s->SignIn();
  // The error is the last post: RegisterUserOnServer closes the guest connection, then posts the
  // code, and the warning box after it posts nothing.
  EXPECT_EQ(win_.posts.back(), std::make_pair(1, 1000102)) << "a password in another case is wrong";
}

TEST_F(SignInTest, EveryPasswordSignsInAsTyped) {
  for (std::size_t i = 0; i < std::size(kOddPasswords); ++i) {
    const std::string login = "odd" + std::to_string(10 + i);
    SCOPED_TRACE(kOddPasswords[i]);
    // Twice: the user is made, then refreshed.
    for (const Posts& want : {Steps({4, 6, 7, 9, 4, 8, 1, 2, 6}), Steps({4, 6, 7, 9, 4, 1, 2, 6})}) {
      auto s = Make();
      Type(login.c_str(), kOddPasswords[i]);
      s->SignIn();
      EXPECT_EQ(win_.posts, want);
      EXPECT_EQ(s->FSELID, 200);
      std::int32_t err = 0;
      s->RegisterUserOnServer(false, err);
    }
  }
  EXPECT_TRUE(boxes_->Boxes().empty()) << BoxTexts()[0];
  // Neither a changed character nor a cut "~" makes two passwords one: "л" is
  // what "«" became on its way through code page 866.
  for (auto [login, typed] : {std::pair{"odd10", "aлb"}, std::pair{"odd17", "tilde"}, std::pair{"odd19", "two~"},
                              std::pair{"odd18", ""}}) {
    auto s = Make();
    Type(login, typed);
    s->SignIn();
    EXPECT_EQ(win_.posts.back(), std::make_pair(1, 1000102)) << typed;
  }
}

TEST_F(SignInTest, FailuresPostTheirStepsAndFocusTheirEdit) {
  struct Case {
    const char* login;
    const char* password;
    Posts posts;
    std::int32_t err;
    const char* focus;
  };
  // The posts show how far each attempt got. A wrong password is refused by ALTER, after the row
  // was found (9). "Supplier2" comes with the right password, but the login is compared exactly,
  // so it ends like "nobody" after step 7. "blocked" has a row, yet the server refuses the
  // statement with 1000101, so the focus goes to the login.
  const Case cases[] = {
      {"supplier2", "wrong", Steps({4, 6, 7, 9, 4, 1, 2}, 1000102), 1000102, "password"},
      {"Supplier2", kSupplier2Password, Steps({4, 6, 7}, 1000101), 1000101, "login"},
      {"nobody", "x", Steps({4, 6, 7}, 1000101), 1000101, "login"},
      {"blocked", "b", Steps({4, 6, 7, 9, 4, 1, 2}, 1000101), 1000101, "login"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    auto s = Make();
    Type(c.login, c.password);
    win_.focus.clear();
    // The boxes of earlier cases stay in the list, so each case checks that exactly one was added.
    const std::size_t boxes = boxes_->Boxes().size();
    s->SignIn();
    EXPECT_EQ(win_.posts, c.posts);
    EXPECT_EQ(win_.focus, c.focus);
    ASSERT_EQ(boxes_->Boxes().size(), boxes + 1);
    const auto box = boxes_->Boxes().back();
    EXPECT_EQ(box.text, W("Ошибка [") + std::to_string(c.err) + "]: " + ErrorText(c.err));
    EXPECT_EQ(box.caption, W("Подключение TurvSQL"));
    // An unknown login closes the connection through CloseGuest directly, without steps 1 and 2; a
    // refused statement closes it through RegisterUserOnServer(false), which posts them. The end
    // state is the same.
    EXPECT_EQ(CurrentConnection, 0) << "the guest connection is closed";
    EXPECT_FALSE(Connected);
    EXPECT_TRUE(win_.panel);
    EXPECT_EQ(s->FSELID, 0);
  }
  ExpectNoSecretAtRest();
}

// An account list or row that cannot be read is a failure with the scan's code:
// never "unknown user" for a list read in part, never a session without its supplier.
TEST_F(SignInTest, AnAccountThatCannotBeReadFailsTheSignIn) {
  struct Case {
    int skip;  // frame replies that go through first: none, or the guest look-up's three
    Posts posts;
    const char* step;
  };
  // With no reply let through, the guest's scan fails before it has a row, so step 9 is missing
  // and 526 takes the place of 1000101. With three let through, the look-up succeeds and the fault
  // meets the scan in OpenSupplierSession.
  const Case cases[] = {
      {0, Steps({4, 6, 7}, kScanMoveFailed), "the guest's look-up"},
      {3, {}, "the supplier's session"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TFault refused = TFault::Patch(rcmFrameCursor, 4, 0);
    refused.skip = c.skip;
    srv_.Hooks().Arm(refused);
    auto s = Make();
    Type("supplier1", kSupplier1Password);
    const std::size_t boxes = boxes_->Boxes().size();
    s->SignIn();
    srv_.Hooks().Clear();
    // Empty posts mean "not compared": the second case is told by its box and by what stays unset.
    if (!c.posts.empty()) { EXPECT_EQ(win_.posts, c.posts); }
    ASSERT_EQ(boxes_->Boxes().size(), boxes + 1);
    EXPECT_EQ(boxes_->Boxes().back().text, W("Ошибка [526]: ") + ErrorText(kScanMoveFailed));
    // FSELID and the menus are set only after the supplier's row has been read, so a failed scan
    // must leave both untouched.
    EXPECT_EQ(s->FSELID, 0);
    EXPECT_FALSE(win_.menus);
    // The second case fails after the supplier's connect, so a handle may still be open; closing
    // it lets each case start without a connection.
    std::int32_t h = CurrentConnection, err = 0;
    if (h) DisconnectDatabase(h, err);
    CurrentConnection = 0;
    Connected = false;
  }
}

TEST_F(SignInTest, AReservedLoginIsRefusedBeforeAnythingIsSent) {
  // Counted beforehand, so the check at the end sees only registrations caused by the refused
  // logins.
  const auto registrations = srv_.Registrations().size();
  for (const char* login : {"Admin", "GUEST", "zWeb", "zweb2"}) {
    auto s = Make();
    Type(login, "a");
    s->SignIn();
    // SignIn refuses the name before CheckUserAsGuest, so not even the connecting step 4 is
    // posted, only the code.
    EXPECT_EQ(win_.posts, Steps({}, 9999987));
    EXPECT_EQ(win_.focus, "login");
    EXPECT_EQ(boxes_->Boxes().back().text, W("Ошибка [9999987]: ") + ErrorText(9999987));
  }
  EXPECT_EQ(ReadFile(dir_ + "/sql.log"), "") << "no statement reached the server";
  EXPECT_EQ(srv_.Registrations().size(), registrations);
}

TEST_F(SignInTest, EndpointsAreTriedUntilOneAnswers) {
  // Nothing is expected to listen on port 1, so the first endpoint fails and the loop has to go on
  // to the second.
  settings_.ServerEndpoints = {"127.0.0.1:1", Endpoint()};
  auto s = Make();
  Type("supplier2", kSupplier2Password);
  s->SignIn();
  ASSERT_GE(win_.posts.size(), 3u);
  EXPECT_EQ(win_.posts[0], std::make_pair(0, 4));
  // Step 4 is posted once before the loop, so the failed endpoint adds only its error. Just the
  // kind of post is checked here, not the code.
  EXPECT_EQ(win_.posts[1].first, 1) << "the refused endpoint";
  EXPECT_EQ(Posts(win_.posts.begin() + 2, win_.posts.end()), Steps({6, 7, 9, 4, 8, 1, 2, 6}));
  EXPECT_EQ(s->FSELID, 200);
  // An endpoint that answers ends the search even when the login is unknown.
  std::int32_t err = 0;
  s->RegisterUserOnServer(false, err);
  // The order is turned round: had the search gone on after the unknown login, the closed port
  // would have added a second error to the posts.
  settings_.ServerEndpoints = {Endpoint(), "127.0.0.1:1"};
  s = Make();
  Type("nobody", "x");
  s->SignIn();
  EXPECT_EQ(win_.posts, Steps({4, 6, 7}, 1000101));
}

TEST_F(SignInTest, TheDialogRunsOnlyForTheSuppliersConnect) {
  // The server name must be set along with AutoLogin, because CheckUserAsGuest turns AutoLogin off
  // when it finds the name empty.
  SetConnServerName(sets_.get(), "TurvSQL(TCPIP)");
  SetConnAutoLogin(sets_.get(), true);
  const std::string logins = dir_ + "/" + kLogsListFile;
  {
    std::ofstream f(logins, std::ios::binary);
    f << "other\r\nsupplier1\r\nthird\r\n";
  }
  std::vector<std::string> seen;
  std::string answer = "cancel";
  // Plays the user: false means cancelled; otherwise it fills in the login and password and
  // remembers the login, as chosen by answer. It captures by reference, so changing answer steers
  // the next sign-in.
  SetEnterDialog([&](REBOK& r) {
    seen.emplace_back(r.log.view());
    EXPECT_TRUE(r.psw.view().empty()) << "the dialog starts without a password";
    if (answer == "cancel") return false;
    r.log.assign(answer);
    r.psw.assign(W(kSupplier1Password));
    std::uint32_t err = 0;
    return RememberLogin(logins, answer, err);
  });
  // Cancelled: 9999993, and the panel stays.
  auto s = Make();
  Type("supplier1", kSupplier1Password);
  s->SignIn();
  EXPECT_EQ(seen, std::vector<std::string>{"supplier1"}) << "never for the guest";
  // ConnectAsUser posts the code once right after the failed connect and once more after the
  // warning box, hence two equal posts.
  EXPECT_EQ(Posts(win_.posts.end() - 2, win_.posts.end()), (Posts{{1, 9999993}, {1, 9999993}}));
  EXPECT_TRUE(win_.panel);
  EXPECT_EQ(boxes_->Boxes().back().text, W("Ошибка [9999993]: ") + ErrorText(9999993));
  // A reserved name the dialog returns is refused before the connect.
  answer = "ADMIN";
  s = Make();
  Type("supplier1", kSupplier1Password);
  s->SignIn();
  EXPECT_EQ(boxes_->Boxes().back().text, W("Ошибка [9999987]: ") + ErrorText(9999987));
  EXPECT_FALSE(Connected);
  // Accepted: signed in, and the login moves to the top of the remembered ones.
  answer = "supplier1";
  s = Make();
  Type("supplier1", kSupplier1Password);
  s->SignIn();
  EXPECT_EQ(s->FSELID, 100);
  // The list began as other, supplier1, third. The refused attempt had already put ADMIN on top;
  // remembering supplier1 then moved it from its old place to the top instead of adding it twice.
  EXPECT_EQ(ReadFile(logins), "supplier1\r\nADMIN\r\nother\r\nthird\r\n");
  EXPECT_EQ(LoadLogsList(logins).front(), "supplier1");
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(kLogsListFile + std::string(".")), std::string::npos)
        << "no temporary file left: " << e.path();
}

TEST(ConnectRoutines, ANewLoginListIsOwnerOnly) {
  // The process id keeps runs that go on at the same time out of each other's directory.
  const std::string dir = ::testing::TempDir() + "logins" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/" + kLogsListFile;
  std::uint32_t err = 0;
  ASSERT_TRUE(RememberLogin(file, "supplier1", err));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask leaves the permission bits alone, without the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove_all(dir);
}

// Whatever file step fails, the list stays as it was and the caller hears of it:
// a list read in part is never written over with what was read.
TEST(ConnectRoutines, ALoginListThatCannotBeReadOrWrittenStaysAsItWas) {
  const std::string dir = ::testing::TempDir() + "logins" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/" + kLogsListFile, old = "other\r\nsupplier1\r\n";
  const auto hits = SweepFileFaults(
      [&] {
        // The list is written afresh in each run of the sweep, since a run that succeeds has
        // changed it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
        std::uint32_t err = 0;
        const bool ok = RememberLogin(file, "supplier1", err);
        EXPECT_EQ(ok, err == 0);
        return ok;
      },
      [&](const FileFaultHit* hit, bool ok) {
        // The close of the old list once it was read whole is no failure; that of the new one is.
        const bool readClosed = hit && hit->op == FileOp::Close && hit->path == file;
        EXPECT_EQ(ok, hit == nullptr || readClosed);
        // There are only two allowed outcomes: the new list, with supplier1 moved to the top, or
        // the old one byte for byte.
        EXPECT_EQ(ReadFile(file), ok ? "supplier1\r\nother\r\n" : old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";
      });
  // Shows that the sweep really met each kind of file step; without this, a step that was never
  // reached would count as passed.
  EXPECT_EQ(FaultKinds(hits), (std::set<FileOp>{FileOp::Open, FileOp::Read, FileOp::Write, FileOp::Flush,
                                                 FileOp::Close, FileOp::Rename}));
  std::filesystem::remove_all(dir);
}

// A login list behind a symbolic link, closed to others: the file the link
// leads to is replaced, the link stays, and the new list is never open to others.
TEST(ConnectRoutines, ALoginListThroughALinkReplacesItsTargetClosedToOthers) {
  const std::string dir = ::testing::TempDir() + "logins" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/" + kLogsListFile;
  std::ofstream(file, std::ios::binary) << "other\r\n";
  TrySaveThroughLink(file, [&] {
    std::uint32_t err = 0;
    return RememberLogin(file, "supplier1", err);
  });
  // Read through the link again, so this also shows that the link still leads to the new list.
  EXPECT_EQ(ReadFile(file), "supplier1\r\nother\r\n");
  std::filesystem::remove_all(dir);
}

// The list's name is the system's (1251), made UTF-8 at the system call.
TEST(ConnectRoutines, ALoginListUnderA1251NameIsThatFile) {
  // The directory is made under its UTF-8 name, while the list is passed with the same path in
  // 1251. Without the conversion at the system call the two would not meet.
  const std::string dir = ::testing::TempDir() + "logins" + std::to_string(::getpid()) + "ё";
  std::filesystem::create_directories(dir);
  const std::string file = cp1251::Utf8To1251(dir + "/" + kLogsListFile);
  std::uint32_t err = 0;
  ASSERT_TRUE(RememberLogin(file, "supplier1", err));
  ASSERT_TRUE(RememberLogin(file, "supplier2", err));
  // The login remembered last comes first.
  EXPECT_EQ(LoadLogsList(file), (std::vector<std::string>{"supplier2", "supplier1"}));
  std::filesystem::remove_all(dir);
}

TEST(ConnectRoutines, FieldChecksEntriesRowsAndKeys) {
  REBOK r{};
  std::int32_t err = 0;
  EXPECT_FALSE(CheckRebok(r, err));
  EXPECT_EQ(err, 200006) << "the last failing check wins";
  r.dan.assign("TurvSQL");
  r.sen.assign("TurvSQL(TCPIP)");
  EXPECT_FALSE(CheckRebok(r, err));
  EXPECT_EQ(err, 200008);
  r.nen.assign("h:1");
  r.log.assign("x");
  // Cleared so that the code below must come from this call and not from the one before.
  err = 0;
  EXPECT_FALSE(CheckRebok(r, err));
  EXPECT_EQ(err, 200010);
  struct Entry {
    const char* entry;
    TPRONIP transport;
    const char* name;
  };
  // An entry is split only when the brackets are complete: "A(B" keeps its whole text as the name.
  // Without a transport in brackets the pipe is taken.
  for (const Entry& e : {Entry{"TurvSQL(TCPIP)", nepTubIP, "TurvSQL"}, Entry{"TurvSQL(pipe)", nepPipeN, "TurvSQL"},
                         Entry{"TurvSQL", nepPipeN, "TurvSQL"}, Entry{"A(B", nepPipeN, "A(B"}}) {
    TPRONIP t = nepNIL;
    std::string name;
    SplitServerEntry(e.entry, t, name);
    EXPECT_EQ(t, e.transport) << e.entry;
    EXPECT_EQ(name, e.name) << e.entry;
  }
  // The order matters: err still holds 200000 when the single row is checked, so this also shows
  // that success resets it to 0.
  for (auto [rows, code] : {std::pair{0, 200000}, std::pair{1, 0}, std::pair{2, 200001}}) {
    EXPECT_EQ(CheckSingleRow(rows, err), code == 0);
    EXPECT_EQ(err, code);
  }
  std::int32_t h = 0;
  // A zero handle stands for no connection, so there is nothing to close and the call reports
  // failure.
  EXPECT_FALSE(DisconnectDatabase(h, err));
  InitConnectTypes();
  const FISA* x = RebokType();
  ASSERT_NE(x, nullptr);
  // The size and offsets pin the byte layout of the sign-in record. A longer or shorter field
  // shifts all that follow: the second starts at 2 and the third at 67, so 65 bytes lie between
  // them.
  EXPECT_EQ(x->siz, 459);
  std::vector<int> offsets;
  for (const FIPRA& f : x->paf) offsets.push_back(f.ofset);
  EXPECT_EQ(offsets, (std::vector<int>{1, 2, 67, 132, 211, 290, 369, 448, 452, 456}));
  EXPECT_EQ(Structures()->GetObjek("REBOK")->GetValue("unit"), "OSETR");
  DoneConnectTypes();
}

TEST(ConnectRoutines, KeysOfTheEdits) {
  FakeWindow w;
  TApplicSets sets("x");
  TSignIn s(w, &sets, SaveSets, InstallSettings());
  // Escape is cleared without starting a sign-in, which the empty posts at the end confirm; a code
  // that is neither 13 nor 27 must come out unchanged.
  std::int32_t code = 27;
  s.SignInKeyDown(code);
  EXPECT_EQ(code, 0);
  code = 1248;
  s.SignInKeyDown(code);
  EXPECT_EQ(code, 1248);
  EXPECT_TRUE(w.posts.empty());
}

TEST(ConnectSettings, AStoredPasswordIsNeverHandedOut) {
  TObjeList sets("x");
  // Puts a password straight into the tree, past the setters, to show that the getter returns an
  // empty text even when one is stored.
  GetConnectSets(&sets)->SetValue("Psw", "clear");
  EXPECT_EQ(GetConnPsw(&sets), "");
  SetConnAutoLogin(&sets, true);
  EXPECT_TRUE(GetConnAutoLogin(&sets));
  EXPECT_EQ(GetConnectSets(&sets)->GetValue("AutoLogin"), "TRUE");
}

TEST(InstallSettings, TheGuestComesOnlyFromAnOwnerOnlyFile) {
  const std::string path = "/tmp/ws1_install_" + std::to_string(getpid()) + ".ink";
  TObjeList root("workstation");
  TObjeList* in = root.GetObjek("Install");
  in->SetValue("ENDPOINT1", "10.0.0.1:555");
  in->SetValue("ENDPOINT2", "10.0.0.2:555");
  in->SetValue("GUESTLOGIN", "guest");
  in->SetValue("GUESTPASSWORD", "pw");
  ASSERT_TRUE(root.SaveToFile(path));
  InstallSettings s;
  // Readable by others: the endpoints are still taken, but the guest's login and password are left
  // empty.
  chmod(path.c_str(), 0644);
  ReadInstallSettings(path, s);
  EXPECT_EQ(s.ServerEndpoints, (std::vector<std::string>{"10.0.0.1:555", "10.0.0.2:555"}));
  EXPECT_TRUE(s.GuestAccount.login.empty() && s.GuestAccount.password.empty());
  chmod(path.c_str(), 0600);
  ReadInstallSettings(path, s);
  EXPECT_EQ(s.GuestAccount.password, "pw");
  // The environment goes before the file. The endpoints are separated by ";" and replace the two
  // read earlier, since s is reused and must end with two entries, not four.
  setenv("BRENMOOR_WS_ENDPOINTS", "127.0.0.1:7;127.0.0.1:8", 1);
  setenv("BRENMOOR_WS_GUEST_PASSWORD", "env", 1);
  ReadInstallSettings(path, s);
  // Removed straight after the read, because the variables belong to the whole process and would
  // reach later tests.
  unsetenv("BRENMOOR_WS_ENDPOINTS");
  unsetenv("BRENMOOR_WS_GUEST_PASSWORD");
  EXPECT_EQ(s.ServerEndpoints, (std::vector<std::string>{"127.0.0.1:7", "127.0.0.1:8"}));
  EXPECT_EQ(s.GuestAccount.password, "env");
  std::filesystem::remove(path);
}

class InstallFileTest : public ScratchTest {};

TEST_F(InstallFileTest, AFileThatIsThereButNotReadIsLoggedWithItsReason) {
  // The directories of the log are made beforehand, so the entry has a place to be written.
  std::filesystem::create_directories(dir_ / "Vontel" / "Zuv" / "SYS");
  const std::string path = (dir_ / "workstation.ink").string();
  // The file exists but does not load as a settings tree, which gives the code 400023 expected in
  // the log.
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFworkstation\r\n";
  InstallSettings s;
  ReadInstallSettings(path, s);
  std::filesystem::remove(path);
  ReadInstallSettings(path, s);  // a missing file is the normal first run: not logged
  std::ifstream log(dir_ / "Vontel" / "Zuv" / "SYS" / "errors.txt", std::ios::binary);
  std::stringstream lines;
  lines << log.rdbuf();
  const std::string want = "Workstation: installation settings in " + path + " not read: " + ErrorText(400023) + "\r\n";
  ASSERT_GE(lines.str().size(), want.size());
  // Only the end of the log is compared, so whatever stands before the message on its line does
  // not matter.
  EXPECT_EQ(lines.str().substr(lines.str().size() - want.size()), want);
  // The first and the last occurrence are at the same place only if there is exactly one, so the
  // missing file added no entry.
  EXPECT_EQ(lines.str().find("Workstation: "), lines.str().rfind("Workstation: "));  // one line only
  EXPECT_TRUE(s.ServerEndpoints.empty());
}

}  // namespace
