/*
 * Checks that TUniqueNums gives out the lowest free number, sets the expected bits in its 32-bit
 * words and refuses bad frees with exact texts. Raised turns a refusal into its message, with ""
 * for success. The last test runs four threads against one object and compares the numbers they
 * keep.
 */
#include "foundation/uniquenums.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/cp1251.h"

namespace {

std::string Raised(TUniqueNums& u, std::int32_t n) {
  try {
    u.FreeUnique(n);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(UniqueNums, LowestFreeNumberAndWords) {
  TUniqueNums u(10);
  EXPECT_EQ(u.GetUnique(), 1);
  EXPECT_EQ(u.GetUnique(), 2);
  EXPECT_EQ(u.GetUnique(), 3);
  u.FreeUnique(2);
  EXPECT_EQ(u.GetUnique(), 2);
  for (int n = 4; n <= 32; ++n) ASSERT_EQ(u.GetUnique(), n);
  EXPECT_EQ(u.Count(), 1);
  EXPECT_EQ(*static_cast<std::uint32_t*>(u.GItemA(1)), 0xFFFFFFFFu);
  EXPECT_EQ(u.GetUnique(), 33);
  EXPECT_EQ(u.Count(), 2);
  // Number 33 is the first of word 2, so it takes that word's top bit.
  EXPECT_EQ(*static_cast<std::uint32_t*>(u.GItemA(2)), 0x80000000u);
  u.FreeUnique(32);
  // Number 32 is the lowest bit of word 1: 0xFFFFFFFF becomes 0xFFFFFFFE.
  EXPECT_EQ(*static_cast<std::uint32_t*>(u.GItemA(1)), 0xFFFFFFFEu);
  EXPECT_EQ(u.GetUnique(), 32);
}

TEST(UniqueNums, ExactExceptionTexts) {
  TUniqueNums u(32);
  for (int i = 0; i < 10; ++i) u.GetUnique();
  for (int n : {0, -5, 33, 1000})
    EXPECT_EQ(Raised(u, n), "TUniqueNums.FreeUnique: выход за пределы диапазона для номера "_w + std::to_string(n));
  EXPECT_EQ(Raised(u, 7), "");
  EXPECT_EQ(Raised(u, 7), std::string("TUniqueNums.FreeUnique: номер 7 уже свободен"_w));
  // The lock was released on the way out: other threads still get numbers.
  std::thread t([&u] { EXPECT_EQ(u.GetUnique(), 7); });
  t.join();
}

TEST(UniqueNums, ConcurrentNumbersAreDistinct) {
  TUniqueNums u(1);
  std::vector<std::vector<int>> got(4);
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&u, &got, t] {
      for (int i = 0; i < 300; ++i) {
        const int n = u.GetUnique();
        // Odd rounds give the number back, even ones keep it: 150 per thread, 600 in all. A
        // duplicate would shrink the set.
        if (i % 2) u.FreeUnique(n);
        else got[t].push_back(n);
      }
    });
  for (auto& t : ts) t.join();
  std::set<int> all;
  for (auto& g : got) all.insert(g.begin(), g.end());
  EXPECT_EQ(all.size(), 600u);
}

}  // namespace
