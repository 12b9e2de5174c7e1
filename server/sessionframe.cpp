// A session's frame command 81: a cursor's frame made, filled, moved, saved and restored.
//
// Init answers the block size (+74) and the row sizes (+82 data, +94 kern)
// without a block, since the client has no buffer yet. Fill, Inor, Move and
// FrRs answer the whole frame as a Huffman block; Fram answers the frame's
// state as an opaque block (its size at +74) that FrRs gives back later.
//
// A frame's block is never built: its reply is coded from the rows the
// cursor keeps (server/frame.h). A reply is held whole only while the server's
// frames have room for it (frameBytes, shared by all sessions; kFrameRoom at
// most for one reply): coded into one buffer and sent at once, as a list
// window's frame nearly always is. Without room it is coded as it goes out,
// kFramePiece at a time, its first piece passing the armed faults as every
// reply does; so a frame costs the rows it holds and a piece, whatever size
// its client asked for, and what all sessions hold whole stays within
// frameBytes.
//
// A scan pages forward step after step, and the client decodes one frame
// while the session would wait: so after answering a page forward, the
// session codes the next page forward of the same frame before it reads the
// next request, unless one is already waiting. The answer ready is sent only
// for that very request on the frame as it was, the cursor not read again in
// between; any other request drops it and gives its room back. The bytes are
// the same either way. It is held whole as above, for a frame of at most
// kFrameRoom; without room the page is coded when it is asked.
#include <poll.h>

#include "dbclient/wire/huffman.h"
#include "server/session.h"

namespace {

// No frame; one that cannot be made, filled or restored as asked; or a step it does not know.
inline constexpr std::int32_t kErrFrame = 284;
// The largest reply a session holds whole, and the largest frame whose next
// page it codes ahead (a list window's frame of tens of rows takes some tens
// of KiB).
inline constexpr std::size_t kFrameRoom = 1 << 20;
// The piece a frame's reply is coded into and sent in.
inline constexpr std::size_t kFramePiece = 64 << 10;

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
  bool sent;
  if (pageUp && ahead_.cursor == rq.Cursor() && ahead_.from == f && !readAgain) {
    f = ahead_.to;
    // Its room is held until it has gone, as it was while it waited.
    std::string ready = std::move(ahead_.reply);
    const TCap::THeld room = std::move(ahead_.room);
    ForgetAhead();
    sent = Send(rq.cmd, ready);
  } else {
    ForgetAhead();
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
    RSVHDR head;
    const auto block = FrameReply(*cur, to, plain, rq.cmd, head, err);
    if (!block) return reply.err = err ? err : kErrFrame, SendHeader(reply);
    f = to;
    sent = SendCoded(head, *block);
  }
  if (sent && pageUp) PageAhead(*cur, rq.Cursor(), f, rq.cmd);
  return sent;
}

void TSession::ForgetAhead() {
  ahead_.cursor = 0;
  std::string().swap(ahead_.reply);
  ahead_.room.Reset();
}

std::unique_ptr<THuffWalk> TSession::FrameReply(TSrvCursor& cur, TSrvFrame& f, const std::string& plain,
                                                std::int32_t cmd, RSVHDR& head, std::int32_t& err) {
  const std::int32_t dz = cur.Fisa().siz;
  err = 0;
  std::unique_ptr<THuffWalk> block;
  if (plain.empty()) {
    std::int64_t count = 0;
    if (!cur.CountUpTo(f.LastRow(), count, err)) return nullptr;
    f.Hold(count);
    // A frame block's rows come twice: the walk gives them once.
    block = std::make_unique<THuffWalk>(f.BlockSize(), kFrameHead, [&cur, &f](const HuffPut& put) {
      f.Walk([&cur](std::int64_t n) { return cur.Record(n); }, put);
    });
  } else {
    block = std::make_unique<THuffWalk>(static_cast<std::int32_t>(plain.size()), -1,
                                        [&plain](const HuffPut& put) { put(plain.data(), plain.size()); });
  }
  if (!block->Fits(kRsvHdrSize)) return nullptr;
  head = RSVHDR{};
  head.cmd = cmd;
  head.hnd = 1;
  head.Length() = plain.empty() ? f.BlockSize() : static_cast<std::int32_t>(plain.size());
  head.RowSize() = dz;
  head.SetFrame(f.Rows(), dz);
  head.HasBlock() = 1;
  head.BlockLength() = block->BlockSize();
  return block;
}

TCap::THeld TSession::WholeRoom(const THuffWalk& block) {
  const std::size_t n = kRsvHdrSize + static_cast<std::size_t>(block.BlockSize());
  return n <= kFrameRoom ? srv_.FrameBytes().Take(n) : TCap::THeld();
}

std::string TSession::CodeWhole(const RSVHDR& head, const THuffWalk& block) {
  std::string out(kRsvHdrSize + static_cast<std::size_t>(block.BlockSize()), '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  RsvEncode(head, p);
  block.Code(p, out.size(), kRsvHdrSize, [](const unsigned char*, std::size_t) { return true; });
  return out;
}

bool TSession::SendCoded(const RSVHDR& head, const THuffWalk& block) {
  if (const TCap::THeld room = WholeRoom(block)) {
    std::string reply = CodeWhole(head, block);
    return Send(head.cmd, reply);
  }
  unsigned char piece[kFramePiece];
  RsvEncode(head, piece);
  // The first piece goes as a reply; the rest follows it when it went whole.
  bool first = true, whole = false, alive = true;
  block.Code(piece, sizeof piece, kRsvHdrSize, [&](const unsigned char* p, std::size_t n) {
    if (!first) return alive = ToClient(p, n);
    first = false;
    std::string bytes(reinterpret_cast<const char*>(p), n);
    alive = Send(head.cmd, bytes, 0, {}, [&whole] { return whole = true; });
    return alive && whole;
  });
  return alive;
}

void TSession::PageAhead(TSrvCursor& cur, std::int32_t h, const TSrvFrame& f, std::int32_t cmd) {
  pollfd p{fd_, POLLIN, 0};
  if (static_cast<std::size_t>(f.BlockSize()) > kFrameRoom) return;  // a frame this large is not coded ahead
  if (poll(&p, 1, 0) != 0) return;  // the next request is there already: answer it instead
  // The page is the next request's work, read before it comes: it has that
  // request's bound, not what the last one left, whose end would stop the
  // read and leave its error on the cursor for a page a request would serve.
  bound_.Begin(srv_.Options().statementMs);
  TSrvFrame to = f;
  std::int64_t count = 0;
  std::int32_t err = 0;
  if (!cur.CountUpTo(to.StepRows(frcuPGU), count, err) || !to.Move(frcuPGU, count)) return;
  RSVHDR head;
  const std::string none;
  const auto block = FrameReply(cur, to, none, cmd, head, err);
  if (!block) return;
  TCap::THeld room = WholeRoom(*block);
  if (!room) return;  // the server's frames have no room for it: it is coded when it is asked
  ahead_.reply = CodeWhole(head, *block);
  ahead_.cursor = h;
  ahead_.from = f;
  ahead_.to = to;
  ahead_.room = std::move(room);
}
