// The application server's message ring: the n rows of DKLSRMSGd (keys 1..n)
// that messages overwrite in turn, the newest just before the current slot. A
// marker row (num -1, the time) is written after each rebuild; after 100000
// messages the ring is rebuilt from blank rows. Nothing in the workstation
// writes to it.
//
//   MessageRingState ring;  ring.db = &conn;  ring.n = 1000;
//   ring.enabled = RebuildMessageRing(conn, ring.n);
//   WriteRingMarker(ring);
//   WriteRingMessage(ring, "text in code page 866");
#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/shortstr.h"

// The state of the message ring: its connection, its size, whether it works and the current slot.
struct MessageRingState {
  std::int32_t* db = nullptr;  // the variable that holds the connection
  std::int32_t n = 0;
  std::int32_t slot = 1;
  std::int32_t counter = 1;
  std::mutex lock;
  bool enabled = false;
};

// Empties DKLSRMSGd and fills it with n blank rows; true when all n arrived.
bool RebuildMessageRing(std::int32_t& db, std::int32_t n);
void WriteRingMarker(MessageRingState& ring);
void WriteRingMessage(MessageRingState& ring, const ShortStr& text);
