// A session's frame command 81: a cursor's frame made, filled, moved, saved and restored.
//
// Init answers the block size (+74) and the row sizes (+82 data, +94 kern)
// without a block, since the client has no buffer yet. Fill, Inor, Move and
// FrRs answer the whole frame as a Huffman block; Fram answers the frame's
// state as an opaque block (its size at +74) that FrRs gives back later.
#include "dbclient/huffman.h"
#include "server/session.h"

namespace {

inline constexpr std::int32_t kErrFrame = 284;  // no frame, or one that cannot be made

}  // namespace

bool TSession::DoFrame(const RSVHDR& rq) {
  std::string state;
  if (rq.a78 == frmcFrRs && !ReadPayload(rq.Hi94(), state)) return false;
  RSVHDR reply;
  reply.cmd = rq.cmd;
  TSrvCursor* cur = Cursor(rq.a86);
  if (!cur) return reply.err = kErrNoHandle, SendHeader(reply);
  cur->Refresh();
  const std::size_t maxBytes = srv_.Options().maxPayload;
  const std::int32_t dz = cur->Fisa().siz;
  if (rq.a78 == frmcInit) {
    TSrvFrame f;
    if (!f.Init(rq.a82, dz, maxBytes)) return reply.err = kErrFrame, SendHeader(reply);
    frames_[rq.a86] = f;
    reply.hnd = 1;
    reply.a74 = f.BlockSize();
    reply.a82 = dz;
    reply.SetPair(0, dz);
    return SendHeader(reply);
  }
  if (rq.a78 == frmcDone) {
    reply.hnd = frames_.erase(rq.a86) != 0;
    return SendHeader(reply);
  }
  auto it = frames_.find(rq.a86);
  if (it == frames_.end()) return reply.err = kErrFrame, SendHeader(reply);
  TSrvFrame& f = it->second;
  // The cursor reads only the rows a step can look at, all of them for BOT.
  const auto count = [&](std::int64_t first) {
    return rq.a78 == frmcMove && rq.enm == frcuBOT ? cur->Count() : cur->CountUpTo(f.RowsNeeded(first));
  };
  std::string plain;
  switch (rq.a78) {
    case frmcFill:
    case frmcInor: f.Fill(rq.Lo90(), count(rq.Lo90())); break;
    case frmcMove:
      if (!f.Move(static_cast<FRACUC>(rq.enm), count(0))) return SendHeader(reply);
      break;
    case frmcFram: plain = f.Save(cur->Position()); break;
    case frmcFrRs: {
      std::int64_t pos = 0;
      if (!f.Restore(state, pos, maxBytes)) return reply.err = kErrFrame, SendHeader(reply);
      cur->SetPosition(pos);
      break;
    }
    default: return SendHeader(reply);  // kinds the client answers itself
  }
  std::int32_t twin = -1;  // a frame block's rows come twice
  if (plain.empty()) {
    plain = f.Block(count(0), [cur](std::int64_t n, std::string& rec) { cur->RowRecord(n, rec); });
    twin = kFrameHead;
  }
  unsigned char* block = nullptr;
  std::int32_t bz = 0;
  if (!HuffCode(plain.data(), static_cast<std::int32_t>(plain.size()), block, 0, bz, twin))
    return reply.err = kErrFrame, SendHeader(reply);
  std::string coded(reinterpret_cast<const char*>(block), static_cast<std::size_t>(bz));
  HuffFree(block, bz);
  reply.hnd = 1;
  reply.a74 = static_cast<std::int32_t>(plain.size());
  reply.a82 = dz;
  reply.SetPair(f.Rows(), dz);
  reply.a78 = 1;
  reply.a86 = bz;
  return SendHeader(reply, coded);
}
