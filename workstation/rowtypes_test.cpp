// Record types of the supplier lists: registrations, the descriptors' layouts
// against the rows the code reads, and the window texts' rows as turvsqld builds them.
#include "workstation/rowtypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/fisatext.h"
#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "localdata/recutil.h"
#include "server/wsdemo.h"
#include "server/wsschema.h"
#include "testing/servertest.h"
#include "workstation/wstexts.h"

namespace {

// Keeps both groups of types registered for the length of one test. Each Init call is paired with
// its Done call in TearDown, in reverse order, because the registrations are counted and an
// unpaired call would carry over into the next test.
class RowTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitReferenceTypes();
    InitWindowTypes();
  }
  void TearDown() override {
    DoneWindowTypes();
    DoneReferenceTypes();
  }
  // Looks among the reference lists first, then among the window rows. A name of neither unit
  // fails the test but still yields an empty descriptor, static so that the returned reference
  // stays valid. EXPECT is used because ASSERT cannot leave a function that returns a value.
  static const FISA& Type(std::string_view name) {
    const FISA* x = ReferenceType(name);
    if (!x) x = WindowType(name);
    EXPECT_NE(x, nullptr) << name;
    static const FISA none;
    return x ? *x : none;
  }
  // Finds a field by its exact title. Registered titles are upper-case, so a member such as mSND
  // has to be asked for as MSND; any other spelling gives null.
  static const FIPRA* Field(const FISA& x, std::string_view name) {
    for (const FIPRA& f : x.paf)
      if (f.tit == name) return &f;
    return nullptr;
  }
};

TEST_F(RowTypesTest, EveryNameIsRegisteredOnceWithItsCaptionUnitAndCluster) {
  struct Case {
    const char* name;
    const char* unit;
    std::string caption;  // UTF-8
  };
  const Case cases[] = {
      {"sListNet", "TurvD", "Список сетевых структур"},
      {"sListUL", "TurvD", "Список юридических лиц"},
      {"sListStores", "TurvD", "Список торговых точек"},
      {"sListLIC", "TurvD", "Список лицензий"},
      {"sLISTSETSEL", "TurvD", "Список настроек поставщика"},
      {"sCLTSELLIST", "MAIN", "Список клиентов c назначенными прайс-листами"},
      {"sCLTSELPRLLIST", "MAIN", "Список шапок назначенного клиенту прайс-листа"},
      {"sCLTSELPRLBLIST", "MAIN", "Тело назначеного клиенту прайс-листа"},
      {"sCLTSELORDLIST", "MAIN", "Список шапок заявок"},
      {"sCLTSELORDBLIST", "MAIN", "Список тел заявок"},
      {"sCLTSELEPDLIST", "MAIN", "Список шапок ЕПД"},
      {"sCLTSELEPDBLIST", "MAIN", "Список тел ЕПД"},
      {"sCLTLIST", "MAIN", "Список клиентов БД ЩЮ"},
      {"sPRLLIST", "MAIN", "Список прайс-листов"},
  };
  // SetUp is the first user, so the count goes from 1 to 2 and back to 1. The look-ups below
  // therefore also prove that this Done call did not remove types still in use.
  InitWindowTypes();  // a second user registers nothing again
  DoneWindowTypes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TObjeList* o = Structures()->GetObjek(c.name);
    ASSERT_NE(o, nullptr);
    // The table's captions are UTF-8 while the registry is compared in the DOS code page, so each
    // goes through code page 1251 first; WinToDosK then converts the string in place.
    std::string dos = cp1251::Utf8To1251(c.caption);
    WinToDosK(dos);
    EXPECT_EQ(o->GetValue("caption"), dos);
    EXPECT_EQ(o->GetValue("unit"), c.unit);
    EXPECT_EQ(o->GetValue("cluster"), std::string("Unit.") + c.unit);
    // The registry stores the descriptor's address as a number. Comparing addresses, not contents,
    // proves that the registry and the look-up functions hand out the same object.
    EXPECT_EQ(o->GetValueA("PFISA"), reinterpret_cast<std::uintptr_t>(&Type(c.name)));
  }
}

TEST_F(RowTypesTest, DescriptorsHaveTheirSizesKeysAndFieldPlaces) {
  struct Case {
    const char* type;
    int size, fields;
    const char* field;
    int ofset, len;
    LOGBAT kind;
  };
  // Places count from 1, so a last field ends exactly at the record size: FLNPRL starts at 917 and
  // takes 33 bytes, and 917 + 33 - 1 = 949. A few rows pick an inner field instead, such as
  // CRCFLS, to pin its place or kind.
  const Case cases[] = {
      {"sListNet", 133, 2, "NAM", 5, 129, lbtNONE},
      {"sListUL", 678, 8, "PNET", 675, 4, lbtGDRKEY},
      {"sListStores", 401, 6, "DACT", 394, 4, lbtNONE},
      {"sListLIC", 156, 10, "CLO", 153, 4, lbtNONE},
      {"sLISTSETSEL", 3537, 48, "CRCFLS", 1294, 8, lbtNONE},
      {"sLISTSETSEL", 3537, 48, "SETFLR", 3526, 4, lbtBITSET},
      {"sCLTSELLIST", 949, 31, "FLNPRL", 917, 33, lbtNONE},
      {"sCLTSELPRLLIST", 345, 19, "MSND", 342, 4, lbtNONE},
      {"sCLTSELPRLBLIST", 1909, 210, "PRC199", 1902, 8, lbtNONE},
      {"sCLTSELORDLIST", 1092, 17, "INN", 1072, 21, lbtNONE},
      {"sCLTSELORDBLIST", 276, 10, "YKIZ", 276, 1, lbtNONE},
      {"sCLTSELEPDLIST", 1505, 32, "ORDULNAM", 1377, 129, lbtNONE},
      {"sCLTSELEPDBLIST", 320, 21, "GNVLS", 320, 1, lbtNONE},
      {"sCLTLIST", 414, 5, "ULINN", 394, 21, lbtNONE},
      {"sPRLLIST", 114, 9, "YON", 114, 1, lbtNONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const FISA& x = Type(c.type);
    EXPECT_EQ(x.siz, c.size);
    EXPECT_EQ(x.qfl, c.fields);
    const FIPRA* f = Field(x, c.field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ofset, c.ofset);
    EXPECT_EQ(f->lenf, c.len);
    EXPECT_EQ(f->logf, c.kind);
    // The second letter tells the groups apart: sListNet and sLISTSETSEL have an L there, sCLTLIST
    // a C and sPRLLIST a P. A new type in the table must follow this, or the key checks below
    // expect the wrong thing.
    const bool reference = c.type[1] == 'L';
    EXPECT_EQ(x.iem, reference ? 1 : 0) << "the reference lists are keyed by KYY, the window rows not at all";
    // The key reference has to point into the descriptor's own field array. Had it been set before
    // the array stopped growing, it could point at storage the vector has since given up, and this
    // comparison would fail.
    EXPECT_EQ(x.kem, reference ? &x.paf[0] : nullptr);
  }
  // Checks that a field has its enumeration attached and that value 1 gives the right caption. The
  // two ASSERTs come first because the lines after them follow these pointers.
  const FIPRA* src = Field(Type("sLISTSETSEL"), "SRCPRL");
  ASSERT_NE(src, nullptr);
  ASSERT_NE(src->doma, nullptr);
  EXPECT_EQ(src->doma->nam, "TESRC");
  EXPECT_EQ(src->doma->Text(1), "Файлы в разных папках"_w);
  EXPECT_EQ(Field(Type("sCLTSELLIST"), "ULNAM")->tfbs, fbtStrn);
  EXPECT_EQ(Field(Type("sCLTSELEPDLIST"), "FQREC")->tfbs, fbtWord);
  EXPECT_EQ(Field(Type("sCLTSELEPDLIST"), "DEPD")->typ, 'D');
  EXPECT_EQ(Field(Type("sCLTSELPRLLIST"), "MMOD")->typ, 'M');
}

// Every member of a packed row sits where its descriptor field says.
struct Member {
  const char* name;
  std::size_t at, size;
};
// The member's name is turned into text as well, so the comparison covers names along with places.
// For a RecStr<32> the size is 33, the length byte included, which is how the descriptor counts it
// too.
#define MEMBER(T, m) Member{#m, offsetof(T, m), sizeof(T::m)}

// The members must be listed in the descriptor's field order, since they are compared by position.
// The count is checked first, which keeps the index inside the field array.
void ExpectRowMatches(const FISA& x, std::initializer_list<Member> members) {
  ASSERT_EQ(members.size(), x.paf.size());
  std::size_t i = 0;
  for (const Member& m : members) {
    const FIPRA& f = x.paf[i++];
    std::string upper = m.name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(f.tit, upper);
    // The descriptor counts from 1 and offsetof from 0: yON sits at byte 4, behind the 4-byte Kyy,
    // and its field says 5.
    EXPECT_EQ(f.ofset, m.at + 1) << m.name;
    EXPECT_EQ(f.lenf, m.size) << m.name;
  }
}

// The static_asserts beside the structs fix only the total sizes, so two swapped members of equal
// length would pass them. Comparing every member by name, place and length catches that. A field
// added to a struct must be added here at the same position.
TEST_F(RowTypesTest, PackedRowsMatchTheirDescriptors) {
  using B = _sCLTSELLIST;
  ExpectRowMatches(Type("sCLTSELLIST"),
                   {MEMBER(B, Kyy),       MEMBER(B, yON),     MEMBER(B, yFND),    MEMBER(B, yHdFl),
                    MEMBER(B, SLULCOD),   MEMBER(B, SLULNAM), MEMBER(B, SLULINN), MEMBER(B, SLKAD),
                    MEMBER(B, SLFADR),    MEMBER(B, pBUYID),  MEMBER(B, PSELID),  MEMBER(B, COMM),
                    MEMBER(B, ySEL),      MEMBER(B, yPRL),    MEMBER(B, yFLS),    MEMBER(B, yORD),
                    MEMBER(B, yINV),      MEMBER(B, yREF),    MEMBER(B, FADR),    MEMBER(B, pUL),
                    MEMBER(B, ULNAM),     MEMBER(B, INN),     MEMBER(B, pCLTPRL), MEMBER(B, pPRL),
                    MEMBER(B, ORDMINSUM), MEMBER(B, NAC),     MEMBER(B, yDemo),   MEMBER(B, PSETPRL),
                    MEMBER(B, COLNAM),    MEMBER(B, PRLNAM),  MEMBER(B, FLNPRL)});
  using P = _sCLTSELPRLLIST;
  ExpectRowMatches(Type("sCLTSELPRLLIST"),
                   {MEMBER(P, Kyy),     MEMBER(P, pSELID),  MEMBER(P, SLKAD),    MEMBER(P, pPRL),
                    MEMBER(P, ORDMINSUM), MEMBER(P, NAC),   MEMBER(P, SERNUM),   MEMBER(P, COLNAM),
                    MEMBER(P, PRLNAM),  MEMBER(P, yMAIN),   MEMBER(P, yDEMO),    MEMBER(P, FLNPRL),
                    MEMBER(P, nTYPPRL), MEMBER(P, sTYPPRL), MEMBER(P, pHEADPRL), MEMBER(P, pPRLQoz),
                    MEMBER(P, sSTSPRL), MEMBER(P, mMOD),    MEMBER(P, mSND)});
  using C = _sCLTLIST;
  ExpectRowMatches(Type("sCLTLIST"),
                   {MEMBER(C, pBUYID), MEMBER(C, ARD), MEMBER(C, pUL), MEMBER(C, ULNAM), MEMBER(C, ULINN)});
  using L = _sListLIC;
  ExpectRowMatches(Type("sListLIC"), {MEMBER(L, KYY), MEMBER(L, NUM), MEMBER(L, PAS), MEMBER(L, TYPLIC),
                                      MEMBER(L, FUR), MEMBER(L, PCLT), MEMBER(L, PUL), MEMBER(L, DSB),
                                      MEMBER(L, REG), MEMBER(L, CLO)});
  using S = _sLISTSETSEL;
  ExpectRowMatches(
      Type("sLISTSETSEL"),
      {MEMBER(S, KYY),        MEMBER(S, YSEL),       MEMBER(S, PSELID),     MEMBER(S, YGENWAY),
       MEMBER(S, GENWAY),     MEMBER(S, ORDMINSUM),  MEMBER(S, YSNDERR),    MEMBER(S, LSTMAIL),
       MEMBER(S, COMM),       MEMBER(S, YPRL),       MEMBER(S, SRCPRL),     MEMBER(S, WAYSRCPRL),
       MEMBER(S, MSKPRL),     MEMBER(S, STRUPRL),    MEMBER(S, SETPRL),     MEMBER(S, SERNUM),
       MEMBER(S, SETMULPRL),  MEMBER(S, SETONEPRL),  MEMBER(S, YFLS),       MEMBER(S, SETUPD),
       MEMBER(S, WAYSRCFLS),  MEMBER(S, FLNFLS),     MEMBER(S, MMOD),       MEMBER(S, CRCFLS),
       MEMBER(S, SETCLT),     MEMBER(S, SETFLS),     MEMBER(S, YORD),       MEMBER(S, WAYSRCFLO),
       MEMBER(S, MSKFLO),     MEMBER(S, SETORD),     MEMBER(S, YINV),       MEMBER(S, YTWO),
       MEMBER(S, WAYSRCFLIH), MEMBER(S, MSKFLIH),    MEMBER(S, WAYSRCFLIB), MEMBER(S, MSKFLIB),
       MEMBER(S, WAYSRCFLIE), MEMBER(S, WAYSRCFLID), MEMBER(S, SETFLI),     MEMBER(S, SETINVH),
       MEMBER(S, SETINVB),    MEMBER(S, YREF),       MEMBER(S, WAYSRCFLR),  MEMBER(S, MSKFLR),
       MEMBER(S, WAYSRCFLRE), MEMBER(S, WAYSRCFLRD), MEMBER(S, SETFLR),     MEMBER(S, SETREF)});
}

TEST_F(RowTypesTest, ClearedBuyerRecordHasNoTextsKeysPricesOrFlags) {
  _sCLTSELLIST rec;
  // Fills the record with a non-zero pattern first, so that a member the clearing missed cannot
  // pass by happening to be zero.
  std::memset(&rec, 0x5A, sizeof rec);
  ClearClientRecord(rec);
  // Packed members are read by value: a reference to one may be misaligned.
  EXPECT_EQ(+rec.Kyy, 0);
  EXPECT_EQ(+rec.pBUYID, 0);
  EXPECT_EQ(+rec.ORDMINSUM, 0.0);
  EXPECT_EQ(+rec.NAC, 0.0);
  EXPECT_FALSE(rec.yON || rec.yREF || rec.yDemo);
  EXPECT_TRUE(rec.SLKAD.view().empty());
  EXPECT_TRUE(rec.FLNPRL.view().empty());
  // The byte loop goes further than the checks above: the characters behind a zero length byte
  // must be cleared as well, so no old text remains in the row.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
  for (std::size_t i = 0; i < sizeof rec; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// Needs no fixture, because a row type is built from the text alone, without any registration.
TEST(RowTypeOfSelect, RefusesColumnsItCannotType) {
  FISA x;
  // A marker to show that a refused text leaves the caller's descriptor as it was.
  x.tit = "kept";
  // Each text breaks one rule: a column without a cast, an unknown type name, a string length of
  // 0, of 256 or not a number, a missing "as", a missing Select and a missing from. A string's
  // length is held in one byte, so 255 is the longest.
  const char* bad[] = {
      "Select Kyy from T",
      "Select CAST(A.Kyy as integer) as Kyy from T",
      "Select CAST(A.N as string(0)) as N from T",
      "Select CAST(A.N as string(256)) as N from T",
      "Select CAST(A.N as string(x)) as N from T",
      "Select CAST(A.Kyy as longint) Kyy from T",
      "CAST(A.Kyy as longint) as Kyy from T",
      "Select CAST(A.Kyy as longint) as Kyy",
  };
  for (const char* s : bad) EXPECT_FALSE(RowTypeOfSelect(s, "t", x)) << s;
  EXPECT_EQ(x.tit, "kept");
  ASSERT_TRUE(RowTypeOfSelect("Select CAST(A.n as string(255)) as n, CAST(A.w as word) as w from T", "t", x));
  // The string takes 1 + 255 = 256 bytes and the word 2, together 258. Counted from 1, the word
  // starts at 257, and its lower-case name comes back as W.
  EXPECT_EQ(x.siz, 258);
  EXPECT_EQ(x.paf[1].tit, "W");
  EXPECT_EQ(x.paf[1].ofset, 257);
}

// The rows turvsqld builds for the window texts on the demo data.
class WindowRowsOnServerTest : public ServerTest {
 protected:
  // The schema has to exist before the demo rows go in; a failure in either step shows the error
  // number.
  void SetUpData(TSqlStore& store) override {
    std::int32_t err = 0;
    ASSERT_TRUE(CreateWorkstationSchema(store, err)) << err;
    ASSERT_TRUE(SeedWorkstationDemo(store, false, err)) << err;
  }
  // Sends one request and reads one reply frame. Bytes that follow the frame are left on the
  // socket for the caller to read before the next request.
  RawFrame Ask(const RawFrame& f, const std::string& tail = {}) {
    RawFrame r;
    EXPECT_TRUE(m_.Send(f, tail));
    EXPECT_TRUE(m_.Recv(r));
    return r;
  }
  RawSocket m_, r_;
};

TEST_F(WindowRowsOnServerTest, EveryWindowTextOpensInItsRegisteredRow) {
  StartServer();
  Open(m_, r_);
  const std::int32_t db = Connect(m_, "SUPPLY", "IVANOV", "secret").I32(4);
  ASSERT_NE(db, 0);
  // This fixture does not register the types itself, and WindowType below finds nothing until this
  // call.
  InitWindowTypes();
  struct Case {
    const char* type;
    const std::string& sel;
  };
  // Several texts share a row type, such as the four invoice and refusal lists, so each of them
  // must produce the same fields in the same order.
  const Case cases[] = {
      {"sCLTSELLIST", SqlBuyers()},         {"sCLTSELLIST", SqlBuyer()},
      {"sCLTSELPRLLIST", SqlAssignedPriceLists()}, {"sCLTSELPRLBLIST", SqlPriceLines()},
      {"sCLTSELORDLIST", SqlOrdersHeads()}, {"sCLTSELORDLIST", SqlBuyerOrders()},
      {"sCLTSELORDBLIST", SqlOrdersLines()}, {"sCLTSELEPDLIST", SqlInvoicesHeads()},
      {"sCLTSELEPDLIST", SqlRefusalsHeads()}, {"sCLTSELEPDLIST", SqlBuyerInvoices()},
      {"sCLTSELEPDLIST", SqlBuyerRefusals()}, {"sCLTSELEPDBLIST", SqlDocLines()},
      {"sCLTLIST", SqlCentralBuyers()},     {"sPRLLIST", SqlPriceLists()},
  };
  for (const Case& c : cases) {
    // Adds the last 50 characters of the text, to tell apart texts of the same type in a failure
    // message. A text must be at least that long, or the subtraction wraps round and substr
    // throws.
    SCOPED_TRACE(c.type + (" " + c.sel.substr(c.sel.size() - 50)));
    // A structure of no fields, so that the server's own structure of the text comes back.
    std::string text = "v1," + std::to_string(db) + ",?,\"" + c.sel + "\",0,{SUPPLY,ANY,0,0,0,[]}";
    // The text's length goes into the frame at 74 and the text itself follows the frame. The reply
    // holds the opened text's handle at 4, zero when it was not opened.
    RawFrame o = Ask(RawFrame(19).I32(74, static_cast<std::int32_t>(text.size())), text);
    const std::int32_t h = o.I32(4);
    ASSERT_NE(h, 0) << o.I32(98);
    RawFrame s = Ask(RawFrame(77).I32(74, h));
    std::string bytes, message;
    // This reply gives a length at 74, and that many bytes of structure text follow it. They must
    // be read in full, or the next reply would start in the middle of them.
    ASSERT_TRUE(m_.RecvBytes(static_cast<std::size_t>(s.I32(74)), bytes));
    FISA got;
    ASSERT_TRUE(FisaFromText(bytes, got, message)) << message;
    const FISA& want = *WindowType(c.type);
    EXPECT_EQ(got.siz, want.siz);
    // Equal counts are required before the loop, which indexes both arrays with one counter.
    ASSERT_EQ(got.paf.size(), want.paf.size());
    for (std::size_t i = 0; i < got.paf.size(); ++i) {
      // The server's titles are folded to upper case before the comparison, as registered titles
      // are upper-case.
      std::string upper = got.paf[i].tit;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(upper, want.paf[i].tit);
      EXPECT_EQ(got.paf[i].tfbs, want.paf[i].tfbs) << upper;
      EXPECT_EQ(got.paf[i].lenf, want.paf[i].lenf) << upper;
      EXPECT_EQ(got.paf[i].ofset, want.paf[i].ofset) << upper;
    }
    FreeFisaDomains(got);
    // The handle is given back before the next text opens, and reading the reply keeps requests
    // and replies in step.
    Ask(RawFrame(22).I32(74, h));
  }
  DoneWindowTypes();
  m_.Close();
  r_.Close();
}

}  // namespace
