// Socket plumbing of the server: exact reads and writes, listening endpoints.
//
// Reads and writes move exact byte counts and report a short transfer as a
// failure; writes use MSG_NOSIGNAL so that a vanished peer gives an error and
// never a signal. Errors are the system's codes of the one errno table
// (foundation/syserr.h: 109 broken pipe, 10054 reset, 20000 + errno unmapped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Maps errno to the system's error code (SysErr).
std::int32_t SockErrCode(int e);

bool ReadExact(int fd, void* buf, std::size_t n, std::int32_t& err);
bool WriteAll(int fd, const void* buf, std::size_t n, std::int32_t& err);
// Writes what the socket takes without waiting for its peer, buf and n moving
// past it: false on an error, true with n left when the peer must take bytes
// before the rest can go.
bool WriteReady(int fd, const char*& buf, std::size_t& n, std::int32_t& err);
// Shuts a socket down in both directions (unblocks a thread reading it) but
// keeps the descriptor; CloseSock releases it.
void ShutSock(int fd);
void CloseSock(int& fd);

// "a.b.c.d:port" into its parts; false for anything else.
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port);
// A TCP socket bound and listening on host:port (port 0: any free port);
// port receives the port actually bound.
int ListenTcp(const std::string& host, std::uint16_t& port, std::int32_t& err);
// A Unix-domain stream socket at path, listening; the folder of the path is
// created with mode 0700 when missing and refused when others may enter it.
int ListenUnix(const std::string& path, std::int32_t& err);
// The uid of the peer of a Unix-domain socket, or -1.
long PeerUid(int fd);
