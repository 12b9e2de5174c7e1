// Keyed additive byte scrambler and the process's random scrambling key.
#include "foundation/gronsfeld.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Eight bytes added or subtracted modulo 256 at once: the low seven bits of
// each byte meet without a carry or borrow crossing into the next byte, and
// the high bit is set right afterwards from both operands' high bits.
std::uint64_t AddBytes(std::uint64_t a, std::uint64_t b) {
  return ((a & ~kHighBits) + (b & ~kHighBits)) ^ ((a ^ b) & kHighBits);
}
std::uint64_t SubBytes(std::uint64_t a, std::uint64_t b) {
  return ((a | kHighBits) - (b & ~kHighBits)) ^ ((a ^ ~b) & kHighBits);
}

}  // namespace

void CodeGronsfeld(std::string_view key, std::int32_t n, const void* src, std::uint8_t mode, void* dst) {
  if ((mode != 1 && mode != 2) || n <= 0 || key.empty()) return;
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const bool add = mode == 1;
  // One pass of the key at a time, eight bytes to a step: no division per byte.
  for (std::size_t at = 0, rest = static_cast<std::size_t>(n); rest > 0;) {
    const std::size_t m = std::min(rest, key.size());
    std::size_t j = 0;
    for (; j + 8 <= m; j += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, s + at + j, 8);
      std::memcpy(&b, k + j, 8);
      a = add ? AddBytes(a, b) : SubBytes(a, b);
      std::memcpy(d + at + j, &a, 8);
    }
    for (; j < m; ++j) d[at + j] = static_cast<unsigned char>(add ? s[at + j] + k[j] : s[at + j] - k[j]);
    at += m;
    rest -= m;
  }
}

namespace {

std::string RandomKey() {
  std::string key(4096, '\0');
  std::size_t got = 0;
  while (got < key.size()) {
    const ssize_t r = getrandom(key.data() + got, key.size() - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) std::abort();  // no randomness at all: a fixed key would be worse
    got += static_cast<std::size_t>(r);
  }
  return key;
}

}  // namespace

const std::string& ProcessScrambleKey() {
  static const std::string& key = *new std::string(RandomKey());
  return key;
}
