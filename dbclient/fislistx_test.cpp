/*
 * Checks the structure list together with the handle registry and the transaction record.
 * Structures reach the list either by name through AddFISA or parsed from wire text and passed to
 * AddFISAfi; a repeated add of a named one raises a use count, and DelFISA lowers it. The fixture
 * gives each test a fresh list with its own names area and number pool, and collects log lines, so
 * a refusal is checked by its message as well as by its null result.
 */
#include "dbclient/fislistx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbclient/wire/fisatext.h"
#include "dbclient/rsvlog.h"
#include "foundation/cp1251.h"

namespace {

class FisListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDbcLogSink([this](const std::string& s) { log_.push_back(s); });
  }
  // The sink set above captures this fixture, so it is replaced by an empty one before log_ is
  // destroyed.
  void TearDown() override { SetDbcLogSink({}); }
  bool Logged(const std::string& part) const {
    for (const auto& l : log_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // A structure as a server sends it.
  static FISA Received(const std::string& text) {
    FISA x;
    std::string msg;
    EXPECT_TRUE(FisaFromText(text, x, msg)) << msg;
    return x;
  }
  // The list takes the addresses of names_ and uniq_, so both are declared before it and are
  // destroyed after it.
  TNamesArea names_{64, 4096, "names"};
  TUniqueNums uniq_{64};
  TFisListX list_{&names_, &uniq_};
  std::vector<std::string> log_;
};

const std::string kCust = "v1,{DB,CUST,2,12,1,[{ID,76,1,4,7,1,1}{BORN,68,5,8,7,0,2}]}";

TEST_F(FisListTest, NamesAreTrimmedAndFoldedAndSharedByUseCount) {
  FISA* a = list_.AddFISA("cust", "DB", 12, 2, false);
  FISA* b = list_.AddFISA(" CUST ", "DB", 12, 2, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->tit, "CUST");
  EXPECT_EQ(a->use, 2);
  EXPECT_EQ(a->paf[1].ordn, 2);
  EXPECT_NE(list_.AddFISA("CUST", "OTHER", 12, 2, false), a);  // another source
  // Same name and source, but 3 where the registered structure has 2, so the add is refused.
  EXPECT_EQ(list_.AddFISA("CUST", "DB", 12, 3, false), nullptr);
  EXPECT_TRUE(Logged("Разные структуры с одинаковым именем [CUST]"_w));
  EXPECT_EQ(list_.AddFISA("", "DB", 1, 1, false), nullptr);
  EXPECT_TRUE(Logged("Пустое имя структуры запрещено !"_w));
  // Two adds returned this structure, so two releases take its use count from 2 to 0.
  list_.DelFISA(a);
  list_.DelFISA(a);
  EXPECT_EQ(list_.FindTit("CUST", "DB"), a);  // named structures stay at use 0
}

TEST_F(FisListTest, ReceivedStructuresAreRegisteredComparedAndCorrected) {
  FISA fi = Received(kCust);
  FISA* x = list_.AddFISAfi(fi);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->paf[1].tfbs, fbtDate);  // type letter D over a long integer
  EXPECT_EQ(x->kem, &x->paf[0]);
  EXPECT_EQ(x->iem, 1);
  // An identical one raises the count and leaves the fields alone.
  x->paf[0].lenf = 4;
  EXPECT_EQ(list_.AddFISAfi(fi), x);
  EXPECT_EQ(x->use, 2);
  // A named structure at use 0 is still compared, not refilled.
  list_.DelFISA(x);
  list_.DelFISA(x);
  FISA other = Received("v1,{DB,CUST,2,12,1,[{ID,76,1,4,7,1,1}{BORN,68,5,6,7,0,2}]}");
  EXPECT_EQ(list_.AddFISAfi(other), nullptr);
  EXPECT_TRUE(Logged("Поля одноименных структур [CUST] не совпадают."_w));
  // The registered value comes first: 8 from kCust, then 6 from the refused text.
  EXPECT_TRUE(Logged("lenf: 8 и 6"_w));
  EXPECT_EQ(x->paf[1].lenf, 8);
}

TEST_F(FisListTest, TemporaryStructuresGetUniqueNamesAndGoWithTheirLastUse) {
  FISA fi = Received("v1,{DB,-,1,4,0,[{N,76,1,4,7,0,1}]}");
  FISA* a = list_.AddFISAfi(fi);
  FISA* b = list_.AddFISAfi(fi);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->tit[0], '-');
  EXPECT_NE(a->tit, b->tit);
  EXPECT_EQ(list_.Count(), 2);
  // The name is copied now because the next DelFISA(b) drops the last use, after which b must not
  // be read.
  const std::string bt = b->tit;
  list_.DelFISA(a);
  EXPECT_EQ(list_.Count(), 1);
  list_.DelFISA(b);
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_EQ(list_.FindTit(bt, "DB"), nullptr);
  EXPECT_EQ(uniq_.GetUnique(), 1);  // both numbers were given back
}

TEST_F(FisListTest, ClassDomainsAreCopiedAndOwned) {
  FISA fi = Received("v1,{DB,KINDS,1,2,0,[{K,67,1,2,2,15,1,{DOM,,2,[{1,\"one\"}{2,\"two\"}]}}]}");
  FISA* x = list_.AddFISAfi(fi);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(x->paf[0].doma, nullptr);
  EXPECT_NE(x->paf[0].doma, fi.paf[0].doma);
  EXPECT_TRUE(x->paf[0].sycr);
  // Text counts positions from 0, not domain codes: position 1 holds "two", whose code is 2.
  EXPECT_EQ(x->paf[0].doma->Text(1), "two");
  EXPECT_TRUE(Logged("установлен НЕ через системный каталог"_w));
  FreeFisaDomains(fi);
}

TEST_F(FisListTest, HandleRegistriesFindAndForgetHandles) {
  THacRsv reg(0);
  for (int h : {7, 9, 7}) reg.Registr(h);
  EXPECT_TRUE(reg.UnRegistr(7));  // the newest of equal handles goes: handles mostly go newest first
  // Out of 7, 9, 7 the last entry went; had the first gone, the order would be 9, 7. GItem counts
  // from 1 and gives 0 past the end.
  EXPECT_EQ(reg.GItem(1), 7);
  EXPECT_EQ(reg.GItem(2), 9);
  EXPECT_EQ(reg.GItem(3), 0);
  EXPECT_FALSE(reg.UnRegistr(5));
  EXPECT_TRUE(Logged("Warning * THacRsv.UnRegistr. Не удалить hnd=5"_w));
}

TEST_F(FisListTest, TransactionStartsWorkingWithUpdateOnEnd) {
  TTransact t(42);
  EXPECT_EQ(t.Fid, 42);
  EXPECT_TRUE(t.FWrk);
  EXPECT_EQ(t.FBar, SetBit(ataUpdateOnEnd));
  EXPECT_EQ(t.FKeyIns, -2);
}

}  // namespace
