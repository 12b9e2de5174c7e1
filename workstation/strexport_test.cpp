// The structure export against turvsqld's catalogue: the ALTER STRUCTURE of a
// changed structure, the CREATE texts of new structures and tables, the index
// and table-space rules, and the application server's declarations through
// the creator list.
#include "workstation/strexport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbclient/wire/sqldialect.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "localdata/frames.h"
#include "server/hooks.h"
#include "server/strucat.h"
#include "workstation/aplserv.h"
#include "workstation/connect.h"
#include "workstation/rowtypes.h"
#include "workstation/sqlobjs.h"
#include "testing/workstation/wstest.h"

namespace {

struct Field {
  const char* name;
  FINBAT type;
  std::uint16_t len;
  LOGBAT kind = lbtNONE;
};

FISA Structure(const char* name, std::initializer_list<Field> fields) {
  FISA x;
  x.tit = name;
  for (const Field& f : fields) AppendRecordField(x, f.name, f.type, f.len, f.kind);
  FixRecordKey(x);
  return x;
}

// A field's definition as the statements write it.
std::string Definition(const FISA& x, std::size_t i) {
  std::string t;
  SqlTypeName(x.paf[i], t);
  return t;
}

// The program's GOODS; the server knows an older and a newer description.
FISA Goods() {
  return Structure("GOODS", {{"Kyy", fbtLint, 4, lbtKEY},
                             {"Code", fbtStrn, 9},
                             {"Name", fbtStrn, 41},
                             {"Note", fbtMemo, 8},
                             {"Pic", fbtBlob, 8},
                             {"Price", fbtDoub, 8},
                             {"Added", fbtLint, 4},
                             {"Gone", fbtLint, 0}});
}

class StructureExportTest : public WsServerTest {
 protected:
  void SetUpData(TSqlStore& store) override {
    WsServerTest::SetUpData(store);
    std::int32_t err = 0;
    ASSERT_TRUE(PrepareStructureCatalog(store, err)) << err;
    const FISA older = Structure("GOODS", {{"KYY", fbtLint, 4, lbtKEY}, {"PRICE", fbtDoub, 8}});
    const FISA newer = Structure("GOODS", {{"KYY", fbtLint, 4, lbtKEY},
                                           {"NAME", fbtStrn, 21},
                                           {"NOTE", fbtInt8, 8, lbtMEMOF},
                                           {"PIC", fbtInt8, 8, lbtBLOBS},
                                           {"OLDCOL", fbtLint, 4},
                                           {"PRICE", fbtDoub, 8},
                                           {"STAMP", fbtDaTi, 4, lbtMOMEDT}});
    const FISA same = Structure("PLAIN", {{"KYY", fbtLint, 4, lbtKEY}, {"N", fbtStrn, 11}});
    for (const FISA* x : {&older, &newer, &same}) ASSERT_TRUE(RecordServerStructure(store, *x, err)) << err;
    ASSERT_TRUE(RecordServerStructure(store, *AplServType("DKLSRCMD"), err)) << err;
  }
  void SetUp() override {
    // The creator list first, so that the application server registers its creator in it.
    InitSQLObjCreators();
    InitAplServ();
    WsServerTest::SetUp();
    // The export's log file lies in the current folder.
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    cat_ = std::make_unique<TSrvCatalogue>(conn_, "SUPPLY");
    ctx_ = std::make_unique<ExportContext>(conn_, *cat_);
    SetExportLogHooks([this](const std::string& l) { lines_.push_back(l); }, nullptr);
  }
  void TearDown() override {
    SetExportLogHooks(nullptr, nullptr);
    SetExportMode(0);
    SetExportContext(nullptr);
    ClearDeclaredTables();
    ctx_.reset();
    cat_.reset();
    std::filesystem::current_path(home_);
    WsServerTest::TearDown();
    DoneAplServ();
    DoneSQLObjCreators();
  }
  std::string Of(TObjeList& tree, const char* child, const char* param) {
    return tree.EsGibtObjek(child) ? tree.GetObjek(child)->GetValue(param) : "<none>";
  }
  std::string Index(const char* table, const char* index) {
    TObjeList* t = ctx_->tables.GetObjek(table)->GetObjek("I");
    return t->EsGibtObjek(index) ? t->GetObjek(index)->GetValue("new") : "<none>";
  }

  std::unique_ptr<TSrvCatalogue> cat_;
  std::unique_ptr<ExportContext> ctx_;
  std::vector<std::string> lines_;
  std::filesystem::path home_;
};

TEST_F(StructureExportTest, StructuresAreComparedWithTheNewestServerDescription) {
  const FISA goods = Goods();
  const FISA first = Structure("PLAIN", {{"Lead", fbtByte, 1}, {"Kyy", fbtLint, 4, lbtKEY}, {"N", fbtStrn, 11}});
  const FISA fresh = Structure("Orders", {{"Kyy", fbtLint, 4, lbtKEY}, {"Num", fbtStrn, 17}, {"Sum", fbtDoub, 8}});
  ExportStructureSQL(*ctx_, goods);
  ExportStructureSQL(*ctx_, first);
  ExportStructureSQL(*ctx_, fresh);
  // NAME's length differs; NOTE and PIC are the server's memo and blob
  // references; STAMP is a moment kept as a date-time; ADDED comes after
  // the last server field matched before it; OLDCOL and STAMP are unused.
  EXPECT_EQ(Of(ctx_->structures, "GOODS", "alt"),
            "ALTER STRUCTURE GOODS (ADD " + Definition(goods, 1) + " AFTER KYY,MODIFY " + Definition(goods, 2) +
                ",ADD " + Definition(goods, 6) + " AFTER PRICE,DROP OLDCOL,DROP STAMP)");
  EXPECT_EQ(Of(ctx_->structures, "GOODS", "key"), "KYY");
  EXPECT_EQ(Of(ctx_->structures, "GOODS", "new"), "");
  EXPECT_EQ(Of(ctx_->structures, "PLAIN", "alt"), "ALTER STRUCTURE PLAIN (ADD " + Definition(first, 0) + " FIRST)");
  EXPECT_EQ(Of(ctx_->structures, "ORDERS", "new"),
            "CREATE STRUCTURE Orders (" + Definition(fresh, 0) + "," + Definition(fresh, 1) + "," +
                Definition(fresh, 2) + ")");
  EXPECT_EQ(Of(ctx_->structures, "ORDERS", "key"), "KYY");
  // Compared once per export.
  ExportStructureSQL(*ctx_, Structure("GOODS", {{"Kyy", fbtLint, 4, lbtKEY}}));
  EXPECT_NE(Of(ctx_->structures, "GOODS", "alt").find("MODIFY"), std::string::npos);
}

// A server description read in part would make statements that add or drop
// what the server has: the export is marked failed and its log says why.
TEST_F(StructureExportTest, ADescriptionThatCannotBeReadWholeFailsTheExport) {
  TFault refused = TFault::Patch(rcmFrameCursor, 4, 0);
  refused.skip = 1;  // the structure's newest key comes, its fields do not
  srv_.Hooks().Arm(refused);
  ExportStructureSQL(*ctx_, Goods());
  EXPECT_EQ(Of(ctx_->structures, "GOODS", "alt"), "");
  EXPECT_TRUE(ctx_->error);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "SUPPLY: " + cp1251::Utf8To1251("Ошибка [526]: ") + ErrorText(kScanMoveFailed) + " [GOODS]");
  // The catalogue's list of structures: refused at its first frame, and at its second.
  for (int skip : {0, 1}) {
    SCOPED_TRACE(skip);
    refused.skip = skip;
    srv_.Hooks().Arm(refused);
    TSrvCatalogue cat(conn_, "SUPPLY");
    EXPECT_EQ(cat.ReadError(), kScanMoveFailed);
    EXPECT_EQ(lines_.back(), "SUPPLY: " + cp1251::Utf8To1251("Ошибка [526]: ") + ErrorText(kScanMoveFailed));
  }
  EXPECT_EQ(cat_->ReadError(), 0);
}

TEST_F(StructureExportTest, AMatchingStructureGivesNoAlter) {
  ExportStructureSQL(*ctx_, Structure("PLAIN", {{"Kyy", fbtLint, 4, lbtKEY}, {"N", fbtStrn, 11}}));
  ExportStructureSQL(*ctx_, *AplServType("DKLSRCMD"));
  EXPECT_EQ(Of(ctx_->structures, "PLAIN", "alt"), "");
  EXPECT_EQ(Of(ctx_->structures, "DKLSRCMD", "alt"), "");
  EXPECT_EQ(Of(ctx_->structures, "DKLSRCMD", "new"), "");
}

TEST_F(StructureExportTest, NewTablesTheirIndexesAndTableSpaces) {
  const FISA orders = Structure("ORDERS", {{"Kyy", fbtLint, 4, lbtKEY}, {"Num", fbtStrn, 17}});
  ExportStructureSQL(*ctx_, orders);
  struct Case {
    const char* table;
    const char* cluster;
    std::vector<std::string> keys, names;
    bool slave, temporary;
    const char* created;  // the CREATE TABLE text
    const char* keyIndex;  // "<none>" when the key has an index of its own
    const char* alter;
    bool error;
  };
  const Case cases[] = {
      {"ORD1", "[MAIN]", {"", "num"}, {"", "NUM"}, false, false,
       "CREATE TABLE ORD1 STRUCTURE ORDERS TABLESPACE MAIN PCTFREE 10 PCTUSED 40 INITPAGES 1 FREELISTS 1",
       "CREATE INDEX KeyIndex ON ORD1 (KYY) TABLESPACE MAIN PCTFREE 50 PCTUSED 50", "", false},
      {"ORD2", "[ord2.blk,DATA]", {"", "kyy\\S=IDX"}, {"", "BYKEY"}, true, false,
       "CREATE TABLE ORD2 STRUCTURE ORDERS TABLESPACE DATA PCTFREE 10 PCTUSED 40 INITPAGES 1 FREELISTS 1", "<none>",
       "ALTER TABLE ORD2 DIRECTION SLAVE RELSCHECK FALSE", false},
      {"ORD3", "[]", {""}, {""}, false, true,
       "CREATE TEMPORARY TABLE ORD3 STRUCTURE ORDERS TABLESPACE TTSDEF PCTFREE 10 PCTUSED 40 INITPAGES 1 FREELISTS 1",
       "<none>", "", false},
      {"ORD4", "[]", {""}, {""}, false, false,
       "CREATE TABLE ORD4 STRUCTURE ORDERS TABLESPACE  PCTFREE 10 PCTUSED 40 INITPAGES 1 FREELISTS 1",
       "CREATE INDEX KeyIndex ON ORD4 (KYY) TABLESPACE  PCTFREE 50 PCTUSED 50", "", true},
      {"ORD5", "MAIN", {""}, {""}, false, false, "", "<none>", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    ctx_->error = false;
    lines_.clear();
    ExportTableSQL(*ctx_, c.table, c.cluster, c.keys, c.names, c.slave, c.temporary, "ORDERS");
    EXPECT_EQ(Of(ctx_->tables, c.table, "new"), c.created);
    EXPECT_EQ(Index(c.table, "KeyIndex"), c.keyIndex);
    EXPECT_EQ(Of(ctx_->tables, c.table, "alt"), c.alter);
    EXPECT_EQ(ctx_->error, c.error);
    if (c.error) {
      ASSERT_EQ(lines_.size(), 1u);
      EXPECT_EQ(lines_[0], "SUPPLY: " + cp1251::Utf8To1251("не задано TS для невременной таблицы [ORD4]"));
      std::ifstream log(dir_ + "/ExportObjSQL.txt");
      const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find(lines_[0]), std::string::npos);
    } else {
      EXPECT_TRUE(lines_.empty());
    }
  }
  EXPECT_EQ(Index("ORD1", "NUM"),
            "CREATE INDEX NUM ON ORD1 (NUM) TABLESPACE MAIN PCTFREE 50 PCTUSED 50 INITPAGES 1 FREELISTS 1");
  EXPECT_EQ(Index("ORD2", "BYKEY"),
            "CREATE INDEX BYKEY ON ORD2 (KYY) TABLESPACE IDX PCTFREE 50 PCTUSED 50 INITPAGES 1 FREELISTS 1");
}

TEST_F(StructureExportTest, TheApplicationServersTablesThroughTheCreatorList) {
  // The server lacks DKLSRSIGd; its DKLSRCMDd has an index on "srv" under another name.
  std::int32_t err = 0;
  ASSERT_TRUE(data_.Run("drop table DKLSRSIGd", {}, err)) << err;
  TTableDB cmd(GetTableCat(*cat_, "DKLSRCMDd"));
  cmd.SetTassa("SYSTEM2");
  TIndexeDB(cmd.Indexes()->GetObjek("CMDSRV")).SetKeyExpr("SRV");
  // Off: nothing is declared.
  for (const TObjCrtItem& c : SQLObjCreators()->Items()) EXPECT_FALSE(c.creator(conn_, c.module, 0, 0));
  EXPECT_EQ(ctx_->tables.FirstObjek(), nullptr);
  SetExportContext(ctx_.get());
  SetExportMode(1);
  ASSERT_EQ(SQLObjCreators()->Items().size(), 1u);
  const TObjCrtItem& aplserv = SQLObjCreators()->Items()[0];
  EXPECT_EQ(aplserv.module.str(), "APLSERV");
  EXPECT_TRUE(aplserv.creator(conn_, aplserv.module, 0, 0));
  EXPECT_EQ(DeclaredTables(), "KLTHRLSTd;DKLSRMSGd;DKLSRMSGt;DKLSRCMDd;DKLSRSIGd;");
  // Existing tables: only the indexes the server lacks.
  EXPECT_EQ(Of(ctx_->tables, "DKLSRCMDD", "new"), "");
  EXPECT_EQ(Index("DKLSRCMDd", "SRV"), "<none>");
  EXPECT_EQ(Index("DKLSRCMDd", "SKY"),
            "CREATE INDEX SKY ON DKLSRCMDd (srv+kyy) TABLESPACE SYSTEM2 PCTFREE 50 PCTUSED 50 INITPAGES 1 FREELISTS 1");
  EXPECT_EQ(Index("DKLSRMSGd", "NUM"),
            "CREATE INDEX NUM ON DKLSRMSGd (num) TABLESPACE  PCTFREE 50 PCTUSED 50 INITPAGES 1 FREELISTS 1");
  EXPECT_EQ(Of(ctx_->tables, "DKLSRMSGt", "new"), "");
  // The table turvsqld does not have, with an index for its key.
  EXPECT_EQ(Of(ctx_->tables, "DKLSRSIGd", "new"),
            "CREATE TABLE DKLSRSIGd STRUCTURE DKLSRSIG TABLESPACE SYSTEM2 PCTFREE 10 PCTUSED 40 INITPAGES 1 FREELISTS 1");
  EXPECT_EQ(Index("DKLSRSIGd", "KeyIndex"),
            "CREATE INDEX KeyIndex ON DKLSRSIGd (KYY) TABLESPACE SYSTEM2 PCTFREE 50 PCTUSED 50");
  // The structures: the one the server describes matches, the others are new.
  EXPECT_EQ(Of(ctx_->structures, "DKLSRCMD", "alt"), "");
  EXPECT_EQ(Of(ctx_->structures, "DKLSRMSG", "new").rfind("CREATE STRUCTURE DKLSRMSG (", 0), 0u);
  EXPECT_FALSE(ctx_->error);
}

}  // namespace
