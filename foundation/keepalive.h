// TCP keepalive and no delay of the system's connections, client and server alike.
//
//   int fd = accept(listener, nullptr, nullptr);
//   KeepAlive(fd);        // a refused option leaves the socket as it was
//   NoDelay(fd);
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

// A request or a reply often leaves in more than one write (a frame's head and
// its body): with Nagle's algorithm the later write waits for the peer's
// acknowledgement of the first, which the peer delays (some 40 ms) while it
// waits for the rest of the frame, so every such exchange would cost that
// delay. NoDelay sends each write at once.
void NoDelay(int fd);
