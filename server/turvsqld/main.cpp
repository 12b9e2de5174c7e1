// turvsqld: runs the database server over a SQLite file until SIGTERM, adds an
// account whose password it reads from standard input, or seeds the
// workstation's demo database.
#include <openssl/rand.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/access.h"
#include "server/aplside.h"
#include "server/keys.h"
#include "server/reqbound.h"
#include "server/server.h"
#include "server/users.h"
#include "server/wsdemo.h"
#include "server/writequeue.h"
#include "server/wsschema.h"

namespace {

// Runs one account or demo job on the data file and exits, or serves the file until SIGTERM or
// SIGINT. AddUser and Demo each open a store of their own and are done with it before a server
// starts on the same file. The main function blocks the two signals before it starts the server,
// then waits for one of them. AplSide works beside the server on its own thread and shares its
// write queue, so it starts after the server and ends before it stops.
const char kUsage[] =
    "usage: turvsqld --data FILE --listen 127.0.0.1:PORT --name SERVER [--socket-dir DIR]\n"
    "                [--database NAME]... [--sql-log FILE]\n"
    "       turvsqld --data FILE --add-user LOGIN [--guest]   (the password is read from standard input)\n"
    "       turvsqld --data FILE --account-password LOGIN   (the password is read from standard input)\n"
    "       turvsqld --data FILE --demo [--large] [--listen ... --name ... [--application-side]]\n"
    "       turvsqld --help\n"
    "\n"
    "  --data FILE        the SQLite database file (created when missing)\n"
    "  --listen ADDR      TCP address a.b.c.d:port to serve on (default 127.0.0.1:0)\n"
    "  --name SERVER      the server's name; the local socket is SERVER_Channel\n"
    "  --socket-dir DIR   folder (mode 0700) of the local socket; none when omitted\n"
    "  --database NAME    a database name clients may connect to (any name when omitted)\n"
    "  --sql-log FILE     append every SQL text clients run (passwords masked) to FILE\n"
    "  --add-user LOGIN   add the account or set its password, then exit\n"
    "  --guest            with --add-user: the user may only look accounts up and sign suppliers in\n"
    "  --account-password LOGIN  set the password of the workstation account LOGIN, then exit\n"
    "  --demo             make the workstation's tables and demo data when the file has none; the\n"
    "                     passwords come as LOGIN=PASSWORD lines on standard input (the guest is\n"
    "                     \"guest\"); missing ones are made up and shown once on the terminal\n"
    "  --large            with --demo: about 100,000 order lines more\n"
    "  --application-side carry out the application side's command rows every 2 seconds\n"
    "The password travels in clear on the wire: serve beyond loopback only over a protected link.\n";

// The 2 is the exit code, which callers return as it is; failed account storage, seeding or server
// start gives 1 and prints no usage.
int Fail(const std::string& text) {
  std::fprintf(stderr, "turvsqld: %s\n%s", text.c_str(), kUsage);
  return 2;
}

// With account set, the password goes to the row of ListLICBas that carries the login; otherwise
// the login becomes a user of the server, or gets a new password if it is one.
int AddUser(const std::string& data, const std::string& login, bool guest, bool account) {
  std::string password;
  // The password is read before the store is opened, so a run without input does not create the
  // data file.
  if (!std::getline(std::cin, password)) return Fail("no password on standard input");
  // A line that ended in CR LF still carries the CR, which would otherwise become part of the
  // password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  TSqlStore store;
  std::int32_t err = 0;
  TUserStore users(store);
  bool ok = store.Open(data, err);
  if (ok && account) {
    std::vector<TSqlRow> rows;
    ok = store.Run("select Kyy from ListLICBas where Num = ?", {TSqlValue::MakeText(login)}, err, &rows);
    // No match and several matches are both refused, since the password must go to one known row.
    // A failed query passes this test with ok false, so rows[0] is read only when there is exactly
    // one row.
    if (ok && rows.size() != 1) return Fail("no single account of that login: " + login);
    ok = ok && users.SetAccountPassword(rows[0][0].i, password, err);
  } else {
    // The role is set after the user is stored, and only if that succeeded.
    ok = ok && users.AddUser(login, password, err) && (!guest || users.SetRole(login, kRoleGuest, err));
  }
  if (!ok) {
    std::fprintf(stderr, "turvsqld: cannot store the account (error %d)\n", err);
    return 1;
  }
  return 0;
}

// A password made up for the demo: 12 letters and digits.
std::string MadeUpPassword() {
  static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  unsigned char raw[12];
  if (RAND_bytes(raw, sizeof raw) != 1) return {};
  std::string p;
  for (unsigned char b : raw) p += kChars[b % (sizeof kChars - 1)];
  return p;
}

// Makes the demo database when the file has no workstation tables yet.
int Demo(const std::string& data, bool large) {
  TSqlStore store;
  std::int32_t err = 0;
  if (!store.Open(data, err)) return Fail("cannot open " + data);
  if (HasWorkstationSchema(store)) {
    std::fprintf(stderr, "turvsqld: %s holds the workstation's tables already; nothing seeded\n", data.c_str());
    // This counts as success, so a run with --demo and the serving options can go on to serve a
    // file seeded earlier.
    return 0;
  }
  std::map<std::string, std::string> given;
  // Input is read only from a pipe or file; on a terminal the loop would wait for lines until the
  // user ended the input.
  if (!isatty(0)) {
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto eq = line.find('=');
      // The line is split at its first equals sign, so a password may contain more of them: a=b=c
      // gives login a and password b=c. Lines without a login or without the sign are skipped.
      if (eq != std::string::npos && eq > 0) given[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  std::map<std::string, std::string> made;
  std::vector<std::string> logins = {"guest"};
  for (const TDemoAccount& a : kDemoAccounts) logins.push_back(a.login);
  // Afterwards given has an entry for every login, while made holds only the ones to show. The
  // terminal check that follows comes before any table is created, so a refused run seeds nothing.
  for (const auto& l : logins)
    if (!given.count(l)) made[l] = given[l] = MadeUpPassword();
  // Made-up passwords are shown once, on a terminal only: never into a file or a log.
  if (!made.empty() && !isatty(1)) return Fail("give the demo passwords on standard input (LOGIN=PASSWORD lines)");
  // The order matters: the tables must exist before the rows, and the accounts before their
  // passwords. The first failure skips the rest.
  if (!CreateWorkstationSchema(store, err) || !SeedWorkstationDemo(store, large, err) ||
      !SetDemoPasswords(store, given, "guest", given["guest"], err)) {
    std::fprintf(stderr, "turvsqld: cannot seed the demo data (error %d)\n", err);
    return 1;
  }
  for (const auto& [login, password] : made) std::printf("turvsqld: demo password of %s: %s\n", login.c_str(), password.c_str());
  std::fflush(stdout);
  return 0;
}

// The application side's stand-in, on its own connection, until stop is set.
// It writes in its turn among the server's writers, waiting for it no longer
// than a request would, so like every writer it writes nothing once a sync of
// the log has failed.
class AplSide {
 public:
  // The thread gets its own copies of data and waitMs, while writers is kept by reference and must
  // outlive this object.
  AplSide(const std::string& data, TWriteQueue& writers, std::uint32_t waitMs)
      : writers_(writers), thread_([this, data, waitMs] { Loop(data, waitMs); }) {}
  ~AplSide() {
    {
      // Setting stop_ under the mutex keeps the loop from missing the notice between testing stop_
      // and going to sleep.
      std::lock_guard<std::mutex> lk(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    // The loop may be waiting for the writers' turn instead of on cv_, where notify_all does not
    // reach it.
    writers_.Wake();
    thread_.join();
  }

 private:
  void Loop(const std::string& data, std::uint32_t waitMs) {
    TSqlStore store;
    std::int32_t err = 0;
    // If the file cannot be opened the thread ends here, and the destructor's join still works.
    if (!store.Open(data, err)) return;
    TRequestBound bound;
    bound.Watch(&stop_, -1);
    std::unique_lock<std::mutex> lk(mu_);
    // The wait returns false after two seconds, which starts a round, and true as soon as stop_ is
    // set, which ends the loop. The pause is counted from the end of one round to the start of the
    // next.
    while (!cv_.wait_for(lk, std::chrono::seconds(2), [this] { return stop_.load(); })) {
      // The mutex is free during a round, so the destructor can set stop_ without waiting for the
      // round to finish.
      lk.unlock();
      bound.Begin(waitMs);
      int done = 0;
      // The object's own address names this writer in the queue. The result is not looked at:
      // after a failed round the next one comes after the usual pause.
      RunApplicationRound(store, writers_, this, bound, done, err);
      lk.lock();
    }
  }
  TWriteQueue& writers_;
  std::mutex mu_;
  std::condition_variable cv_;
  // Atomic because the bound holds its address and may read it during a round, when mu_ is not
  // held.
  std::atomic<bool> stop_{false};
  // Members are built in the order they are declared, so the thread comes last: it starts only
  // when the mutex, the condition and stop_ are ready.
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  TServerOptions opt;
  std::string addUser, accountPassword;
  bool listenGiven = false, nameGiven = false, guest = false, demo = false, large = false, aplSide = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Options without a value are handled before the check for a following argument, so they may
    // stand last on the line.
    bool* flag = a == "--guest" ? &guest : a == "--demo" ? &demo : a == "--large" ? &large
                 : a == "--application-side" ? &aplSide : nullptr;
    if (flag) {
      *flag = true;
      continue;
    }
    // All other options take a value, so an unknown option in last place is reported here and one
    // followed by something further down.
    if (i + 1 >= argc) return Fail("missing value or unknown option: " + a);
    std::string v = argv[++i];
    if (a == "--data") opt.dataFile = v;
    else if (a == "--listen") opt.listen = v, listenGiven = true;
    else if (a == "--name") opt.name = v, nameGiven = true;
    else if (a == "--socket-dir") opt.socketDir = v;
    else if (a == "--database") opt.databases.push_back(v);
    else if (a == "--sql-log") opt.sqlLog = v;
    else if (a == "--add-user") addUser = v;
    else if (a == "--account-password") accountPassword = v;
    else return Fail("unknown option: " + a);
  }
  if (opt.dataFile.empty()) return Fail("--data is required");
  // The first job that applies wins: --add-user, then --account-password, then --demo. The two
  // account jobs never go on to serve.
  if (!addUser.empty()) return AddUser(opt.dataFile, addUser, guest, false);
  if (!accountPassword.empty()) return AddUser(opt.dataFile, accountPassword, false, true);
  if (demo) {
    int rc = Demo(opt.dataFile, large);
    // Demo alone ends here. With either --listen or --name it goes on, and the next check then
    // asks for both.
    if (rc != 0 || (!listenGiven && !nameGiven)) return rc;
  }
  if (!listenGiven || !nameGiven) return Fail("--listen and --name are required to serve");

  // The signals are taken by sigwait below, never by a handler on some thread.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // A new thread inherits the signal mask, so this must come before the server starts its threads;
  // one with SIGTERM unblocked could receive it, and the default action would end the process
  // without a stop.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  // Every cursor read outside a transaction has a connection of its own: the
  // server may hold as many descriptors as the system lets it.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    // A process may raise its soft limit up to the hard one without special rights. If that fails,
    // the server runs with the limit it had.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  TTurvServer server;
  std::int32_t err = 0;
  if (!server.Start(opt, err)) {
    std::fprintf(stderr, "turvsqld: cannot start (error %d)\n", err);
    return 1;
  }
  for (const TKeysTaken& t : server.KeysTaken()) std::printf("turvsqld: %s\n", KeysTakenLine(t).c_str());
  // The port is asked of the server because --listen may give port 0, which lets the system choose
  // one.
  std::printf("turvsqld: %s serving on 127.0.0.1:%u%s%s\n", opt.name.c_str(), server.Port(),
              server.SocketPath().empty() ? "" : " and ", server.SocketPath().c_str());
  // Output to a pipe is buffered in full, so without the flush a program waiting for this line
  // would not see it while the server runs.
  std::fflush(stdout);
  std::unique_ptr<AplSide> apl;
  if (aplSide) apl = std::make_unique<AplSide>(opt.dataFile, server.Writers(), opt.statementMs);
  int sig = 0;
  sigwait(&set, &sig);
  apl.reset();
  server.Stop();
  return 0;
}
