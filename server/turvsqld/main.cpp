// turvsqld: runs the database server over a SQLite file until SIGTERM, or adds
// an account whose password it reads from standard input.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "server/server.h"
#include "server/users.h"

namespace {

const char kUsage[] =
    "usage: turvsqld --data FILE --listen 127.0.0.1:PORT --name SERVER [--socket-dir DIR]\n"
    "                [--database NAME]... [--sql-log FILE]\n"
    "       turvsqld --data FILE --add-user LOGIN   (the password is read from standard input)\n"
    "       turvsqld --help\n"
    "\n"
    "  --data FILE        the SQLite database file (created when missing)\n"
    "  --listen ADDR      TCP address a.b.c.d:port to serve on (default 127.0.0.1:0)\n"
    "  --name SERVER      the server's name; the local socket is SERVER_Channel\n"
    "  --socket-dir DIR   folder (mode 0700) of the local socket; none when omitted\n"
    "  --database NAME    a database name clients may connect to (any name when omitted)\n"
    "  --sql-log FILE     append every SQL text clients run (passwords masked) to FILE\n"
    "  --add-user LOGIN   add the account or set its password, then exit\n"
    "The password travels in clear on the wire: serve beyond loopback only over a protected link.\n";

int Fail(const std::string& text) {
  std::fprintf(stderr, "turvsqld: %s\n%s", text.c_str(), kUsage);
  return 2;
}

int AddUser(const std::string& data, const std::string& login) {
  std::string password;
  if (!std::getline(std::cin, password)) return Fail("no password on standard input");
  if (!password.empty() && password.back() == '\r') password.pop_back();
  TSqlStore store;
  std::int32_t err = 0;
  if (!store.Open(data, err) || !TUserStore(store).AddUser(login, password, err)) {
    std::fprintf(stderr, "turvsqld: cannot store the account (error %d)\n", err);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TServerOptions opt;
  std::string addUser;
  bool listenGiven = false, nameGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Fail("missing value or unknown option: " + a);
    std::string v = argv[++i];
    if (a == "--data") opt.dataFile = v;
    else if (a == "--listen") opt.listen = v, listenGiven = true;
    else if (a == "--name") opt.name = v, nameGiven = true;
    else if (a == "--socket-dir") opt.socketDir = v;
    else if (a == "--database") opt.databases.push_back(v);
    else if (a == "--sql-log") opt.sqlLog = v;
    else if (a == "--add-user") addUser = v;
    else return Fail("unknown option: " + a);
  }
  if (opt.dataFile.empty()) return Fail("--data is required");
  if (!addUser.empty()) return AddUser(opt.dataFile, addUser);
  if (!listenGiven || !nameGiven) return Fail("--listen and --name are required to serve");

  // The signals are taken by sigwait below, never by a handler on some thread.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  TTurvServer server;
  std::int32_t err = 0;
  if (!server.Start(opt, err)) {
    std::fprintf(stderr, "turvsqld: cannot start (error %d)\n", err);
    return 1;
  }
  std::printf("turvsqld: %s serving on 127.0.0.1:%u%s%s\n", opt.name.c_str(), server.Port(),
              server.SocketPath().empty() ? "" : " and ", server.SocketPath().c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  server.Stop();
  return 0;
}
