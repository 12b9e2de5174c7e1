// Paged descriptor lists: limits, the free chain, faulty handles.
#include "dbclient/dsklist.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/cp1251.h"

namespace {

// Records the list's log lines.
class LoggedList : public THDskList {
 public:
  using THDskList::THDskList;
  std::vector<std::string> lines;
  // A log that fails on lines with this beginning, as a full disk would.
  std::string failOn;

 protected:
  void LogLine(const std::string& s) override {
    // A failing line throws before it is recorded, so lines holds only what was really logged.
    if (!failOn.empty() && s.rfind(failOn, 0) == 0) throw std::runtime_error("log full");
    lines.push_back(s);
  }
};

// Items of 3 bytes cannot hold the 4-byte head, and 31 / 16 leaves one item a page. The smallest
// page for 16-byte items is 32 bytes: 2 items a page times 32 / 4 = 8 pages.
TEST(DskList, CreateRefusesTinyItemsAndPages) {
  try {
    THDskList l(3, 4096);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string("TDskList.Create: дескриптор размером менее Z(NN) не поддерживается"_w));
  }
  try {
    THDskList l(16, 31);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string("TDskList.Create: размера страницы недостаточно"_w));
  }
  THDskList ok(16, 32);
  EXPECT_EQ(ok.Limit(), 2 * 8);
}

TEST(DskList, FillsToItsLimitThenRefuses) {
  THDskList l(16, 4096);
  EXPECT_EQ(l.Limit(), 262144);
  for (std::int32_t i = 1; i <= 262144; ++i) ASSERT_EQ(l.AddItemE(), i);
  EXPECT_EQ(l.AddItemE(), -1);
  EXPECT_EQ(l.Count(), 262144);
  // Even at the limit a freed handle can be given again, because the chain is tried before the
  // limit is tested.
  l.DelItem(7);
  EXPECT_EQ(l.AddItemE(), 7);
}

TEST(DskList, FreeChainAndTop) {
  LoggedList l(16, 4096);
  for (int i = 0; i < 5; ++i) l.AddItemE();
  // The fill starts past the first 4 bytes, which must stay 0 for the item to count as live.
  std::memset(static_cast<char*>(l.GItemQuick(3)) + 4, 0x5A, 12);
  // Handle 3 goes into the chain, while 5 is the top and only lowers it to 4. The adds below
  // therefore give 3 from the chain, then 5 by raising the top.
  l.DelItem(3);
  l.DelItem(5);
  EXPECT_EQ(l.CountLoop(), 4);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.GItemQuick(3), nullptr);
  EXPECT_EQ(l.AddItemE(), 3);
  EXPECT_EQ(l.AddItemE(), 5);
  const auto* item = static_cast<const unsigned char*>(l.GItemQuick(3));
  ASSERT_NE(item, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(item[i], 0);  // handed out zeroed
  EXPECT_TRUE(l.lines.size() == 1u);
  EXPECT_EQ(l.lines[0], std::string("Error * TDskList.GItemQuick. n=2 удален, всего 4, реальных 3"_w));
}

TEST(DskList, FaultyHandlesAreLoggedNotTouched) {
  LoggedList l(16, 64);
  l.AddItemE();
  l.AddItemE();
  l.DelItem(1);
  // The second delete finds the link -1 in the item's head and is refused; 0 and 9 fail the range
  // check instead.
  l.DelItem(1);
  l.DelItem(0);
  l.DelItem(9);
  EXPECT_EQ(l.GItemQuick(9), nullptr);
  ASSERT_EQ(l.lines.size(), 4u);
  EXPECT_EQ(l.lines[0], std::string("Error * TDskList.DelItem. 2 Сбойная рукоятка 1"_w));
  EXPECT_EQ(l.lines[1], std::string("Error * TDskList.DelItem. 1 Сбойная рукоятка 0"_w));
  EXPECT_EQ(l.lines[2], std::string("Error * TDskList.DelItem. 1 Сбойная рукоятка 9"_w));
  EXPECT_EQ(l.lines[3], std::string("Error * TDskList.GItemQuick. n=8, всего 2, реальных 1"_w));
  EXPECT_THROW(l.GItem(0), std::runtime_error);
  // Handle 65 falls on page index 16, one past the last index of 15. GItem checks only the index,
  // not the top handle, so smaller unused handles would not throw.
  EXPECT_THROW(l.GItem(4 * 16 + 1), std::runtime_error);  // 4 items a page, 16 pages
  EXPECT_EQ(l.lines.back(),
            std::string("TDskList.GetPage: превышен предел числа дескрипторов. n=16, Fauq=16, всех 2, рабочих 1, будет EXCEPTION"_w));
}

TEST(DskList, AFaultInsideAQuickLookUpIsLoggedAndPassedOn) {
  LoggedList l(16, 64);
  l.AddItemE();
  l.AddItemE();
  l.DelItem(1);
  // Handle 5 lies above the top of 2, so the lookup tries to log an error line and that throws.
  // The lines of the catch block begin differently and get through, showing the handle as passed,
  // not counted from 0.
  l.failOn = "Error *";
  EXPECT_THROW(l.GItemQuick(5), std::runtime_error);
  const std::vector<std::string> want = {"EXCEPTION in TDskList.GItemQuick. n=5",
                                         "EXCEPTION in TDskList.GItemQuick. Count=1",
                                         "EXCEPTION in TDskList.GItemQuick. CountLoop=2"};
  EXPECT_EQ(l.lines, want);
  // The lock was given back: the list goes on working.
  l.failOn.clear();
  EXPECT_NE(l.GItemQuick(2), nullptr);
  EXPECT_EQ(l.AddItemE(), 1);
}

// Twenty items at 8 a page take three pages. Handle 4 is freed first so that a chain left over
// from before Clear would show: the next add would give 4 instead of 1.
TEST(DskList, ClearKeepsPagesAndStartsOver) {
  THDskList l(8, 64);
  for (int i = 0; i < 20; ++i) l.AddItemE();
  l.DelItem(4);
  // Taken after the fill, so an unchanged number shows that neither Clear nor the next add took a
  // new block.
  const std::uint64_t pages = MemDskList.BlocksGot;
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.CountLoop(), 0);
  EXPECT_EQ(l.AddItemE(), 1);
  EXPECT_EQ(MemDskList.BlocksGot, pages);
}

}  // namespace
