// The launcher's "Settings.ini" reader over any text: no read past the end, and
// a value found is never longer than the text.
// fuzz-deps: launcher
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TIniFile ini = TIniFile::FromText(std::string(reinterpret_cast<const char*>(data), size));
  for (const char* key : {"NAME", "VERSION"})
    if (ini.ReadString("PROGRAM", key, "").size() > size) std::abort();
  return 0;
}
