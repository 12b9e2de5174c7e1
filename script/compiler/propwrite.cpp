// The property stream writer (see propwrite.h).
#include "script/compiler/propwrite.h"

#include <algorithm>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/lebytes.h"
#include "foundation/numtext.h"
#include "script/core/nodes.h"
#include "script/core/wyxlog.h"

namespace {

std::string PropName(const QYCLP* p) { return p->poc ? std::string(PView(p->poc->nam)) : std::string(); }

// path: the objects being written, outermost first; log: warnings wanted.
void Write(const TQYAVCL* set, std::vector<std::uint8_t>& out, std::vector<const TQYAVCL*>& path, bool log) {
  // A null set writes nothing. Values that are unassigned, have no property or belong to a hidden
  // property are skipped without a warning.
  for (const TQYPVCL* v = set ? set->fir : nullptr; v; v = v->nxt) {
    const QYCLP* p = v->puc;
    if (!v->yvx || !p || (p->poc && InSet(p->poc->kste, pccHID))) continue;
    if (p->nup < 0 || p->nup > 254) {
      // 255 ends a stream: such a number would cut it short or wrap to another property
      if (log) LogWyx("Warning * WritePropStream. Номер свойства ["_w + PropName(p) + "] " + StrInt(p->nup) + " вне 0..254"_w);
      continue;
    }
    const auto num = static_cast<std::uint8_t>(p->nup);
    // Each case writes the property number itself, so a type without a stream form leaves no stray
    // number behind.
    switch (p->fbt) {
      case fbtChar: case fbtBool: case fbtNums:
        out.push_back(num);
        out.push_back(static_cast<std::uint8_t>(v->vin));
        break;
      case fbtLint:
        out.push_back(num);
        AppendI32(out, v->vin);
        break;
      case fbtLStr: {
        // A null text counts as length 0 and still writes its number and a zero length; 300
        // characters are cut to 255, the most a length byte can hold.
        const std::int32_t n = std::min<std::int32_t>(v->vax ? v->vaz : 0, 255);
        out.push_back(num);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), v->vax, v->vax + n);
        break;
      }
      case fbtBits: {
        // The property's declared size decides how many bytes follow, not the stored value. With
        // siz 2 and only one stored byte, the second is written as 0.
        const std::int32_t n = std::clamp<std::int32_t>(p->siz, 0, 255);
        out.push_back(num);
        out.push_back(static_cast<std::uint8_t>(n));
        for (std::int32_t k = 0; k < n; ++k) out.push_back(v->vax && k < v->vaz ? static_cast<std::uint8_t>(v->vax[k]) : 0);
        break;
      }
      case fbtObjc:
        // path already holds the top set, so its size is 1 there. Objects at level 64 are still
        // written; inside one of them the size is 65, and its own sub-objects are refused.
        if (path.size() > kPropStreamMaxDepth) {  // the top set and kPropStreamMaxDepth levels below it
          if (log) LogWyx("Warning * WritePropStream. Вложенность ["_w + PropName(p) + "] больше "_w + StrInt(kPropStreamMaxDepth));
          break;
        }
        for (const TQYAVCL* obj : PropStreamObjects(v)) {
          // path holds only the enclosing objects, so a cycle is cut while an object shared by two
          // siblings is written for both. The check comes before the number is pushed, so a
          // skipped object leaves no bytes.
          if (std::find(path.begin(), path.end(), obj) != path.end()) {
            if (log) LogWyx("Warning * WritePropStream. Объект ["_w + PropName(p) + "] содержит сам себя"_w);
            continue;
          }
          out.push_back(num);
          path.push_back(obj);
          Write(obj, out, path, log);
          path.pop_back();
          out.push_back(255);
        }
        break;
      default: break;
    }
  }
}

}  // namespace

// The size is the length of the stream itself, so the two can never disagree.
std::int32_t SizePropStream(const TQYAVCL* set) {
  // Runs the real writer into a scratch buffer with warnings off, so measuring and then writing
  // does not log a problem twice.
  std::vector<std::uint8_t> s;
  std::vector<const TQYAVCL*> path{set};
  Write(set, s, path, false);
  return static_cast<std::int32_t>(s.size());
}

void WritePropStream(const TQYAVCL* set, std::vector<std::uint8_t>& out) {
  std::vector<const TQYAVCL*> path{set};
  Write(set, out, path, true);
}

// The chain holds the newest object first.
std::vector<const TQYAVCL*> PropStreamObjects(const TQYPVCL* v) {
  std::vector<const TQYAVCL*> objs;
  for (const TQYVCLItem* it = v->vch; it; it = it->nxt)
    if (it->obj) objs.push_back(it->obj);
  // The chain C, B, A becomes A, B, C, while pccLRV keeps it as it stands. v->puc is read without
  // a check, so callers must pass a value that has a property.
  if (!(v->puc->poc && InSet(v->puc->poc->kste, pccLRV))) std::reverse(objs.begin(), objs.end());
  return objs;
}
