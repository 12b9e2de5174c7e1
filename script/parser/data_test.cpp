// Data sections of record types in a program's module: indexes, SQL tables and
// data constants, aliases with their texts, foreign-key links and cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"
#include "script/parser/data.h"
#include "script/parser/parse.h"

namespace {

// A program's module holding the record type DOCS with the member variables
// Code, Date, Name, Price and Client (declared here, so that the sections find
// them); Section runs one «:WORD rest» statement of the type through PDataWyx.
class DataSectionTest : public ::testing::Test {
 protected:
  // The type starts with one plain member and no data section, so what a test finds in its
  // description comes from its own Section calls or from a later Load.
  void SetUp() override { Load(kTyp + "DOCS !;\r\n  *placeholder;\r\n\\;\r\n"); }
  void TearDown() override {
    // The tree is checked after every test, so a failing section must also leave a well-formed
    // tree behind, not just return false.
    EXPECT_EQ(CheckTree(m_), "");
    DoneProgram(p_);
  }
  // A test may call this again to replace the program of SetUp. The old program is released first,
  // so records and names fetched before the call must not be used after it.
  void Load(const std::string& text, std::uint32_t flags = 0) {
    if (p_) DoneProgram(p_);
    p_ = NewProgram("P", {SystemFolder()}, flags);
    m_ = NewPrgQYFRE(p_, "Main", entry_);
    int err;
    ASSERT_TRUE(SetTextFRE(m_, text, err));
    ASSERT_TRUE(ScanWyx(m_));
    parsed_ = ParsWyx(m_, entry_);
    type_ = As<QYTYP>(m_->fir);
    // The fields are declared only after ParsWyx has returned, so sections that stand in the
    // loaded text are parsed without them. Only statements run later through Section can find
    // Code, Date and the others.
    for (const char* f : {"Code", "Date", "Name", "Price", "Client"}) {
      QYNME* e;
      ASSERT_TRUE(DeclName(m_, type_->nms, f, static_cast<std::int32_t>(std::string_view(f).size()), nullptr,
                           PNMT_Var, e, false));
      QYDEC* d = NewRec<QYDEC>(m_);  // stands for the field's declaration; outside the tree
      d->typ = oprDEC;
      d->nam = BsoStr(m_, f);
      // Links and their parameters are compared by declaration, not by name, so each field's entry
      // needs a declaration of its own to point to.
      e->adx = d;
    }
    QYNME* e;
    DeclName(m_, type_->nms, "Kind", 4, type_, PNMT_Type, e, false);  // a member that is no field
  }
  // The statement must begin with a colon, one of the listed words and a blank, because the word
  // lookup below stops only at a match. Each call builds a new statement node and leaves it in
  // stmt_, where a test can look at its state bits.
  bool Section(std::string_view statement) {
    const std::string_view word = statement.substr(1, statement.find(' ') - 1);
    // The order must follow QYDSC in data.h, because the position of the word in this array is
    // passed on as the section kind.
    static constexpr std::string_view kWords[] = {"INDEX", "LAB", "DATA", "ALIAS", "TEMP", "CURSOR"};
    std::int32_t section = 0;
    while (kWords[section] != word) ++section;
    const PSTR text = BsoStr(m_, statement);
    stmt_ = ConstrSMP(m_, type_, true, text);
    // The two extra characters are the colon and the blank. For «:DATA A1 = 1» the word has 4
    // letters, so at is 6 and the section receives «A1 = 1» with a length of 6.
    const std::int32_t at = static_cast<std::int32_t>(word.size() + 2);
    return PDataWyx(m_, entry_, reinterpret_cast<const char*>(text) + 1 + at,  // pooled texts carry a length byte
                    section, stmt_, static_cast<std::int32_t>(statement.size()) - at);
  }
  // Looks in the module's name table, not in the type's. The tests pass these names in upper case,
  // while Alias below compares the name as it was written in the statement.
  QYNME* Find(std::string_view name) { return m_->nms->GetName(name); }
  QYDDA* Alias(std::string_view name) {
    // The list runs from the newest alias back to the oldest, so with equal names the newest would
    // be returned. Cursors are found here too, since they are kept in the same list.
    for (QYDDA* a = type_->aliL; a; a = a->prv)
      if (PView(a->nam) == name) return a;
    return nullptr;
  }
  std::vector<std::string> Log() {
    std::vector<std::string> out;
    // The first ten characters of a line are cut off before comparing; a shorter line would make
    // substr throw. The lines are dropped afterwards, so each call returns only what was logged
    // since the last one.
    for (const std::string& l : diag_.lines) out.push_back(l.substr(10));
    diag_.lines.clear();
    return out;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    // Text and caption are joined with a bar, so one string comparison covers both. The recorder
    // is cleared at the end, which is why a test that needs both takes the log first.
    for (const WyxBoxRec& b : diag_.Boxes()) out.push_back(b.text + "|" + b.caption);
    diag_.Clear();
    return out;
  }

  TWyxDiag diag_;
  QYPRG* p_ = nullptr;
  QYFRE* m_ = nullptr;
  QYUSM* entry_ = nullptr;
  QYTYP* type_ = nullptr;
  QYOPR* stmt_ = nullptr;
  bool parsed_ = false;
};

std::string Text(const char* s, std::int32_t n) { return s ? std::string(s, static_cast<std::size_t>(n)) : ""; }

TEST_F(DataSectionTest, SectionsOfAParsedTypeFillItsDescription) {
  // Here the sections go through ParsWyx as part of the program text, not through Section. This
  // also shows that the parser hands them on and that they end up marked NIL in the tree.
  Load(kTyp + "DOCS !;\r\n  :LAB whatever here;\r\n  :INDEX ixName(Code), ixDate(Date+Code), loose, 5;\r\n"
              "  :DATA Title = \"" + std::string("Заказы"_w) + "\", Limit = 10 * 3;\r\n\\;\r\n");
  EXPECT_TRUE(parsed_);
  EXPECT_EQ(DumpTree(m_), "TYP \"DOCS\"\n"
                          "  SMP[NIL,HID] \":LAB whatever here\"\n"
                          "  SMP[NIL,HID] \":INDEX ixName(Code), ixDate(Date+Code), loose, 5\"\n"
                          "  SMP[NIL,HID] \":DATA Title = \\x22\\xC7\\xE0\\xEA\\xE0\\xE7\\xFB\\x22, Limit = 10 * 3\"\n"
                          "PRO[CMP]\n"
                          "  MOV[CMP]: CNN\"10\" MUL\"*\" CNN\"3\"\n"
                          "DEC[LSO]\n");
  // idxL is the newest index and prv leads to the older ones, so ixDate comes before ixName
  // although it was written after it.
  ASSERT_NE(type_->idxL, nullptr);
  EXPECT_EQ(PView(type_->idxL->nam), "IXDATE");
  EXPECT_EQ(VText(type_->idxL->vel->nxt), "+");
  EXPECT_EQ(PView(type_->idxL->prv->nam), "IXNAME");
  // A faulty index item is reported without failing the section: «loose» has no brackets and «5»
  // is the fourth item, hence the 4 in the message. The two good items are kept and the statement
  // is still marked NIL.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"tdsIDX. Имя без скобок ...|Main.DOCS"_w,
                                               "tdsIDX. Недопустимый элемент индексного выражения 4|Main.DOCS"_w}));
  // A lone string literal becomes a constant that holds its value directly. The product 10 * 3
  // becomes a function instead, whose single assignment to Result is the MOV seen in the tree dump
  // above.
  QYNME* title = Find("TITLE");
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->typ, PNMT_Const);
  auto* d = As<QYDEC>(static_cast<QYOPR*>(title->adx));
  EXPECT_TRUE(InDec(d->kste, decCOP) && InDec(d->kste, decNMT));
  EXPECT_EQ(d->vvc->typ, tyvSTR);
  EXPECT_EQ(d->vvc->nxt, nullptr);
  EXPECT_EQ(type_->lso, d);
  QYNME* limit = Find("LIMIT");
  ASSERT_NE(limit, nullptr);
  ASSERT_EQ(limit->typ, PNMT_Proc);
  auto* f = As<QYPRO>(static_cast<QYOPR*>(limit->adx));
  EXPECT_TRUE(InSet(f->kste, 0));  // a function
  EXPECT_EQ(PView(f->tyr), "L");
  EXPECT_EQ(f->fbr, fbtLStr);
  ASSERT_NE(f->nms->GetName("RESULT"), nullptr);
  EXPECT_EQ(f->nms->GetName("RESULT")->typ, 14);
  EXPECT_EQ(PView(As<QYMOV>(f->fir)->vrn), "Result");
  EXPECT_EQ(PView(type_->tabL->nam), "Limit");  // the table description keeps the last item's name
}

TEST_F(DataSectionTest, SqlTablesAndTheirIndexItems) {
  // The index has to exist first, because the Orders case below refers to ixName without giving a
  // key expression.
  ASSERT_TRUE(Section(":INDEX ixName(Code)"));
  struct Case {
    const char* statement;
    bool ok;
    std::uint32_t flags;
    std::string log;  // the warning's text, empty when none
  };
  const std::uint32_t sql = 1u << dctSQL;
  // The cases share one type and depend on their order: the second Orders fails only because the
  // first one succeeded. Flags add up, so «:TEMP SQL Tmp<SELF>» carries the temporary, the SQL and
  // the self bit together.
  const Case cases[] = {
      {":DATA SQL Orders = \"ORDERS\" INDEX ixName", true, sql, ""},
      {":DATA SQL Lone", false, 0, "Имя таблицы [Lone] без ничего, структура [DOCS]"_w},
      {":TEMP SQL Tmp<SELF>=\"TMP\"", true, 1u << dctTMP | sql | 1u << dctSLF, ""},
      {":DATA SQL Tri<OTHER>=\"x\"", false, 0,
       "После треугольной скобки в имени таблицы [Tri] нет корректного self-определения, структура [DOCS]"_w},
      {":DATA SQL Sep + \"x\"", false, 0, "После имени таблицы [Sep] неверный разделитель 10, структура [DOCS]"_w},
      {":DATA SQL Bare =", false, 0, "После знака равенства в имени таблицы [Bare] нет ничего, структура [DOCS]"_w},
      {":DATA SQL Orders = \"AGAIN\"", false, 0, "Повторно использовано имя [Orders] таблицы, структура [DOCS]"_w},
      {":DATA SQL NoIx = \"x\" INDEX ixNone", false, 0, "Не найден индекс [ixNone] для DOCS.NoIx"_w},
      {":DATA SQL OwnIx = \"x\" INDEX ixOwn(Code+Name) // \"note\"", true, sql, ""},
      {":DATA SQL BadKey = \"x\" INDEX ixBad(Code*Name)", false, 0,
       "недопустимый разделитель между полями в ключевом выражении индекса IXBAD таблицы BadKey структуры DOCS"_w},
      {":DATA SQL NoField = \"x\" INDEX ixMiss(Nope)", false, 0,
       "нет поля Nope в структуре таблицы NoField, индекс IXMISS"_w},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // The newest table is the measure for both outcomes: a successful section must put another one
    // in its place, and a failed one must bring back exactly this one.
    QYDTB* before = type_->tabL;
    EXPECT_EQ(Section(c.statement), c.ok);
    EXPECT_EQ(InSet(stmt_->ste, oprNIL), c.ok);
    if (c.ok) {
      ASSERT_NE(type_->tabL, before);
      EXPECT_EQ(type_->tabL->flg, c.flags);
    } else {
      EXPECT_EQ(type_->tabL, before) << "a failed section takes its table back";
    }
    EXPECT_EQ(Log(), c.log.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{"Warning * PDataWyx. " + c.log + ", модуль [Main]"_w});
  }
  EXPECT_NE(std::string(p_->aer).find("Lone"), std::string::npos) << "warnings are program errors too";
  // Orders: a path of one string, the item IXNAME with a copy of the index's key.
  QYNME* orders = Find("ORDERS");
  // The table was given the index by name only, yet its item must own a separate key list.
  // Comparing the pointers shows that it does not share the nodes of the type's index.
  ASSERT_NE(orders, nullptr);
  auto* t = static_cast<QYDTB*>(orders->adx);
  EXPECT_EQ(t->pth->typ, tyvSTR);
  EXPECT_EQ(t->pth->nxt, nullptr);
  ASSERT_NE(t->fri, nullptr);
  EXPECT_EQ(PView(t->fri->nam), "IXNAME");
  EXPECT_NE(t->fri->kex, type_->idxL->vel);
  EXPECT_EQ(VText(t->fri->kex), "Code");
  // An index written with its key in brackets needs no earlier «:INDEX» section. The quoted text
  // after the two slashes is stored as the table's comment, without its quotes.
  auto* own = static_cast<QYDTB*>(Find("OWNIX")->adx);
  EXPECT_EQ(PView(own->fri->nam), "IXOWN");
  ASSERT_NE(own->kom, nullptr);
  EXPECT_EQ(VText(own->kom), "note");
}

TEST_F(DataSectionTest, MissingKeyFieldsOnlyLogInAProgramThatExportsAliases) {
  // With this program flag a missing key field is logged and the section still succeeds. Without
  // it the same kind of fault fails the section, as the NoField case of the previous test shows.
  // The message is also worded differently.
  Load(kTyp + "DOCS !;\r\n\\;\r\n", 1u << fprExPali);
  EXPECT_TRUE(Section(":DATA SQL Tx = \"x\" INDEX ixMiss(Nope+Code)"));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Warning * PDataWyx. [Main] нет поля Nope в структуре таблицы Tx, индекс IXMISS"_w}));
}

TEST_F(DataSectionTest, FaultyDataConstantsFailTheSectionButKeepEarlierNames) {
  struct Case {
    const char* statement;
    std::vector<std::string> log, boxes;
  };
  // A1 is the good item in front of the faulty B1, and the test looks for it at the end. D1 fails
  // without any message: its open bracket gives neither a log line nor a box.
  const Case cases[] = {
      {":DATA A1 = 1, B1", {}, {"Ошибка StartWord  B1|Main.DOCS"_w}},
      {":DATA C1(x) = 1", {"Warning * PDataWyx. Main.DOCS. [C1(x) = 1] параметры не обрабатываются"_w}, {}},
      {":DATA D1 = (1", {}, {}},
      {":DATA E1 = 1 [2", {}, {"Ошибка PCalcWyx  1 [2|Main.DOCS"_w}},
      {":DATA Code = 2", {},
       {"Ошибка регистрации имени Code|Main.DOCS"_w, "Ошибка Pro Code|Main.DOCS"_w}},
  };
  Section(":DATA Code = 1");  // the module-level name Code is now taken
  Boxes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    QYDTB* before = type_->tabL;
    EXPECT_FALSE(Section(c.statement));
    EXPECT_EQ(type_->tabL, before);
    // The log must be read before Boxes, which clears the recorder.
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Boxes(), c.boxes);
    if (!c.boxes.empty() && c.boxes[0].find("PCalcWyx") != std::string::npos) continue;  // the parser logs its own fault
    EXPECT_EQ(log, c.log);
  }
  EXPECT_NE(Find("A1"), nullptr) << "the items before the faulty one stay declared";
}

TEST_F(DataSectionTest, AliasesFindTheirSourcesAndSplitTheirTexts) {
  ASSERT_TRUE(Section(":DATA SQL Orders = \"ORDERS\""));
  ASSERT_TRUE(Section(":DATA Title = \"T\", Head = \"H\", Limit = 10"));
  // The alias is named like the module, which is no conflict. Its first use also declares the name
  // PDOCS, the type's name with a P in front, pointing back to the type.
  ASSERT_TRUE(Section(":ALIAS Main: Orders"));
  QYDDA* main = Alias("Main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->tbl, static_cast<QYDTB*>(Find("ORDERS")->adx));
  EXPECT_TRUE(InSet(main->flg, dcaTBL));
  EXPECT_EQ(Find("MAIN")->typ, 19);
  EXPECT_NE(main->dfl, nullptr);
  ASSERT_NE(Find("PDOCS"), nullptr);
  EXPECT_EQ(Find("PDOCS")->typ, PNMT_TQYtr);
  EXPECT_EQ(Find("PDOCS")->adx, type_);

  // The colon has to follow the name directly. With a blank between them the section fails and the
  // name is not declared.
  EXPECT_FALSE(Section(":ALIAS Spaced : Orders"));
  EXPECT_EQ(Find("SPACED"), nullptr);

  // The WHERE text ends before ORDER BY, and two blanks between ORDER and BY are accepted. The
  // text is held as a pointer with a length, so it has to be read through Text.
  ASSERT_TRUE(Section(":ALIAS Sorted: Orders WHERE Code > (0) ORDER  BY Name"));
  QYDDA* sorted = Alias("Sorted");
  EXPECT_EQ(Text(sorted->wes, sorted->wez), "Code > (0)");
  EXPECT_EQ(PView(sorted->ord), "Name");

  // An alias built on another alias remembers it as its parent and takes over its table and its
  // order, while the WHERE text is its own.
  ASSERT_TRUE(Section(":ALIAS Sub: Sorted WHERE x = 1"));
  QYDDA* sub = Alias("Sub");
  EXPECT_EQ(sub->par, sorted);
  EXPECT_EQ(sub->tbl, sorted->tbl);
  EXPECT_EQ(PView(sub->ord), "Name");
  EXPECT_EQ(Text(sub->wes, sub->wez), "x = 1");
  ASSERT_TRUE(Section(":ALIAS Sub2: Sorted ORDER BY Code"));
  EXPECT_EQ(PView(Alias("Sub2")->ord), "Name") << "after a parent alias only WHERE is read";

  ASSERT_TRUE(Section(":ALIAS Lab: Orders LAB mark ORDER BY Code"));
  EXPECT_EQ(PView(Alias("Lab")->ord), "Code");
  ASSERT_TRUE(Section(":ALIAS Dash: Orders -"));

  QYDDA* newest = type_->aliL;
  // VIRTUAL as a source makes the section succeed without creating an alias or a name. In the SQL
  // form, the first of the failing cases below, the same word is looked up as a source and not
  // found.
  ASSERT_TRUE(Section(":ALIAS Virt: VIRTUAL"));
  EXPECT_EQ(type_->aliL, newest);
  EXPECT_EQ(Find("VIRT"), nullptr);

  // The name entry now leads to the alias, and the constant that held the name before stays
  // reachable through ccn.
  ASSERT_TRUE(Section(":ALIAS Title: Orders"));  // takes the data constant's name over
  QYDDA* title = Alias("Title");
  EXPECT_EQ(Find("TITLE")->adx, title);
  EXPECT_EQ(Find("TITLE")->typ, 19);
  ASSERT_NE(title->ccn, nullptr);
  EXPECT_EQ(As<QYDEC>(title->ccn)->vvc->typ, tyvSTR);
  // A source may also be a data item: a string constant is kept in dec, a function such as Limit
  // in dep.
  ASSERT_TRUE(Section(":ALIAS ByConst: Head"));
  EXPECT_EQ(Alias("ByConst")->dec, Find("HEAD")->adx);
  ASSERT_TRUE(Section(":ALIAS ByFun: Limit"));
  EXPECT_EQ(Alias("ByFun")->dep, Find("LIMIT")->adx);
  Log();

  struct Fail {
    const char* statement;
    std::string log, box;
  };
  // Bracket and quote faults in a WHERE text are shown in a box, faults of names and sources go to
  // the log, and the last two cases fail without a message.
  const Fail fails[] = {
      {":ALIAS SQL Virt2: VIRTUAL", "Не найден источник [VIRTUAL] для представления [Virt2] для структуры [DOCS]"_w, ""},
      {":ALIAS Nowhere: Missing", "Не найден источник [Missing] для представления [Nowhere] для структуры [DOCS]"_w, ""},
      {":ALIAS Main: Orders", "Повторно использовано имя [Main] представления структуры [DOCS]"_w, ""},
      {":ALIAS Typed: DOCS",  // the type's own name, found first from inside it
       "имя [DOCS] принадлежит объекту типа PNMT_SelfT, а не таблице или представлению"_w, ""},
      {":ALIAS Bad: Orders WHERE (a", "",
       "Main.Bad          \r\n[(a]          \r\nнезакрытые скобки|Ошибка :alias"_w},
      {":ALIAS Bad2: Orders WHERE a)", "",
       "Main.Bad2          \r\n[a)]          \r\nлишняя круглая скобка|Ошибка :alias"_w},
      {":ALIAS Bad3: Orders WHERE \"a", "",
       "Main.Bad3          \r\n[\"a]          \r\nнезакрытая строка|Ошибка :alias"_w},
      {":ALIAS Bad4: Orders ORDER Name", "", ""},
      {":ALIAS Bad5: Ord.ers", "", ""},
  };
  for (const Fail& f : fails) {
    SCOPED_TRACE(f.statement);
    QYDDA* before = type_->aliL;
    EXPECT_FALSE(Section(f.statement));
    EXPECT_EQ(type_->aliL, before);
    EXPECT_EQ(Log(), f.log.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{"Warning * PDataWyx. " + f.log + ", модуль [Main]"_w});
    EXPECT_EQ(Boxes(), f.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{f.box});
  }
  EXPECT_EQ(Find("NOWHERE"), nullptr) << "a failed alias withdraws its name";
  // The rejected second Main must not disturb the first one: the entry still leads to the original
  // alias.
  EXPECT_EQ(Find("MAIN")->adx, main);
}

TEST_F(DataSectionTest, LinkListsGoToTheNewestAlias) {
  EXPECT_FALSE(Section(":ALIAS LINK Price~$Prices")) << "no alias yet";
  ASSERT_TRUE(Section(":DATA SQL Orders = \"ORDERS\""));
  ASSERT_TRUE(Section(":ALIAS Main: Orders"));
  ASSERT_TRUE(Section(":ALIAS LINK Price~$Prices, Client~Clients(Code, Name.x)"));
  QYDDA* main = Alias("Main");
  // Links are found by the declaration of the field they start from. The «$» in front of Prices
  // sets the table bit and is not part of the stored name.
  QYDFK* price = FindQYDFK(main->dfl, static_cast<QYOPR*>(type_->nms->GetName("PRICE")->adx));
  QYDFK* client = FindQYDFK(main->dfl, static_cast<QYOPR*>(type_->nms->GetName("CLIENT")->adx));
  ASSERT_NE(price, nullptr);
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(InSet(price->ste, dfcTBL));
  EXPECT_EQ(PView(price->ali), "Prices");
  EXPECT_FALSE(InSet(client->ste, dfcTBL));
  EXPECT_EQ(PView(client->ali), "Clients");
  // The parameter list «(Code, Name.x)» gives two entries: the first has only a field, the last
  // has the part after the dot in dop as well.
  ASSERT_EQ(client->prm.qel, 2);
  EXPECT_EQ(client->prm.fir->dec, type_->nms->GetName("CODE")->adx);
  EXPECT_EQ(client->prm.fir->dop, nullptr);
  EXPECT_EQ(PView(client->prm.lst->dop), "x");

  // A field may be linked only once per alias, and Main already has links for Client and Price. A
  // fresh alias therefore precedes each of the two lists that follow.
  ASSERT_TRUE(Section(":ALIAS Second: Orders"));
  EXPECT_FALSE(Section(":ALIAS LINK Client~Clients(Code), Price~$Prices")) << "no comma after a parameter list";
  ASSERT_TRUE(Section(":ALIAS Third: Orders"));
  EXPECT_TRUE(Section(":ALIAS LINK Client~Clients(Code) Price~$Prices"));
  Boxes();
  struct Fail {
    const char* statement;
    std::string box;
  };
  // These lists all go to Third, the newest alias, which is why the captions name it. The repeated
  // key is refused because Client was linked by the successful list above.
  const Fail fails[] = {
      {":ALIAS LINK Nope~X", "Нет поля [Nope]          \r\n|Main.DOCS.Third"_w},
      {":ALIAS LINK Kind~X", "Объект [Kind] не является полем          \r\n|Main.DOCS.Third"_w},
      {":ALIAS LINK Client~Again", "Повтор внешнего ключа [Client]          \r\n|Main.DOCS.Third"_w},
      {":ALIAS LINK Date~X(Nope)", "Params. Нет поля [Nope]          \r\n|Main.DOCS.Third"_w},
  };
  for (const Fail& f : fails) {
    SCOPED_TRACE(f.statement);
    EXPECT_FALSE(Section(f.statement));
    EXPECT_EQ(Boxes(), std::vector<std::string>{f.box});
  }
}

TEST_F(DataSectionTest, CursorsKeepTheirSelectTextAndTheCursorTheyJoin) {
  // The text is cut after UNION: the SELECT part keeps the word with both blanks behind it, and
  // the rest becomes the name of the cursor to join. Without UNION that name stays null, as cOne
  // shows.
  ASSERT_TRUE(Section(":CURSOR cAll SELECT * FROM A UNION  cOther"));
  QYDDA* c = Alias("cAll");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->flg, 1u << dcaSQL | 1u << dcaCUR);
  EXPECT_EQ(Text(c->wes, c->wez), "SELECT * FROM A UNION  ");
  EXPECT_EQ(Text(c->uis, c->uiz), "cOther");
  ASSERT_TRUE(Section(":CURSOR cOne SELECT Code FROM B"));
  EXPECT_EQ(Alias("cOne")->uis, nullptr);
  EXPECT_EQ(Find("PDOCS")->typ, PNMT_TQYtr) << "made once, by the first cursor";
  Log();
  EXPECT_FALSE(Section(":CURSOR cAll SELECT 1"));
  // The cursor's name ends at the first character that cannot belong to a name, here the comma,
  // and only a blank is accepted there. Both failures are logged and open no box.
  EXPECT_FALSE(Section(":CURSOR c,x SELECT 1"));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Warning * PDataWyx. Повторное использование имени [cAll] курсора, структура [DOCS], модуль [Main]"_w,
                       "Warning * PDataWyx. Имя [c] отделено не пробелом ?! [c,x SELECT 1], структура [DOCS], модуль [Main]"_w}));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
