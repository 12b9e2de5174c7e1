// Frame header encoding: explicit byte copies at the fixed offsets of the wire.
#include "dbclient/wire/protocol.h"

#include <algorithm>
#include <cstring>

#include "foundation/lebytes.h"

// Both functions move each header field between RSVHDR and a fixed offset, so an offset changed in
// one must change in the other. The encoder clears the whole header before it fills the slots; the
// decoder checks its input before it touches `h`.
void RsvEncode(const RSVHDR& h, unsigned char* out) {
  // No later line writes +102 to +109 or the text slot's unused tail.
  std::memset(out, 0, kRsvHdrSize);
  PutI32(out + 0, h.cmd);
  PutI32(out + 4, h.hnd);
  const std::size_t n = std::min(h.txt.size(), kRsvTextMax);
  out[8] = static_cast<unsigned char>(n);
  if (n) std::memcpy(out + 9, h.txt.data(), n);
  out[73] = h.enm;
  PutI32(out + 74, h.a74);
  PutI32(out + 78, h.a78);
  PutI32(out + 82, h.a82);
  PutI32(out + 86, h.a86);
  PutI64(out + 90, h.key);
  PutI32(out + 98, h.err);
}

bool RsvDecode(const unsigned char* p, std::size_t n, RSVHDR& h, std::int32_t& err) {
  err = 0;
  // A length of 64 ends the text at +72, just before `enm`.
  if (p == nullptr || n < kRsvHdrSize || p[8] > kRsvTextMax) {
    err = errRsvBadData;
    return false;
  }
  h.cmd = GetI32(p + 0);
  h.hnd = GetI32(p + 4);
  h.txt = std::string_view(reinterpret_cast<const char*>(p + 9), p[8]);
  h.enm = p[73];
  h.a74 = GetI32(p + 74);
  h.a78 = GetI32(p + 78);
  h.a82 = GetI32(p + 82);
  h.a86 = GetI32(p + 86);
  h.key = GetI64(p + 90);
  h.err = GetI32(p + 98);
  return true;
}
