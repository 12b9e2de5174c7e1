// For the tests of a broken link: a relay on loopback between the client and
// turvsqld that cuts the link at a chosen request.
//
// Every connection made to the relay goes on to the server, and the bytes pass
// unchanged both ways. Requests are counted as the client starts them: the
// first bytes a client sends on a connection, and the first it sends after the
// server last answered there (the main channel alternates request and reply;
// the read channel sends one request, its opening). Armed with n, the relay
// passes n - 1 requests and, when the nth begins, passes none of it and shuts
// every connection through it down at once: both channels of every
// connection, as a cable pulled out. Armed with 0, it only counts. After that, new connections go on to the
// server again (the link is back), or are taken and closed at once (the server
// is gone) when so armed.
//
//   TLinkCut relay(srv_.Port());
//   ZuvConnToDB("SUPPLY", name, relay.Address(), nepTcpIP, ...);
//   relay.CutAt(2, TLinkCut::kBack);          // the second request from now
//   ZuvDisConnDB(h, err);
//   EXPECT_EQ(relay.CutCommand(), rcmCloseCursor);
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback relay to turvsqld that cuts every connection through it at the nth request.
class TLinkCut {
 public:
  // What the client meets after the cut.
  enum TAfter { kBack, kGone };

  explicit TLinkCut(int serverPort);
  ~TLinkCut();
  TLinkCut(const TLinkCut&) = delete;
  TLinkCut& operator=(const TLinkCut&) = delete;

  // "127.0.0.1:port" of the relay.
  std::string Address() const;
  // Arms the cut at the nth request from now; 0 cuts none.
  void CutAt(int n, TAfter after);
  // The requests begun since the relay was last armed, the one cut included.
  int Begun() const { return begun_; }
  // Whether the armed cut happened, and the command of the request it stopped
  // (0 when it came in fewer than four bytes).
  bool IsCut() const { return cut_; }
  std::int32_t CutCommand() const { return cutCmd_; }

 private:
  struct Pair;
  void Accept();
  void Pump(std::shared_ptr<Pair> p, bool fromClient);
  // Counts a request that begins with the bytes b of n; true when it is the one to cut.
  bool CutHere(const unsigned char* b, long n);
  void ShutAll();

  int serverPort_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::shared_ptr<Pair>> pairs_;
  std::vector<std::thread> pumps_;
  int left_ = 0;  // requests to pass before the cut; 0: not armed
  TAfter after_ = kBack;
  std::atomic<bool> cut_{false}, gone_{false};
  std::atomic<std::int32_t> cutCmd_{0};
  std::atomic<int> begun_{0};
};
