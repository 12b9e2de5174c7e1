// Keyed additive byte scrambler and the process's random scrambling key.
#include "foundation/gronsfeld.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

void CodeGronsfeld(std::string_view key, std::int32_t n, const void* src, std::uint8_t mode, void* dst) {
  if ((mode != 1 && mode != 2) || n <= 0 || key.empty()) return;
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const int sign = mode == 1 ? 1 : -1;
  // One pass of the key at a time: no division per byte.
  for (std::size_t at = 0, rest = static_cast<std::size_t>(n); rest > 0;) {
    const std::size_t m = std::min(rest, key.size());
    for (std::size_t j = 0; j < m; ++j) d[at + j] = static_cast<unsigned char>(s[at + j] + sign * k[j]);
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
  static const std::string key = RandomKey();
  return key;
}
