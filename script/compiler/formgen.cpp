// Value-list building for generated form members (see formgen.h).
#include "script/compiler/formgen.h"

#include <string>

#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"
#include "script/parser/genvel.h"

// Appends elements to value lists and uses them to build statements, methods and fields of a form
// class. A GenList is a cursor: the first Add fills slot or opens the sub-list of group, and later
// ones continue after last, so one of the two must be set at the start. Group and Std return a
// second cursor for the bracket's contents while the outer one keeps its place. GenMethod and
// GenField share the class's name table and create it on first use.
QYVEL* GenList::Add(QYTYV kind, std::string_view text) {
  if (last) last = GvAdd(m, last, kind, text);
  else if (slot) last = GvPut(m, slot, kind, text);
  else last = GvPut(m, SubVEL(group, kind), kind, text);
  return last;
}

QYVEL* GenList::Num(long long n) { return Add(tyvCNN, std::to_string(n)); }

QYVEL* GenList::Path(std::string_view dotted) {
  // "G.OnExit" becomes the name G, a tyvFLD dot and the name OnExit; text without a dot gives one
  // name.
  for (std::size_t start = 0;;) {
    const std::size_t dot = dotted.find('.', start);
    Name(dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return last;
    Add(tyvFLD, ".");
    start = dot + 1;
  }
}

GenList GenList::Std(std::int32_t code) {
  // The element's text stays empty; the function is identified by the code in tst.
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
  // The target fills the assignment's own vel, while the returned builder starts at cel, the value
  // side.
  GenList t{m, As<QYMOV>(s)->vel};
  t.Path(target);
  if (made) *made = s;
  return GenList{m, s->cel};
}

std::string FormCaption(const QYFRE* m, const QYTYP* cls) {
  return std::string(PView(m->nam)) + "." + std::string(PView(cls->nam));
}

QYPRO* GenMethod(QYFRE* m, QYFRM& f, std::string_view name, bool sender) {
  // The anchor does not move between calls, so a newer method precedes the older ones.
  QYOPR* after = f.fcp->fcx ? f.fcp->fcx : f.fcp->fcn;
  auto* p = As<QYPRO>(AftPRO(m, after, BslStr(m, name)));
  p->kste |= 1u << proMET | 1u << proMEF;
  p->cls = f.cls;
  p->pam = m;
  if (!f.cls->nms) f.cls->nms = new TQYNam;
  RegNameIn(m, f.cls->nms, name.data(), static_cast<std::int32_t>(name.size()), p, PNMT_Proc);
  if (sender) AddParPRO(m, p, BslStr(m, "Sender"), 0, BslStr(m, "TObject"));
  return p;
}

QYDEC* GenField(QYFRE* m, QYFRM& f, std::string_view name, std::string_view type) {
  if (!f.cls->nms) f.cls->nms = new TQYNam;
  // The check comes before anything is created, so a taken name leaves the declarations and f.ins
  // untouched.
  if (f.cls->nms->GetName(UpStr(name))) return nullptr;
  auto* d = As<QYDEC>(f.ins == f.fcp->fcn ? AOprDCL(m, f.fcp->fcn) : NOprDCL(m, f.ins));
  f.ins = d;
  d->ktyp = pvtVAR;
  d->nam = BsoStr(m, name);
  d->tps = BsoStr(m, type);
  RegNameIn(m, f.cls->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var);
  return d;
}

void GenTypyError(QYFRE* m, QYFRM& f, const std::string& text) {
  LogWyx("Error * TypyTYP.[" + std::string(PView(m->nam)) + "].[" + std::string(PView(f.cls->nam)) + "] " + text);
  // Without a program the error is only logged.
  if (m->prg) ErrNamPRG(m->prg, PView(f.cls->nam), f.cls->inl, text);
}
