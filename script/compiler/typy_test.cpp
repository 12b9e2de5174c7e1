// Binding of declared types: declarations (type names, data-alias repair,
// enumeration ranges, primary keys, widths, link items), property and
// procedure headings, open statements and loops over data sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "testing/script/compiler/projtest.h"
#include "script/compiler/typy.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"

namespace {

// Main: structures S1 and S2 with primary keys (S1's key field ID), a record R,
// a data alias ALI of S1, enumerations COLOR (RED, GREEN) and SIZE (BIG).
class TypyTest : public ProjTest {
 protected:
  void SetUp() override {
    ProjTest::SetUp();
    // S1 is the complete case: a key declaration, the key's name and pme. The link item "Kyy"
    // needs all three, since it takes over pkn as its field name and pme as its target.
    s1_ = Type("S1");
    s1_->pmk = Decl(m_, s1_, fbtLint);
    s1_->pkn = BslStr(m_, "ID");
    s1_->pme = s1_->pmk;
    Entry(m_, s1_->nms, "ID", PNMT_Var, s1_->pmk);
    Entry(m_, s1_->nms, "NAME", PNMT_Var, Decl(m_, s1_, fbtStrn));
    // S2 has a key declaration but no key name, which is what the link row "S2"/"KYY" relies on to
    // reach the "не установлено имя ключевого поля" message.
    s2_ = Type("S2");
    s2_->pmk = Decl(m_, s2_, fbtLint);
    // R starts without a key, so PrimaryKeyAdopted can watch it gain one, and the link row
    // "R"/"kyy" can fail for want of one.
    rec_ = Type("R");
    alias_ = NewRec<QYDDA>(m_);
    alias_->rct = s1_;
    Entry(m_, m_->nms, "ALI", PNMT_DAli, alias_);
    color_ = Enum("COLOR", {"RED", "GREEN"});
    size_ = Enum("SIZE", {"BIG"});
  }

  // Builds an enumeration whose values are entries of kind 12 in the module's scope, each holding
  // a declaration owned by the enumeration. Range needs exactly this: it looks a bound up by name,
  // demands kind 12 and compares the declaration's owner with the bound type.
  QYENU* Enum(const char* name, std::initializer_list<const char*> values) {
    auto* e = As<QYENU>(AddOPR(m_, oprENU, &m_->fir, false, &m_->lst));
    e->pam = m_;
    e->nam = BslStr(m_, name);
    e->nme = new TQYNam;
    Incl(e->ste, oprCMW);
    e->rys = true;
    for (const char* v : values) Entry(m_, m_->nms, v, 12, Decl(m_, e, fbtByte));
    Entry(m_, m_->nms, name, PNMT_Enum, e);
    return e;
  }
  // A declaration of kind in owner with a type name, not yet bound.
  QYDEC* Typed(QYOPR* owner, QYPVT kind, const char* name, const char* type) {
    // The base type code stays 0 on purpose: TypyDEC skips the name look-up for a declaration that
    // already has one.
    QYDEC* d = Decl(m_, owner, 0);
    d->ktyp = kind;
    d->nam = BslStr(m_, name);
    d->tps = BslStr(m_, type);
    d->inl = 5;
    return d;
  }

  QYTYP *s1_, *s2_, *rec_;
  QYDDA* alias_;
  QYENU *color_, *size_;
};

// The log is compared as a whole at the end, so the order of the calls below is the order of the
// expected lines, and the successful calls must add none.
TEST_F(TypyTest, TypeNames) {
  const std::string head = "Warning * TypyTpxDEC.[Main] ";
  // The lower-case "s1" must find the entry "S1": type names are matched without regard to case.
  QYDEC* ok = Typed(nullptr, pvtVAR, "V", "s1");
  EXPECT_TRUE(TypyTpxDEC(ok));
  EXPECT_EQ(ok->abt, s1_);
  QYDEC* missing = Typed(nullptr, pvtVAR, "V", "Nope");
  EXPECT_FALSE(TypyTpxDEC(missing));
  QYDEC* label = Typed(nullptr, pvtVAR, "V", "L");
  // A label is neither a type-like kind nor a data alias, and its null descriptor cannot equal the
  // declaration, so the call falls through to the "недопустимому объекту" message.
  Entry(m_, m_->nms, "L", PNMT_Label, nullptr);
  EXPECT_FALSE(TypyTpxDEC(label));
  // a data alias: the structure's name instead, unbound, true
  QYDEC* viaAlias = Typed(nullptr, pvtVAR, "V", "Ali");
  EXPECT_TRUE(TypyTpxDEC(viaAlias));
  EXPECT_EQ(PView(viaAlias->tps), "S1");
  // The alias branch only rewrites tps and returns before Bind, so a true result does not promise
  // that abt is set.
  EXPECT_EQ(viaAlias->abt, nullptr);
  // the range e1..e2 of an enumeration: values of another one are reported
  QYDEC* range = Typed(nullptr, pvtVAR, "V", "Color");
  // Red belongs to COLOR and Big to SIZE. The bounds are checked one by one, so the lower one is
  // stored in dvf while dvl stays null. The call still returns true, because a bad range is
  // reported but does not undo the binding of the type.
  range->vvc = Parse("Red..Big", range);
  EXPECT_TRUE(TypyTpxDEC(range));
  EXPECT_EQ(range->dvf, m_->nms->GetName("RED")->adx);
  EXPECT_EQ(range->dvl, nullptr);
  QYDEC* shape = Typed(nullptr, pvtVAR, "V", "Color");
  // A single name has no ".." element after it, so the shape test fails before any bound is looked
  // up. The message shows the expression as VelToPas prints it, hence the quotes in ['Red'].
  shape->vvc = Parse("Red", shape);
  EXPECT_TRUE(TypyTpxDEC(shape));
  QYDEC* skipped = Typed(nullptr, pvtVAR, "V", "Nope");
  // With decVSX set the routine returns before the look-up, so the unknown name "Nope" leaves no
  // line in the log.
  skipped->kste |= std::uint64_t{1} << decVSX;
  EXPECT_TRUE(TypyTpxDEC(skipped));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       head + "A. Не найден тип [Nope] для [V]"_w,
                       head + "Тип [L] для [V] принадлежит недопустимому объекту PNMT_Label"_w,
                       head + "Тип [Ali] для [V] является именем alias, который заменяется на имя структуры [S1]"_w,
                       head + "Элемент [Big] ограничения enum сверху принадлежит другому типу"_w,
                       head + "Ограничение на enum [COLOR] можно задать только в виде e1..e2, а не как ['Red']"_w}));
  // The program error carries the text without the "Warning * TypyTpxDEC" head, because TypyFail
  // falls back to the bare text when no separate program text is given.
  EXPECT_NE(p_->aer.find("A. Не найден тип [Nope] для [V]"_w), std::string::npos);
}

// A field named like its type finds itself; the record's owner scope binds
// the outer type of that name.
TEST_F(TypyTest, FieldNamedLikeItsType) {
  QYDEC* f = Typed(rec_, pvtFRC, "S2", "S2");
  Entry(m_, rec_->nms, "S2", PNMT_Var, f);
  EXPECT_TRUE(TypyTpxDEC(f));
  EXPECT_EQ(f->abt, s2_);
  // This line is a notice, not a failure: it is written through DecReport::Log, which does not add
  // a program error.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Warning * TypyTpxDEC.[Main] Одноименные тип [S2] и имя объекта [S2]"_w}));
}

TEST_F(TypyTest, Widths) {
  struct Row {
    std::uint8_t fbt;
    std::int32_t size, lts, dcs;
  };
  // Code 9 takes its width from the size (30 gives 30) and leaves dcs alone. Code 12 ignores the
  // size 8 and gets 10 and 2. Code 18 has no case, so both fields keep their starting value.
  const std::vector<Row> rows = {{7, 4, 8, 0},  {9, 30, 30, -1}, {12, 8, 10, 2}, {26, 4, 8, 8},
                                 {27, 4, 8, 8}, {28, 8, 14, 14}, {18, 4, -1, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fbt);
    QYDEC* d = Decl(m_, nullptr, r.fbt);
    QYDEI* i = NewDEI(d);
    // Starting from -1 makes a field that SetDeiWidth leaves untouched distinguishable from one it
    // sets to 0, as it does with dcs for code 7.
    i->lts = i->dcs = -1;
    SetDeiWidth(d, r.fbt, r.size);
    EXPECT_EQ(i->lts, r.lts);
    EXPECT_EQ(i->dcs, r.dcs);
  }
  // from the source declaration, only for a copied one without format
  QYDEC* src = Decl(m_, nullptr, 12);
  QYDEC* d = Decl(m_, nullptr, 0);
  NewDEI(d);
  d->dsp = src;
  DeiWidthDSP(d);
  // Without decDIF the source is ignored and the width stays 0; once the flag is set, the source's
  // code 12 gives 10.
  EXPECT_EQ(d->itf->lts, 0);
  d->kste |= std::uint64_t{1} << decDIF;
  DeiWidthDSP(d);
  EXPECT_EQ(d->itf->lts, 10);
}

// The first structure-typed field of a record without key becomes its key.
TEST_F(TypyTest, PrimaryKeyAdopted) {
  // A binds to S1, which has a key, so R adopts A. B's type S2 has a key as well, but by then R's
  // pmk is set and must not be replaced.
  QYDEC* a = Typed(rec_, pvtFRC, "A", "S1");
  QYDEC* b = Typed(rec_, pvtFRC, "B", "S2");
  EXPECT_TRUE(TypyDEC(a));
  TypyDEC(b);
  EXPECT_EQ(rec_->pmk, a);
  // The type name "*" is never looked up: the declaration passes with abt still null and without a
  // log line.
  QYDEC* star = Typed(rec_, pvtFRC, "C", "*");
  EXPECT_TRUE(TypyDEC(star));
  EXPECT_EQ(star->abt, nullptr);
}

// Link items: each failure reported once, the record marked typBDS; a key
// field "KYY" is the structure's key field.
TEST_F(TypyTest, LinkItems) {
  // A null sru or ali leaves that part of the link item unset. The alias flag sets lidALI, which
  // makes ali the name of a data alias instead of a field of the structure. An empty log means
  // that the row must succeed silently.
  struct Row {
    const char* sru;
    const char* ali;
    bool alias;
    bool ok;
    std::string log;
  };
  // A variable entry has kind 6, the number the "не структура" row expects after "typ=". The same
  // entry serves as the thing that is not an alias.
  Entry(m_, m_->nms, "V6", PNMT_Var, Decl(m_, nullptr, fbtLint));
  const std::vector<Row> rows = {
      {nullptr, nullptr, false, false, "lid-sru: нет структуры в цепочке поля [F] R"_w},
      {"Nope", nullptr, false, false, "lid-sru: нет объекта [Nope] структуры [R]"_w},
      {"V6", nullptr, false, false, "lid-sru: не структура [V6] R, typ=6"_w},
      {"S1", "Nope", true, false, "lid-ali: нет алиаса [Nope] R"_w},
      {"S1", "V6", true, false, "lid-ali: не алиас [V6] R"_w},
      {"S1", "Nope", false, false, "lid-ali: нет поля [Nope] в [S1] R"_w},
      {"S2", "KYY", false, false, "lid-ali: не установлено имя ключевого поля в [S2] R"_w},
      {"R", "kyy", false, false, "lid-ali: нет ключевого поля в [R] R"_w},
      {"S1", "Name", false, true, ""},
      {"S1", "Kyy", false, true, ""},
      {"Ali", "Ali", true, true, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.log);
    diag_.Clear();
    // All rows share rec_, so the mark left by a failing row has to be cleared, or the next
    // successful row would seem to have set it.
    Excl(rec_->kste, typBDS);
    // The field has a base type code and no type name, so TypyDEC skips the type look-up and goes
    // straight to the link items of its owner R.
    QYDEC* d = Decl(m_, rec_, fbtLint);
    d->ktyp = pvtFRC;
    d->nam = BslStr(m_, "F");
    QYLID* l = NewLIDDEC(d);
    if (r.sru) l->sru = BslStr(m_, r.sru);
    if (r.ali) l->ali = BslStr(m_, r.ali);
    if (r.alias) Incl(l->ste, lidALI);
    EXPECT_EQ(TypyDEC(d), r.ok);
    EXPECT_EQ(InSet(rec_->kste, typBDS), !r.ok);
    // The whole log is compared, so a failing item must produce exactly one line and nothing may
    // follow from it.
    EXPECT_EQ(Log(), r.ok ? std::vector<std::string>{} : std::vector<std::string>{"Warning * TypyDEC.[Main] " + r.log});
    if (r.ok && !r.alias) {
      EXPECT_NE(l->hil, nullptr);
    }
  }
}

TEST_F(TypyTest, PropertyHeadings) {
  auto* cls = Type("TC");
  Incl(cls->kste, typCLS);
  QYOPR* setter = AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst);
  setter->pam = m_;
  Entry(m_, m_->nms, "SETX", PNMT_Proc, setter);
  Entry(m_, m_->nms, "FX", PNMT_Var, Decl(m_, nullptr, fbtLint));
  // Builds a property outside the module's statement list. The accessors fill mgt, mst and aft in
  // that order, and a null in the list would leave its slot empty. Either a type name or a base
  // type code describes the property's type.
  auto prop = [&](const char* type, std::uint8_t fbt, std::initializer_list<const char*> accessors) {
    auto* p = As<QYPOC>(NewOPR(m_, oprPOC));
    p->pam = m_;
    p->own = cls;
    p->nam = BslStr(m_, "X");
    p->fbt = fbt;
    if (type) p->ktyp = BslStr(m_, type);
    PSTR* slots[] = {&p->mgt, &p->mst, &p->aft};
    int i = 0;
    for (const char* a : accessors) *slots[i++] = a ? BslStr(m_, a) : nullptr;
    return p;
  };
  EXPECT_TRUE(TypyPOC(prop(nullptr, fbtLint, {})));  // a registered property
  EXPECT_TRUE(Log().empty());
  // A variable (FX) and a procedure (SetX) both pass as accessors, and the mixed case of "SetX"
  // still finds SETX.
  EXPECT_TRUE(TypyPOC(prop("S1", 0, {"FX", "SetX"})));
  // Both bad accessors are expected in the log: the check goes on after "Nope" and also reports
  // Red, an enumeration value of kind 12.
  EXPECT_FALSE(TypyPOC(prop("S1", 0, {"FX", "Nope", "Red"})));
  // Type and accessor are both unknown here, yet only the type is expected in the log, so the
  // accessors are not examined once the type has failed.
  EXPECT_FALSE(TypyPOC(prop("Nope", 0, {"Nope"})));
  EXPECT_FALSE(TypyPOC(prop("FX", 0, {})));
  const std::string head = "Warning * TypyPOC. [TC].[X] ";
  EXPECT_EQ(Log(), (std::vector<std::string>{head + "Не найден метод [Nope]"_w,
                                             head + "Не метод [Red], а объект типа 12"_w,
                                             "Warning * TypyPOC. Не найден тип Nope свойства X"_w,
                                             head + "Тип FX свойства X принадлежит объекту 6"_w}));
}

TEST_F(TypyTest, ProcedureHeadings) {
  auto* form = Type("TWForm");
  Incl(form->kste, typCLS);
  auto proc = [&](const char* name, const char* result) {
    auto* p = As<QYPRO>(AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst));
    p->pam = m_;
    p->nam = BslStr(m_, name);
    p->inl = 9;
    if (result) p->tyr = BslStr(m_, result);
    return p;
  };
  QYPRO* free = proc("Show", "S1");
  AddParPRO(m_, free, BslStr(m_, "N"), fbtLint, nullptr);
  PSTR only = BslStr(m_, "Nope");
  AddParPRO(m_, free, only, 0, only);  // given by its type alone: not looked up
  // Two parameters have the form class as their type, and the first of them becomes wsf. It need
  // not be the first parameter of the procedure: N and the untyped one come before it.
  AddParPRO(m_, free, BslStr(m_, "F1"), 0, BslStr(m_, "TWForm"));
  AddParPRO(m_, free, BslStr(m_, "F2"), 0, BslStr(m_, "TWForm"));
  // As with declarations, a parameter typed by a data alias has its type name replaced by the
  // structure's name, so "Ali" becomes "S1", and the heading still succeeds.
  QYPRA* viaAlias = AddParPRO(m_, free, BslStr(m_, "A"), 0, BslStr(m_, "Ali"));
  EXPECT_TRUE(TypyPRO(free));
  EXPECT_EQ(free->abt, s1_);
  EXPECT_EQ(PView(free->wsf), "F1");
  EXPECT_EQ(PView(viaAlias->typ), "S1");
  QYPRO* method = proc("Paint", "Nope");
  // The form parameter F is of the same class as F1 above, but a method gets no wsf from it; that
  // is what the null check below pins down.
  Incl(method->kste, proMET);
  AddParPRO(m_, method, BslStr(m_, "F"), 0, BslStr(m_, "TWForm"));
  AddParPRO(m_, method, BslStr(m_, "Q"), 0, BslStr(m_, "FX"));
  Entry(m_, m_->nms, "FX", PNMT_Var, Decl(m_, nullptr, fbtLint));
  // The unknown result type does not end the check: the log also has the line for parameter Q,
  // whose type name FX is a variable (kind 6).
  EXPECT_FALSE(TypyPRO(method));
  EXPECT_EQ(method->wsf, nullptr);
  const std::string head = "Warning * TypyPRO.[Paint] ";
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Main.Show: параметр [F1] признан оконным"_w,
                       "Warning * TypyPRO.[Show] Тип [Ali] параметра процедуры Show является именем alias, который "
                       "заменяется на имя структуры [S1]"_w,
                       head + "Не найден тип [Nope] результата процедуры Paint"_w,
                       head + "Тип [FX] параметра процедуры Paint принадлежит недопустимому объекту 6"_w}));
  // Here the program error differs from the log line: it starts with "Процедура [Paint]", the case
  // for which TypyFail has its separate program argument.
  EXPECT_NE(p_->aer.find("Процедура [Paint] Не найден тип [Nope]"_w), std::string::npos);
}

// The overridden chain: the first virtual method is compiled; none gives a box.
TEST_F(TypyTest, OverriddenMethods) {
  // Makes a method "Run" linked through ovp to the one it overrides; a null ends the chain.
  auto method = [&](bool isVirtual, QYOPR* overrides) {
    auto* p = As<QYPRO>(AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst));
    p->pam = m_;
    p->nam = BslStr(m_, "Run");
    if (isVirtual) Incl(p->kste, proVRT);
    p->ovp = overrides;
    return p;
  };
  QYPRO* base = method(true, nullptr);
  QYPRO* mid = method(false, base);
  // The walk passes mid, which is not virtual, and reaches base, whose oprCMW flag then shows that
  // it was compiled.
  EXPECT_TRUE(TypyPRO(method(false, mid)));
  EXPECT_TRUE(InSet(base->ste, oprCMW));
  EXPECT_TRUE(diag_.Boxes().empty());
  QYPRO* plain = method(false, nullptr);
  QYPRO* loop = method(false, plain);
  // plain and loop now override each other and neither is virtual, so only the step limit can end
  // the walk. It must end without a box.
  plain->ovp = loop;  // a cycle ends with a log line
  TypyPRO(method(false, mid));
  TypyPRO(loop);
  EXPECT_EQ(diag_.Boxes().size(), 0u);
  // This chain ends in a null after two methods with no virtual one among them, the only case in
  // this test that brings up the box.
  QYPRO* lone = method(false, method(false, nullptr));
  TypyPRO(lone);
  ASSERT_EQ(diag_.Boxes().size(), 1u);
  EXPECT_EQ(diag_.Boxes()[0].text, "Нет виртуального метода ?!"_w);
}

// The virtual method kAncestorMax overrides up is compiled; one further
// up ends the walk with a log line and no box.
TEST_F(TypyTest, OverrideChainToTheLimit) {
  // The limit counts ovp links, not methods: with 100 links the virtual base is still reached,
  // with 101 it is one link too far and stays uncompiled.
  for (const int steps : {kAncestorMax, kAncestorMax + 1}) {
    SCOPED_TRACE(steps);
    diag_.Clear();
    auto* base = As<QYPRO>(AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst));
    base->pam = m_;
    base->nam = BslStr(m_, "Run");
    Incl(base->kste, proVRT);
    QYPRO* top = base;
    for (int k = 0; k < steps; ++k) {
      auto* p = As<QYPRO>(AddOPR(m_, oprPRO, &m_->fir, false, &m_->lst));
      p->pam = m_;
      p->nam = BslStr(m_, "Run");
      p->ovp = top;
      top = p;
    }
    // The heading succeeds in both runs; running into the limit costs a log line but is not a
    // failure.
    EXPECT_TRUE(TypyPRO(top));
    const bool within = steps <= kAncestorMax;
    EXPECT_EQ(InSet(base->ste, oprCMW), within);
    EXPECT_EQ(Log(), within ? std::vector<std::string>{}
                            : std::vector<std::string>{"Warning * TypyPRO.[Run] цепочка перекрытых методов длиннее 100"_w});
    EXPECT_TRUE(diag_.Boxes().empty());
  }
}

// Open statements: the source's record type, the handle and the connection.
TEST_F(TypyTest, OpenStatements) {
  // Type registers the name as a plain type, so the entry's kind is changed to PNMT_TypeS. Opening
  // such a source is what sets opnCOR below.
  auto* view = Type("VIEW");
  m_->nms->GetName("VIEW")->typ = PNMT_TypeS;
  view->ctr = NewRecExt(m_);
  QYDEC* bdsk = Decl(m_, nullptr, 0);
  // The handle variables are told apart by declaration flags: decSRD is accepted silently, while
  // decSDA leads to the "PBDSK без ^" line.
  bdsk->kste |= std::uint64_t{1} << decSRD;
  QYDEC* pbdsk = Decl(m_, nullptr, 0);
  pbdsk->kste |= std::uint64_t{1} << decSDA;
  QYDEC* other = Decl(m_, nullptr, fbtLint);
  // The type name is needed only for the message about N, which quotes it as "указан тип
  // [Integer]".
  other->tps = BslStr(m_, "Integer");
  Entry(m_, m_->nms, "H", PNMT_Var, bdsk);
  Entry(m_, m_->nms, "PH", PNMT_Var, pbdsk);
  Entry(m_, m_->nms, "N", PNMT_Var, other);
  auto open = [&](const char* src, const char* hnd, const char* conn) {
    auto* o = As<QYOPN>(AddOPR(m_, oprOPN, &m_->fir, false, &m_->lst));
    o->pam = m_;
    o->inl = 3;
    if (src) o->src = BslStr(m_, src);
    if (hnd) o->hnd = BslStr(m_, hnd);
    if (conn) o->nhd = Parse(conn, o);
    return o;
  };
  QYOPN* a = open("View", "H", "N");
  EXPECT_TRUE(TypyOPN(a));
  EXPECT_TRUE(InSet(a->kste, opnCOR));
  EXPECT_EQ(a->rct, view);
  EXPECT_EQ(a->dch, bdsk);
  // HA names the open statement itself, not a variable. Opening through it makes b take over the
  // handle declaration of a, so b's dch is bdsk.
  Entry(m_, m_->nms, "HA", PNMT_HDsrc, a);
  QYOPN* b = open("S1", "HA", nullptr);
  EXPECT_TRUE(TypyOPN(b));
  EXPECT_EQ(b->dch, bdsk);
  QYOPN* c = open("S1", "HA", nullptr);
  // With dch already set, the name HA must not replace it: the statement keeps pbdsk, succeeds,
  // and logs "Имя [HA] ?!".
  c->dch = pbdsk;
  EXPECT_TRUE(TypyOPN(c));
  EXPECT_EQ(c->dch, pbdsk);
  // "Nope" would fail as a connection if it were compiled, so the true result and the single log
  // line show that it is left alone in this case.
  QYOPN* noCaret = open("Ali", "PH", "Nope");  // the connection is not compiled
  EXPECT_TRUE(TypyOPN(noCaret));
  EXPECT_EQ(noCaret->rct, s1_);
  EXPECT_EQ(noCaret->dda, alias_);
  // Source, handle and connection are all wrong, and each gets its line in the log: one failure
  // does not stop the checks of the rest.
  EXPECT_FALSE(TypyOPN(open("Nope", "N", "Nope")));
  const std::string head = "Warning * TypyOPN.[Main] ";
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       head + "Имя [HA] ?!"_w,
                       head + "используется PBDSK без ^"_w,
                       "Warning * TypsOPN. Нет источника [Nope]"_w,
                       head + "Переменная [N] не обладает типом BDSK, указан тип [Integer]"_w,
                       "Warning * CompileVEL.[Main]  line 3. Не найдено имя [Nope], модуль [Main], процедура "_w,
                       head + "~CompileVEL рукоятки БД ..."_w}));
}

// Loops over a data source: the record variables take the source's type.
TEST_F(TypyTest, SourceLoops) {
  auto* view = Type("VIEW");
  m_->nms->GetName("VIEW")->typ = PNMT_TypeS;
  QYREX* ext = NewRecExt(m_);
  // The declaration is named S2 like the structure, so both record variables are expected to end
  // up with the type s2_, although the source itself is VIEW.
  ext->gdf = Typed(nullptr, pvtVAR, "S2", "");  // its first generated declaration names the record
  view->ctr = ext;
  // Builds a loop over an open statement whose record type may be null. The type name "?" of the
  // record variables is a placeholder that the binding has to replace; without vars both stay
  // null.
  auto loop = [&](QYOPR* rct, bool vars) {
    auto* o = As<QYOPN>(NewOPR(m_, oprOPN));
    o->pam = m_;
    o->rct = rct;
    if (rct == view) Incl(o->kste, opnCOR);
    auto* f = As<QYFOR>(AddOPR(m_, oprFOR, &m_->fir, false, &m_->lst));
    f->pam = m_;
    f->inl = 4;
    f->kste |= 1u << lopSRC;
    f->dol = NewForDol(m_);
    f->dol->opn = o;
    f->dol->rvn = BslStr(m_, "Rec");
    if (vars) {
      f->dol->rvd = Typed(nullptr, pvtVAR, "Rec", "?");
      f->dol->cvd = Typed(nullptr, pvtVAR, "Copy", "?");
    }
    return f;
  };
  QYFOR* typed = loop(view, true);
  EXPECT_TRUE(TypyFOR(typed));
  EXPECT_EQ(As<QYDEC>(typed->dol->rvd)->abt, s2_);
  EXPECT_EQ(As<QYDEC>(typed->dol->cvd)->abt, s2_);
  QYFOR* untyped = loop(nullptr, true);
  // With no record type the loop fails, and both variables are hidden with oprHID instead of being
  // left with an unresolved type. Only one line is logged for the pair.
  EXPECT_FALSE(TypyFOR(untyped));
  EXPECT_TRUE(InSet(untyped->dol->rvd->ste, oprHID));
  EXPECT_TRUE(InSet(untyped->dol->cvd->ste, oprHID));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Warning * TyLSrc. [Main] Структура записи-переменной [Rec] цикла по БД не определена"_w}));
  diag_.Clear();
  EXPECT_FALSE(TypyFOR(loop(s1_, false)));  // no record variable: a box, nothing touched
  ASSERT_EQ(diag_.Boxes().size(), 1u);
  // Only the start of the box text is compared; the remainder is left open.
  EXPECT_EQ(diag_.Boxes()[0].text.substr(0, 4), "dda=");
}

}  // namespace
