// Frame rows of a cursor with a kernel layout attached: each row handed out is
// converted into the record layout, written back into the frame when the next
// row is asked for, and forgotten (its number kept) when the frame moves.
#include <cstring>

#include "dbclient/fcums.h"
#include "localdata/frames.h"
#include "testing/localdata/nyrtest.h"
#include "localdata/ubina.h"

namespace {

using KernelRows = NyrTest;

// The record layout: PRICE (8 bytes) first, then ID (4 bytes).
constexpr std::int32_t kAppSize = 12;
double AppPrice(const void* r) {
  double d = 0;
  std::memcpy(&d, r, 8);
  return d;
}
std::int32_t AppId(const void* r) { return NyrTest::IdOf(static_cast<const std::uint8_t*>(r) + 8); }

TEST_F(KernelRows, RowsAreConvertedWrittenBackAndForgottenWhenTheFrameMoves) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, "select ID, NAME, PRICE from GOODS order by ID", dat, 0));
  auto* m = new MESHE;
  m->likr = new TFCums(2);
  m->likr->Add({15, 0, fbtDoub, fbtDoub, 8, 8});
  m->likr->Add({0, 8, fbtLint, fbtLint, 4, 4});
  m->likr->SetMem(kAppSize);
  dat.jes->shed = m;
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 10, ShortStr(), row, 0));

  auto* r3 = static_cast<std::uint8_t*>(KernFrameUbn(dat, 3));
  ASSERT_NE(r3, nullptr);
  EXPECT_EQ(r3, m->likr->AplR());
  EXPECT_EQ(AppId(r3), 3);
  EXPECT_EQ(AppPrice(r3), 1.5);
  EXPECT_EQ(m->daxa, r3);
  // A change to the converted row reaches the frame's kernel row with the next call.
  PutI32(r3 + 8, 333);
  auto* r4 = static_cast<std::uint8_t*>(KernFrameUbn(dat, 4));
  EXPECT_EQ(AppId(r4), 4);
  EXPECT_EQ(m->likr->PosR(), 4);
  EXPECT_EQ(AppId(KernFrameUbn(dat, 3)), 333);
  EXPECT_EQ(AppId(KernFrameUbn(dat, 4)), 4);

  // The frame moves: the held row is forgotten and its number kept.
  ASSERT_TRUE(MoveFrameUbn(dat, frcuPGU));
  EXPECT_EQ(m->PosSave, 4);
  EXPECT_EQ(m->likr->PosR(), -1);
  const FRUHA* h = HeadFrameUbn(dat);
  ASSERT_NE(h, nullptr);
  auto* r1 = static_cast<std::uint8_t*>(KernFrameUbn(dat, 1));
  EXPECT_EQ(AppId(r1), h->ron);
  EXPECT_EQ(AppPrice(r1), h->ron * 0.5);

  ASSERT_TRUE(DoneFrameNyr(dat));
  EXPECT_EQ(m->daxa, nullptr);
  CloseUbnNyr(dat);  // frees the kernel layout with its map
}

TEST_F(KernelRows, WithoutAMapTheKernelRowItselfIsHandedOut) {
  BDSK dat;
  ASSERT_TRUE(SelectUbnNyr(db, "select ID, NAME, PRICE from SMALL order by ID", dat, 0));
  dat.jes->shed = new MESHE;
  std::int32_t row = 0;
  ASSERT_TRUE(InitFramePos(dat, 5, ShortStr(), row, 0));
  void* k = KernFrameUbn(dat, 2);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(IdOf(k), 2);
  EXPECT_EQ(dat.jes->shed->daxa, k);
  CloseUbnNyr(dat);
}

}  // namespace
