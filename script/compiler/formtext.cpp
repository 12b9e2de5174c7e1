// Generated members of a form class written as target text (see formtext.h).
#include "script/compiler/formtext.h"

#include <algorithm>

#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/parser/calc.h"

std::string TargetName(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\x96', '_');
  return out;
}

std::string FormText::Who() const { return std::string(PView(m->nam)) + "." + std::string(PView(f.cls->nam)); }

QYVEL* FormText::Expr(QYOPR* node, std::string_view text) {
  if (text.empty()) return nullptr;
  const auto n = static_cast<std::int32_t>(text.size());
  auto* copy = static_cast<char*>(GetMemQYFRE(m, n));
  std::copy(text.begin(), text.end(), copy);
  QYVEL* list = nullptr;
  PCalcWyx(m, nullptr, copy, node, list, -1, n);
  return list;
}

namespace {

QYOPR* Made(QYFRE* m, int kind, QYOPR* owner, bool then, QYOPR* before) {
  if (!before) return ConstrOPR(m, kind, owner, then);
  QYOPR* n = ForOpr(m, before, kind);
  Incl(n->ste, oprCMP);
  return n;
}

}  // namespace

QYOPR* FormText::Stmt(QYOPR* owner, std::string_view text, bool then, QYOPR* before) {
  QYOPR* s = Made(m, oprSMP, owner, then, before);
  if (s) s->cel = Expr(s, text);
  return s;
}

QYOPR* FormText::Move(QYOPR* owner, std::string_view target, std::string_view value, bool then, QYOPR* before) {
  QYOPR* s = Made(m, oprMOV, owner, then, before);
  if (!s) return nullptr;
  auto* mv = As<QYMOV>(s);
  if (target.find_first_of(".^([") == std::string_view::npos) mv->vrn = BslStr(m, target);
  else mv->vel = Expr(s, target);
  s->cel = Expr(s, value);
  return s;
}

QYOPR* FormText::If(QYOPR* owner, std::string_view condition, bool then, QYOPR* before) {
  QYOPR* s = Made(m, oprIFU, owner, then, before);
  if (s) s->cel = Expr(s, condition);
  return s;
}

QYPRO* FormText::Method(QYOPR* after, std::string_view name, std::initializer_list<std::uint8_t> flags) {
  auto* p = As<QYPRO>(AftPRO(m, after, BslStr(m, name)));
  for (std::uint8_t b : flags) p->kste |= 1u << b;
  p->cls = f.cls;
  RegNameIn(m, p->nms, name.data(), static_cast<std::int32_t>(name.size()), p, PNMT_SelfP);
  if (!f.cls->nms) f.cls->nms = new TQYNam;
  RegNameIn(m, f.cls->nms, name.data(), static_cast<std::int32_t>(name.size()), p, PNMT_Proc);
  return p;
}

QYDEC* FormText::Field(std::string_view name, std::string_view type, std::uint8_t fbt) {
  auto* d = As<QYDEC>(!f.ins || f.ins == f.fcp->fcn ? AOprDCL(m, f.fcp->fcn) : NOprDCL(m, f.ins));
  f.ins = d;
  d->ktyp = pvtVAR;
  d->nam = BsoStr(m, name);
  if (!type.empty()) d->tps = BsoStr(m, type);
  d->fbt = fbt;
  if (!f.cls->nms) f.cls->nms = new TQYNam;
  RegNameIn(m, f.cls->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var);
  return d;
}

QYDEC* FormText::Local(QYPRO* method, std::string_view name, std::string_view type) {
  auto* d = As<QYDEC>(AddDEC(m, method, true));
  d->ktyp = pvtVAR;
  d->nam = BsoStr(m, name);
  d->tps = BsoStr(m, type);
  d->pro = method;
  RegNameIn(m, method->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var);
  return d;
}

void FormText::Take(QYOPR* owner, QYOPR* node) {
  MoveOPR(node, owner, true, true);
  Excl(node->ste, oprHID);
}
