// TCP keepalive of the system's connections, client and server alike.
//
//   int fd = accept(listener, nullptr, nullptr);
//   KeepAlive(fd);        // a refused option leaves the socket as it was
//
// A TCP peer that vanishes without closing (a dropped path, a host switched
// off or asleep) would block a read forever, since requests have no time-out:
// KeepAlive asks the kernel to probe a link idle for kKeepIdleS seconds every
// kKeepIntervalS seconds and to fail it after kKeepProbes silent probes, and
// to fail data unacknowledged for as long, so that such a read ends with an
// error within about a minute. A living peer answers the probes and is waited
// for.
#pragma once

inline constexpr int kKeepIdleS = 30, kKeepIntervalS = 10, kKeepProbes = 3;

void KeepAlive(int fd);
