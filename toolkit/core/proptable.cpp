// The parts of the table-driven settings protocol that do not depend on the class.
#include "toolkit/core/proptable.h"

#include "foundation/strings.h"
#include "script/core/nodes.h"
#include "script/core/wyxtext.h"

namespace proptable {

bool SetDiffers(TPropStream& s, std::uint32_t bits, std::size_t count) {
  const std::uint8_t k = s.PropByte();
  bool differs = false;
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint8_t b = s.PropByte();
    for (std::size_t j = 0; j < 8; ++j) {
      const std::size_t m = 8 * i + j;
      const bool now = m < count && m < 32 && (bits >> m & 1);
      // There is no early return: TransSettsLoop reads on after a difference, so the cursor must
      // reach the next entry.
      if (((b >> j) & 1) != now) differs = true;
    }
  }
  return differs;
}

std::string SetText(std::uint32_t bits, std::span<const std::string_view> names) {
  std::string t = "[";
  // Members past 31 have no bit to test. With names a, b, c the bits 0b101 give "[a,c]".
  for (std::size_t m = 0; m < names.size() && m < 32; ++m) {
    if (!(bits >> m & 1)) continue;
    if (t.size() > 1) t += ',';
    t += names[m];
  }
  return t + "]";
}

std::uint32_t SetOfValue(const TQYPVCL* v) {
  std::uint32_t bits = 0;
  if (!v->vax) return bits;
  // vaz counts bytes, and four fill the result. Each char goes through an unsigned byte first,
  // since a negative one would be sign-extended and set all the higher bits.
  for (std::int32_t i = 0; i < v->vaz && i < 4; ++i)
    bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(v->vax[i])) << (8 * i);
  return bits;
}

std::string_view ValueName(const TQYPVCL* v) { return v->puc && v->puc->poc ? PView(v->puc->poc->nao) : ""; }

QYCLP* RegisteredProp(QYFRE* m, std::string_view cls, std::int32_t num) {
  QYRTC* c = FindRtv(m, cls);
  for (QYCLP* p = c ? c->dsc->fir : nullptr; p; p = p->nxt)
    if (p->nup == num) return p;
  return nullptr;
}

bool SameUpName(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  // Folding is applied to name alone, so upper must already be in upper case or equal names will
  // not match.
  for (std::size_t i = 0; i < name.size(); ++i)
    if (UpChar(name[i]) != upper[i]) return false;
  return true;
}

}  // namespace proptable
