// A block-table file may be cut short or overwritten by anyone while its table
// is open: whatever its bytes, reading every record, changing some, stepping
// across blocks and closing the table must end without a fault.
//
// Input: byte 0 picks the record size and the mode (memory-only spilled or
// file-backed, scrambled or plain), byte 1 the record count the table believes
// in, the rest replaces the table file once the table has left its first block.
// fuzz-deps: localdata foundation
// fuzz-runs: 1000
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/heaps.h"
#include "foundation/msgbox.h"
#include "foundation/strings.h"
#include "localdata/blktab.h"

namespace {

// Boxes answer No and are not kept: a run must not depend on earlier runs.
struct QuietBoxes : MesBoxProvider {
  int Show(std::uint32_t, const std::string&, const std::string&, std::uint32_t) override { return IDNO; }
};

// A private folder for the tables, removed when the fuzzer ends.
char gDir[] = "/tmp/brenmoor-blktab-fuzz-XXXXXX";

std::string Setup() {
  static const bool once = [] {
    mkdtemp(gDir);
    std::atexit([] { std::filesystem::remove_all(gDir); });
    setenv("TMPDIR", gDir, 1);
    setenv("BRENMOOR_ROOT", gDir, 1);
    InitHeapJes();
    InitHeapData();
    SetMesBoxProvider(std::make_shared<QuietBoxes>());
    return true;
  }();
  (void)once;
  return gDir;
}

void Replace(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string dir = Setup();
  const std::uint16_t rz = static_cast<std::uint16_t>(1 + (data[0] & 0x3F));
  const bool fileBacked = data[0] & 0x40, scrambled = data[0] & 0x80;
  SOPEL options = 0;
  if (!fileBacked) Include(options, opelCreateTmp);
  if (scrambled) Include(options, opelChiper);

  BDSK dat;
  if (!CreateBlkSys(dir + "/table.blk", rz, dat, cldBLK, !fileBacked, false, options, 2)) return 0;
  std::vector<std::uint8_t> rec(rz, 0x5A);
  // Enough records to leave the first block, so that the file is read from.
  const std::int32_t filled = dat.jes->rblk + 1;
  for (std::int32_t n = 0; n < filled; ++n) AddBlk(dat, rec.data());
  Replace(std::string(PstrView(dat.jes->fiwa)), data + 2, size - 2);

  const std::int32_t rblk = dat.jes->rblk, step = rblk > 16 ? rblk / 16 : 1;
  dat.rq = 1 + static_cast<std::int32_t>(data[1] * static_cast<std::int64_t>(2 * rblk) / 256);
  for (std::int32_t n = 1; n <= dat.rq; n += (n % rblk == 0 ? 1 : step)) {
    if (!InpRecBlk(n, dat, rec.data())) continue;
    if (std::uint8_t* p = AtBlk(n, dat)) p[0] ^= 1;
    if (n % 3 == 0) OutRecBlk(n, dat, rec.data());
  }
  InpRecBlk(1, dat, rec.data());
  AddBlk(dat, rec.data());
  CloseBlkSys(dat, true);
  unlink((dir + "/table.blk").c_str());
  return 0;
}
