// Binding of macro arguments and primary-key paths.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/compiler/support.h"
#include "script/core/names.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

class SupportTest : public ::testing::Test {
 protected:
  void SetUp() override { m_ = NewQYFRE("MOD", ""); }
  void TearDown() override { DoneQYFRE(m_); }

  // Tokens separated by blanks: digits are numbers, "," "+" operators, others names.
  QYVEL* List(const std::string& text) {
    std::istringstream in(text);
    QYVEL* first = nullptr;
    QYVEL* cur = nullptr;
    for (std::string w; in >> w;) {
      const PSTR s = BslStr(m_, w);
      QYVEL* e;
      if (!cur) e = first = NewVELNam(m_, PView(s));
      else e = AppVELNam(cur, PView(s));
      e->typ = w == "," ? tyvZAP : w == "+" ? tyvADD : std::isdigit(static_cast<unsigned char>(w[0])) ? tyvCNN : tyvNAM;
      cur = e;
    }
    return first;
  }
  QYOPR* Procedure(std::initializer_list<std::string_view> names) {
    auto* p = As<QYPRO>(NewOPR(m_, oprPRO));
    p->pam = m_;
    for (std::string_view n : names) {
      auto* a = NewRec<QYPRA>(m_);
      a->nam = BslStr(m_, n);
      a->prv = p->lsp;
      if (p->lsp) p->lsp->nxt = a;
      else p->frp = a;
      p->lsp = a;
    }
    return p;
  }
  QYFRE* m_ = nullptr;
};

TEST_F(SupportTest, BindMacroArgs) {
  struct Row {
    std::string args, message;
    std::vector<std::string> values;  // of A and B, "" when unbound
  };
  const std::vector<Row> rows = {
      {"1 , x + 2", "", {"CNN\"1\"", "NAM\"x\" ADD\"+\" CNN\"2\""}},
      {"1 , 2 , 3", "Больше нет формальных параметров"_w, {"CNN\"1\"", "CNN\"2\""}},
      {", 1", "f=NIL в цепочке фактического значения"_w, {"", ""}},
      {"1 ,", "l=NIL в цепочке фактического значения"_w, {"CNN\"1\"", ""}},
      {"1 , , 2", "[,]после[,] ?!", {"CNN\"1\"", ""}},
      {"1", "Остались неустановленные формальные параметры: b"_w, {"CNN\"1\"", ""}},
      {"", "Остались неустановленные формальные параметры: a,b"_w, {"", ""}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args);
    std::string message;
    std::unique_ptr<TQYMacro> t(BindMacroArgs(Procedure({"a", "b"}), List(r.args), message));
    EXPECT_EQ(message, r.message);
    const char* names[] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
      QYMAR* mac = t->FindMacro(BslStr(m_, names[k]));
      EXPECT_EQ(mac ? DumpVELs(mac->vel) : "", r.values[k]);
    }
  }
}

TEST_F(SupportTest, PrimaryKeyPath) {
  TWyxDiag diag;
  const auto type = [&](std::string_view keyName, int code, QYOPR* keyType) {
    auto* t = As<QYTYP>(NewOPR(m_, oprTYP));
    t->pam = m_;
    auto* d = As<QYDEC>(NewOPR(m_, oprDEC));
    d->nam = BslStr(m_, keyName);
    d->fbt = static_cast<std::uint8_t>(code);
    if (keyType) d->anm = NewRec<QYNME>(m_), *d->anm = {nullptr, PNMT_Type, keyType};
    t->pmk = d;
    return t;
  };
  QYTYP* inner = type("ID", 7, nullptr);
  QYTYP* outer = type("ORD", 0, inner);
  PrimaryKeyPath(outer);
  EXPECT_EQ(PView(outer->pkn), "ORD_ID");
  EXPECT_EQ(PView(outer->pkp), "ORD.ID");
  EXPECT_EQ(outer->pme, inner->pmk);
  EXPECT_EQ(DumpVELs(outer->epk), "NAM\"ORD\" FLD\".\" NAM\"ID\"");
  EXPECT_TRUE(diag.lines.empty());

  QYTYP* a = type("A", 0, nullptr);
  QYTYP* b = type("B", 0, a);
  As<QYDEC>(a->pmk)->anm = NewRec<QYNME>(m_);
  *As<QYDEC>(a->pmk)->anm = {nullptr, PNMT_Type, b};
  PrimaryKeyPath(a);  // a key of a key of itself ends
  EXPECT_EQ(a->pkn, nullptr);
  ASSERT_EQ(diag.lines.size(), 1u);
  EXPECT_EQ(diag.lines[0].substr(10), "?! primary key from A");
}

}  // namespace
