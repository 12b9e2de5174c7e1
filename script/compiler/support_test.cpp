// Binding of macro arguments and primary-key paths.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/support.h"
#include "script/core/names.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"

namespace {

// Gives each test a fresh module, in which the helpers build argument lists and procedures by
// hand, without the parser.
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
      // The first character decides for numbers, so any word that starts with a digit becomes a
      // number constant.
      e->typ = w == "," ? tyvZAP : w == "+" ? tyvADD : std::isdigit(static_cast<unsigned char>(w[0])) ? tyvCNN : tyvNAM;
      cur = e;
    }
    return first;
  }
  // A procedure with the given formal parameters, linked both ways by hand through frp and lsp.
  // The names keep their case, so a lower-case name shows whether binding converts it.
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

// Each row binds its arguments to a procedure with the parameters a and b. The faulty rows also
// check what was bound before the fault: "1 ," leaves A bound, while ", 1" binds nothing.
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
    // The caller owns the returned table, faults or not, hence the unique_ptr.
    std::unique_ptr<TQYMacro> t(BindMacroArgs(Procedure({"a", "b"}), List(r.args), message));
    EXPECT_EQ(message, r.message);
    const char* names[] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
      // The lookup uses upper case although the parameters are declared as a and b; an unbound one
      // has no macro and counts as "".
      QYMAR* mac = t->FindMacro(BslStr(m_, names[k]));
      EXPECT_EQ(mac ? DumpVELs(mac->vel) : "", r.values[k]);
    }
  }
}

TEST_F(SupportTest, PrimaryKeyPath) {
  TWyxDiag diag;
  // Makes a record type with one key declaration. A nonzero code ends the path at this key; code 0
  // with a keyType leads on to the key of that type.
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
  // The last declaration of the path is the inner type's key, not the one the walk started from.
  EXPECT_EQ(outer->pme, inner->pmk);
  EXPECT_EQ(DumpVELs(outer->epk), "NAM\"ORD\" FLD\".\" NAM\"ID\"");
  EXPECT_TRUE(diag.lines.empty());

  // Two types whose keys have each other's type. The first must exist before the second can refer
  // to it, so its key gets its type name afterwards.
  QYTYP* a = type("A", 0, nullptr);
  QYTYP* b = type("B", 0, a);
  As<QYDEC>(a->pmk)->anm = NewRec<QYNME>(m_);
  *As<QYDEC>(a->pmk)->anm = {nullptr, PNMT_Type, b};
  PrimaryKeyPath(a);  // a key of a key of itself ends
  // The walk goes A, B, A, B and so on, with code 0 each time, until the limit stops it; the path
  // then has no base type, so no name is set and one line is logged.
  EXPECT_EQ(a->pkn, nullptr);
  ASSERT_EQ(diag.lines.size(), 1u);
  // The first ten characters of the log line stand before the message and are cut off.
  EXPECT_EQ(diag.lines[0].substr(10), "?! primary key from A");
}

// A key path holds at most kKeyPathMax names, and its joined name at most
// kKeyNameMax bytes; one more of either leaves the key without a name.
TEST_F(SupportTest, PrimaryKeyPathLimits) {
  const auto chain = [&](const std::vector<std::string>& names) {  // the first name's type; the last key is a number
    QYOPR* keyType = nullptr;
    // Built from the last name backwards, because each key needs the type that follows it. On the
    // first pass keyType is still nil, so that key gets the base type; the type made last belongs
    // to the first name.
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
      auto* t = As<QYTYP>(NewOPR(m_, oprTYP));
      t->pam = m_;
      auto* d = As<QYDEC>(NewOPR(m_, oprDEC));
      d->nam = BslStr(m_, *n);
      if (keyType) d->anm = NewRec<QYNME>(m_), *d->anm = {nullptr, PNMT_Type, keyType};
      else d->fbt = fbtLint;
      t->pmk = d;
      keyType = t;
    }
    return As<QYTYP>(keyType);
  };
  // n names in all: n - 1 times each, then last.
  const auto names = [](int n, const std::string& each, const std::string& last) {
    std::vector<std::string> out(static_cast<std::size_t>(n - 1), each);
    out.push_back(last);
    return out;
  };
  // Each "AB" takes three bytes with its separator, so a final name of three bytes fills the limit
  // exactly and one of four exceeds it by one. The assertion below guards this division.
  const std::size_t room = kKeyNameMax - 3;  // for 84 names "AB" and their separators
  ASSERT_EQ(room % 3, 0u);
  const int pairs = static_cast<int>(room / 3);
  // The rows test one limit at a time: 100 names "K" join to only 199 bytes, and the "AB" rows
  // stay below the count limit.
  const struct {
    std::vector<std::string> names;
    bool named;
  } rows[] = {
      {names(kKeyPathMax, "K", "K"), true},
      {names(kKeyPathMax + 1, "K", "K"), false},
      {names(pairs + 1, "AB", "XYZ"), true},  // kKeyNameMax bytes
      {names(pairs + 1, "AB", "WXYZ"), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.names.size());
    TWyxDiag diag;
    QYTYP* t = chain(r.names);
    PrimaryKeyPath(t);
    std::string joined;
    for (const std::string& n : r.names) joined += (joined.empty() ? "" : "_") + n;
    if (r.named) {
      EXPECT_LE(joined.size(), kKeyNameMax);
      EXPECT_EQ(PView(t->pkn), joined);
      // The dotted name differs from the joined one only in its separators, so the lengths must
      // agree.
      EXPECT_EQ(std::string(PView(t->pkp)).size(), joined.size());
      EXPECT_NE(t->pme, nullptr);
      EXPECT_EQ(As<QYDEC>(t->pme)->fbt, fbtLint);
      EXPECT_TRUE(diag.lines.empty());
    } else {
      // Both names are cleared, and the single log line names the first key of the path, not the
      // one where the walk stopped.
      EXPECT_EQ(t->pkn, nullptr);
      EXPECT_EQ(t->pkp, nullptr);
      ASSERT_EQ(diag.lines.size(), 1u);
      EXPECT_EQ(diag.lines[0].substr(10), "?! primary key from " + r.names[0]);
    }
  }
}

}  // namespace
