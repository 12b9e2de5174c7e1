// Named-pipe client handles and exact-count transfers.
//
// A named pipe "\\computer\pipe\NAME" is a Unix-domain stream socket NAME in the
// per-user folder PrivateDir("pipe") (ospath.h); only the local computer ("." or
// this host's name) can be reached, any other gives 53. The server side binds
// the path that PipeSocketPath gives.
//   FHANDLE h; uint32_t err;
//   if (OpenPipeCli(h, "TURV", ".", err, 1000, false)) { WriteExact(h, req, n); ... }
// ReadExact and WriteExact move exact byte counts in pieces of at most 49152
// bytes over any descriptor; a short transfer is a failure, never a partial
// success, and a peer that went away gives an error, not a signal.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/files.h"

// The transports a database connection runs on: a named pipe (a Unix socket
// here) or one of the two TCP ones; a server entry's text names one (PronipOfName).
enum TPRONIP : std::uint8_t { nepNIL, nepPipeN, nepTubIP, nepTcpIP };

const char* PronipName(int transport);   // "Unknown", "PIPE", "TCPIP", "TCPIPs", else "?"
TPRONIP PronipOfName(const std::string& text);

inline constexpr std::uint32_t kPipePiece = 49152;

// The socket path of a pipe name (UTF-8); err 123 for a name that is not a plain file name.
bool PipeSocketPath(const std::string& pipeName, std::string& path, std::uint32_t& err);

// Waits at most waitMs for the server to accept: 2 no such pipe, 231 still busy
// when the time is up, 53 another computer. The overlapped flag has no meaning here.
bool OpenPipeCli(FHANDLE& h, const std::string& pipeName, const std::string& serverName, std::uint32_t& err,
                 std::uint32_t waitMs, bool overlapped);
bool ClosePipe(FHANDLE h);

// got is the number of bytes that did arrive; false when fewer than count.
bool ReadExact(FHANDLE h, void* buf, std::uint32_t count, std::uint32_t& got);
bool WriteExact(FHANDLE h, const void* buf, std::uint32_t count);
