// Transaction header statements: the one the block parser makes and ones the
// text writes, their name lists, and the faults of the lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/script/compiler/spectest.h"
#include "script/compiler/special.h"
#include "script/core/testkit/diag.h"
#include "testing/script/parser/parsetest.h"

namespace {

// Checks that transaction header statements sort their names into the added (pls) and removed
// (mns) lists. One test takes the header that the block parser made and calls TransactionCmp
// directly; the others build a statement from text and compile it through CompileOpr. Names
// flattens a list into one string, so a single comparison covers both content and order.
std::string Names(const QYTRL& list) {
  std::string out;
  for (const QYTRN* n = list.fir; n; n = n->nxt) out += std::string(PView(n->nam)) + ";";
  return out;
}

TEST(WyxTransactionHeader, TheParsersStatement) {
  TWyxDiag diag;
  ProgramModule pm("p @; + Transaction(T1+, T2-); x; \\; \\;");
  ASSERT_TRUE(pm.Parse());
  // The block is searched for backwards from the program's last operator; the header is then the
  // block's first child.
  QYOPR* block = As<QYOWN>(pm.m->fir)->lst;
  while (block && block->typ != oprWTH) block = block->prvO;
  ASSERT_NE(block, nullptr);
  QYOPR* header = As<QYOWN>(block)->fir;
  ASSERT_EQ(header->vop, 10);
  EXPECT_TRUE(TransactionCmp(pm.m, header));
  // The second call finds cxr already set and reads the names again; the lists below must still
  // hold one entry each.
  EXPECT_TRUE(TransactionCmp(pm.m, header));
  const auto* x = static_cast<QYTRX*>(Osd(header).cxr);
  EXPECT_EQ(Names(x->pls) + " " + Names(x->mns), "T1; T2;");
  ASSERT_NE(x->err, nullptr);
  EXPECT_EQ(VText(x->err), PView(As<QYDEC>(x->trd->der)->nam));
}

class TransactionHeaderTest : public SpecTest {};

TEST_F(TransactionHeaderTest, WrittenLists) {
  QYOPR* s = Stmt("Transaction T1+, T2-, T3+", 10);
  EXPECT_TRUE(CompileOpr(m_, s));
  EXPECT_TRUE(CompileOpr(m_, s));  // compiled again: no name twice
  const auto* x = static_cast<QYTRX*>(Osd(s).cxr);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->trd, trd_);
  // T1 and T3 share the plus list in written order; the space separates it from the minus list.
  EXPECT_EQ(Names(x->pls) + " " + Names(x->mns), "T1;T3; T2;");
  EXPECT_EQ(trd_->pls.fir, nullptr);  // the statement's own lists, not the block's
  EXPECT_EQ(Pas(x->err), "Err");
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(TransactionHeaderTest, Faults) {
  struct Row {
    const char* text;
    std::string log;
  };
  // Each row breaks off at a different check in ReadNames. In the first, T1 and its plus are
  // accepted, then T2 stands where a comma is required.
  const Row rows[] = {
      {"Transaction T1+ T2-", "недопустимый разделитель после атрибута [T1]"_w},
      {"Transaction T1* T2", "недопустимый разделитель после слова [T1]"_w},
      {"Transaction T1", "просто слово [T1] без продолжения"_w},
      {"Transaction T1+, 5-", "не слово ..."_w},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // The log accumulates, so it is emptied before each row to compare one message only.
    diag_.Clear();
    EXPECT_FALSE(CompileOpr(m_, Stmt(r.text, 10)));
    EXPECT_EQ(Log(), std::vector<std::string>{"Warning * TransactionCmp. " + r.log});
  }
  diag_.Clear();
  QYOPR* outside = Stmt("Transaction T1+", 10, proc_);
  EXPECT_FALSE(CompileOpr(m_, outside));
  // The search for the block fails before the lists are created, so the statement stays without
  // them.
  EXPECT_EQ(Osd(outside).cxr, nullptr);
  EXPECT_EQ(Log(), std::vector<std::string>{"Warning * TransactionCmp. Не найдена транзакция"_w});
}

}  // namespace
