// The workstation's server side on demo data: every window text opens in the window's
// row layout, the grids' rewrites open, the statements run, the sign-in is decided here.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <regex>
#include <sstream>

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"
#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "server/aplside.h"
#include "server/dialect.h"
#include "server/record.h"
#include "server/signin.h"
#include "server/wsdemo.h"
#include "server/wsschema.h"
#include "testing/servertest.h"
#include "toolkit/core/hsel.h"
#include "workstation/wstexts.h"

namespace {

// The window texts, as the workstation sends them.
const std::string& kAccounts = SqlAccounts();
const std::string& kCommand = SqlCommandRow();
const std::string& kSettings = SqlSupplierSettings();
const std::string& kBuyers = SqlBuyers();
const std::string& kBuyer = SqlBuyer();
const std::string& kAssigned = SqlAssignedPriceLists();
const std::string& kOrders = SqlOrdersHeads();
const std::string& kBuyerOrders = SqlBuyerOrders();
const std::string& kOrderLines = SqlOrdersLines();
const std::string& kInvoices = SqlInvoicesHeads();
const std::string& kRefusals = SqlRefusalsHeads();
const std::string& kBuyerInvoices = SqlBuyerInvoices();
const std::string& kBuyerRefusals = SqlBuyerRefusals();
const std::string& kDocLines = SqlDocLines();
const std::string& kCentral = SqlCentralBuyers();
const std::string& kPriceLists = SqlPriceLists();

// A row layout as letters: L longint, B boolean, Sn string(n), D double, F single, W word, Y byte,
// T date, M moment, C char, I int64, X a 4-byte set, Z a blob slot; "*n" repeats the letter before.
std::vector<std::pair<FINBAT, int>> Layout(const std::string& spec) {
  std::vector<std::pair<FINBAT, int>> out;
  std::istringstream in(spec);
  for (std::string w; in >> w;) {
    if (w[0] == '*') {
      // The count includes the letter already read: "B *6" means six B in all, so the loop adds
      // five copies. A "*n" cannot come first, as there would be nothing to repeat.
      for (int k = std::stoi(w.substr(1)); k > 1; --k) out.push_back(out.back());
      continue;
    }
    switch (w[0]) {
      case 'L': out.push_back({fbtLint, 4}); break;
      case 'B': out.push_back({fbtBool, 1}); break;
      // A string(n) field takes n + 1 bytes, the extra one being the length byte in front; S64
      // therefore fills 65 bytes.
      case 'S': out.push_back({fbtStrn, std::stoi(w.substr(1)) + 1}); break;
      case 'D': out.push_back({fbtDoub, 8}); break;
      case 'F': out.push_back({fbtSing, 4}); break;
      case 'W': out.push_back({fbtWord, 2}); break;
      case 'Y': out.push_back({fbtByte, 1}); break;
      case 'T': out.push_back({fbtDate, 4}); break;
      case 'M': out.push_back({fbtDaTi, 4}); break;
      case 'C': out.push_back({fbtChar, 1}); break;
      case 'I': out.push_back({fbtInt8, 8}); break;
      case 'X': out.push_back({fbtNone, 4}); break;
      case 'Z': out.push_back({fbtBlob, 8}); break;
    }
  }
  return out;
}

// The result names of a SELECT: every "as NAME" that ends a list item.
std::vector<std::string> ResultNames(const std::string& sel) {
  std::vector<std::string> names;
  // Cut at the first " from ", so a list item holding a subquery would shorten the list; the
  // caller's comparison of the name count with the layout would show it.
  std::string list = sel.substr(0, sel.find(" from "));
  // The comma or end of list after the name keeps out the types inside casts: in "CAST(x as
  // CHAR(20)) as NAME," the first "as" is followed by a word and a bracket, so only NAME is taken.
  std::regex as(" as (\\w+)(,|$)", std::regex::icase);
  for (auto it = std::sregex_iterator(list.begin(), list.end(), as); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  return names;
}

std::int32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Goes from the highest byte down. The cast to unsigned char stops a byte of 0x80 or more from
  // spreading its sign over the bytes already gathered.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return static_cast<std::int32_t>(v);
}

// A record string field as UTF-8.
std::string Str(const std::string& rec, std::size_t at) {
  // The first byte holds the length, and only that many bytes after it are text; the rest of the
  // field is padding the caller does not see.
  return RecTextToUtf8(rec.substr(at + 1, static_cast<unsigned char>(rec[at])));
}

// Requests travel as raw frames, so the tests see what the server answers without the client
// library in between. Two ways lead to the data: the socket helpers go through the server and its
// sign-in, while Exec and store_ work on the data file directly.
class WorkstationServerTest : public ServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateWorkstationSchema(store, err)) << err;
    ASSERT_TRUE(SeedWorkstationDemo(store, false, err)) << err;
    // The last argument is the same 1000 that SetUp puts into opt_.hashIterations, and the user
    // store below gets it too; keep the three equal.
    ASSERT_TRUE(SetDemoPasswords(store, {{"supplier1", "s1-secret"}, {"supplier2", "пароль"}, {"admin", "a"}},
                                 "guest", "g-secret", err, 1000))
        << err;
    // A registered user besides the guest, which the sign-in test needs to send a user statement
    // from a session that is not the guest's.
    ASSERT_TRUE(TUserStore(store, 1000).AddUser("supplier9", "x", err));
  }
  void SetUp() override {
    ServerTest::SetUp();
    // Set before StartServer, so that the server starts with it.
    opt_.hashIterations = 1000;
    StartServer();
    Open(m_, r_);
    // In the replies used here offset 4 carries the result, such as a handle, and offset 98 the
    // error code; a handle of 0 means failure.
    db_ = Connect(m_, "SUPPLY", "IVANOV", "secret").I32(4);
    ASSERT_NE(db_, 0);
    std::int32_t err = 0;
    // A second connection to the file the running server uses, for looking at rows and running
    // statements without a frame.
    ASSERT_TRUE(store_.Open(opt_.dataFile, err));
  }
  void TearDown() override {
    // The sockets and this connection to the data file are closed before the base class takes down
    // what they depend on.
    m_.Close();
    r_.Close();
    store_.Close();
    ServerTest::TearDown();
  }
  RawFrame Ask(const RawFrame& f, const std::string& tail = {}) {
    RawFrame r;
    EXPECT_TRUE(s_->Send(f, tail));
    // Reads the reply frame only. Where a reply is followed by data, the caller must fetch those
    // bytes with RecvBytes before the next request, or the next reply would be read from the
    // middle of them.
    EXPECT_TRUE(s_->Recv(r));
    return r;
  }
  // Opens a SELECT with a structure of no fields, so that the server's own structure shows.
  std::int32_t OpenCursor(const std::string& sel, std::int32_t* err = nullptr, std::int32_t db = 0) {
    // The statement goes between double quotes unescaped. A db of 0 means the fixture's own
    // session, so the guest tests must pass their handle as well as switch s_.
    std::string text = "v1," + std::to_string(db ? db : db_) + ",?,\"" + sel + "\",0,{SUPPLY,ANY,0,0,0,[]}";
    RawFrame r = Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text);
    if (err) *err = r.I32(98);
    return r.I32(4);
  }
  bool Params(std::int32_t c, const std::string& text) {
    // Only the low byte of the answer is the yes or no, so the rest is masked off. Values are
    // separated by commas and strings stand in single quotes, as in "100,1" or "'supplier1'".
    return Ask(RawFrame(58).I32(86, c).I32(74, static_cast<std::int32_t>(text.size())), text).I32(4) & 0xFF;
  }
  std::int32_t Count(std::int32_t c) { return Ask(RawFrame(26).I32(86, c)).I32(4); }
  // As used in these tests, mode 0 with n 0 takes the first row and mode 2 moves n rows on from
  // the current one. The caller states the record size z, which must be that of the cursor's row.
  bool Fetch(std::int32_t c, std::int32_t mode, std::int64_t n, std::string& rec, std::int32_t z) {
    RawFrame r;
    EXPECT_TRUE(s_->Send(RawFrame(25).I32(86, c).I32(78, mode).I64(90, n).I32(74, z)));
    EXPECT_TRUE(s_->Recv(r));
    // Read before the result is looked at: the record's bytes follow the reply even when there is
    // no row, and left unread they would put the stream out of step.
    EXPECT_TRUE(s_->RecvBytes(static_cast<std::size_t>(z), rec));
    return r.I32(4) & 0xFF;
  }
  bool Structure(std::int32_t c, FISA& fi) {
    // The reply gives the length of the text at offset 74, and the text follows the frame. After
    // success the caller releases the structure's domains with FreeFisaDomains.
    RawFrame f = Ask(RawFrame(77).I32(74, c));
    std::string text, message;
    return s_->RecvBytes(static_cast<std::size_t>(f.I32(74)), text) && FisaFromText(text, fi, message);
  }
  // Command 42 on a socket and database, inside a transaction of its own; the server's error.
  std::int32_t Exec42(RawSocket& s, std::int32_t db, const std::string& text) {
    RawFrame r;
    EXPECT_TRUE(s.Send(RawFrame(35).I32(4, db)));
    EXPECT_TRUE(s.Recv(r));
    // The transaction's number comes back at offset 90 and has to go into both the statement's
    // frame and the closing one.
    std::int64_t t = r.I64(90);
    EXPECT_TRUE(s.Send(RawFrame(42).I32(4, db).I64(90, t).I32(82, static_cast<std::int32_t>(text.size())), text));
    EXPECT_TRUE(s.Recv(r));
    std::int32_t err = r.I32(98);
    // A failed statement ends its transaction with 37, a successful one with 36. The error
    // returned is that of command 42; the reply to the closing frame is received only to keep the
    // stream in step.
    EXPECT_TRUE(s.Send(RawFrame(err ? 37 : 36).I32(4, db).I64(90, t)));
    RawFrame end;
    EXPECT_TRUE(s.Recv(end));
    return err;
  }
  // Runs a statement text as command 42 does: translated, then executed.
  std::int64_t Exec(const std::string& text, std::int32_t& err) {
    TCatalog cat(store_);
    TSqlText t;
    // Stays -1 when the translation refuses the text, which tells a refusal apart from a statement
    // that ran and matched no row (0).
    std::int64_t changes = -1;
    if (TranslateSql(text, t, err, &cat)) store_.Run(t.sql, t.Bindings({}), err, nullptr, nullptr, &changes);
    return changes;
  }

  RawSocket m_, r_;
  RawSocket* s_ = &m_;  // the main socket the requests go on
  std::int32_t db_ = 0;
  TSqlStore store_;
};

TEST_F(WorkstationServerTest, EveryWindowTextOpensInItsRowLayout) {
  const std::string X = "S255 S32";  // a way and a file mask
  struct Case {
    const char* type;
    std::string sel, params;
    std::string layout;
    int size, rows;
  };
  // The size is the sum of the layout's fields. For DKLSRCMD, "C L L S16 S16 S255 B M" is 1 + 4 +
  // 4 + 17 + 17 + 256 + 1 + 4 = 304.
  const Case cases[] = {
      {"sListLIC", kAccounts, "'supplier1'", "L S64 S64 Y L L L B M M", 156, 1},
      {"DKLSRCMD", kCommand, "1", "C L L S16 S16 S255 B M", 304, 0},
      {"sSETSEL", kSettings, "100",
       "L B L S128 S128 B S255 D B S255 S150 B Y " + X + " Y X L Z Z B Y " + X + " M I X Z B " + X + " Z B B " + X +
           " " + X + " S255 S255 X Z Z B " + X + " S255 S255 X Z",
       3537 + 2 * 129, 1},
      {"sCLTSELLIST", kBuyers, "100",
       "L B B B S32 S100 S20 S32 S100 L L S100 B *6 S255 L S128 S20 L L D D B L S32 S32 S32", 949, 6},
      {"sCLTSELLIST", kBuyer, "3", "L B B B S32 S100 S20 S32 S100 L L S100 B *6 S255 L S128 S20 L L D D B L S32 S32 S32",
       949, 1},
      {"sCLTSELPRLLIST", kAssigned, "100,1", "L L S32 L D D L S32 S32 B B S32 Y S60 L L S100 M M", 345, 1},
      {"sCLTSELPRLBLIST", SqlPriceLines(), "2", "L S32 S128 S80 D D T D D S32 B D *199", 1909, 300},
      {"sCLTSELORDLIST", kOrders, "100", "L L M M S100 L L L L S255 S32 S255 F S255 L S128 S20", 1092, 40},
      {"sCLTSELORDLIST", kBuyerOrders, "100,1", "L L M M S100 L L L L S255 S32 S255 F S255 L S128 S20", 1092, 7},
      {"sCLTSELORDBLIST", kOrderLines, "12", "L L S32 S128 S80 T L D D B", 276, 5},
      {"sCLTSELEPDLIST", kInvoices, "100",
       "L L L S32 L L S100 S100 L S16 T F F F M M S60 W W S50 S50 S255 L S128 S20 S100 S32 S100 L S255 L S128", 1505,
       25},
      {"sCLTSELEPDLIST", kRefusals, "100",
       "L L L S32 L L S100 S100 L S16 T F F F M M S60 W W S50 S50 S255 L S128 S20 S100 S32 S100 L S255 L S128", 1505,
       10},
      {"sCLTSELEPDLIST", kBuyerInvoices, "100,1",
       "L L L S32 L L S100 S100 L S16 T F F F M M S60 W W S50 S50 S255 L S128 S20 S100 S32 S100 L S255 L S128", 1505,
       5},
      {"sCLTSELEPDLIST", kBuyerRefusals, "100,3",
       "L L L S32 L L S100 S100 L S16 T F F F M M S60 W W S50 S50 S255 L S128 S20 S100 S32 S100 L S255 L S128", 1505,
       2},
      {"sCLTSELEPDBLIST", kDocLines, "30", "L S32 S128 S80 L L F *12 B S14 B", 320, 2},
      {"sCLTLIST", kCentral, "", "L S255 L S128 S20", 414, 12},
      {"sPRLLIST", kPriceLists, "100", "L L L S32 B B S32 S32 B", 114, 2},
  };
  for (const Case& c : cases) {
    // Traces the last 40 characters, where texts of the same type differ. The text must be at
    // least that long, or the subtraction would wrap and substr throw.
    SCOPED_TRACE(c.type + std::string(" ") + c.sel.substr(c.sel.size() - 40));
    std::int32_t err = 0;
    std::int32_t h = OpenCursor(c.sel, &err);
    ASSERT_NE(h, 0) << err;
    if (!c.params.empty()) {
      ASSERT_TRUE(Params(h, c.params));
    }
    EXPECT_EQ(Count(h), c.rows);
    FISA fi;
    ASSERT_TRUE(Structure(h, fi));
    auto want = Layout(c.layout);
    std::vector<std::string> names = ResultNames(c.sel);
    // Stops the test on a mismatch, because the loop below uses one index for the fields, the
    // names and the layout.
    ASSERT_EQ(fi.paf.size(), want.size());
    ASSERT_EQ(names.size(), want.size());
    EXPECT_EQ(fi.siz, c.size);
    // Field offsets count from 1 and leave no gaps: in the command row C lies at 1, the first L at
    // 2, the second at 6 and the first S16 at 10. A fetched record is indexed from 0, so the same
    // field is one lower there.
    std::uint16_t at = 1;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const FIPRA& f = fi.paf[i];
      EXPECT_EQ(f.tit, names[i]);
      EXPECT_EQ(f.tfbs, want[i].first) << f.tit;
      EXPECT_EQ(f.lenf, want[i].second) << f.tit;
      EXPECT_EQ(f.ofset, at) << f.tit;
      at = static_cast<std::uint16_t>(at + f.lenf);
    }
    // Cast rows carry no key; plain column rows keep their table's kinds.
    bool casts = c.sel.find("CAST(") != std::string::npos;
    // The key is the 1-based position of the first Kyy column, and 0 stands for none, which is
    // also what a row built with casts must report.
    std::uint16_t key = 0;
    for (std::size_t i = 0; i < names.size() && !key && !casts; ++i)
      if (names[i] == "Kyy" || names[i] == "kyy") key = static_cast<std::uint16_t>(i + 1);
    EXPECT_EQ(fi.iem, key);
    // The command list is empty in the demo data, so there is nothing to fetch from it.
    if (c.rows) {
      std::string rec;
      ASSERT_TRUE(Fetch(h, 0, 0, rec, fi.siz));
    }
    FreeFisaDomains(fi);
    Ask(RawFrame(22).I32(74, h));
  }
}

TEST_F(WorkstationServerTest, RowsShowCaptionsEmptyPasswordsAndNoOtherSuppliersDocuments) {
  std::int32_t h = OpenCursor(kAccounts);
  ASSERT_TRUE(Params(h, "'supplier1'"));
  std::string rec;
  ASSERT_TRUE(Fetch(h, 0, 0, rec, 156));
  EXPECT_EQ(Le32(rec, 0), 1);
  EXPECT_EQ(Str(rec, 4), "supplier1");
  // The account row is L S64 S64 Y L L and so on: 4 + 65 puts the password at 69, and 65 + 1 + 4
  // more bring pCLT to 139. The whole field is compared, length byte and padding included, so no
  // remains of a password can hide behind a zero length.
  EXPECT_EQ(rec.substr(69, 65), std::string(65, '\0'));  // Pas: always empty
  EXPECT_EQ(Le32(rec, 139), 100);                        // pCLT
  // "=" on the login is exact.
  ASSERT_TRUE(Params(h, "'Supplier1'"));
  EXPECT_EQ(Count(h), 0);
  std::int32_t err = 0;
  // A negative result means the statement never ran; writing the password column is turned down
  // already in the translation.
  EXPECT_LT(Exec("update ListLICBas set Pas='x' where Kyy=1", err), 0);
  EXPECT_NE(err, 0);

  // Status and type columns read as their captions; the type's ordinal as a byte.
  h = OpenCursor(kInvoices);
  ASSERT_TRUE(Params(h, "100"));
  ASSERT_TRUE(Fetch(h, 0, 0, rec, 1505));
  EXPECT_EQ(Le32(rec, 0), 25);
  // In the layout three L, S32 and two L come first: 12 + 33 + 8 = 53.
  EXPECT_EQ(Str(rec, 53), "Повторная обработка");  // STSEPD 1
  EXPECT_EQ(Str(rec, 300), "Накладная");            // sTYPEPD
  h = OpenCursor(kAssigned);
  ASSERT_TRUE(Params(h, "100,2"));
  ASSERT_TRUE(Fetch(h, 0, 0, rec, 345));
  // The terms follow the layout field by field and add up to 166: the one-byte ordinal lies there
  // and its caption starts at 167.
  EXPECT_EQ(static_cast<unsigned char>(rec[4 + 4 + 33 + 4 + 8 + 8 + 4 + 33 + 33 + 1 + 1 + 33]), 1);  // nTYPPRL
  EXPECT_EQ(Str(rec, 4 + 4 + 33 + 4 + 8 + 8 + 4 + 33 + 33 + 1 + 1 + 33 + 1), "Несколько колонок цен");
  // Supplier 200's documents never reach 100's lists.
  h = OpenCursor(kOrders);
  ASSERT_TRUE(Params(h, "200"));
  EXPECT_EQ(Count(h), 3);
  ASSERT_TRUE(Params(h, "100"));
  // Walks the whole list, first row and then one step at a time, until Fetch answers no. The
  // offset is 117, after two L, two M and an S100.
  for (bool ok = Fetch(h, 0, 0, rec, 1092); ok; ok = Fetch(h, 2, 1, rec, 1092)) EXPECT_EQ(Le32(rec, 4 + 4 + 4 + 4 + 101), 100);

  // The settings' blobs come by name and row key, in 866 as stored.
  h = OpenCursor(kSettings);
  ASSERT_TRUE(Params(h, "100"));
  // The reply holds 1 at offset 78 on success and the blob's length at 74; the bytes follow the
  // frame and must be read off the socket.
  RawFrame r = Ask(RawFrame(85).I32(86, h).Text("SETORD").I64(90, 1));
  ASSERT_EQ(r.I32(78), 1) << r.I32(98);
  std::string blob;
  ASSERT_TRUE(m_.RecvBytes(static_cast<std::size_t>(r.I32(74)), blob));
  EXPECT_EQ(blob, Utf8ToRecText("Заявки: ord*.dbf"));
}

TEST_F(WorkstationServerTest, TheGridsFilterLikeAndSortRewritesOpen) {
  struct Case {
    // An empty filter or order leaves that rewrite out, and empty params leave the parameters
    // unsent.
    std::string base, filter, order;
    std::string params;
    int rows;
  };
  // Backslashes are doubled once for C++ and once for the server: '%\\\\%' is sent as '%\\%' and
  // looks for a single backslash, while "\\39" is sent as \39, the quote character by its code.
  const Case cases[] = {
      // The buyers' search fields (a quote typed in a field is matched literally).
      {kBuyers, "A.SLKAD   like '%K-00%' and A.SLULNAM like '%\xA0\xAF\xE2%'", "", "100", 2},
      {kBuyers, "A.SLULINN like '%\\39%'", "", "100", 0},
      {kBuyers, "", ".SLKAD desc", "100", 6},
      // The central list's look-up: number, INN, address (a backslash), name.
      {kCentral, "BUY.Kyy=13 and UL.INN   like '%631%' and BUY.FAdr like '%\\\\%' and UL.Nam   like '%\x87%'", "",
       "", 1},
      // A like-filter on a result name and on a column several tables have; a sort by a caption column.
      {kInvoices, "ULNAM like '%\xA0\xAF\xE2%'", ".sTYPEPD", "100", 9},
      {kInvoices, "SLKAD like '%K-002%'", ".NUMEPD desc", "100", 8},
      {kOrders, "Comm like '%\x91\xE0\xAE\xE7\xAD\xAE%'", ".TOTSUM", "100", 4},
      {kPriceLists, "", ".PRLNAM desc", "100", 2},
  };
  for (const Case& c : cases) {
    std::string sel = c.base;
    // The filter is merged first and the sort applied to the result, so the last cases of each
    // kind also show that a filtered text can still be sorted. [$ELECT] marks the place of the
    // base text.
    if (!c.filter.empty()) MergeSEL("select * from [$ELECT] where " + c.filter, c.base, sel);
    if (!c.order.empty()) {
      std::string sorted;
      ReOrderSEL(sel, c.order, sorted);
      sel = sorted;
    }
    // Shows the text from its first " where", or all of it when there is none; passing npos on to
    // substr would throw.
    SCOPED_TRACE(sel.substr(sel.find(" where") == std::string::npos ? 0 : sel.find(" where")));
    std::int32_t err = 0;
    std::int32_t h = OpenCursor(sel, &err);
    ASSERT_NE(h, 0) << err;
    if (!c.params.empty()) {
      ASSERT_TRUE(Params(h, c.params));
    }
    EXPECT_EQ(Count(h), c.rows);
  }
}

TEST_F(WorkstationServerTest, EveryStatementFormRuns) {
  std::int32_t err = 0;
  TSqlText call;
  // The leading space and the mixed case of "call" belong to the test: both forms must be
  // recognised.
  ASSERT_TRUE(TranslateSql(" CALL SET_TRANSACTION(NoSQLTime+)", call, err));
  EXPECT_TRUE(RunCall(call, err));
  ASSERT_TRUE(TranslateSql("call Close_Form_Client(3)", call, err));
  EXPECT_TRUE(RunCall(call, err));
  // An unknown procedure passes the translation, as it is a well-formed call; it is RunCall that
  // refuses it.
  ASSERT_TRUE(TranslateSql("call DROP_EVERYTHING(1)", call, err));
  EXPECT_FALSE(RunCall(call, err));
  EXPECT_EQ(err, kErrSyntax);

  EXPECT_EQ(Exec(" INSERT INTO DKLSRCMDd (tag,param,wait,mom,srv) VALUES "
                 "('RESENDORD2','ORDKEY=12;',FALSE,'5.03.2021 9:07:05','DUSKOCMD')",
                 err),
            1)
      << err;
  std::vector<TSqlRow> rows;
  ASSERT_TRUE(store_.Run("select KYY, MOM, SRV, WAIT from DKLSRCMDd", {}, err, &rows));
  ASSERT_EQ(rows.size(), 1u);
  // The moment was sent as '5.03.2021 9:07:05', day first and without leading zeros; it is stored
  // year first and padded, so that text order is time order.
  EXPECT_EQ(rows[0][1].s, "2021-03-05 09:07:05");
  EXPECT_EQ(rows[0][2].s, "DUSKOCMD");
  EXPECT_EQ(rows[0][3].i, 0);
  EXPECT_EQ(Exec(" Update LISTHEADORDBas set STSORD=5 where kyy=12", err), 1);
  EXPECT_EQ(Exec(" Update LISTHEADEPDBas set STSEPD=1 where kyy=12", err), 1);
  // The existence tests: a row count with nothing changed.
  EXPECT_EQ(Exec(" Update LISTCLTSELBas set yON=yON where pSELID=100 and Kyy<>2 and SLKAD='K-002'", err), 1);
  // The two conditions on pBUYID exclude each other, so the count must be 0 whatever the rows
  // hold.
  EXPECT_EQ(Exec(" Update LISTCLTSELBas set yON=yON where pSELID=100 and Kyy<>4 and pBUYID<>0 and pBUYID=0", err), 0);
  // A backslash and a decimal number stand for a character by its code: U\39\49 is stored as U'1.
  // A doubled backslash stands for itself, so the address becomes a\b. The same date text goes
  // into a moment column and a text column and must be converted only in the first.
  EXPECT_EQ(Exec(" Update LISTCLTSELBas set yON=TRUE,yHdFl=FALSE,mUpd='5.03.2021 9:07:05',pSELID=100,SLULCOD='U\\39\\49',SLULNam='\x8E\x8E\x8E',SLULINN='1.02.2003',SLKAD='K-9',SLFAdr='a\\\\b',COMM='',pBUYID=18 where kyy=4",
                 err),
            1);
  ASSERT_TRUE(store_.Run("select SLULCOD, SLULNAM, SLULINN, SLFADR, mUpd from LISTCLTSELBas where Kyy=4", {}, err, &rows));
  EXPECT_EQ(rows.back()[0].s, "U'1");
  EXPECT_EQ(rows.back()[1].s, "ООО");
  EXPECT_EQ(rows.back()[2].s, "1.02.2003");  // a text column keeps a date-like text
  EXPECT_EQ(rows.back()[3].s, "a\\b");
  EXPECT_EQ(rows.back()[4].s, "2021-03-05 09:07:05");
  EXPECT_EQ(Exec(" Insert into LISTCLTSELBas (yON,yHdFl,mUpd,pSELID,SLULCOD,SLULNam,SLULINN,SLKAD,SLFAdr,COMM,pBUYID) "
                 "VALUES (TRUE,FALSE,'5.03.2021 9:07:05',100,'U','N','I','K-10','F','',0)",
                 err),
            1);
  // SQLite keeps the last row number per connection, so this works only because Exec ran the
  // insert on store_ too. The number, 9, is the buyer used by the next insert.
  std::int64_t buyer = sqlite3_last_insert_rowid(store_.Handle());
  EXPECT_EQ(buyer, 9);
  EXPECT_EQ(Exec(" Insert Into LISTCLTPRLBas (pSELID,pCLTSEL,pPRL,ORDMINSUM,NAC,yDemo) VALUES "
                 "(100,9,3,1500.000000000000000,10.000000000000000,FALSE)",
                 err),
            1);
  EXPECT_EQ(Exec(" Update LISTCLTPRLBas set pPRL=2,ORDMINSUM=1500.000000000000000,NAC=10.000000000000000,yDemo=FALSE "
                 "where kyy=5",
                 err),
            1);
  // The workstation writes Delete without FROM, which SQLite itself does not accept; the
  // translation has to supply it.
  EXPECT_EQ(Exec(" Delete LISTCLTPRLBas where Kyy=5", err), 1);
  EXPECT_EQ(Exec(" Delete LISTCLTPRLBas where pCLTSEL=1", err), 1);
  EXPECT_EQ(Exec(" Delete LISTCLTSELBas where kyy=1", err), 1);
  EXPECT_EQ(Exec(" DELETE DKLSRCMDd where kyy=1", err), 1);
}

TEST_F(WorkstationServerTest, TheServerDecidesTheSignIn) {
  // The guest reads accounts (passwords empty) and nothing else, and changes nothing.
  RawSocket gm, gr;
  Open(gm, gr);
  RawFrame c = Connect(gm, "SUPPLY", "guest", "g-secret");
  std::int32_t guestDb = c.I32(4);
  ASSERT_EQ(c.I32(98), 0);
  // The cursor helpers send on s_, so it is switched together with the guest's handle and set back
  // afterwards.
  s_ = &gm;
  std::int32_t err = 0;
  std::int32_t h = OpenCursor(kAccounts, &err, guestDb);
  ASSERT_NE(h, 0) << err;
  ASSERT_TRUE(Params(h, "'supplier1'"));
  EXPECT_EQ(Count(h), 1);
  std::string rec;
  ASSERT_TRUE(Fetch(h, 0, 0, rec, 156));
  EXPECT_EQ(rec.substr(69, 65), std::string(65, '\0'));
  // A handle of 0 with a syntax error: for the guest the orders' text is refused at opening,
  // before a parameter is sent.
  EXPECT_EQ(OpenCursor(kOrders, &err, guestDb), 0);
  EXPECT_EQ(err, kErrSyntax);
  s_ = &m_;

  // The user statements, as the guest sends them (and once as a supplier of its own).
  RawSocket om, orr;
  Open(om, orr);
  // This session gives the answer 335 below: the same correct statement that the guest may send is
  // refused to a registered supplier.
  std::int32_t otherDb = Connect(om, "SUPPLY", "supplier9", "x").I32(4);
  struct Case {
    std::string text;
    bool guest;
    std::int32_t want;
  };
  const std::string pw2 = "пароль"_w;  // a password literal is 1251 text, as the connect sends it
  // The order matters, since the cases share the server's state. For supplier1 a correct ALTER
  // USER answers 200 until CREATE USER has run, then 0, and a second CREATE USER answers 105. A
  // wrong password gives 102, while an account that does not match the key, is reserved or is
  // switched off gives 101.
  const Case cases[] = {
      {"ALTER USER 'supplier1' PASSWORD 'wrong' TAG 1", true, 102},
      {"ALTER USER 'nobody' PASSWORD 's1-secret' TAG 1", true, 101},
      {"ALTER USER 'supplier1' PASSWORD 's1-secret' TAG 2", true, 101},   // another account's key
      {"ALTER USER 'supplier2' PASSWORD 's1-secret' TAG 2", true, 102},   // another login's password
      {"ALTER USER 'admin' PASSWORD 'a' TAG 4", true, 101},               // reserved
      {"ALTER USER 'blocked' PASSWORD 'x' TAG 5", true, 101},             // switched off
      {"ALTER USER 'nosettings' PASSWORD '' TAG 3", true, 102},           // no password set
      {"ALTER USER 'supplier1' PASSWORD 's1-secret' TAG 1", false, 335},  // only the guest
      {"ALTER USER 'supplier1' PASSWORD 's1-secret' TAG 1", true, 200},   // no user yet
      {"CREATE USER 'supplier1' PASSWORD 's1-secret' MULTIREG False TAG 1", true, 0},
      {"ALTER USER 'supplier1' PASSWORD 's1-secret' TAG 1", true, 0},
      {"CREATE USER 'supplier1' PASSWORD 's1-secret' MULTIREG False TAG 1", true, 105},
      {"ALTER USER 'supplier2' PASSWORD '" + pw2 + "' TAG 2", true, 200},
      {"CREATE USER 'supplier2' PASSWORD '" + pw2 + "' MULTIREG False TAG 2", true, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(k.guest ? Exec42(gm, guestDb, k.text) : Exec42(om, otherDb, k.text), k.want) << k.text;
  // The guest changes no table.
  EXPECT_EQ(Exec42(gm, guestDb, " Update LISTHEADORDBas set STSORD=5 where kyy=12"), kErrSyntax);
  // The supplier connects after its registration, with the typed password only.
  RawSocket sm, sr;
  Open(sm, sr);
  // The refused attempt leaves the socket usable: the next Connect goes over the same one.
  EXPECT_EQ(Connect(sm, "SUPPLY", "supplier1", "wrong").I32(98), 102);
  RawFrame own = Connect(sm, "SUPPLY", "supplier1", "s1-secret");
  ASSERT_EQ(own.I32(98), 0);
  // Its session reads its own account row by the login alone.
  s_ = &sm;
  h = OpenCursor(kAccounts, &err, own.I32(4));
  ASSERT_TRUE(Params(h, "'supplier1'"));
  EXPECT_EQ(Count(h), 1);
  // Back to the fixture's socket, as sm ends with this test.
  s_ = &m_;
  EXPECT_EQ(Connect(sm, "SUPPLY", "supplier2", "пароль"_w).I32(98), 0);
  // No CREATE USER was sent for this login, so there is no user to connect as, even with the empty
  // password it has.
  EXPECT_EQ(Connect(sm, "SUPPLY", "nosettings", "").I32(98), 101);
}

TEST_F(WorkstationServerTest, TheApplicationSideMarksCommandsDone) {
  std::int32_t err = 0;
  for (const char* cmd : {"('RESENDORD2','ORDKEY=12;',FALSE,'5.03.2021 9:07:05','DUSKOCMD')",
                          "('GETINV2','INVKEY=3;',FALSE,'5.03.2021 9:07:05','Qoz')",
                          "('GETPLLIST2','SELKEY=100;',FALSE,'5.03.2021 9:07:05','Qoz')"})
    ASSERT_EQ(Exec(std::string(" INSERT INTO DKLSRCMDd (tag,param,wait,mom,srv) VALUES ") + cmd, err), 1);
  // Sets the order to the status the window's action gives it, so that the change made by the
  // application side can be seen below.
  ASSERT_EQ(Exec(" Update LISTHEADORDBas set STSORD=5 where kyy=12", err), 1);
  int done = 0;
  ASSERT_TRUE(RunApplicationCommands(store_, done, err)) << err;
  EXPECT_EQ(done, 3);
  ASSERT_TRUE(RunApplicationCommands(store_, done, err));
  // The second run finds nothing, so commands already marked done are not carried out twice.
  EXPECT_EQ(done, 0);
  std::int32_t h = OpenCursor(kCommand);
  ASSERT_TRUE(Params(h, "1"));
  std::string rec;
  ASSERT_TRUE(Fetch(h, 0, 0, rec, 304));
  // The first field of the command row is a single character, here the mark of a finished command.
  EXPECT_EQ(rec[0], '*');
  // The order's status moved on from "re-export asked".
  h = OpenCursor(kOrders);
  ASSERT_TRUE(Params(h, "100"));
  ASSERT_TRUE(Fetch(h, 0, 0, rec, 1092));
  // Supplier 100 has orders 1 to 40 and the first row is 40, so moving on by 40 - 12 = 28 rows
  // reaches order 12.
  ASSERT_TRUE(Fetch(h, 2, 40 - 12, rec, 1092));  // newest first
  EXPECT_EQ(Le32(rec, 0), 12);
  EXPECT_EQ(Str(rec, 16), "Выгружена поставщику");
  // The name is found whatever its letter case and wherever it stands among the parameters.
  EXPECT_EQ(CommandParam("A=1;ORDKEY=12;", "ordkey"), "12");
}

}  // namespace
