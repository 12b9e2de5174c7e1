// NTX navigation over index files that Python's struct writes from the page
// layout: the in-order walk both ways over a three-level tree, the level limit,
// damaged pages refused, position blocks, and the page cache's replacement.
#include "localdata/ntx.h"

#include <cstring>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/qbject.h"
#include "testing/localdata/blktest.h"

namespace {

// Writes the index: page(level) builds a page of `keys` keys whose children are
// pages of the level below, numbering records in key order; a page at 0 stands
// for the header. argv[2] names the shape, argv[3] a damage to apply.
const char kMakeIndex[] = R"PY(
import struct, sys
path, shape, damage = sys.argv[1], sys.argv[2], sys.argv[3]
pages = {}; nxt = [1024]; ctr = [0]
def page(level, keys):
    off = nxt[0]; nxt[0] += 1024
    items = []
    for k in range(keys + 1):
        child = page(level - 1, keys) if level > 1 else 0
        if k < keys:
            ctr[0] += 1; items.append((child, ctr[0]))
        else:
            items.append((child, 0))
    b = bytearray(1024)
    struct.pack_into("<H", b, 0, keys)
    pos = 2 + 2 * (keys + 1)
    for i, (c, r) in enumerate(items):
        struct.pack_into("<H", b, 2 + 2 * i, pos)
        struct.pack_into("<II", b, pos, c, r)
        pos += 12
    pages[off] = b
    return off
root = page(3, 2) if shape == "tree" else page(17, 0)
if damage == "offset": struct.pack_into("<H", pages[3 * 1024], 4, 1020)
if damage == "count": struct.pack_into("<H", pages[3 * 1024], 0, 600)
out = bytearray(1024) + b"".join(pages[o] for o in sorted(pages))
open(path, "wb").write(out)
print(root)
)PY";

std::vector<std::string> gMess;

class Ntx : public BlockTables {
 protected:
  void SetUp() override {
    BlockTables::SetUp();
    gMess.clear();
    SetMessK4([](const std::string& t) { gMess.push_back(t); });
  }
  void TearDown() override {
    SetMessK4(nullptr);
    BlockTables::TearDown();
  }
  std::int32_t Make(const std::string& shape, const std::string& damage = "none") {
    path_ = (dir_ / "i.ntx").string();
    return std::stoi(Python(kMakeIndex, path_ + "' '" + shape + "' '" + damage));
  }
  std::string path_;
};

TEST_F(Ntx, WalksEveryKeyInOrderBothWays) {
  const std::int32_t root = Make("tree");
  NTXCTX ctx;
  ASSERT_TRUE(AttachNtx(ctx, path_, 4, 0));
  ASSERT_TRUE(StartNtx(ctx, root, false));
  std::vector<std::int32_t> forward, backward, expect;
  for (std::int32_t n = 1; n <= 26; ++n) expect.push_back(n);
  for (std::int32_t rec; NextKNTX(ctx, rec);) forward.push_back(rec);
  EXPECT_EQ(forward, expect);
  ASSERT_EQ(gMess.size(), 1u);
  EXPECT_EQ(gMess[0], "NextKNTX: вершинная страница (qRecuf<=0)"_w);

  ASSERT_TRUE(StartNtx(ctx, root, true));
  for (std::int32_t rec; PrevKNTX(ctx, rec);) backward.push_back(rec);
  EXPECT_EQ(std::vector<std::int32_t>(backward.rbegin(), backward.rend()), expect);
  EXPECT_EQ(ctx.status, 0);

  // Back and forth from the middle, and the position block of the place reached.
  ASSERT_TRUE(StartNtx(ctx, root, false));
  std::int32_t rec = 0;
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(NextKNTX(ctx, rec));
  EXPECT_EQ(rec, 9);
  ASSERT_TRUE(PrevKNTX(ctx, rec));
  EXPECT_EQ(rec, 8);
  ASSERT_TRUE(NextKNTX(ctx, rec));
  ASSERT_TRUE(CurKNTX(ctx, rec));
  EXPECT_EQ(rec, 9);
  void* block = nullptr;
  ASSERT_EQ(TagFixPosNtx(rec, ctx, block), 102);
  EXPECT_EQ(TagPosNtx(ctx, block), 9);
  EXPECT_EQ(TagPosNtx(ctx, nullptr), 0);
  const auto* b = static_cast<const std::uint8_t*>(block);
  std::uint16_t level = 0;
  std::int32_t top = 0;
  std::memcpy(&level, b + 100, 2);
  std::memcpy(&top, b + 4, 4);
  EXPECT_EQ(level, ctx.level);
  EXPECT_EQ(top, root);
  auto* owned = static_cast<std::uint8_t*>(block);
  KFreeMem(owned, 102);
  DetachNtx(ctx);
}

TEST_F(Ntx, DamagedPagesAndDeepTreesAreRefused) {
  for (const char* damage : {"offset", "count"}) {
    SCOPED_TRACE(damage);
    const std::int32_t root = Make("tree", damage);
    NTXCTX ctx;
    ASSERT_TRUE(AttachNtx(ctx, path_, 2, 0));
    ASSERT_TRUE(StartNtx(ctx, root, false));
    std::int32_t rec = 0, steps = 0;
    while (NextKNTX(ctx, rec)) ++steps;
    EXPECT_EQ(ctx.status, kNtxStatusIo);
    EXPECT_EQ(rec, 0);
    EXPECT_LT(steps, 26);
    DetachNtx(ctx);
  }
  const std::int32_t root = Make("deep");
  NTXCTX ctx;
  ASSERT_TRUE(AttachNtx(ctx, path_, 2, 0));
  ASSERT_TRUE(StartNtx(ctx, root, false));
  std::int32_t rec = 0;
  EXPECT_FALSE(NextKNTX(ctx, rec));
  EXPECT_EQ(ctx.level, QPreRecuf);
  ASSERT_EQ(gMess.size(), 1u);
  EXPECT_EQ(gMess[0], "NextKNTX: превышено ограничение QPreRecuf"_w);
  // A page beyond the file is no page either.
  EXPECT_EQ(LoadPageNtx(ctx, 1 << 20), 0);
  EXPECT_EQ(ctx.cur, 0);
  DetachNtx(ctx);
}

// Two slots loaded with 1024 and then 2048: a hit changes no age, and the next
// miss replaces the older load although it was used last.
TEST_F(Ntx, CacheReplacesInLoadOrder) {
  Make("tree");
  NTXCTX ctx;
  ASSERT_TRUE(AttachNtx(ctx, path_, 2, 0));
  const std::uint16_t a = LoadPageNtx(ctx, 1024), b = LoadPageNtx(ctx, 2048);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  ASSERT_NE(a, b);
  EXPECT_EQ(ctx.slots[a - 1].age, 1);
  EXPECT_EQ(ctx.slots[b - 1].age, 2);
  EXPECT_EQ(LoadPageNtx(ctx, 1024), a);
  EXPECT_EQ(ctx.slots[a - 1].age, 1);
  EXPECT_EQ(ctx.slots[b - 1].age, 2);
  EXPECT_EQ(LoadPageNtx(ctx, 3072), a);
  EXPECT_EQ(ctx.slots[a - 1].offset, 3072);
  EXPECT_EQ(ctx.slots[b - 1].offset, 2048);
  DetachNtx(ctx);
}

}  // namespace
