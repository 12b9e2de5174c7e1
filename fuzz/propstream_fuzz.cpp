// Property byte streams are read by tables of typed properties: any bytes must
// be read without touching anything outside the stream, and a font read from
// them must write a snapshot that reads back unchanged.
// fuzz-deps: foundation script_core vcl
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The reader, the property tables and the font class, without the rest of the
// toolkit (the class library comes as the library).
#include "toolkit/core/propnums.cpp"
#include "toolkit/core/propstream.cpp"
#include "toolkit/core/proptable.cpp"
#include "toolkit/core/settsout.cpp"
#include "toolkit/core/wfont.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto high = static_cast<std::int32_t>(size) - 1;

  // Every reading operation, chosen by the number.
  TPropStream s;
  s.BegProps(bytes.data(), high);
  for (std::uint8_t n; s.NextProp(n);) {
    switch (n % 6) {
      case 0: (void)s.PropInt(); break;
      case 1: (void)s.PropStr(); break;
      case 2: (void)s.PropBool(); break;
      case 3: (void)s.PropChar(); break;
      case 4: (void)s.PropSet(); break;
      default: (void)s.PropByte(); break;
    }
    if (s.Pos() < 0 || s.Pos() > static_cast<std::int32_t>(size)) std::abort();
  }
  s.EndProps();

  // A grid font read from the bytes snapshots and reads back equal.
  TBFont f(0);
  s.BegProps(bytes.data(), high);
  TBFont::LoadPropsIn(f, s);
  s.EndProps();
  s.BegFix();
  TBFont::FixSettingsIn(f, s);
  std::vector<std::uint8_t> snap;
  s.EndFix(snap);
  s.BegCmp(snap);
  if (TBFont::NewSettingsIn(f, s)) std::abort();
  s.EndCmp();
  TBFont g(0);
  s.BegProps(snap.data(), static_cast<std::int32_t>(snap.size()) - 1);
  TBFont::LoadPropsIn(g, s);
  s.EndProps();
  s.BegCmp(snap);
  if (TBFont::NewSettingsIn(g, s)) std::abort();
  s.EndCmp();
  return 0;
}
