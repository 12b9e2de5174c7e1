// For tests of block tables: a fixture with a temporary folder of its own and the
// heaps the tables take their state and buffers from, numbered records, and
// Python's reading of a file.
#pragma once

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/heaps.h"
#include "localdata/blktab.h"
#include "testing/localdata/testenv.h"

// What Python makes of a file: the script gets the path as sys.argv[1].
inline std::string Python(const std::string& script, const std::string& path) {
  const std::string cmd = "/usr/bin/python3 -c '" + script + "' '" + path + "'";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[256];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

inline std::vector<std::uint8_t> Rec(std::uint16_t rz, std::int32_t n) {
  std::vector<std::uint8_t> r(rz);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(n * 7 + i);
  std::memcpy(r.data(), &n, 4);
  return r;
}

// A block position tag (4 bytes) that fix makes for record n leads pos back to
// n; the tag is freed. fix/pos: the block routines or the record layer's.
inline void ExpectTagRoundTrip(std::uint16_t (*fix)(std::int32_t, BDSK&, void*&),
                               std::int32_t (*pos)(BDSK&, const void*), BDSK& dat, std::int32_t n) {
  void* tag = nullptr;
  EXPECT_EQ(fix(n, dat, tag), 4) << n;
  EXPECT_EQ(pos(dat, tag), n);
  auto* bytes = static_cast<std::uint8_t*>(tag);
  KFreeMem(bytes, 4);
}

// The test rig of block tables: a scratch folder and the record layer's seams.
class BlockTables : public TmpFolderTest {
 protected:
  void SetUp() override {
    TmpFolderTest::SetUp();
    InitHeapJes();
    InitHeapData();
    InitHeapHDL();
  }
  void TearDown() override {
    DoneHeapHDL();
    DoneHeapData();
    DoneHeapJes();
    TmpFolderTest::TearDown();
  }
  void Fill(BDSK& dat, std::int32_t count) {
    for (std::int32_t n = dat.rq + 1; n <= count; ++n) ASSERT_TRUE(AddBlk(dat, Rec(dat.jes->rz, n).data()));
  }
  void ExpectAll(BDSK& dat) {
    std::vector<std::uint8_t> got(dat.jes->rz);
    for (std::int32_t n = 1; n <= dat.rq; ++n) {
      ASSERT_TRUE(InpRecBlk(n, dat, got.data())) << n;
      ASSERT_EQ(got, Rec(dat.jes->rz, n)) << n;
    }
  }
  std::string Name(const BDSK& dat) const { return std::string(PstrView(dat.jes->fiwa)); }
  // Where spill files are made, and where none of them keeps a name.
  std::filesystem::path TmpFolder() const { return dir_ / "tmp"; }
  // The file a spill file's name (its handle's) leads to: "/tmp/x/brenmoor-XXXXXX.btp (deleted)".
  static std::string SpillTarget(const std::string& spill) {
    char target[4096] = {};
    return readlink(spill.c_str(), target, sizeof target - 1) > 0 ? target : "";
  }
  // The same name for another process (Python): through this process's folder in /proc.
  static std::string FromOutside(const std::string& spill) {
    const std::string self = "/proc/self/";
    return spill.rfind(self, 0) == 0 ? "/proc/" + std::to_string(getpid()) + "/" + spill.substr(self.size()) : spill;
  }
};
