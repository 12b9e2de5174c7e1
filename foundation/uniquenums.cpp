// Unique numbers as a bit set on a growable array.
#include "foundation/uniquenums.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "foundation/cp1251.h"

namespace {

constexpr std::uint32_t kFull = 0xFFFFFFFFu;
// Numbers run from the top bit down: the first number of a word is its highest bit.
constexpr std::uint32_t kTop = 0x80000000u;

}  // namespace

// Rounds up to whole 32-bit words, so 33 numbers ask for 2 words.
TUniqueNums::TUniqueNums(std::int32_t n) : TKArray((n + 31) / 32, sizeof(std::uint32_t)) {}

std::int32_t TUniqueNums::GetUnique() {
  ScopedLock l(*this);
  for (std::int32_t k = 1; k <= Count(); ++k) {
    auto& word = *static_cast<std::uint32_t*>(GItemA(k));
    if (word != kFull) {
      // The leading ones are the taken numbers, so this finds the lowest free one. If word 2 is
      // 0xE0000000, j is 4 and the result is 32 + 4 = 36.
      const int j = std::countl_one(word) + 1;
      word |= kTop >> (j - 1);
      return 32 * (k - 1) + j;
    }
  }
  *static_cast<std::uint32_t*>(AddNil()) = kTop;
  // Every word was full, so the number is the first of the word just added: 65 after two full
  // words.
  return 32 * (Count() - 1) + 1;
}

void TUniqueNums::FreeUnique(std::int32_t n) {
  ScopedLock l(*this);
  if (n < 1 || (n - 1) / 32 + 1 > Count())
    throw std::runtime_error("TUniqueNums.FreeUnique: выход за пределы диапазона для номера "_w +
                             std::to_string(n));
  auto& word = *static_cast<std::uint32_t*>(GItemA((n - 1) / 32 + 1));
  // The reverse of GetUnique: 36 gives word 2 and a shift of 3.
  const std::uint32_t bit = kTop >> ((n - 1) % 32);
  if (!(word & bit))
    throw std::runtime_error("TUniqueNums.FreeUnique: номер "_w + std::to_string(n) + " уже свободен"_w);
  word &= ~bit;
}
