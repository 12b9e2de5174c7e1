// The update service's reply converted to 1251: any bytes, both flag settings,
// never a read past the end, never more characters out than bytes in, and every
// 1251 letter that came in as UTF-8 converts back to itself.
// fuzz-deps: launcher
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/cp1251.h"
#include "launcher/utf8ansi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string out;
  for (bool keep : {false, true}) {
    Utf8ToAnsi(in, keep, out);
    if (out.size() > size) std::abort();
  }
  std::string letters;
  for (char c : in)
    if (static_cast<unsigned char>(c) >= 0xC0) letters += c;
  std::string utf8;
  AnsiToUtf8(letters, utf8);
  Utf8ToAnsi(utf8, true, out);
  if (out != letters) std::abort();
  return 0;
}
