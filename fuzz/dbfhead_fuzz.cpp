// A dBASE file may come from anywhere: whatever its header claims, the reader
// must stay inside the file's bytes, and what it accepts must fit the file.
//
// Input: the whole dBASE file.
// fuzz-deps: localdata foundation
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "localdata/dbfopen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);  // exact size, so overreads are caught
  DbfHead h;
  std::int32_t err = 0;
  if (!ReadDbfHead(file.data(), file.size(), h, err)) {
    if (err == 0) std::abort();
    return 0;
  }
  const std::uint64_t records = static_cast<std::uint64_t>(h.hdr.rq) * h.hdr.rz;
  if (h.hdr.ro > size || records > size - h.hdr.ro) std::abort();
  for (const sDBFFLD& f : h.flds)
    if (f.len == 0 || f.ofs + f.len > h.hdr.rz) std::abort();
  return 0;
}
