// For the tests of a caller's last calls into the library (zuv_test.cpp):
// signs in to a turvsqld, reads a list, and leaves the sign-out to the end of
// a thread or of the program, where the caller's own thread storage is gone,
// or the statics the library made after the caller's own.
//
//   lastcall_probe WAY SERVER ADDRESS
//
// WAY is one of the ways of ending in kWays below: "static", the sign-out and
// the service's end in the destructor of a static object made once the
// service started; "early", the same in a static object made before main,
// before any static object of the library; "thread", a worker's sign-in kept
// in a thread_local object, signed out as the worker ends.
//
// The user is PETROV; the password comes as the first line of standard input.
// The probe prints "signed out" when the sign-out ended everything it should and
// exits 0; a step that failed exits 2.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dbclient/zuv.h"
#include "testing/dbclient/service.h"

namespace {

std::string gServer, gAddress, gPassword;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "lastcall_probe: %s\n", what);
  std::fflush(stderr);
  std::_Exit(2);
}

// A structure without fields: the server gives the cursor its own.
bool NoFields(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>&) {
  if (mode == 1) par.nStruct = ShortStr("-LASTCALL");
  return true;
}

// A sign-in that reads its list through, as a window does; its handle.
std::int32_t SignInAndRead() {
  std::int32_t kod = 0, err = 0;
  const std::int32_t h = ZuvConnToDB("SUPPLY", gServer, gAddress, nepTcpIP, "PETROV", gPassword, kod, err);
  if (h == 0) Fail("no sign-in");
  std::int32_t c = ZuvOpenCursor(h, err, "?select ID from GOODS", 0, NoFields);
  if (c == 0 || ZuvCountCursor(c, err) <= 0) Fail("no list");
  ZuvCloseCursor(c, err);
  return h;
}

void SaySignedOut() {
  std::puts("signed out");
  std::fflush(stdout);
}

// The program's end, as a program that keeps its service in a static object:
// once its sign-in is handed over, the sign-out and the service's end come
// when the object is destroyed.
struct TProgramEnd {
  TProgramEnd() {}  // not constant: made in its place in the order of statics
  std::int32_t h = 0;
  ~TProgramEnd() {
    if (h == 0) return;
    std::int32_t err = 0;
    ZuvDisConnDB(h, err);
    if (h != 0) Fail("the sign-out at the program's end failed");
    ZuvFree();
    DropOwnServiceRegistry();
    SaySignedOut();
  }
};

// Made before every static object of default priority, the library's among
// them, so destroyed after all of them.
__attribute__((init_priority(101))) TProgramEnd gEarlyEnd;

// A worker's sign-in, signed out as the worker ends.
struct TThreadSignIn {
  std::int32_t h = 0;
  ~TThreadSignIn() {
    std::int32_t err = 0;
    if (h != 0) ZuvDisConnDB(h, err);
    if (h != 0) Fail("the sign-out at the thread's end failed");
  }
};

void Worker() {
  // Made before the thread's first call into the library, so it ends after
  // whatever thread storage that call made.
  thread_local TThreadSignIn signIn;
  signIn.h = SignInAndRead();
}

// The ways of ending: each signs in once the service started and leaves its
// sign-out to the end it names.
void EndAsStaticEnds() {
  static TProgramEnd end;
  end.h = SignInAndRead();
}

void EndAsTheEarliestStaticEnds() { gEarlyEnd.h = SignInAndRead(); }

void EndAsAThreadEnds() {
  std::thread(Worker).join();
  if (ZuvServTbl->FLUsr->Count() != 0 || ZuvServTbl->FLRsv->Count() != 0) Fail("the worker's sign-in was left");
  SaySignedOut();
  ZuvFree();
  DropOwnServiceRegistry();
}

constexpr struct {
  std::string_view name;
  void (*run)();
} kWays[] = {{"static", EndAsStaticEnds}, {"early", EndAsTheEarliestStaticEnds}, {"thread", EndAsAThreadEnds}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string_view way = argv[1];
  gServer = argv[2];
  gAddress = argv[3];
  if (!std::getline(std::cin, gPassword)) return 2;
  for (const auto& w : kWays) {
    if (w.name != way) continue;
    UseOwnServiceRegistry();
    if (!ZuvCreate("LASTCALL_cli", nullptr, false)) Fail("no service");
    w.run();
    return 0;
  }
  return 2;
}
