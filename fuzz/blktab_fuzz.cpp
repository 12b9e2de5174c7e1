// fuzz-deps: localdata foundation
// A block-table file of any bytes: the table is set up on a fresh file, the
// file's bytes replaced by the input, the count and record size taken from its
// header, and every record read, rewritten and the header stamped again.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/msgbox.h"
#include "localdata/blktab.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/blktab_fuzz_" + std::to_string(getpid()) + ".blk";
  static bool quiet = (SetMesBoxProvider(std::make_shared<RecordingBoxes>()), true);
  (void)quiet;
  if (size < 6) return 0;
  std::int32_t rq;
  std::uint16_t rz;
  std::memcpy(&rq, data, 4);
  std::memcpy(&rz, data + 4, 2);
  if (rz == 0) return 0;
  BDSK dat;
  if (!CreateBlkSys(path, rz, dat, cldBLK, false, false, 0, data[size - 1])) return 0;
  { std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size); }
  // The count in the header is outside input: never trust it beyond the bytes there.
  const std::int64_t fit = (static_cast<std::int64_t>(size) - 16) / rz;
  dat.rq = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(rq, fit)));
  std::vector<std::uint8_t> rec(rz);
  for (std::int32_t n = 1; n <= dat.rq; ++n)
    if (InpRecBlk(n, dat, rec.data())) OutRecBlk(n, dat, rec.data());
  CloseBlkSys(dat, true);
  unlink(path.c_str());
  return 0;
}
