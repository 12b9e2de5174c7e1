// Misbehaviour on demand, for the tests of the database client.
//
// A test arms faults on a running server; each fault fires on the next replies
// to one command (0 = any command) as often as its count says, after the
// replies it is told to skip, and the reply is changed on its way out:
//   server.Hooks().Arm(TFault::Patch(85, 74, -1));     // blob size -1 in the next reply to 85
//   server.Hooks().Arm(TFault::Refuse(78, 526));       // the next reply to 78 refuses with code 526
//   server.Hooks().refuseRegistrations = 2;
// Faults never touch what the server stores; they change only the bytes sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// How the server misbehaves on purpose in a test.
enum class TFaultKind {
  DropBefore,       // close the main socket instead of answering (between requests)
  DropAfterHeader,  // send the 110-byte header, then close
  DropMidReply,     // send part of the reply, then close
  Hang,             // never answer; the session waits until the server stops
  Patch32,          // overwrite the int32 at offset of the reply
  Patch64,          // overwrite the int64 at offset of the reply
  ReplaceTail,      // replace everything after the header with text
  Refuse,           // answer as a refusal: a header with only the command and error code value
};

// One planned misbehaviour: the command it hits, its kind and where in the reply.
struct TFault {
  std::int32_t cmd = 0;
  TFaultKind kind = TFaultKind::DropBefore;
  std::int32_t offset = 0;
  std::int64_t value = 0;
  std::string text;
  std::int32_t count = 1;
  std::int32_t skip = 0;  // replies to the command that go out unchanged before the first fault

  static TFault Of(std::int32_t cmd, TFaultKind kind, std::int32_t count = 1) {
    TFault f;
    f.cmd = cmd;
    f.kind = kind;
    f.count = count;
    return f;
  }
  static TFault Patch(std::int32_t cmd, std::int32_t offset, std::int64_t value, bool wide = false) {
    TFault f = Of(cmd, wide ? TFaultKind::Patch64 : TFaultKind::Patch32);
    f.offset = offset;
    f.value = value;
    return f;
  }
  static TFault Refuse(std::int32_t cmd, std::int32_t code) {
    TFault f = Of(cmd, TFaultKind::Refuse);
    f.value = code;
    return f;
  }
  static TFault Tail(std::int32_t cmd, std::string text) {
    TFault f = Of(cmd, TFaultKind::ReplaceTail);
    f.text = std::move(text);
    return f;
  }
};

// What a fault made of one reply.
struct TFaultOutcome {
  bool send = true;       // send the (possibly changed) reply
  std::size_t sendLen = 0;  // bytes to send when cut
  bool close = false;     // close the main socket afterwards
  bool hang = false;      // wait for the stop instead
};

// The misbehaviours and waits tests plan for the server.
class TServerHooks {
 public:
  // Uses up one of a counted misbehaviour: true while the count was above 0.
  static bool Take(std::atomic<int>& n) {
    int v = n.load();
    while (v > 0 && !n.compare_exchange_weak(v, v - 1)) {
    }
    return v > 0;
  }

  void Arm(const TFault& f);
  void Clear();
  // Applies the first armed fault of cmd to reply (header and tail).
  TFaultOutcome Apply(std::int32_t cmd, std::string& reply);

  std::atomic<int> dropConnections{0};       // close accepted sockets before reading anything
  std::atomic<int> refuseRegistrations{0};   // answer 93 with id 0
  std::atomic<int> refuseConnects{0};        // answer 9 with handle 0 and error 262
  std::atomic<bool> closeReadAfterAck{false};  // close the read socket after the 94 ack
  std::atomic<bool> failReadAck{false};        // close the read socket instead of the ack
  std::atomic<bool> noNoticeTwo{false};        // never answer 2 with notice 2
  std::atomic<bool> refuseDbDisconnect{false}; // answer 12 with the handle (refused)
  std::atomic<bool> differentStructure{false}; // answer 77 with another structure
  std::atomic<bool> holdNotices{false};        // read sockets take no notice, as those of a client whose
                                               // buffers are full: notices wait in the queue and
                                               // clientWaitMs runs; the next notice queued after it
                                               // is cleared wakes them
  std::atomic<int> fullDisk{0};                // the next texts of 42 meet a full disk: the
                                               // database may grow by no page on that connection

 private:
  std::mutex mu_;
  std::vector<TFault> faults_;
};
