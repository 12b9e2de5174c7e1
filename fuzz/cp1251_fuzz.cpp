// Text arriving from Qt or from a file name: any bytes must convert to 1251 and
// back without reading past the input, and 1251 text must survive a round trip.
// fuzz-deps: foundation
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string text = cp1251::Utf8To1251(in);
  if (cp1251::Utf8To1251(cp1251::Cp1251ToUtf8(text)) != text) std::abort();
  return 0;
}
