// Kernel layout matching against turvsqld's structure catalogue: the map
// between the kernel's fields and the record's, and what is refused.
#include <gtest/gtest.h>

#include "dbclient/fcums.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "localdata/frames.h"
#include "testing/localdata/nyrtest.h"
#include "localdata/recutil.h"
#include "localdata/strufram.h"
#include "server/hooks.h"

namespace {

// Procedures that describe the kernel structure GOODS: its name, size and key.
template <int>
bool GoodsInif(int, BZSTRUPAR& par, std::vector<BZUNISTR>& fields) {
  // The template number plays no part in the description. It makes GoodsInif<1> and GoodsInif<2>
  // two functions with different addresses, which the comparison of procedures needs.
  par = BZSTRUPAR{};
  par.nStruct = "GOODS";
  par.zStruct = kGoodsSize;
  par.ofKey = 1;
  par.zKey = 4;
  fields.clear();
  return true;
}
bool NoStructure(int, BZSTRUPAR& par, std::vector<BZUNISTR>&) {
  // The name stays empty although the call succeeds, so a refusal has to come from the check of
  // the name.
  par = BZSTRUPAR{};
  return true;
}

// The MESHE is made by hand instead of through AttachMESHE, so a test can claim any kernel name, a
// wrong one included. Its procedure stays as a new MESHE has it, which fits structures registered
// here without one.
class KernelLayout : public NyrTest {
 protected:
  // A cursor that is no SELECT handle, with a MESHE naming the kernel structure.
  void Open(BDSK& dat, const std::string& select, const std::string& kern) {
    ASSERT_TRUE(SourceNyrIn(db, 1, 0, "?" + select, 0, ZeroStructInif, 0, dat, 0));
    dat.jes->shed = new MESHE;
    dat.jes->shed->snkr = kern;
  }
};

TEST_F(KernelLayout, MapsRecordFieldsOntoTheKernelsByName) {
  // Registration has to precede the matching, which refuses a name the registry lacks.
  RegisterStructure(&Rig().Goods(), "GOODS", "test", "SYS", "");
  const std::string end = "          \r\n";
  struct Case {
    const char* select;
    bool equ;
    // Each entry gives kernel offset, record offset, both types and both sizes. PRICE has kernel
    // offset 15, behind ID with 4 bytes and NAME with 11; selected first, it has record offset 0,
    // and ID follows at 8.
    std::vector<FCMEP> entries;
    std::string report;
  } cases[] = {
      {"select ID, NAME, PRICE from GOODS order by ID", true,
       {{0, 0, fbtLint, fbtLint, 4, 4}, {4, 4, fbtStrn, fbtStrn, 11, 11}, {15, 15, fbtDoub, fbtDoub, 8, 8}},
       "есть [ID]"_w + end + "есть [NAME]"_w + end + "есть [PRICE]"_w + end},
      // Another order, a field the kernel lacks and one the record lacks.
      {"select PRICE, ID, 1 as EXTRA from GOODS", false,
       {{15, 0, fbtDoub, fbtDoub, 8, 8}, {0, 8, fbtLint, fbtLint, 4, 4}},
       "есть [PRICE]"_w + end + "есть [ID]"_w + end + "  в ядре не нашлось [EXTRA]"_w + end +
           "  в ядре лишнее [NAME]"_w + end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    BDSK dat;
    // The lower-case name shows that the comparison with the server's GOODS ignores case.
    Open(dat, c.select, "goods");
    std::string report;
    ASSERT_TRUE(StruFrameNyr(dat, report));
    const TFCums* m = dat.jes->shed->likr;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->EQU(), c.equ);
    ASSERT_EQ(m->Count(), static_cast<std::int32_t>(c.entries.size()));
    // The map counts its items from 1, the expected entries from 0.
    for (std::int32_t i = 1; i <= m->Count(); ++i) {
      const FCMEP& e = *m->GItem(i);
      const FCMEP& w = c.entries[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(std::tie(e.ofx, e.ofs, e.ftx, e.fts, e.szx, e.szs), std::tie(w.ofx, w.ofs, w.ftx, w.fts, w.szx, w.szs))
          << i;
    }
    // The order matters too: the record's fields come in record order, then the kernel's
    // leftovers.
    EXPECT_EQ(report, c.report);
    // Open sets no size, so this value was filled in by the matching.
    EXPECT_EQ(dat.jes->shed->krsz, kGoodsSize);
    CloseUbn(dat);
  }
  // Differing fields are told in the report and the EQU flag, so even the second case shows no
  // box.
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(KernelLayout, AFrameOnTheCursorMatchesTheLayoutFirst) {
  RegisterStructure(&Rig().Goods(), "GOODS", "test", "SYS", "");
  BDSK dat;
  Open(dat, "select ID, NAME, PRICE from GOODS order by ID", "GOODS");
  std::int32_t row = 0;
  // StruFrameNyr is not called here; the map checked below can only come from opening the frame.
  ASSERT_TRUE(InitFramePos(dat, 10, ShortStr(), row, 0));
  ASSERT_NE(dat.jes->shed->likr, nullptr);
  EXPECT_TRUE(dat.jes->shed->likr->EQU());
  EXPECT_EQ(NyrTest::IdOf(KernFrameUbn(dat, 3)), 3);
  DoneFrameNyr(dat);
  CloseUbn(dat);
}

TEST_F(KernelLayout, AttachedWithTheProcedureTheStructureWasRegisteredWith) {
  RegisterStructure(&Rig().Goods(), "GOODS", "test", "SYS", "", GoodsInif<1>);
  BDSK dat;
  ASSERT_TRUE(SourceNyrIn(db, 1, 0, "?select ID, NAME, PRICE from GOODS order by ID", 0, ZeroStructInif, 0, dat, 0));
  ASSERT_TRUE(AttachMESHE(dat, GoodsInif<1>));
  const MESHE* m = dat.jes->shed;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->snkr, "GOODS");
  EXPECT_EQ(m->itkr, GoodsInif<1>);
  EXPECT_EQ(m->krsz, kGoodsSize);
  EXPECT_EQ(m->zrec, kGoodsSize);
  EXPECT_NE(m->orec, nullptr);
  // The key's offset counts from 1, so (1, 4) is the ID at the start of the record.
  EXPECT_EQ(std::tie(m->keykernofs, m->keykernsiz), std::make_tuple(1, 4));
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 10, ShortStr(), row, 0));
  // The matching fills the attached MESHE in place, so m, taken before the frame was opened, still
  // points to it.
  ASSERT_NE(m->likr, nullptr);
  EXPECT_TRUE(m->likr->EQU());
  EXPECT_EQ(NyrTest::IdOf(KernFrameUbn(dat, 2)), 2);
  DoneFrameNyr(dat);
  // An append through the cursor goes with the kernel record as key area (key 0: a new record).
  const std::int32_t rq = dat.rq;
  EXPECT_TRUE(AddNyr(dat, GoodsRec(0, "kern", 4).data()));
  // The append must show on both sides: in the handle's row count and in the server's table.
  EXPECT_EQ(dat.rq, rq + 1);
  EXPECT_EQ(Rig().ServerCount("select ID from GOODS where NAME = 'kern'"), 1);
  // A count of one also proves that attaching and matching showed no box; the warning further down
  // is then the second.
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "SaveCursor 2 ...          \r\n");
  EXPECT_EQ(boxes_->Boxes()[0].caption, "AddNyr");

  // Another procedure replaces the link and no longer matches the registry's.
  ASSERT_TRUE(AttachMESHE(dat, GoodsInif<2>));
  std::string report;
  // Name, size and key are the same as before; only the procedure's address differs, and that
  // alone refuses the layout.
  EXPECT_FALSE(StruFrameNyr(dat, report));
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  EXPECT_EQ(boxes_->Boxes().back().text, "Inif-процедуры не совпадают"_w + "          \r\n");
  CloseUbn(dat);

  // Nothing is attached to what is no open cursor, nor for a procedure without a structure.
  BDSK table;
  ASSERT_TRUE(SourceNyrIn(db, 1, 0, "?select ID from SMALL", 0, ZeroStructInif, 0, table, 0));
  // The cursor is open, so it is the missing structure name that refuses; the handle must be left
  // without a MESHE.
  EXPECT_FALSE(AttachMESHE(table, NoStructure));
  EXPECT_EQ(table.jes->shed, nullptr);
  CloseUbn(table);
  BDSK none;
  // This handle was never opened, so the refusal comes before the procedure is called.
  EXPECT_FALSE(AttachMESHE(none, GoodsInif<1>));
}

TEST_F(KernelLayout, RefusesWhatDoesNotMatchWithAWarning) {
  RegisterStructure(&Rig().Goods(), "GOODS", "test", "SYS", "");
  const std::string end = "          \r\n";
  // The cases stop at successive checks: no kernel name for NOTES, another name than the server's
  // for OTHER, no registry entry for SMALL. SMALL claims its true name so that it gets past the
  // name check.
  struct Case {
    const char* select;
    const char* kern;
    std::string text;
  } cases[] = {
      {"select ID from NOTES", "NOTES", "Не удалось получить имя структуры ядра курсора"_w + end},
      {"select ID from GOODS", "OTHER",
       "Имя структуры ядра от сервера [GOODS] и из недр клиента [OTHER] не совпадают"_w + end},
      {"select ID from SMALL", "SMALL", "Не удалось получить Inif-процедуры для [SMALL]"_w + end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    // Boxes pile up over the cases, so each one is measured against the count before it.
    const std::size_t before = boxes_->Boxes().size();
    BDSK dat;
    Open(dat, c.select, c.kern);
    std::string report;
    EXPECT_FALSE(StruFrameNyr(dat, report));
    EXPECT_EQ(dat.jes->shed->likr, nullptr);
    const auto boxes = boxes_->Boxes();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, "StruFrameNyr");
    CloseUbn(dat);
  }
}

// The kernel's fields that cannot be read are a warning with the scan's code,
// not a layout refused without a word.
TEST_F(KernelLayout, FieldsThatCannotBeReadAreAWarning) {
  RegisterStructure(&Rig().Goods(), "GOODS", "test", "SYS", "");
  BDSK dat;
  Open(dat, "select ID from GOODS", "GOODS");
  // Armed after Open, so that the cursor itself opens undisturbed. The head is still read, since
  // the box expected below carries a scan code and not the warning about a missing kernel name.
  Rig().Hooks().Arm(TFault::Patch(rcmFrameCursor, 4, 0));
  std::string report;
  EXPECT_FALSE(StruFrameNyr(dat, report));
  EXPECT_EQ(dat.jes->shed->likr, nullptr);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  // The number is spelled out while its text comes from kScanMoveFailed, so the check holds only
  // if the scan reports that very code.
  EXPECT_EQ(boxes_->Boxes()[0].text, "Ошибка [526]: "_w + ErrorText(kScanMoveFailed) + "          \r\n");
  EXPECT_EQ(boxes_->Boxes()[0].caption, "StruFrameNyr");
  CloseUbn(dat);
}

}  // namespace
