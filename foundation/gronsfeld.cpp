// Keyed additive byte scrambler and the process's random scrambling key.
#include "foundation/gronsfeld.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

void CodeGronsfeld(std::string_view key, std::int32_t n, const void* src, std::uint8_t mode, void* dst) {
  if ((mode != 1 && mode != 2) || n <= 0 || key.empty()) return;
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  const std::size_t l = key.size();
  for (std::int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<unsigned char>(key[static_cast<std::size_t>(i) % l]);
    d[i] = static_cast<unsigned char>(mode == 1 ? s[i] + k : s[i] - k);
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
