// The relay that cuts a client's link to turvsqld at a chosen request.
#include "testing/dbclient/linkcut.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/lebytes.h"

// One connection through the relay: the client's side and the server's.
struct TLinkCut::Pair {
  int client = -1, server = -1;
  // The server spoke since the client last began a request: the client's next
  // bytes begin a new one. A new connection's first bytes are a request too.
  std::atomic<bool> answered{true};
  void Shut() const {
    shutdown(client, SHUT_RDWR);
    shutdown(server, SHUT_RDWR);
  }
};

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sa;
}

bool SendAll(int fd, const unsigned char* b, long n) {
  while (n > 0) {
    const long w = send(fd, b, static_cast<std::size_t>(n), MSG_NOSIGNAL);
    if (w <= 0) return false;
    b += w;
    n -= w;
  }
  return true;
}

}  // namespace

TLinkCut::TLinkCut(int serverPort) : serverPort_(serverPort) {
  listen_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa = Loopback(0);
  socklen_t len = sizeof sa;
  if (bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(listen_, 16) == 0 &&
      getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
    port_ = ntohs(sa.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

TLinkCut::~TLinkCut() {
  stop_ = true;
  shutdown(listen_, SHUT_RDWR);
  acceptor_.join();
  ShutAll();
  // The acceptor has ended: the lists no longer change.
  for (std::thread& t : pumps_) t.join();
  for (const auto& p : pairs_) {
    close(p->client);
    close(p->server);
  }
  close(listen_);
}

std::string TLinkCut::Address() const { return "127.0.0.1:" + std::to_string(port_); }

void TLinkCut::CutAt(int n, TAfter after) {
  std::lock_guard<std::mutex> lk(mu_);
  left_ = n;
  after_ = after;
  cut_ = false;
  cutCmd_ = 0;
  begun_ = 0;
}

void TLinkCut::Accept() {
  while (!stop_) {
    const int c = accept(listen_, nullptr, nullptr);
    if (c < 0) {
      if (stop_) return;
      continue;
    }
    if (gone_) {
      close(c);
      continue;
    }
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in sa = Loopback(serverPort_);
    if (connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
      close(s);
      close(c);
      continue;
    }
    auto p = std::make_shared<Pair>();
    p->client = c;
    p->server = s;
    std::lock_guard<std::mutex> lk(mu_);
    pairs_.push_back(p);
    pumps_.emplace_back([this, p] { Pump(p, true); });
    pumps_.emplace_back([this, p] { Pump(p, false); });
  }
}

void TLinkCut::Pump(std::shared_ptr<Pair> p, bool fromClient) {
  const int from = fromClient ? p->client : p->server, to = fromClient ? p->server : p->client;
  unsigned char b[65536];
  for (;;) {
    long n = recv(from, b, sizeof b, 0);
    if (n <= 0) break;
    if (!fromClient) {
      // Before the client can read the answer and begin its next request.
      p->answered = true;
    } else if (p->answered.exchange(false)) {
      // A new request: its command word first, so that a cut can tell which.
      for (long r = 1; n < 4 && r > 0;) {
        r = recv(from, b + n, sizeof b - static_cast<std::size_t>(n), 0);
        if (r > 0) n += r;
      }
      if (CutHere(b, n)) {
        ShutAll();
        return;
      }
    }
    if (!SendAll(to, b, n)) break;
  }
  p->Shut();
}

bool TLinkCut::CutHere(const unsigned char* b, long n) {
  std::lock_guard<std::mutex> lk(mu_);
  ++begun_;
  if (left_ == 0 || --left_ > 0) return false;
  cutCmd_ = n >= 4 ? GetI32(b) : 0;
  gone_ = after_ == kGone;
  cut_ = true;
  return true;
}

void TLinkCut::ShutAll() {
  std::lock_guard<std::mutex> lk(mu_);
  for (const auto& p : pairs_) p->Shut();
}
