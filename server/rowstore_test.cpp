// A cursor's row store: records and kept values back as they went in, across chunks.
#include "server/rowstore.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Record i of size z: its bytes are i's bytes over and over.
void Fill(unsigned char* rec, std::size_t z, std::int64_t i) {
  for (std::size_t k = 0; k < z; ++k) rec[k] = static_cast<unsigned char>(i >> (8 * (k % 3)));
}

// The values kept with row i: every kind, texts from empty to larger than a chunk.
TSqlValue Kept(std::int64_t i) {
  switch (i % 5) {
    case 0: return TSqlValue::MakeInt(-i);
    case 1: return TSqlValue::MakeReal(static_cast<double>(i) / 3);
    case 2: return TSqlValue::MakeText(std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26)));
    case 3: return TSqlValue{};
    default: return TSqlValue::MakeBlob(std::string(i == 4 ? (3 << 20) : 2, '\0'));
  }
}

TEST(RowStore, RecordsAndValuesComeBackAcrossChunks) {
  struct Case {
    std::size_t recSize;
    std::int64_t rows;
  } cases[] = {{43, 150000}, {0, 1000}, {1, 70000}, {(5 << 20) / 2, 3},
               {43, 150000}};  // again, in the huge chunks the first gave back full of its bytes
  for (const auto& c : cases) {
    TRowStore s;
    s.Reset(999, 2);
    const TSqlValue old = Kept(2);
    s.Add({&old, &old});
    s.Reset(c.recSize, 2);  // a reset drops the rows
    for (std::int64_t i = 0; i < c.rows; ++i) {
      const TSqlValue a = Kept(i), b = Kept(i + 1);
      unsigned char* rec = s.Add({&a, &b});
      for (std::size_t k = 0; k < c.recSize; ++k) ASSERT_EQ(rec[k], 0) << "room not zeroed";
      Fill(rec, c.recSize, i);
    }
    ASSERT_EQ(s.Rows(), c.rows);
    std::vector<unsigned char> want(c.recSize);
    for (std::int64_t i = c.rows; i-- > 0;) {  // backwards, as a page up reads
      Fill(want.data(), c.recSize, i);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), s.Record(i))) << c.recSize << " row " << i;
    }
    std::int64_t i = 0;
    for (TRowStore::TValues v(s); v.Next(); ++i) {
      ASSERT_EQ(v.Value(0), Kept(i)) << c.recSize << " row " << i;
      ASSERT_EQ(v.Value(1), Kept(i + 1)) << c.recSize << " row " << i;
    }
    EXPECT_EQ(i, c.rows);
  }
}

}  // namespace
