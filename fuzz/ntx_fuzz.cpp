// An index file may be damaged or made by anyone: whatever its pages hold, the
// walk in both directions must end without reading outside a page, reporting
// damage only as a failed step.
//
// Input: bytes 0..1 the root page number, byte 2 the slot count, byte 3 the
// number of steps forward before the walk back; the rest is the index file.
// fuzz-deps: localdata foundation
// fuzz-seconds: 10
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "localdata/ntx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  static const std::string path = "/tmp/brenmoor-ntx-fuzz-" + std::to_string(getpid()) + ".ntx";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(size - 4));
  SetMessK4([](const std::string&) {});
  NTXCTX ctx;
  if (AttachNtx(ctx, path, static_cast<std::uint16_t>(1 + data[2] % 8), 0)) {
    const std::int32_t root = (data[0] | data[1] << 8) * kNtxPage;
    if (StartNtx(ctx, root, false)) {
      std::int32_t rec = 0;
      for (int i = 0; i < data[3] && NextKNTX(ctx, rec); ++i) {
      }
      CurKNTX(ctx, rec);
      for (int i = 0; i < 300 && PrevKNTX(ctx, rec); ++i) {
      }
    }
    DetachNtx(ctx);
  }
  unlink(path.c_str());
  return 0;
}
