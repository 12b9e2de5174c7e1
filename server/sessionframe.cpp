// A session's frame command 81: a cursor's frame made, filled, moved, saved and restored.
//
// Init answers the block size (+74) and the row sizes (+82 data, +94 kern)
// without a block, since the client has no buffer yet. Fill, Inor, Move and
// FrRs answer the whole frame as a Huffman block; Fram answers the frame's
// state as an opaque block (its size at +74) that FrRs gives back later.
//
// A scan pages forward step after step, and the client decodes one frame
// while the session would wait: so after answering a page forward, the
// session codes the next page forward of the same frame before it reads the
// next request, unless one is already waiting. The answer ready is sent only
// for that very request on the frame as it was, the cursor not read again in
// between; any other request drops it. The bytes are the same either way.
//
// The room of a frame's block and its coded reply is kept from one request to
// the next only up to kFrameRoom: a larger frame takes its room while it is
// served and gives it back after its reply, and is not coded in advance.
#include <poll.h>

#include <cstring>

#include "dbclient/wire/huffman.h"
#include "server/session.h"

namespace {

// No frame; one that cannot be made, filled or restored as asked; or a step it does not know.
inline constexpr std::int32_t kErrFrame = 284;
// The most room a session keeps for its next frame (a list window's frame of
// tens of rows takes some tens of KiB).
inline constexpr std::size_t kFrameRoom = 1 << 20;

}  // namespace

bool TSession::DoFrame(const RSVHDR& rq) {
  std::string state;
  if (rq.FrameOp() == frmcFrRs && !ReadPayload(rq.FrameSize(), state)) return false;
  RSVHDR reply;
  reply.cmd = rq.cmd;
  TSrvCursor* cur = Cursor(rq.Cursor());
  if (!cur) return reply.err = kErrNoHandle, SendHeader(reply);
  const bool readAgain = cur->Refresh();
  const std::size_t maxBytes = srv_.Options().maxPayload;
  const std::int32_t dz = cur->Fisa().siz;
  if (rq.FrameOp() == frmcInit) {
    TSrvFrame f;
    if (!f.Init(rq.FrameRows(), dz, maxBytes)) return reply.err = kErrFrame, SendHeader(reply);
    frames_[rq.Cursor()] = f;
    reply.hnd = 1;
    reply.Length() = f.BlockSize();
    reply.RowSize() = dz;
    reply.SetFrame(0, dz);
    return SendHeader(reply);
  }
  if (rq.FrameOp() == frmcDone) {
    reply.hnd = frames_.erase(rq.Cursor()) != 0;
    return SendHeader(reply);
  }
  auto it = frames_.find(rq.Cursor());
  if (it == frames_.end()) return reply.err = kErrFrame, SendHeader(reply);
  TSrvFrame& f = it->second;
  const bool pageUp = rq.FrameOp() == frmcMove && rq.enm == frcuPGU;
  if (pageUp && ahead_.cursor == rq.Cursor() && ahead_.from == f && !readAgain) {
    f = ahead_.to;
    std::swap(frameReply_, ahead_.reply);
  } else {
    // The cursor reads only the rows the step and the block look at; a frame
    // that a row it cannot read would cut short fails and stays where it was.
    TSrvFrame to = f;
    std::string plain;
    std::int64_t count = 0, pos = 0;
    std::int32_t err = 0;
    switch (rq.FrameOp()) {
      case frmcFill:
      case frmcInor:
        if (!to.Fill(rq.FrameRow())) return reply.err = kErrFrame, SendHeader(reply);  // past the last row
        break;
      case frmcMove: {
        const auto step = static_cast<FRACUC>(rq.enm);
        if (!cur->CountUpTo(to.StepRows(step), count, err)) return reply.err = err, SendHeader(reply);
        if (!to.Move(step, count)) return reply.err = kErrFrame, SendHeader(reply);  // an unknown step
        break;
      }
      case frmcFram: plain = to.Save(cur->Position()); break;
      case frmcFrRs:
        if (!to.Restore(state, dz, maxBytes, pos)) return reply.err = kErrFrame, SendHeader(reply);
        if (!cur->SetPosition(pos, err)) return reply.err = err, SendHeader(reply);
        break;
      default: return SendHeader(reply);  // kinds the client answers itself
    }
    if (!CodeFrame(*cur, to, plain, rq.cmd, frameReply_, err))
      return reply.err = err ? err : kErrFrame, SendHeader(reply);
    f = to;
  }
  ahead_.cursor = 0;
  const bool sent = Send(rq.cmd, frameReply_);
  if (sent && pageUp) PageAhead(*cur, rq.Cursor(), f, rq.cmd);
  TrimFrameRoom();
  return sent;
}

void TSession::TrimFrameRoom() {
  for (std::string* room : {&framePlain_, &frameReply_, &ahead_.reply})
    if (room->capacity() > kFrameRoom) std::string().swap(*room);
  if (ahead_.reply.empty()) ahead_.cursor = 0;
}

bool TSession::CodeFrame(TSrvCursor& cur, TSrvFrame& f, const std::string& plain, std::int32_t cmd,
                         std::string& out, std::int32_t& err) {
  const std::int32_t dz = cur.Fisa().siz;
  std::int32_t twin = -1;  // a frame block's rows come twice
  err = 0;
  if (plain.empty()) {
    std::int64_t count = 0;
    if (!cur.CountUpTo(f.LastRow(), count, err)) return false;
    f.Block(count, [&cur, dz](std::int64_t n, unsigned char* rec) { std::memcpy(rec, cur.Record(n), dz); },
            framePlain_);
    twin = kFrameHead;
  }
  const std::string& data = plain.empty() ? framePlain_ : plain;
  // The header, which counts the coded block, goes in front of it last.
  out.assign(kRsvHdrSize, '\0');
  if (!HuffCodeAppend(data.data(), static_cast<std::int32_t>(data.size()), out, twin)) return false;
  RSVHDR reply;
  reply.cmd = cmd;
  reply.hnd = 1;
  reply.Length() = static_cast<std::int32_t>(data.size());
  reply.RowSize() = dz;
  reply.SetFrame(f.Rows(), dz);
  reply.HasBlock() = 1;
  reply.BlockLength() = static_cast<std::int32_t>(out.size() - kRsvHdrSize);
  RsvEncode(reply, reinterpret_cast<unsigned char*>(out.data()));
  return true;
}

void TSession::PageAhead(TSrvCursor& cur, std::int32_t h, const TSrvFrame& f, std::int32_t cmd) {
  pollfd p{fd_, POLLIN, 0};
  if (static_cast<std::size_t>(f.BlockSize()) > kFrameRoom) return;  // its room goes back after the reply
  if (poll(&p, 1, 0) != 0) return;  // the next request is there already: answer it instead
  TSrvFrame to = f;
  std::int64_t count = 0;
  std::int32_t err = 0;
  if (!cur.CountUpTo(to.StepRows(frcuPGU), count, err) || !to.Move(frcuPGU, count) ||
      !CodeFrame(cur, to, {}, cmd, ahead_.reply, err))
    return;
  ahead_.cursor = h;
  ahead_.from = f;
  ahead_.to = to;
}
