// TCP keepalive and no delay of the system's connections.
#include "foundation/keepalive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

void KeepAlive(int fd) {
  const int on = 1, idle = kKeepIdleS, interval = kKeepIntervalS, probes = kKeepProbes;
  // Data sent and never acknowledged gives up after the same time.
  const unsigned unacked = static_cast<unsigned>(kKeepIdleS + kKeepIntervalS * kKeepProbes) * 1000u;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacked, sizeof unacked);
}

void NoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
