// Misbehaviour on demand: armed faults applied to outgoing replies.
#include "server/hooks.h"

#include <cstring>

#include "foundation/lebytes.h"

// Keeps armed faults in arming order and lets each reply use up at most one. Apply edits the reply
// in place and returns how to send it, under the mutex that also guards arming and clearing.
void TServerHooks::Arm(const TFault& f) {
  std::lock_guard<std::mutex> lk(mu_);
  faults_.push_back(f);
}

void TServerHooks::Clear() {
  std::lock_guard<std::mutex> lk(mu_);
  faults_.clear();
}

namespace {

// A patch that does not fit whole is dropped, so the length never changes: in 110 bytes, width 4
// fits at offset 106 but not 107.
void PatchLe(std::string& reply, std::int32_t offset, std::uint64_t v, int width) {
  if (offset < 0 || static_cast<std::size_t>(offset) + width > reply.size()) return;
  PutUN(reinterpret_cast<unsigned char*>(reply.data() + offset), v, width);
}

}  // namespace

TFaultOutcome TServerHooks::Apply(std::int32_t cmd, std::string& reply) {
  TFaultOutcome out;
  out.sendLen = reply.size();
  std::lock_guard<std::mutex> lk(mu_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->cmd != 0 && it->cmd != cmd) continue;
    // A fault still skipping ends the search, so later faults matching this command wait behind
    // it.
    if (it->skip > 0) {
      --it->skip;
      break;
    }
    // Copied because the erase on the last count destroys the element.
    TFault f = *it;
    if (--it->count <= 0) faults_.erase(it);
    switch (f.kind) {
      case TFaultKind::DropBefore: out.send = false; out.close = true; break;
      case TFaultKind::DropAfterHeader: out.sendLen = std::min<std::size_t>(110, reply.size()); out.close = true; break;
      case TFaultKind::DropMidReply: out.sendLen = reply.size() / 2; out.close = true; break;
      case TFaultKind::Hang: out.send = false; out.hang = true; break;
      case TFaultKind::Patch32: PatchLe(reply, f.offset, static_cast<std::uint64_t>(f.value), 4); break;
      case TFaultKind::Patch64: PatchLe(reply, f.offset, static_cast<std::uint64_t>(f.value), 8); break;
      case TFaultKind::Refuse:
        // Cutting to 4 bytes first makes the next resize zero-fill bytes 4 to 109.
        reply.resize(std::min<std::size_t>(4, reply.size()));  // the command stays, the rest is zero
        reply.resize(110);
        PatchLe(reply, 98, static_cast<std::uint64_t>(f.value), 4);
        out.sendLen = reply.size();
        break;
      case TFaultKind::ReplaceTail:
        reply.resize(std::min<std::size_t>(110, reply.size()));
        reply += f.text;
        out.sendLen = reply.size();
        break;
    }
    break;
  }
  return out;
}
