// Universal record access: the pass-through paths without a view, the block
// view with a field mapping, its release on close, and the refusals.
#include "localdata/ubn.h"

#include "foundation/fisalist.h"
#include "testing/localdata/blktest.h"
#include "localdata/recutil.h"

namespace {

using RecordAccess = BlockTables;

TEST_F(RecordAccess, WithoutAViewPositionsPassThroughToTheBlocks) {
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "u.blk").string(), 100, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
  Fill(dat, 150);
  EXPECT_TRUE(IsBlkViewUbn(dat));
  ASSERT_TRUE(SeekBlk(120, dat));
  EXPECT_EQ(MoveByUbn(dat, 0), dat.jes->dbuf + dat.jes->pbuf);
  EXPECT_EQ(std::memcmp(MoveByUbn(dat, -110), Rec(100, 10).data(), 100), 0);
  EXPECT_EQ(MoveByUbn(dat, 141), nullptr);
  EXPECT_EQ(MoveByUbn(dat, INT32_MAX), nullptr);

  ExpectTagRoundTrip(FixPosUbn, TagFixPosUbn, dat, 77);

  EXPECT_FALSE(AddUbn(dat, Rec(100, 151).data()));
  EXPECT_EQ(dat.rq, 150);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, "AddUbn");
  CloseBlkSys(dat, true);
}

// A view attached by field names: another order and a field the table lacks,
// then the same layout, which reads the stored record itself.
TEST_F(RecordAccess, ViewAttachedByFieldNames) {
  const FISA* stored = MakeFisa("STO", {{"ID", 'l', 4, fbtLint}, {"NAME", 's', 8, fbtStrn}, {"QTY", 'w', 2, fbtWord}}, 1);
  const FISA* prog = MakeFisa("PRG", {{"qty", 'w', 2, fbtWord}, {"MISSING", 'l', 4, fbtLint}, {"ID", 'l', 4, fbtLint},
                                      {"NAME", 's', 5, fbtStrn}}, 0);
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "n.blk").string(), 14, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
  dat.jes->fids = stored;
  const std::uint8_t rec[14] = {7, 0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 0, 9, 1};
  ASSERT_TRUE(AddBlk(dat, rec));
  ASSERT_TRUE(AttachViewUbn(dat, *prog));
  EXPECT_FALSE(AttachViewUbn(dat, *prog));  // one view at a time
  std::uint8_t got[15];
  std::memset(got, 0xEE, sizeof got);
  ASSERT_TRUE(InpRecBlk(1, dat, got));
  // QTY, then MISSING zero, ID, and NAME unmapped (another length): zero.
  const std::uint8_t want[15] = {9, 1, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 15), std::vector<std::uint8_t>(want, want + 15));
  got[0] = 4, got[6] = 8;
  ASSERT_TRUE(OutRecBlk(1, dat, got));
  FreeViewUbn(dat);
  const std::uint8_t* now = dat.jes->dbuf + dat.jes->pbuf;
  EXPECT_EQ(now[0], 8);
  EXPECT_EQ(now[12], 4);
  EXPECT_EQ(now[5], 'a');  // NAME as it was

  ASSERT_TRUE(AttachViewUbn(dat, *stored));
  EXPECT_EQ(AtRecUbn(dat), dat.jes->dbuf + dat.jes->pbuf);
  FreeViewUbn(dat);
  dat.jes->fids = nullptr;
  EXPECT_FALSE(AttachViewUbn(dat, *stored));  // no stored structure to match
  CloseBlkSys(dat, true);
  delete stored;
  delete prog;
}

// Stored records of 12 bytes, program records of 8: stored 1..4 <-> program
// 5..8 and stored 9..12 <-> program 1..4; stored 5..8 belong to no field.
TEST_F(RecordAccess, MappedViewRoundTripsItsFieldsAndKeepsTheRest) {
  TFisaList structures;
  FISA* fis = nullptr;
  ASSERT_TRUE(structures.AddFISA(fis, "PROG", 2));
  fis->siz = 8;
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "v.blk").string(), 12, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
  for (std::int32_t n = 1; n <= 900; ++n) {
    std::uint8_t stored[12];
    for (int i = 0; i < 12; ++i) stored[i] = static_cast<std::uint8_t>(n + i);
    ASSERT_TRUE(AddBlk(dat, stored));
  }
  auto* view = new UbnBlkView;
  view->fis = fis;
  structures.AddFISA(fis, "PROG", 2);  // the view's own use
  view->fisList = &structures;
  view->same = false;
  view->prec.resize(8);
  view->map = {{1, 5, 4}, {9, 1, 4}, {11, 7, 4}};  // the last entry reaches past the stored record
  dat.jes->stox = view;
  EXPECT_TRUE(IsBlkViewUbn(dat));

  const std::uint8_t prog[8] = {0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4};
  ASSERT_TRUE(OutRecBlk(5, dat, prog));
  ASSERT_TRUE(SeekBlk(880, dat));  // another block: the view goes back into record 5 on the way
  std::uint8_t got[8] = {};
  ASSERT_TRUE(InpRecBlk(5, dat, got));
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 8), std::vector<std::uint8_t>(prog, prog + 8));
  const std::uint8_t* stored = dat.jes->dbuf + dat.jes->pbuf;
  const std::vector<std::uint8_t> expect = {0xB1, 0xB2, 0xB3, 0xB4, 9, 10, 11, 12, 0xA1, 0xA2, 0xA3, 0xA4};
  EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + 12), expect);
  EXPECT_EQ(AtRecUbn(dat), view->prec.data());
  EXPECT_EQ(AtBlk(5, dat), view->prec.data());

  // On close the program record goes back into the stored one and the use is given back.
  static_cast<std::uint8_t*>(AtRecUbn(dat))[0] = 0xCC;
  FreeViewUbn(dat);
  EXPECT_EQ(dat.jes->stox, nullptr);
  EXPECT_EQ(dat.jes->dbuf[dat.jes->pbuf + 8], 0xCC);
  EXPECT_EQ(fis->use, 1);
  CloseBlkSys(dat, true);
}

// A view of a kind this layer does not drive is refused with the routine's box.
TEST_F(RecordAccess, ViewOfAnUnknownKindIsRefused) {
  struct OtherView : UbnBlkView {
    OtherView() : UbnBlkView(cldNIL) {}
  };
  BDSK dat;
  ASSERT_TRUE(CreateBlkSys((dir_ / "x.blk").string(), 8, dat, cldBLK, true, false, 1u << opelCreateTmp, 1));
  Fill(dat, 3);
  dat.jes->stox = new OtherView;
  std::uint8_t rec[8] = {};
  void* tag = nullptr;
  OutRecUbn(dat, rec);
  InpRecUbn(dat, rec);
  EXPECT_EQ(MoveByUbn(dat, 0), nullptr);
  EXPECT_EQ(FixPosUbn(1, dat, tag), 0);
  EXPECT_EQ(TagFixPosUbn(dat, tag), 0);
  EXPECT_FALSE(IsBlkViewUbn(dat));
  std::vector<std::string> captions;
  for (const auto& b : boxes_->Boxes()) captions.push_back(b.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"OutRecUbn", "InpRecUbn", "MoveByUbn", "FixPosUbn", "TagFixPosUbn"}));
  FreeViewUbn(dat);
  CloseBlkSys(dat, true);
}

}  // namespace
