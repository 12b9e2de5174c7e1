// Typed text goes into record fields by base type: any bytes, for every type
// and size, must convert or be refused without touching anything outside the
// field, and a stored number or date must show as text that stores it again
// (a real in its full text, the one its SQL literal carries).
// fuzz-deps: foundation vcl localdata dbclient
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// The conversion and the date parsers it calls, without the rest of the toolkit.
#include "toolkit/core/drawtext.cpp"
#include "toolkit/data/edconv.cpp"

static double Real(const std::uint8_t* p, FINBAT t) {
  float f;
  double d;
  std::memcpy(&f, p, sizeof f);
  std::memcpy(&d, p, sizeof d);
  return t == fbtSing ? f : d;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  const FINBAT types[] = {fbtByte, fbtWord, fbtLint, fbtInt8, fbtSing, fbtDoub,
                          fbtStrn, fbtLStr, fbtDate, fbtTime, fbtDaTi, fbtBool};
  const FINBAT fbt = types[data[0] % (sizeof types / sizeof types[0])];
  const std::int32_t sst = 1 + data[1] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  // The field sits between guard bytes that must stay as they are.
  std::uint8_t buf[16 + 64 + 16];
  std::memset(buf, 0x5A, sizeof buf);
  std::string lstr;
  void* fld = fbt == fbtLStr ? static_cast<void*>(&lstr) : static_cast<void*>(buf + 16);
  const TEdField f{fbt, sst, fld};
  const bool stored = EdTextToField(text, f);
  const std::size_t n = fbt == fbtStrn ? static_cast<std::size_t>(sst) : static_cast<std::size_t>(FbtSize(fbt));
  for (std::size_t i = 0; i < sizeof buf; ++i)
    if ((i < 16 || i >= 16 + n) && buf[i] != 0x5A) std::abort();
  if (!stored) return 0;

  // An integer, a real or a date stored, shown and typed again stores the same
  // value (integers shown without padding, reals in full, dates with four-digit years).
  const bool integer = fbt == fbtByte || fbt == fbtWord || fbt == fbtLint || fbt == fbtInt8;
  const bool real = fbt == fbtSing || fbt == fbtDoub;
  if (!integer && !real && fbt != fbtDate) return 0;
  const std::string shown = real ? EdRealText(fld, fbt) : EdFieldText(f, fbt == fbtDate ? 10 : 0, 0);
  std::uint8_t again[sizeof buf];
  std::memset(again, 0x5A, sizeof again);
  if (!EdTextToField(shown, {fbt, sst, again + 16})) {
    if (fbt == fbtDate && EdFieldEmpty(f)) return 0;  // no date shows as ""
    std::abort();
  }
  // A real's zero is written without its sign.
  if (real ? Real(again + 16, fbt) != Real(buf + 16, fbt) : std::memcmp(again, buf, sizeof buf) != 0) std::abort();
  return 0;
}
