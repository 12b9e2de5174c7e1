// The text form of object trees comes from settings files that anyone may have
// edited: any bytes must load without a fault, and the text written from what
// was loaded must load back as a whole.
// fuzz-deps: foundation
// fuzz-seconds: 15
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/otree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TObjeList tree("fuzz");
  tree.LoadFromX(reinterpret_cast<const char*>(data), size);
  const std::string text = tree.OutS();
  TObjeList again("again");
  if (!again.LoadFromStri(text)) std::abort();
  const std::string second = again.OutS();
  TObjeList third("third");
  third.LoadFromStri(second);
  if (third.OutS() != second) std::abort();
  return 0;
}
