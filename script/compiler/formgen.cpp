// Value-list building for generated form members (see formgen.h).
#include "script/compiler/formgen.h"

#include <string>

#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/parser/genvel.h"

QYVEL* GenList::Add(QYTYV kind, std::string_view text) {
  if (last) last = GvAdd(m, last, kind, text);
  else if (slot) last = GvPut(m, slot, kind, text);
  else last = GvPut(m, SubVEL(group, kind), kind, text);
  return last;
}

QYVEL* GenList::Num(long long n) { return Add(tyvCNN, std::to_string(n)); }

QYVEL* GenList::Path(std::string_view dotted) {
  for (std::size_t start = 0;;) {
    const std::size_t dot = dotted.find('.', start);
    Name(dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return last;
    Add(tyvFLD, ".");
    start = dot + 1;
  }
}

GenList GenList::Std(std::int32_t code) {
  Add(tyvSTF, "");
  last->tst = code;
  return GenList{m, nullptr, Add(tyvCPC, "(")};
}

GenList GenList::Group(QYTYV kind) { return GenList{m, nullptr, Add(kind, kind == tyvCPQ ? "[" : "(")}; }

GenList GenStatement(QYFRE* m, QYOPR* owner, std::string_view dotted) {
  QYOPR* s = ConstrSMP(m, owner, true, nullptr);
  GenList l{m, s->cel};
  l.Path(dotted);
  return l;
}

GenList GenAssign(QYFRE* m, QYOPR* owner, std::string_view target, QYOPR** made) {
  QYOPR* s = ConstrMOV(m, owner, true, tyvNAM, nullptr);
  GenList t{m, As<QYMOV>(s)->vel};
  t.Path(target);
  if (made) *made = s;
  return GenList{m, s->cel};
}

std::string FormCaption(const QYFRE* m, const QYTYP* cls) {
  return std::string(PView(m->nam)) + "." + std::string(PView(cls->nam));
}

QYPRO* GenMethodAt(QYFRE* m, QYFRM& f, QYOPR* after, std::string_view name,
                   std::initializer_list<std::uint8_t> flags) {
  auto* p = As<QYPRO>(AftPRO(m, after, BslStr(m, name)));
  for (std::uint8_t b : flags) p->kste |= 1u << b;
  p->cls = f.cls;
  const auto n = static_cast<std::int32_t>(name.size());
  RegNameIn(m, p->nms, name.data(), n, p, PNMT_SelfP);
  if (!f.cls->nms) f.cls->nms = new TQYNam;
  RegNameIn(m, f.cls->nms, name.data(), n, p, PNMT_Proc);
  return p;
}

QYPRO* GenMethod(QYFRE* m, QYFRM& f, std::string_view name, bool sender) {
  QYPRO* p = GenMethodAt(m, f, f.fcp->fcx ? f.fcp->fcx : f.fcp->fcn, name, {proMET, proMEF});
  if (sender) AddParPRO(m, p, BslStr(m, "Sender"), 0, BslStr(m, "TObject"));
  return p;
}

QYDEC* GenVar(QYFRE* m, QYFRM& f, std::string_view name, std::string_view type, std::uint8_t fbt) {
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

QYDEC* GenField(QYFRE* m, QYFRM& f, std::string_view name, std::string_view type) {
  if (f.cls->nms && f.cls->nms->GetName(UpStr(name))) return nullptr;
  return GenVar(m, f, name, type);
}
