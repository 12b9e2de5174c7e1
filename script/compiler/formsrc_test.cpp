// Data sources of form classes and their lookup buttons: the generated members
// printed as target text and compared with the shapes they must have (a grid
// bound to its source, the autonomous record with and without a primary key,
// the automatic grid, a second open merged into the first), the missing grid
// columns written as settings text, and the lookup-button handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/formsrc.h"
#include "script/compiler/nitrec.h"
#include "testing/script/compiler/fostest.h"
#include "testing/script/compiler/projtest.h"
#include "script/compiler/typytyp.h"
#include "script/core/builders.h"
#include "script/core/cis.h"
#include "script/core/fieldwalk.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/pastext.h"
#include "script/core/registry.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/fanout.h"
#include "script/core/useload.h"
#include "script/parser/lookup.h"

namespace {

// Main: the structure S (key ID, fields of several types, a nested record
// Addr), its alias Ali on table CLIENTS, the structure Town (key TID) that S's
// field Town links to, and the form class TF with its constructor made.
class SurTest : public ProjTest {
 protected:
  void SetUp() override {
    ProjTest::SetUp();
    town_ = Type("Town");
    Key(town_, "TID");
    s_ = Type("S");
    Key(s_, "ID");
    town = Field(s_, "Town", fbtLint);
    NewLIDDEC(town)->sru = BslStr(m_, "Town");
    Field(s_, "Name", fbtStrn);
    Field(s_, "Code", fbtChar);
    Field(s_, "Paid", fbtBool);
    Field(s_, "Day", fbtDate);
    Field(s_, "Note", fbtMemo);
    inner_ = Type("Addr");
    Field(inner_, "Street", fbtStrn);
    Field(inner_, "Zip", fbtLint);
    Field(s_, "Home", 0)->abt = inner_;
    QYENU* kind = As<QYENU>(AddOPR(m_, oprENU, &m_->fir, false, &m_->lst));
    QYDEC* k = Field(s_, "Kind", 0);  // shown elsewhere: no control for it
    k->abt = kind;
    k->itf = nullptr;
    Field(s_, "Sum", fbtDoub);
    alias_ = NewRec<QYDDA>(m_);
    alias_->nam = BslStr(m_, "Ali");
    alias_->rct = s_;
    alias_->tbl = NewRec<QYDTB>(m_);
    alias_->tbl->nam = BslStr(m_, "CLIENTS");
    Entry(m_, m_->nms, "ALI", PNMT_DAli, alias_);
    Entry(m_, m_->nms, "DB", PNMT_Var, Decl(m_, nullptr, fbtLint));

    cls_ = Type("TF");
    Incl(cls_->kste, typCLS);
    part_ = NewRec<QYFCP>(m_);
    part_->fcc = NewRec<QYCTB>(m_);
    frame_.cls = cls_;
    frame_.fcp = part_;
  }

  QYDEC* Field(QYTYP* t, const char* name, std::uint8_t fbt) {
    auto* d = As<QYDEC>(AddDEC(m_, t, false));
    d->own = t;
    d->nam = BslStr(m_, name);
    d->fbt = fbt;
    Incl(d->ste, oprCMW);
    NewDEI(d);
    Entry(m_, t->nms, UpStr(name).c_str(), PNMT_Var, d);
    return d;
  }
  void Key(QYTYP* t, const char* name) {
    QYDEC* d = Field(t, name, fbtInt8);
    d->kste |= std::uint64_t{1} << decPMK;
    t->pmk = d;
    t->pkn = BslStr(m_, name);
    t->epk = NewVELNam(m_, PView(t->pkn));
  }
  // An open statement of the class body: «-Src:L Handle» on the connection Db,
  // with its hidden assignment and its closing node.
  QYOPN* Open(const char* src, const char* hnd, bool connection = true) {
    auto* o = As<QYOPN>(AddOPR(m_, oprOPN, &cls_->fir, false, &cls_->lst));
    o->own = cls_;
    o->src = BslStr(m_, src);
    o->hnd = BslStr(m_, hnd);
    if (connection) o->nhd = Parse("Db", o);
    o->mop = InsMOV(m_, o, false, 0, nullptr, nullptr);
    Incl(o->mop->ste, oprHID);
    QYOPR* last = o->mop;
    GetOpenOPX(m_, last, o);
    return o;
  }
  QYDEC* Control(const char* name) {
    auto* d = As<QYDEC>(AddDEC(m_, cls_, true));
    d->own = cls_;
    d->ktyp = pvtVAR;
    d->nam = BslStr(m_, name);
    Entry(m_, cls_->nms, UpStr(name).c_str(), PNMT_Var, d);
    return d;
  }
  // Constructor and sources; the tree stays sound either way.
  bool Run() {
    EXPECT_TRUE(Cno(m_, frame_));
    const bool ok = Sur(m_, frame_);
    EXPECT_EQ(CheckTree(m_), "");
    return ok;
  }

  std::string Text(const QYVEL* list) const {
    std::string t;
    VelToPas(m_, list, false, t, 0);
    for (std::size_t at; (at = t.find("\r\n")) != std::string::npos;) t.erase(at, 2);  // the writer's line breaks
    return t;
  }
  // The members of the class (or one procedure) as target text, one node a
  // line, nested lists indented.
  std::string Dump(const QYOPR* first, int depth = 0) const {
    std::string out;
    const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    for (const QYOPR* n = first; n; n = n->nxtO) {
      out += pad + (InSet(n->ste, oprHID) ? "~" : "");
      switch (n->typ) {
        case oprDEC: {
          const auto* d = As<QYDEC>(n);
          std::string type = d->tps ? std::string(PView(d->tps)) : "";
          if (type.empty() && d->fbt) FbtToStr(d->fbt, type);
          out += "var " + std::string(PView(d->nam)) + ": " + type + "\n";
          break;
        }
        case oprSMP: out += (n->vop ? "section " + std::to_string(n->vop) : Text(n->cel)) + "\n"; break;
        case oprMOV: {
          const auto* mv = As<QYMOV>(n);
          out += (mv->vrn ? std::string(PView(mv->vrn)) : Text(mv->vel)) + " := " + Text(n->cel) + "\n";
          break;
        }
        case oprOPN: out += "open " + std::string(PView(As<QYOPN>(n)->src)) + "\n"; break;
        case oprOPX: out += "close\n"; break;
        case oprIFU: {
          const auto* i = As<QYIFU>(n);
          out += "if " + Text(n->cel) + " then\n" + Dump(i->fir, depth + 1);
          if (i->fer) out += pad + "else\n" + Dump(i->fer, depth + 1);
          break;
        }
        case oprPRO: {
          const auto* p = As<QYPRO>(n);
          out += "proc " + std::string(PView(p->nam)) + "(";
          for (const QYPRA* a = p->frp; a; a = a->nxt) {
            std::string type = std::string(PView(a->typ));
            if (a->fbt) FbtToStr(a->fbt, type);
            out += std::string(a == p->frp ? "" : "; ") + std::string(PView(a->nam)) + ": " + type;
          }
          out += ")" + (p->tyr ? ": " + std::string(PView(p->tyr)) : "") + "\n" + Dump(p->fir, depth + 1);
          break;
        }
        default: out += "kind " + std::to_string(n->typ) + "\n";
      }
    }
    return out;
  }
  std::string Members() const { return Dump(cls_->fir); }
  const QYPRO* Method(const char* name) const {
    QYNME* e = cls_->nms->GetName(UpStr(name));
    return e && e->typ == PNMT_Proc ? As<QYPRO>(static_cast<QYOPR*>(e->adx)) : nullptr;
  }
  std::string Body(const char* name) const {
    const QYPRO* p = std::string_view(name) == "Destroy" ? As<QYPRO>(part_->fcx) : Method(name);
    return p ? Dump(p->fir) : "(none)";
  }

  QYTYP *s_, *town_, *inner_, *cls_;
  QYDEC* town;
  QYDDA* alias_;
  QYFCP* part_;
  QYFRM frame_{};
};

TEST_F(SurTest, AutonomousRecordWithKey) {
  part_->fcf = 2;  // the settings were made anew: no boxes for the new controls
  Open("Ali", "Self");
  EXPECT_TRUE(Run());
  EXPECT_EQ(Body("FSelfDataHandleOpenClose"),
            "if y then\n"
            "  ~ := \n"
            "  open Ali\n"
            "  if FSelfDataHandleOpenResult then\n"
            "    FBegTraResult := BeginTransactionAUT(Db)\n"
            "    if FBegTraResult then\n"
            "      CoRecord := Addr(FRec)\n"
            "      KrRecord := Addr(FKern)\n"
            "      FKern.ID := AvtPrimaryKey\n"
            "      if SqlNyr(Db,'insert into CLIENTS (ID) values ('+BZStrI8(FKern.ID)+')') then\n"
            "        UpdateBeg := 'update CLIENTS set '\n"
            "        UpdateEnd := ' where ID='+BZStrI8(FKern.ID)\n"
            "        if UpdateRecord then\n"
            "          if SetPrmNyr(FSelfDataHandle,BZStrI8(FKern.ID)) then\n"
            "            if FirstFromCursorNyr(FSelfDataHandle,FRec) then\n"
            "else\n"
            "  close\n"
            "  FSelfDataHandleOpenResult := False\n");
  // the update's terms: the key, Char and Memo fields are left out, the nested
  // record's fields carry its name, an enumeration only sets the separator
  EXPECT_EQ(Body("UpdateRecord"),
            "Result := SqlNyr(Db,UpdateBeg+'Town='+IntSQL(FKern.Town)+',Name='+StrnSQL(FKern.Name)+',Paid='+"
            "BoolSQL(FKern.Paid)+',Day='+DateSQL(FKern.Day)+',Home_Street='+StrnSQL(FKern.Home.Street)+"
            "',Home_Zip='+IntSQL(FKern.Home.Zip)+',Sum='+RealSQL(FKern.Sum)+UpdateEnd)\n");
  EXPECT_EQ(Body("LoaderRecord"),
            "Result := FirstFromCursorNyr(FSelfDataHandle,FRec)\nif Result then\n  extractKernS(FRec,FKern)\n");
  EXPECT_EQ(Body("LoadFields"), "FirstFromCursorNyr(FSelfDataHandle,FRec)\n");
  EXPECT_EQ(Body("Destroy"),
            "if FBegTraResult then\n  CommitTransactionNyr(Db)\nFSelfDataHandleOpenClose(False)\ninherited Destroy\n");
  const std::string members = Members();
  EXPECT_NE(members.find("section 5\nvar FSelfDataHandle: BDSK\nvar FSelfDataHandleOpenResult: Boolean\n"
                         "var FSelfDataHandleCopySelect: fbtLStr\nvar FBegTraResult: Boolean\nvar FRec: S\n"
                         "var FKern: S\nproc CreateNew(AOwner: TComponent; Dummy: Integer): TF\n"
                         "  inherited CreateNew(AOwner,Dummy)\n  RegWindow(Db)\n  HandleDB := Db\n"
                         "  FSelfDataHandleCopySelect := SelectAli\n"),
            std::string::npos)
      << members;
  EXPECT_EQ(part_->fck, s_);
  EXPECT_EQ(cls_->nms->GetName("KEYSELECTALI")->typ, 36);
  EXPECT_TRUE(diag_.Boxes().empty());
}

// Without a key there is no insert or update text, the loaders stay; without a
// connection the transaction is left out; an unsupported type is reported.
TEST_F(SurTest, AutonomousRecordWithoutKeyOrConnection) {
  part_->fcf = 2;
  s_->epk = nullptr;
  Field(s_, "Stamp", fbtCurr);
  Open("Ali", "Self");
  EXPECT_TRUE(Run());
  const std::string open = Body("FSelfDataHandleOpenClose");
  EXPECT_EQ(open.find("insert"), std::string::npos) << open;
  EXPECT_NE(open.find("      KrRecord := Addr(FKern)\n      if FirstFromCursorNyr(FSelfDataHandle,FRec) then\n"),
            std::string::npos)
      << open;
  EXPECT_NE(Method("LoaderRecord"), nullptr);
  const std::vector<WyxBoxRec> boxes = {
      {WyxBox::Warn,
       "Нет первичного ключа структуры [S], поэтому полноценной автономной записи не получится          \r\n"_w,
       "Main.TF"},
      {WyxBox::Warn, "fbtCurr не поддерживается          \r\nSur.Upd          \r\n"_w, "Main.TF.Stamp"}};
  EXPECT_EQ(diag_.Boxes(), boxes);

  diag_.Clear();
  TearDown();
  SetUp();
  part_->fcf = 2;
  Open("Ali", "Self", false);
  EXPECT_TRUE(Run());
  EXPECT_EQ(Body("Destroy"), "FSelfDataHandleOpenClose(False)\ninherited Destroy\n");
  EXPECT_EQ(Method("LoaderRecord"), nullptr);
  ASSERT_EQ(diag_.Boxes().size(), 2u);
  EXPECT_EQ(diag_.Boxes()[0].text, "Не определена рукоятка источника автономной записи.          \r\n"_w);
}

// A record that holds itself ends its field terms and controls.
TEST_F(SurTest, RecordHoldingItselfEnds) {
  part_->fcf = 2;
  Field(inner_, "Again", 0)->abt = inner_;
  Open("Ali", "Self");
  EXPECT_TRUE(Run());
  EXPECT_NE(Body("UpdateRecord").find("Home_Again_Again_Street="), std::string::npos);
}

// Long table and key names: the insert and update texts are joined whole.
TEST_F(SurTest, LongSqlTextsAreNotCut) {
  part_->fcf = 2;
  const std::string table(200, 'T'), key(120, 'K');
  alias_->tbl->nam = BslStr(m_, table);
  s_->pkn = BsoStr(m_, key);
  Open("Ali", "Self");
  EXPECT_TRUE(Run());
  const std::string open = Body("FSelfDataHandleOpenClose");
  EXPECT_NE(open.find("'insert into " + table + " (" + key + ") values ('"), std::string::npos);
  EXPECT_NE(open.find("' where " + key + "='+BZStrI8(FKern.ID)"), std::string::npos);
}

// The registry of the grid's settings: a grid whose Column list holds named,
// ordered columns.
void RegisterGrid(QYFRE* m) {
  QYRTC* column = RegRtvClass(m, "TColumn");
  SetRtvNameProp(column, AddRtvProp(m, column, "Name", fbtLStr, 1));
  AddRtvProp(m, column, "Order", fbtLint, 2);
  QYRTC* grid = RegRtvClass(m, "TWGrid");
  SetRtvPropClass(AddRtvProp(m, grid, "Column", fbtObjc, 30), column);
  RegRtvClass(m, "TWForm");
}

// A grid named like its source: bound in the open's guard, closed in the
// else branch and the destructor; its missing columns become settings text
// numbered after the highest Order.
// The settings of a form with the grid Grid1 whose columns are given as
// «Name=..; Order=..;» texts.
std::unique_ptr<FosModule> GridSettings(const std::vector<std::string>& columns) {
  std::string text = FosHead("Base") + "  + Grid1<TWGrid>;\r\n";
  for (const std::string& c : columns) text += "    + Column<TColumn>;\r\n      " + c + "\r\n    \\;\r\n";
  auto settings = std::make_unique<FosModule>(text + "  \\;\r\n\\;\r\n", "", false, false);
  RegisterGrid(settings->m);
  CompileFosTYP(settings->type);
  EXPECT_TRUE(settings->Log().empty());
  return settings;
}

// The settings-text lines added to a module.
std::string AddedLines(const QYFRE* m) {
  std::string text;
  const QYCIS* t = m->cis;
  for (std::int32_t i = 0; t && i < t->cnt; ++i)
    for (const QYCIE* e = t->ent[i].fir; e; e = e->nxt)
      text.append(t->buf + e->vel->oif, static_cast<std::size_t>(e->vel->szt));
  return text;
}

TEST_F(SurTest, GridSourceAndItsMissingColumns) {
  auto settings = GridSettings({"Name=\"name\"; Order=7;", "Name=\"ID\"; Order=3;"});
  QYDEC* grid = Control("Grid1");
  grid->fos = settings->Object("GRID1");
  town->itf->lts = 4;
  town->itf->dcs = 1;
  town->itf->ncl = BslStr(m_, "Town name");
  auto* hint = Decl(m_, nullptr, fbtLStr);
  hint->nam = BslStr(m_, "HintTown");
  town->itf->dhi = hint;
  QYOPN* o = Open("Ali", "Grid1");
  o->kste |= 1u << opnMDZ | 1u << opnADH;
  o->mpp = InsMOV(m_, o->mop, false, 0, nullptr, nullptr);  // server parameters
  Incl(o->mpp->ste, oprHID);
  EXPECT_TRUE(Run());
  EXPECT_EQ(Body("FGrid1DataHandleOpenClose"),
            "if y then\n"
            "  ~ := \n"
            "  open Ali\n"
            "  if FGrid1DataHandleOpenResult then\n"
            "     := \n"
            "    if FGrid1DataHandleParamsResult then\n"
            "      Grid1.SrcO := FGrid1DataHandleOpenResult\n"
            "      Grid1.Source := Addr(FGrid1DataHandle)\n"
            "      Grid1.Select := FGrid1DataHandleCopySelect\n"
            "else\n"
            "  FGrid1DataHandleOpenResult := Grid1.SrcO\n"
            "  Grid1.SrcO := False\n"
            "  close\n"
            "  FGrid1DataHandleOpenResult := False\n"
            "  Grid1.Source := NIL\n");
  EXPECT_TRUE(InSet(o->kste, opnCDO));
  EXPECT_TRUE(InSet(o->kste, opnMPS));
  const std::string guider = Dump(Method("CreateShowGuider"));
  EXPECT_EQ(guider.substr(0, guider.find("proc ", 1)),
            "proc CreateShowGuider(f: TWForm; ky: fbtInt8; rc: S; y: PLO): TF\n  ParentWnd := f\n  CreateNew(f)\n"
            "  Grid1.InputKey(ky)\n  Grid1.SelectedRec := rc\n  Grid1.SelectedFlg := y\n  Grid1.NewFrame\n");
  EXPECT_EQ(Text(o->ssfL), "doplNoSeekOne");
  auto* source = static_cast<QYDSR*>(part_->fsf);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->opn, o);
  EXPECT_EQ(source->ctd, grid);

  ASSERT_NE(settings->m->cis, nullptr);
  EXPECT_EQ(settings->m->cis->cnt, 1);
  const std::string text = AddedLines(settings->m);
  EXPECT_EQ(text,
            "    + Column<TColumn>; Name=\"Town\"; Caption=\"Town name\"; SelfFont=F; Visible=F; Order=8;\r\n"
            "      Width=40; Letters=4; Decimals=1; Hint=HintTown;\\;\r\n"
            "    + Column<TColumn>; Name=\"Code\"; Caption=\"Code\"; SelfFont=F; Visible=F; Order=9;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"Paid\"; Caption=\"Paid\"; SelfFont=F; Visible=F; Order=10;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"Day\"; Caption=\"Day\"; SelfFont=F; Visible=F; Order=11;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"Note\"; Caption=\"Note\"; SelfFont=F; Visible=F; Order=12;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"Home_Street\"; Caption=\"Home_Street\"; SelfFont=F; Visible=F; Order=13;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"Home_Zip\"; Caption=\"Home_Zip\"; SelfFont=F; Visible=F; Order=14;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"Kind\"; Caption=\"Kind\"; SelfFont=F; Visible=F; Order=15;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n"
            "    + Column<TColumn>; Name=\"Sum\"; Caption=\"Sum\"; SelfFont=F; Visible=F; Order=16;\r\n"
            "      Width=50; Letters=0; Decimals=0;\\;\r\n");
  EXPECT_TRUE(diag_.Boxes().empty());
}

// Without any Order the new columns count from the smallest 32-bit number; at
// the largest one the counter stops with a log line instead of wrapping.
TEST_F(SurTest, ColumnOrderBounds) {
  struct Row {
    std::string order;
    std::string first;
    bool stopped;
  };
  const std::vector<Row> rows = {{"", "Order=-2147483647;", false}, {" Order=2147483646;", "Order=2147483647;", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.order);
    TearDown();
    SetUp();
    auto settings = GridSettings({"Name=\"name\";" + r.order});
    Control("Grid1")->fos = settings->Object("GRID1");
    Open("Ali", "Grid1");
    EXPECT_TRUE(Run());
    const std::string text = AddedLines(settings->m);
    EXPECT_EQ(text.substr(text.find("Order="), r.first.size()), r.first);
    EXPECT_EQ(text.find("Order=", text.find("Order=") + 1) == std::string::npos, r.stopped);
    const std::vector<std::string> log = settings->Log();  // its recorder is the newest
    EXPECT_EQ(!log.empty() && log.back().find("Order") != std::string::npos, r.stopped);
  }
}

// Records nested kNitNestMax levels below the structure still give their
// fields an update term and a grid column; one level more is not followed.
TEST_F(SurTest, NestedRecordsToTheLimit) {
  for (const int levels : {kNitNestMax, kNitNestMax + 1}) {
    for (const bool grid : {false, true}) {
      SCOPED_TRACE(std::to_string(levels) + (grid ? " grid" : " record"));
      TearDown();
      SetUp();
      part_->fcf = 2;
      QYTYP* rec = Type("Leaf");
      Field(rec, "z", fbtLint);
      std::string column = "z";
      for (int k = 1; k < levels; ++k) {
        QYTYP* outer = Type(("R" + std::to_string(k)).c_str());
        Field(outer, "a", 0)->abt = rec;
        rec = outer;
        column = "a_" + column;
      }
      Field(s_, "Deep", 0)->abt = rec;
      column = "Deep_" + column;
      const bool within = levels <= kNitNestMax;
      if (grid) {
        auto settings = GridSettings({"Name=\"name\";"});
        Control("Grid1")->fos = settings->Object("GRID1");
        Open("Ali", "Grid1");
        EXPECT_TRUE(Run());
        EXPECT_EQ(AddedLines(settings->m).find("Name=\"" + column + "\"") != std::string::npos, within);
      } else {
        Open("Ali", "Self");
        EXPECT_TRUE(Run());
        const std::string update = Body("UpdateRecord");
        EXPECT_EQ(update.find(column + "=") != std::string::npos, within) << update;
      }
    }
  }
}

// A structure holding a record that fans out (each of its types holding the
// next three times) gets its update terms and grid columns while the load's
// field budget covers every walk over it, and a compile error, with neither
// made, one unit past it. Ten levels of it, 59049 columns from 33 fields, are
// refused on the budget of the load.
TEST_F(SurTest, FanOutPaysTheFieldBudget) {
  struct Row {
    int levels;
    std::int64_t spare;  // units of budget beyond the walks' cost; kLoaded: the load's own
  };
  constexpr std::int64_t kLoaded = -1000;
  for (const Row& r : {Row{2, 0}, Row{2, -1}, Row{9, kLoaded}}) {
    for (const bool grid : {false, true}) {
      SCOPED_TRACE(std::to_string(r.levels) + "/" + std::to_string(r.spare) + (grid ? " grid" : " record"));
      TearDown();
      SetUp();
      part_->fcf = 2;
      QYTYP* top = fanout::FanOutRecords(
          r.levels, 3, [&](const std::string& name) { return Type(name.c_str()); },
          [&](QYTYP* t, const std::string& name, std::uint8_t fbt) { return Field(t, name.c_str(), fbt); });
      Field(s_, "Deep", 0)->abt = top;
      std::unique_ptr<FosModule> settings;
      if (grid) {
        settings = GridSettings({"Name=\"name\";"});
        Control("Grid1")->fos = settings->Object("GRID1");
      }
      Open("Ali", grid ? "Grid1" : "Self");
      // the record's controls and its update terms walk it twice, the grid's columns once
      const std::int64_t walks = grid ? 1 : 2;
      if (r.spare != kLoaded) m_->exb = walks * FieldReach(s_->fir, kNitNestMax, 1 << 20) * kWyxFieldCost + r.spare;
      const bool made = r.spare == 0;
      EXPECT_EQ(Run(), made);
      const std::string text = grid ? AddedLines(settings->m) : Body("UpdateRecord");
      std::size_t deep = 0;
      for (std::size_t at = 0; (at = text.find(grid ? "Name=\"Deep_" : "Deep_", at)) != std::string::npos; ++at) ++deep;
      EXPECT_EQ(deep, made ? 27u : 0u);
      const std::vector<std::string> log = grid ? settings->Log() : Log();  // the newest recorder has it
      EXPECT_EQ(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("Полей записи [S] больше "_w) != std::string::npos; }),
                !made);
    }
  }
}

// The update terms of a record of thousands of fields are longer than a node
// block holds: the expression is refused with an error of the program, not
// copied to nowhere.
TEST_F(SurTest, UpdateTermsLongerThanANodeBlock) {
  for (int k = 0; k < 2000; ++k) Field(s_, ("Field" + std::to_string(10000 + k)).c_str(), fbtLint);
  Open("Ali", "Self");
  Run();
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Error * FormText. [Main] текст выражения длиннее "_w + std::to_string(kNodePayload - 1)),
            log.end())
      << ::testing::PrintToString(log);
  EXPECT_EQ(Body("UpdateRecord"), "Result := \n");
}

// A source without a control gets a grid of its own, reported in the
// program's information text; a second open of a handle merges into the first.
TEST_F(SurTest, AutomaticGridAndMergedSecondOpen) {
  part_->fcs = inner_;  // the form shows an Addr record: FRec and its controls come first
  Open("Ali", "Orphan");
  EXPECT_TRUE(Run());
  EXPECT_NE(Members().find("section 5\nvar FRec: Addr\n"), std::string::npos) << Members();
  const QYCTB* t = part_->fcc;
  ASSERT_NE(t->ctf, nullptr);
  ASSERT_NE(t->cdl, nullptr);
  EXPECT_EQ(PView(t->cdf->nam), "Street");
  EXPECT_EQ(PView(t->cdl->nam), "Orphan");
  EXPECT_EQ(t->cdl->tpy, TVFINTGrid);
  EXPECT_TRUE(InSet(t->ctl->ste, sycAFO));
  EXPECT_EQ(t->ctl->rct, s_);
  EXPECT_EQ(p_->inf, "\x01Источнику  [Orphan] не соответствует ни один элемент управления, поэтому для него создан "
                     "Grid на форме [Main.TF]."_w);
  EXPECT_TRUE(InSet(p_->fpr, fprONW));

  TearDown();
  SetUp();
  Control("Grid1");
  QYOPN* first = Open("Ali", "Grid1");
  QYOPN* second = Open("Other", "Grid1");
  EXPECT_TRUE(Run());
  EXPECT_EQ(PView(first->src), "Other");
  EXPECT_EQ(second->own, part_->fcn);
  EXPECT_TRUE(InSet(second->ste, oprHID));
  EXPECT_EQ(Body("Destroy"), "~close\nFGrid1DataHandleOpenClose(False)\ninherited Destroy\n");
  EXPECT_NE(Body("CreateNew").find("FGrid1DataHandleCopySelect := SelectAli\n~ := \n~open Other\n"), std::string::npos)
      << Body("CreateNew");
}

// A structure that cannot be defined fails the class, for the autonomous
// record and for the automatic grid alike.
TEST_F(SurTest, UndefinedStructureFailsTheClass) {
  for (const char* handle : {"Self", "Orphan"}) {
    SCOPED_TRACE(handle);
    TearDown();
    SetUp();
    Open("Nowhere", handle);
    EXPECT_FALSE(Run());
  }
}

// A source of a control inside a panel, opened with the panel («P» option):
// the panel's method opens and closes it instead of the creation procedure.
TEST_F(SurTest, PanelSourceOpensWithThePanel) {
  QYDEC* panel = Control("Pn");
  auto* method = As<QYPRO>(AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst));
  method->nms = new TQYNam;
  ConstrSMP(m_, method, true, BslStr(m_, "Shown"));
  panel->oba = method;
  QYDEC* grid = Control("Grid1");
  auto* obj = NewRec<QYWOS>(m_);
  obj->crd = panel;
  grid->fos = obj;
  Incl(Open("Ali", "Grid1")->kste, opnVIP);
  EXPECT_TRUE(Run());
  EXPECT_EQ(Dump(method->fir), "FGrid1DataHandleOpenClose(y)\nShown\n");
  EXPECT_EQ(Body("CreateNew").find("CopySelect"), std::string::npos);
  EXPECT_EQ(Body("Destroy"), "FGrid1DataHandleOpenClose(False)\ninherited Destroy\n");
}

// Open statements as the parser makes them from a form class's text: both
// become the form's sources (the one without a control an automatic grid).
TEST(WyxFormSources, ParsedOpenStatements) {
  TWyxDiag diag;
  ProgramModule pm("\x92#C(Base.FORM) ! ;\r\n-Ali:L(M) Self;\r\n-Ali:L(M) Lonely;\r\n\\;");
  SetWyxLuse([](QYFRE* m, QYUSM* e) { return Luse(m, e, nullptr, 0); });
  for (const char* lib : {"ZEZA", "UBINA", "KLIB", "SRUB", "CLASSES", "FORMS", "MENUS", "KRTTI"}) pm.Source(lib, "");
  pm.Source("Base.FORM", "\x92#Base<TWForm> ! *\\;\r\n");
  ASSERT_TRUE(pm.Parse());
  auto* record = As<QYTYP>(AddOPR(pm.m, oprTYP, &pm.m->fir, false, &pm.m->lst));
  record->pam = pm.m;
  record->nam = BslStr(pm.m, "S");
  record->nms = new TQYNam;
  Incl(record->ste, oprCMW);
  record->rys = true;
  auto* alias = NewRec<QYDDA>(pm.m);
  alias->rct = record;
  QYNME* e;
  ASSERT_TRUE(DeclName(pm.m, pm.m->nms, "Ali", 3, alias, PNMT_DAli, e, false));
  e->adx = alias;
  auto* cls = As<QYTYP>(static_cast<QYOPR*>(pm.m->nmp->GetName("C")->adx));
  QYFRM frame{cls, static_cast<QYCLD*>(cls->ctr)->fcp};
  ASSERT_TRUE(Cno(pm.m, frame));
  EXPECT_TRUE(Sur(pm.m, frame));
  EXPECT_EQ(CheckTree(pm.m), "");
  QYNME* method = cls->nms->GetName("FSELFDATAHANDLEOPENCLOSE");
  ASSERT_NE(method, nullptr);
  const QYOPR* branch = As<QYPRO>(static_cast<QYOPR*>(method->adx))->fir;
  ASSERT_EQ(branch->typ, oprIFU);
  const QYOPR* open = As<QYIFU>(branch)->fir->nxtO;
  ASSERT_EQ(open->typ, oprOPN);
  EXPECT_EQ(As<QYIFU>(branch)->fir, As<QYOPN>(open)->mop);
  EXPECT_EQ(PView(As<QYOPN>(open)->hnd), "FSelfDataHandle");
  // the parser makes no closing node for an open of a class body: the else branch gets one
  ASSERT_NE(As<QYOPN>(open)->cls, nullptr);
  EXPECT_EQ(As<QYIFU>(branch)->fer, As<QYOPN>(open)->cls);
  EXPECT_EQ(PView(frame.fcp->fcc->cdf->nam), "Lonely");
  EXPECT_NE(pm.p->inf.find("[Lonely]"), std::string::npos);
  const std::vector<WyxBoxRec> boxes = {
      {WyxBox::Warn, "Не определена рукоятка источника автономной записи.          \r\n"_w, "Main.C"},
      {WyxBox::Warn, "Не определена рукоятка источника автономной записи.          \r\n"_w, "Main.C"}};
  EXPECT_EQ(diag.Boxes(), boxes);  // the text names no connection
}

// The compiler's form steps run these two.
TEST(WyxFormSteps, SourcesAndLookupsAreInstalled) {
  const TFormSteps steps = SetFormSteps({});
  SetFormSteps(steps);
  EXPECT_EQ(steps.sources, &Sur);
  EXPECT_EQ(steps.lookups, &Guiders);
}

// «Lookup Field»: the handler shows the lookup form and copies the picked key;
// fields linked to the same declaration share it.
TEST_F(SurTest, LookupButtons) {
  part_->fcf = 2;
  QYDEC* extra = Field(s_, "Town2", fbtLint);
  extra->piv = town;
  NewLIDDEC(extra)->sru = BslStr(m_, "Town");
  NewLIDDEC(Field(s_, "Loose", fbtLint));  // a link item without a structure
  QYDEC* control = Control("Town");
  auto* event = As<QYPRO>(AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst));
  event->nms = new TQYNam;
  ConstrSMP(m_, event, true, BslStr(m_, "Beep"));
  control->fop = event;
  Open("Ali", "Self");
  for (const char* words : {"TTownLook Town", "TTownLook Loose", "TTownLook Nowhere", "TTownLook Town2"}) {
    QYOPR* s = ConstrSMP(m_, cls_, true, nullptr);
    s->cel = Parse(words, s);
  }
  ASSERT_TRUE(Run());
  Guiders(m_, frame_);
  EXPECT_EQ(CheckTree(m_), "");
  const QYPRO* p = Method("TownGuider");
  ASSERT_NE(p, nullptr);
  const std::string v1 = std::string(PView(As<QYDEC>(p->fir)->nam));
  const std::string v2 = std::string(PView(As<QYDEC>(p->fir->nxtO)->nam));
  const std::string v3 = std::string(PView(As<QYDEC>(p->fir->nxtO->nxtO)->nam));
  EXPECT_EQ(Dump(p->fir),
            "var " + v1 + ": \x96Town\nvar " + v2 + ": Boolean\nvar " + v3 + ": TTownLook\n" + v3 +
                " := TTownLook.CreateShowGuider(Self,FRec.Town,Addr(" + v1 + "),Addr(" + v2 + "))\n" + v3 +
                ".ShowModal\n" + v3 + ".Destroy\nif " + v2 + " then\n  FKern.Town := " + v1 +
                ".TID\n  UpdateRecord\n  LoaderRecord\n  Beep\n  RegenFields\n");
  EXPECT_EQ(std::string(PView(p->frp->nam)) + ":" + std::string(PView(p->frp->typ)), "Sender:TObject");
  EXPECT_EQ(Method("Town2Guider"), nullptr);  // no control of that name
  const std::string create = Body("FSelfDataHandleOpenClose");
  EXPECT_NE(create.find("FirstFromCursorNyr(FSelfDataHandle,FRec) then\n"
                        "              Town.Button.OnClick := TownGuider\n"
                        "              Town2.Button.OnClick := TownGuider\n"),
            std::string::npos)
      << create;
  // the settings were made anew: a field the class lacks is passed over silently
  const std::vector<WyxBoxRec> boxes = {
      {WyxBox::Warn, "Декларация [Loose] не описывает связи со структурой ?!          \r\n"_w,
       "Main.TF - привязка справочников"_w},
      {WyxBox::Warn, "Не нашлось поля [Nowhere] справочника          \r\n"_w, "Main.TF - привязка справочников"_w}};
  EXPECT_EQ(diag_.Boxes(), boxes);

}

TEST_F(SurTest, LookupToAStructureWithoutKey) {
  town_->epk = nullptr;
  Control("Town");
  Open("Ali", "Self");
  QYOPR* s = ConstrSMP(m_, cls_, true, nullptr);
  s->cel = Parse("TTownLook Town", s);
  part_->fcf = 2;
  ASSERT_TRUE(Run());
  Guiders(m_, frame_);
  EXPECT_EQ(Method("TownGuider"), nullptr);
  const std::vector<WyxBoxRec> boxes = {{WyxBox::Warn,
                                         "Не установлен первичный ключ структуры [Town] справочника          \r\n"_w,
                                         "Main.TF - привязка справочников"_w}};
  EXPECT_EQ(diag_.Boxes(), boxes);
}

}  // namespace
