// Client channels: blocking byte channels to a database server, over a named pipe
// (a Unix-domain stream socket here) or over TCP to a numeric IPv4 address.
//
//   TCliCha* ch = new TCliChaTcp("10.0.0.5:7000");        // or TCliChaNip(pipe, computer, 1000)
//   if (!ch->IsWrk()) fail(ch->ErrorConn());
//   ch->Write(frame, n);  ch->ReadA(reply, 110);
//   ch->Shutdown();       // from another thread: a blocked ReadA returns false
//   delete ch;
//
// A channel never raises: operations return false and keep the system's error
// code. A channel is read by one thread and written by one thread at a time; its
// owner serialises the writers. Sends never raise SIGPIPE.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/files.h"
#include "foundation/qbject.h"

// A client channel to a server: TCP or a Unix socket, with sends and reads of whole buffers.
class TCliCha : public TQbject {
 public:
  ~TCliCha() override = default;

  // True when the channel was opened at creation; it never changes afterwards.
  bool IsWrk() const { return GetIsWrk(); }
  std::int32_t ErrorConn() const { return GetErrorConn(); }
  std::int32_t ErrorReadA() const { return GetErrorReadA(); }

  virtual bool GetIsWrk() const { return false; }
  virtual std::int32_t GetErrorConn() const { return 0; }
  virtual std::int32_t GetErrorReadA() const { return 0; }
  // Reads exactly n bytes into x; true when all arrived.
  virtual bool ReadA(void* x, std::int32_t n) { (void)x; (void)n; return false; }
  // Writes n bytes from x; true when all went out.
  virtual bool Write(const void* x, std::int32_t n) { (void)x; (void)n; return false; }
  // Shuts the connection down both ways so that a thread blocked on it returns;
  // the descriptor stays until the channel is destroyed.
  virtual void Shutdown() {}

  const std::string& ChanName() const { return FChanName; }
  bool DbgRWout() const { return FDbgRWout; }
  void SetDbgRWout(bool on) { FDbgRWout = on; }
  // Trace lines of the request routines while DbgRWout is on; writes nothing.
  void DbgTrace(const std::string&) {}

 protected:
  std::string FChanName;
  bool FDbgRWout = false;
};

// The pipe channel over the named-pipe client of the file layer (pipes.h).
class TCliChaNip : public TCliCha {
 public:
  TCliChaNip(const std::string& pipeName, const std::string& computer, std::int32_t timeoutMs);
  ~TCliChaNip() override;

  bool GetIsWrk() const override { return FyConn; }
  std::int32_t GetErrorConn() const override { return static_cast<std::int32_t>(FErrorConn); }
  std::int32_t GetErrorReadA() const override { return static_cast<std::int32_t>(FErrorReadA); }
  bool ReadA(void* x, std::int32_t n) override;
  bool Write(const void* x, std::int32_t n) override;
  void Shutdown() override;

  std::uint32_t ErrorWrite() const { return FErrorWrite; }
  // Bytes received by the last ReadA.
  std::int32_t ReadALast() const { return FReadALast; }

 private:
  std::string FServName, FPipeName;
  FHANDLE Fhnd = kBadHandle;
  bool FyClientCreate = false;
  bool FyConn = false;
  std::uint32_t FErrorConn = 0, FErrorReadA = 0, FErrorWrite = 0;
  std::int32_t FReadALast = 0;
};

// The TCP channel to "a.b.c.d:port"; no name look-up is ever made. Its socket
// probes a quiet peer (keepalive.h), so a read from one that vanished ends.
class TCliChaTcp : public TCliCha {
 public:
  explicit TCliChaTcp(const std::string& address);
  ~TCliChaTcp() override;

  bool GetIsWrk() const override { return FWrk; }
  std::int32_t GetErrorConn() const override { return FErr; }
  std::int32_t GetErrorReadA() const override { return FErr; }
  bool ReadA(void* x, std::int32_t n) override;
  bool Write(const void* x, std::int32_t n) override;
  void Shutdown() override;
  // The socket, -1 when not open; for inspecting its options.
  int Socket() const { return FSockWrk; }

 private:
  std::string FSadr;          // the dotted address
  std::uint32_t FAddr = 0;    // the address in network byte order
  std::uint16_t FPort = 0;
  bool FWrk = false;
  std::int32_t FErr = 0;      // last socket error, -1 when the address did not parse
  int FSockWrk = -1;
};

// Splits "a.b.c.d:port" into the dotted address, the address in network byte
// order and the port (1-65535). The empty text parses as address 0, port 0.
bool ParseTcpAddress(const std::string& text, std::string& dotted, std::uint32_t& addr, std::uint16_t& port);

// Reference-counted start and stop of the socket library for the process.
bool WinSockStart();
bool WinSockStop();
// The library's description, set by the first start; empty after later starts.
std::string WinSockDescription();
