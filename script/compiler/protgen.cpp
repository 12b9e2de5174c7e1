// Builders of the generated protocol members and the order in which a class
// gets them (see protsyn.h, protgen.h).
#include "script/compiler/protgen.h"

#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/compiler/protsyn.h"
#include "script/compiler/vclbind.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"

namespace {

std::string Str(PSTR s) { return std::string(PView(s)); }
std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }

// Names are looked up in upper case; a class without a name table simply has no entry.
QYNME* Own(QYTYP* t, std::string_view up) { return t->nms ? t->nms->GetName(up) : nullptr; }
QYOPR* Target(QYNME* e) { return e ? static_cast<QYOPR*>(e->adx) : nullptr; }

}  // namespace

// Finds where generated members attach. A declared property sets both the position and the
// property pointer; failing that, a stub entry sets only the position. type must already have its
// ctr, which ProtocolTYP checks beforehand.
TProtGen::TProtGen(QYFRE* mod, QYOPR* type)
    : m(mod), t(As<QYTYP>(type)), x(static_cast<QYCLD*>(t->ctr)), cls(Str(t->nam)) {
  dvFrm = m->prg && InSet(m->prg->fpr, fprDvFrm);
  if (QYNME* e = Own(t, "PROPSLOADER"); e && e->typ == PNMT_Prop && Target(e)) {
    loaderAt = Target(e);
    loader = As<QYPOC>(loaderAt);
  } else if (QYNME* s = Own(t, "PROPSLOADERSTUB"); s && s->typ == PNMT_Proc && Target(s)) {
    loaderAt = Target(s);
  }
  if (QYNME* e = Own(t, "PROPSFIXER"); e && e->typ == PNMT_Prop && Target(e)) {
    fixerAt = Target(e);
    fixer = As<QYPOC>(fixerAt);
  } else if (QYNME* s = Own(t, "PROPSFIXERSTUB"); s && Target(s)) {
    fixerAt = Target(s);
  }
}

QYVEL* TProtGen::List(QYOPR* node, std::string_view text) {
  // the elements point into the text: it lives with the module
  auto* buf = static_cast<char*>(GetMemQYFRE(m, Len(text) + 1));
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = 0;
  QYVEL* list = nullptr;
  // A text that does not parse is logged, and whatever list the parser left is returned, so
  // generation continues.
  if (!PCalcWyx(m, nullptr, buf, node, list, -1, Len(text)))
    LogWyx("!! ProtocolTYP. [" + cls + "] не разобрать ["_w + std::string(text) + "]");
  return list;
}

// The common path of the statement builders below. Empty text leaves cel null, as for Break; if
// the node cannot be built, null is returned, and builders that set further fields test for it.
QYOPR* TProtGen::Node(int kind, QYOPR* owner, bool then, std::string_view text) {
  QYOPR* n = ConstrOPR(m, kind, owner, then);
  if (!n) return nullptr;
  n->pam = m;
  n->cel = text.empty() ? nullptr : List(n, text);
  return n;
}

QYOPR* TProtGen::Call(QYOPR* owner, std::string_view text, bool then) { return Node(oprSMP, owner, then, text); }

// An assignment keeps its value in cel and its target in vel, so the two texts are parsed as
// separate lists.
QYOPR* TProtGen::Let(QYOPR* owner, std::string_view target, std::string_view value, bool then) {
  QYOPR* n = Node(oprMOV, owner, then, value);
  if (n) As<QYMOV>(n)->vel = List(n, target);
  return n;
}

QYOPR* TProtGen::While(QYOPR* owner, std::string_view condition) {
  // A while loop is an oprFOR node told apart only by its ktyp.
  QYOPR* n = Node(oprFOR, owner, true, condition);
  if (n) As<QYFOR>(n)->ktyp = lopWHL;
  return n;
}

QYOPR* TProtGen::Case(QYOPR* owner, std::string_view selector) { return Node(oprCAS, owner, true, selector); }
QYOPR* TProtGen::Branch(QYOPR* caseNode, std::string_view label) { return Node(oprCSA, caseNode, true, label); }
QYOPR* TProtGen::If(QYOPR* owner, std::string_view condition, bool then) {
  return Node(oprIFU, owner, then, condition);
}
QYOPR* TProtGen::With(QYOPR* owner, std::string_view header) { return Node(oprWTH, owner, true, header); }
QYOPR* TProtGen::Break(QYOPR* owner) { return Node(oprBRK, owner, true, {}); }

QYDEC* TProtGen::Var(QYOPR* proc, std::string_view name, std::string_view type, std::uint8_t fbt) {
  auto* d = As<QYDEC>(AddVarDEC(m, proc, true, fbt, BslStr(m, name)));
  if (!type.empty()) d->tps = BslStr(m, type);
  // after the declarations made before it
  QYOPR* last = nullptr;
  for (QYOPR* n = d->nxtO; n && n->typ == oprDEC; n = n->nxtO) last = n;
  if (last) MoveOPRBef(d, proc, last->nxtO, true, true);
  RegNameIn(m, As<QYPRO>(proc)->nms, name.data(), Len(name), d, PNMT_Var);
  return d;
}

std::string TProtGen::VName() { return Str(NewVName(m)); }

// Creates the method beside at and registers it twice: in its own table as PNMT_SelfP and in the
// class table as PNMT_Proc. The flags are bit numbers that are shifted here, unlike the ready mask
// Param takes.
QYPRO* TProtGen::Method(QYOPR* at, bool before, std::string_view name, std::initializer_list<QYPRC> flags) {
  PSTR nam = BslStr(m, name);
  auto* p = As<QYPRO>(before ? ForPRO(m, at, nam) : AftPRO(m, at, nam));
  p->pam = m;
  p->cls = t;
  p->kste |= 1u << proMET;
  for (QYPRC b : flags) p->kste |= 1u << b;
  RegNameIn(m, p->nms, name.data(), Len(name), p, PNMT_SelfP);
  if (!t->nms) t->nms = new TQYNam;
  // An entry the class already has under this name is redirected to the new method instead of
  // gaining a duplicate, so later lookups find the generated one.
  if (QYNME* old = Own(t, UpStr(name))) {
    old->typ = PNMT_Proc;
    old->adx = p;
  } else {
    RegNameIn(m, t->nms, name.data(), Len(name), p, PNMT_Proc);
  }
  return p;
}

// The base type code is 0, so the type is given by name alone. flags is OR-ed in as a complete
// mask.
void TProtGen::Param(QYPRO* p, std::string_view name, std::string_view type, std::uint32_t flags) {
  QYPRA* a = AddParPRO(m, p, BslStr(m, name), 0, BslStr(m, type));
  a->ste |= flags;
  RegNameIn(m, p->nms, name.data(), Len(name), a, PNMT_Param);
}

void TProtGen::Returns(QYPRO* p) {
  p->kste |= 1u << proFUN;
  p->tyr = BslStr(m, "L");
  p->fbr = fbtBool;
}

// The outer loop follows the class body, so the earliest matching line wins, whatever the order of
// the sections argument. A caller cannot use that order to express a preference.
QYOPR* TProtGen::SectionLine(std::initializer_list<std::int32_t> sections) const {
  for (QYOPR* n = t->fir; n; n = n->nxtO)
    if (n->typ == oprSMP)
      for (std::int32_t s : sections)
        if (n->vop == s) return n;
  return nullptr;
}

QYDEC* TProtGen::Field(std::initializer_list<std::int32_t> sections, std::string_view name, std::string_view type,
                       std::uint8_t fbt) {
  QYOPR* line = SectionLine(sections);
  // Without a matching section line no field is created, and the caller gets null.
  if (!line) return nullptr;
  auto* d = As<QYDEC>(NOprDCL(m, line));
  d->pam = m;
  d->ktyp = pvtVAR;
  d->nam = BslStr(m, name);
  d->fbt = fbt;
  if (!type.empty()) d->tps = BslStr(m, type);
  Incl(d->ste, oprCMP);
  if (!t->nms) t->nms = new TQYNam;
  RegNameIn(m, t->nms, name.data(), Len(name), d, PNMT_Var);
  return d;
}

void TProtGen::Bind(std::string_view routine) {
  const std::string up = UpStr(routine);
  // The upper-cased name is recorded before the call, so each routine is requested once per
  // generator whatever its spelling, and a failed request is not repeated.
  if (bound_.insert(up).second) CompileFormObjVCL(m, up);
}

// Lists the properties in the class's own order. With settings true, those marked pccNTS are
// dropped as well, unless dvFrm is set. An entry that is not hidden must have its poc, because its
// name is read here.
std::vector<QYCLP*> TProtGen::Numbered(bool settings) const {
  std::vector<QYCLP*> out;
  for (QYCLP* p = x->fir; p; p = p->nxt) {
    if (InSet(p->ste, pccHID) || Upper(p) == "PROPSFIXER") continue;
    if (settings && InSet(p->ste, pccNTS) && !dvFrm) continue;
    out.push_back(p);
  }
  return out;
}

std::string TProtGen::Name(const QYCLP* p) { return Str(p->poc->nam); }
std::string TProtGen::Upper(const QYCLP* p) { return UpStr(PView(p->poc->nam)); }

// Follows the tpr chain to the first declaration that names a type, then falls back to anm. Unless
// bare is asked for, the module that declares the type is prefixed, or the current module if none
// is known: type TKind from module Lib gives Lib.TKind.
std::string TProtGen::TypeName(const QYCLP* p, bool bare) const {
  std::string name;
  for (const QYPOC* q = p->poc; q && name.empty(); q = q->tpr)
    if (q->ktyp) name = Str(q->ktyp);
  if (name.empty() && p->anm) name = Str(p->anm->nam);
  if (bare) return name;
  const QYFRE* of = p->abt && p->abt->pam ? p->abt->pam : m;
  return Str(of->nam) + "." + name;
}

const QYENU* TProtGen::Enum(const QYCLP* p) {
  return p->abt && p->abt->typ == oprENU ? As<const QYENU>(p->abt) : nullptr;
}

std::vector<std::string> TProtGen::Values(const QYCLP* p) {
  std::vector<std::string> out;
  const QYENU* e = Enum(p);
  if (!e) return out;
  // Without dvf the range starts at the first constant. For constants A, B, C, D with dvf at B and
  // dvl at C the result is B, C; the end is tested after the push, so it is included.
  bool in = !p->dvf;
  for (const QYOPR* c = e->fir; c; c = c->nxtO) {
    if (c->typ != oprDEC) continue;
    const auto* d = As<const QYDEC>(c);
    if (InDec(d->kste, decENS)) break;  // the fillers of a bit set
    if (c == p->dvf) in = true;
    if (in) out.push_back(Str(d->nam ? d->nam : d->namO));
    if (c == p->dvl) break;
  }
  return out;
}

QYTYP* TProtGen::ObjClass(const QYCLP* p) {
  return p->abt && p->abt->typ == oprTYP && InSet(As<const QYTYP>(p->abt)->kste, typCLS) ? As<QYTYP>(p->abt)
                                                                                         : nullptr;
}

// True only for an object property whose class carries typLPS, the same flag that makes
// ProtocolTYP generate loader methods for a class.
bool TProtGen::Loads(const QYCLP* p) {
  const QYTYP* c = ObjClass(p);
  return p->fbt == fbtObjc && c && InSet(c->kste, typLPS);
}

void ProtocolTYP(QYFRE* m, QYOPR* type) {
  auto* t = As<QYTYP>(type);
  if (!m || !m->prg || !InSet(t->kste, typCLS) || !t->ctr || InSet(t->kste, typGEN)) return;
  // Marked before any work, so a repeated or nested request returns at once. The mark also stays
  // when PulshTYP fails, so that class is not tried again.
  Incl(t->kste, typGEN);
  if (!PulshTYP(m, type)) return;
  TProtGen g(m, type);
  if (InSet(t->kste, typLPS)) LoaderMethods(g);
  if (g.fixerAt) SettingsMethods(g);
  // Needs both a place to attach to and the dvFrm program flag, and runs last, after the loader
  // and settings methods exist.
  if (g.loaderAt && g.dvFrm) NameMethods(g);
}
