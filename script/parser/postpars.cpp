// The parser's post-pass over a program's module: records with SQL table
// descriptions get a generated procedure «SQLObjects<Type>(hnd, dan, err, yE)»
// that registers their tables (and, once the type is compiled, the relations of
// its data aliases), called from the module's procedure «SQLObjects<Module>»;
// so do enumerations whose domain the server gets.
#include <string>

#include "foundation/numtext.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/pastext.h"
#include "script/parser/genvel.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"

namespace {

// A call statement «name(first...» appended to the procedure; args receives
// the last argument, after which the caller appends the others.
QYOPR* Call(QYFRE* m, QYOPR* pro, std::string_view name, const char* const* first, int count, QYVEL*& args) {
  QYOPR* s = ConstrSMP(m, pro, true, BslStr(m, name));
  QYVEL* group = GvAdd(m, s->cel, tyvCPC, "(");
  args = nullptr;
  for (int i = 0; i < count; ++i) args = GvNext(m, group, args, tyvNAM, first[i]);
  return s;
}

// A generated procedure with the four parameters of a registration.
QYOPR* RegProc(QYFRE* m, QYOPR* after, const std::string& name, bool pub) {
  QYOPR* p = AftPRO(m, after, BslStr(m, name));
  QYNME* e;
  if (DeclName(m, m->nms, name.data(), static_cast<std::int32_t>(name.size()), p, PNMT_Proc, e, pub)) e->adx = p;
  if (pub) Incl(p->ste, oprPBL);
  RegNameIn(m, As<QYPRO>(p)->nms, name.data(), static_cast<std::int32_t>(name.size()), p, PNMT_SelfP);
  AddParPRO(m, p, BslStr(m, "hnd"), 0, BslStr(m, "THndBsd"));
  AddParPRO(m, p, BslStr(m, "dan"), 9, nullptr);
  QYPRA* err = AddParPRO(m, p, BslStr(m, "err"), 7, nullptr);
  err->ste |= 1u << pabVAR;
  AddParPRO(m, p, BslStr(m, "yE"), 10, nullptr);
  return p;
}

// The structure's procedure (kept in proc), made on first need and called
// from the module's.
QYOPR* StructProc(QYFRE* m, QYUSM* ctx, QYOPR* node, PSTR nam, QYOPR*& proc) {
  if (proc) return proc;
  const std::string name = "SQLObjects" + std::string(PView(nam));
  proc = RegProc(m, node, name, InSet(node->ste, oprPBL));
  if (!m->soj) {
    m->soj = RegProc(m, m->lst, "SQLObjects" + std::string(PView(m->nam)), true);
    for (std::string_view mod : {"NyrBAS", "OSETR"}) {
      QYUSM* e;
      if (UseModWyx(m, ctx, mod, e, true) && e) ++e->qus;
    }
  }
  static const char* const kArgs[] = {"hnd", "dan", "err", "yE"};
  QYVEL* args;
  Call(m, static_cast<QYOPR*>(m->soj), name, kArgs, 4, args);
  return proc;
}

const char* const kRegArgs[] = {"hnd", "err", "dan"};

// NewBaseRelationSQL(hnd, err, dan, 'table', path, ffType, temporary, self,
// [item names], [item key texts]) for each SQL table of a record.
void RecordStep(QYFRE* m, QYUSM* ctx, QYTYP* t) {
  if (InSet(t->kste, typCLS) || InSet(t->kste, typFOS) || !t->tabL || !t->ctr) return;
  QYDTB* first = t->tabL;
  while (first->prv) first = first->prv;
  for (QYDTB* tb = first; tb; tb = tb->nxt) {
    if (!(tb->flg & (1u << dctSQL))) continue;
    QYVEL* a;
    Call(m, StructProc(m, ctx, t, t->nam, static_cast<QYREX*>(t->ctr)->sqp), "NewBaseRelationSQL", kRegArgs, 3, a);
    a = GvAdd(m, GvComma(m, a), tyvSTR, PView(tb->nam));
    a = GvComma(m, a);
    for (const QYVEL* p = tb->pth; p; p = p->nxt) a = AppVELCopy(a, p);
    a = GvAdd(m, GvComma(m, a), tyvNAM, "ff" + std::string(PView(t->nam)));
    a = GvComma(m, a);
    a = (tb->flg & (1u << dctTMP)) ? GvAdd(m, a, tyvBLT, "True") : GvAdd(m, a, tyvBLF, "False");
    a = GvComma(m, a);
    a = (tb->flg & (1u << dctSLF)) ? GvAdd(m, a, tyvBLT, "True") : GvAdd(m, a, tyvBLF, "False");
    for (int keys = 0; keys < 2; ++keys) {
      a = GvAdd(m, GvComma(m, a), tyvCPQ, "[");
      QYVEL* item = nullptr;
      for (const QYDTI* i = tb->fri; i; i = i->nxt) {
        std::string text(PView(i->nam));
        if (keys) VelToPas(m, i->kex, false, text, 0);
        item = GvNext(m, a, item, tyvSTR, text);
      }
    }
  }
}

// CreateDomainClab(hnd, err, dan, 'name', 'bitset type', bitset size, header
// record) for an enumeration exported to SQL; an enumeration without values has
// no header record and passes Nil.
void EnumStep(QYFRE* m, QYUSM* ctx, QYENU* e) {
  if (!m->nhd || !(e->kste & kEnuSQL)) return;
  QYOPR* proc = nullptr;
  QYVEL* a;
  Call(m, StructProc(m, ctx, e, e->nam, proc), "CreateDomainClab", kRegArgs, 3, a);
  a = GvAdd(m, GvComma(m, a), tyvSTR, PView(e->nam));
  a = GvAdd(m, GvComma(m, a), tyvSTR, PView(e->bts));
  a = GvAdd(m, GvComma(m, a), tyvCNN, StrInt(e->bsz));
  a = GvComma(m, a);
  if (e->dhd) GvAdd(m, a, tyvNAM, PView(As<QYDEC>(e->dhd)->nam));
  else GvNil(a);
}

}  // namespace

void PostParsWyx(QYFRE* m, QYUSM* ctx) {
  if (!m->prg) return;
  for (QYOPR* n = m->fir; n; n = n->nxtO) {
    if (IsOprOff(n)) continue;
    if (n->typ == oprENU) EnumStep(m, ctx, As<QYENU>(n));
    else if (n->typ == oprTYP) RecordStep(m, ctx, As<QYTYP>(n));
  }
}

void LinkStruTYP(QYOPR* type) {
  auto* t = As<QYTYP>(type);
  if (InSet(t->kste, typCLS) || InSet(t->kste, typFOS) || !t->ctr) return;
  QYOPR* pro = static_cast<QYREX*>(t->ctr)->sqp;
  if (!pro) return;
  QYFRE* m = type->pam ? type->pam : pro->pam;
  for (QYDTB* tb = t->tabL; tb; tb = tb->prv) tb->flg &= ~(1u << dctORE);
  const auto table = [](const QYDDA* a) { return a && a->tbl ? std::string(PView(a->tbl->nam)) : std::string(); };
  const auto relation = [&](std::string_view text) {
    QYVEL* a;
    Call(m, pro, "NewRelationSQL", kRegArgs, 3, a);
    GvAdd(m, GvComma(m, GvAdd(m, GvComma(m, a), tyvSTR, PView(t->nam))), tyvSTR, text);
  };
  for (QYDDA* a = t->aliL; a; a = a->prv) {
    if (!a->fro || !a->tbl || (a->tbl->flg & (1u << dctORE))) continue;
    a->tbl->flg |= 1u << dctORE;
    for (const QYDSE* e = a->fro->fir; e; e = e->nxt) relation(table(a) + "." + std::string(PView(e->nam)) + "." + table(e->tbl));
    if (a->fro->pkf)
      for (const QYDSE* e = a->fro->pkf->fir; e; e = e->nxt) relation(table(a) + ".!KEY." + table(e->tbl));
  }
}
