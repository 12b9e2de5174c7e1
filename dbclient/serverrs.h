// Callbacks of the application for server events.
//
// The database service holds at most one TServErrs object. Connections call it
// on their read-loop threads (stop requests, breaks, server messages), so every
// override must be safe on any thread; the workstation's only posts window
// messages. The service runs one call at a time; an override may call the
// library, and what that call reaches of the object again runs nested in it
// (errsguard.h), but it may not end the service or a thread's sign-ins. The
// base does nothing and declines every question.
#pragma once

#include <cstdint>
#include <string>

// Receives the server events of the service: breaks, refused registrations, stop queries and
// messages.
class TServErrs {
 public:
  virtual ~TServErrs() = default;
  virtual void Create() {}
  // A break of the link; true when the application told the user itself.
  virtual bool BreakServer(std::int32_t m, std::int32_t err, const std::string& s) {
    (void)m, (void)err, (void)s;
    return false;
  }
  // A registration that failed; true when the application told the user itself.
  virtual bool FallRegInServ(std::int32_t ErrorConn, const std::string& s) {
    (void)ErrorConn, (void)s;
    return false;
  }
  virtual void BreakHandle(std::int32_t h) { (void)h; }
  // The server asks to stop; true lets it.
  virtual bool QueryStopServer(std::int32_t h, std::int32_t pau) {
    (void)h, (void)pau;
    return false;
  }
  virtual void AplMessage(const std::string& sv, std::int32_t h, std::int32_t cm, std::int32_t p1, std::int32_t p2,
                          const std::string& s) {
    (void)sv, (void)h, (void)cm, (void)p1, (void)p2, (void)s;
  }
  virtual void SysMessage(const std::string& sv, std::int32_t h, std::int32_t ev, const std::string& s) {
    (void)sv, (void)h, (void)ev, (void)s;
  }
  std::string ErrorServerName, ErrorComputerName;
};
