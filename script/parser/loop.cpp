// Loops: the header of every loop kind, the counter of FOR loops (named after
// its depth: i, j, k ... or ii, jj ... for long counters) with its bounds, and
// data loops «[h, frame : Struct] range» / «Data(h, frame) range», which are
// rewritten into an explicit scan of the source's record frame:
//
//   ? OpenSeekFrame(H, frame)
//     PropSeekFrame(H, from, to, down)        (with a range)
//     R := LoopSeekFrame(H)
//     i := 0                                  (without a range)
//     R <> Nil ?!  i := H.ntek | i+;  C := R^;  + C; <statements> \;  R := LoopSeekFrame(H) \;
//     CloseSeekFrame(H)
#include <string>
#include <string_view>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/pastext.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "script/parser/siblings.h"
#include "script/parser/utils.h"

namespace {

// Counting loops nest at most this deep in a procedure: their counters are i .. r.
constexpr int kLoopNestMax = 10;

constexpr std::uint32_t Lop(QYLPC b) { return 1u << b; }
constexpr std::uint64_t Dec(QYDCC b) { return std::uint64_t{1} << b; }

QYVEL* Text(QYVEL* v, QYTYV kind, std::string_view s) {
  v->typ = kind;
  v->txt = s.data();
  v->szt = static_cast<std::int32_t>(s.size());
  return v;
}

// Parses one loop.
struct Loop {
  QYFRE* m;
  QYUSM* ctx;
  QYFOR* f;

  std::string Mod() const { return std::string(PView(m->nam)); }
  bool Warn(const std::string& text) const {
    LogWyx("Warning * PLForWyx.[" + OperPathWyx(m, f) + "] строка "_w + std::to_string(f->inl) + ". " + text);
    if (m->prg) ErrModPRG(m->prg, m, f->inl, text);
    return false;
  }
  // The procedure's child that holds the loop.
  QYOPR* Holder() const {
    QYOPR* h = f;
    while (h->own && h->own != f->pro) h = h->own;
    return h;
  }
  QYDEC* Variable(PSTR name, QYNME* entry, std::uint64_t flags, std::uint8_t fbt) const {
    auto* d = As<QYDEC>(NOprDCL(m, Holder()));
    SetOwoDEC(d, f, entry);
    d->ktyp = pvtVAR;
    d->kste |= flags;
    d->nam = name;
    d->fbt = fbt;
    d->inl = f->inl;
    if (entry) entry->adx = d;
    return d;
  }

  bool Counter() {
    int depth = 0;
    QYOPR* o = f->own;
    for (; o && o->typ != oprPRO; o = o->own)
      if (o->typ == oprFOR && As<QYFOR>(o)->ktyp == lopFOR) ++depth;
    if (!o) return Warn("Нет родительской процедуры ?!"_w);
    f->pro = o;
    if (depth >= kLoopNestMax) return Warn("Слишком высокий уровень вложенности "_w + std::to_string(depth));
    const bool wide = InSet(f->kste, lopFAR);
    const std::string name(wide ? 2 : 1, static_cast<char>(105 + depth));
    f->fvr = BsoStr(m, name);
    auto* p = As<QYPRO>(o);
    TQYNam* table = p->nms;
    bool declare = true;
    if (p->foq >= depth + 1) {
      if (QYNME* e = table->GetName(name)) {
        declare = false;
        if (e->typ == PNMT_Var) f->fvd = static_cast<QYOPR*>(e->adx);
        else WarnBoxWyx("[" + name + "] не var ?!" + std::string(kWyxBoxEnd), Mod());
      }
    } else {
      p->foq = depth + 1;
    }
    if (declare) {
      QYNME* entry;
      if (!DeclName(m, table, name.data(), static_cast<std::int32_t>(name.size()), nullptr, PNMT_Var, entry, false)) {
        LogWyx("Warning * PLForWyx. Переменная цикла ["_w + name + "] уже объявлена"_w);
        return false;
      }
      f->fvd = Variable(f->fvr, entry, Dec(decLOP), wide ? fbtLint : fbtWord);
    }
    QYVEL* h = f->cel;
    if (h && ((h->typ == tyvCPQ) || (h->typ == tyvNAM && VText(h) == "Data" && h->nxt && h->nxt->typ == tyvCPC)))
      return DataHeader();
    f->sti = 1;
    for (QYVEL* e = h; e; e = e->nxt) {
      if (e->typ != tyvZAP && e->typ != tyvBOL) continue;
      if (f->elf) {
        LogWyx("Warning * PLForWyx. повтор границы ..."_w);
        return false;
      }
      if (e == h) {
        LogWyx("Warning * PLForWyx. нет левой границы ..."_w);
        return false;
      }
      if (!e->nxt) {
        LogWyx("Warning * PLForWyx. нет правой границы ..."_w);
        return false;
      }
      if (e->typ == tyvBOL) f->kste |= Lop(lopDWT);
      f->elf = e;
      Incl(e->ste, velELF);
    }
    return true;
  }

  // Puts a fresh copy of the handle list followed by ".RQ" in place of e (a
  // name RQ); first := the copy's first element. Answers the ".RQ" name.
  QYVEL* HandleField(QYVEL* e, QYVEL*& first) {
    first = CopyVELs(m, f->dol->ls1);
    QYVEL* rq = AppVELNam(Text(AppVEL(Last(first), tyvFLD), tyvFLD, "."), VText(e));
    first->prv = e->prv;
    if (e->prv) e->prv->nxt = first;
    rq->nxt = e->nxt;
    if (e->nxt) e->nxt->prv = rq;
    return rq;
  }

  bool DataHeader() {
    auto* dol = f->dol = NewForDol(m);
    f->kste |= Lop(lopSRC);
    QYVEL* group = f->cel->typ == tyvCPQ ? f->cel : f->cel->nxt;
    if (group == f->cel) f->kste |= Lop(lopSRD);
    QYVEL* range = group->nxt;
    QYVEL* list = group->bot;
    group->bot = nullptr;
    if (range) range->prv = nullptr;
    f->cel = range;
    // handle [, frame] [: structure]
    QYVEL** slot = &dol->ls1;
    *slot = list;
    for (QYVEL* e = list; e;) {
      QYVEL* next = e->nxt;
      if (e->typ == tyvDCC || e->typ == tyvZAP) {
        if (e->prv) e->prv->nxt = nullptr;
        else *slot = nullptr;
        slot = e->typ == tyvDCC ? &dol->ls2 : &dol->ls3;
        *slot = next;
        if (next) next->prv = nullptr;
        if (e->typ == tyvDCC) break;
      }
      e = next;
    }
    for (QYVEL* l : {dol->ls1, dol->ls2, dol->ls3})
      for (QYVEL* e = l; e; e = e->nxt) e->top = nullptr;
    if (!dol->ls1) return Warn("рукоятка источника не определена"_w);
    if (dol->ls1->typ != tyvNAM) return Warn("рукоятка источника не начинается с имени"_w);
    if (dol->ls2 && (dol->ls2->nxt || dol->ls2->typ != tyvNAM)) return Warn("структура задается единственным именем"_w);
    if (range) {
      while (range->szt > 0 && range->txt[0] == '_') {
        ++range->txt;
        --range->szt;
        if (range->oif >= 0) ++range->oif;
        if (range->zif > 0) --range->zif;
      }
      f->tsr = f->lsr = range;
      for (QYVEL* e = range; e; e = e->nxt) {
        if (e->typ == tyvNAM && SameKWS(VText(e), "RQ")) {
          QYVEL* first;
          QYVEL* rq = HandleField(e, first);
          if (e == f->cel) f->cel = f->tsr = f->lsr = first;
          e = rq;
        } else if (e->typ == tyvBOL) {
          f->kste |= Lop(lopDWT);
        } else if (e->typ == tyvZAP && f->lsr == f->tsr) {
          f->lsr = e;
          for (QYVEL* r = e->nxt; r; r = r->nxt) {
            QYVEL* first;
            if (r->typ == tyvNAM && SameKWS(VText(r), "RQ")) r = HandleField(r, first);
          }
          break;
        }
      }
      if (f->lsr == f->tsr) f->kste |= Lop(lopSRO);
      Incl(f->tsr->ste, velTSR);
      Incl(f->lsr->ste, velLSR);
    } else {
      f->kste |= Lop(lopSRO);
    }
    if (!dol->ls3) dol->ls3 = Text(NewVEL(m), tyvCNN, "4");
    const std::string_view type = dol->ls2 ? VText(dol->ls2) : std::string_view("Unknown");
    for (const bool copy : {false, true}) {
      if (copy && !InSet(f->kste, lopSRD)) break;
      PSTR name = NewVName(m);
      QYNME* entry;
      if (!DeclName(m, As<QYPRO>(f->pro)->nms, name + 1, name[0], nullptr, PNMT_Var, entry, false))
        return Warn((copy ? "Запись-переменная(копия) цикла ["_w : "Запись-переменная(адрес) цикла ["_w) +
                    std::string(PView(name)) + "] уже объявлена ?!"_w);
      std::uint64_t flags = Dec(decLOP) | Dec(decVSR) | (copy ? 0 : Dec(decPNT)) | (dol->ls2 ? 0 : Dec(decVSX));
      QYDEC* d = Variable(name, entry, flags, 0);
      d->tps = BslText(m, type.data(), static_cast<std::int32_t>(type.size()));
      (copy ? dol->cvn : dol->rvn) = name;
      (copy ? dol->cvd : dol->rvd) = d;
      (copy ? dol->cve : dol->rve) = entry;
    }
    std::string handle;
    VelToPas(m, dol->ls1, false, handle, 0);
    const std::string up = UpStr(handle);
    for (QYOPR* at = f; at && !dol->opn; at = at->own) dol->opn = OpenBefore(at, up);
    return true;
  }

  // ---- rewriting of a data loop -------------------------------------------

  QYOPR* Gen(int kind, QYOPR* owner) const {
    QYOPR* n = ConstrOPR(m, kind, owner, true);
    Excl(n->ste, oprCMP);
    n->cel = nullptr;
    n->inl = f->inl;
    return n;
  }
  QYVEL* H() const { return CopyVELs(m, f->dol->ls1); }
  // «name(args)»
  QYVEL* Call(std::string_view name, QYVEL* args) const {
    QYVEL* c = NewVELNam(m, name);
    QYVEL* g = Text(AppVEL(c, tyvCPC), tyvCPC, "(");
    g->bot = args;
    for (QYVEL* e = args; e; e = e->nxt) e->top = g;
    return c;
  }
  static QYVEL* Last(QYVEL* e) {
    while (e && e->nxt) e = e->nxt;
    return e;
  }
  static QYVEL* Join(QYVEL* a, QYVEL* b) {
    QYVEL* comma = Text(AppVEL(Last(a), tyvZAP), tyvZAP, ",");
    comma->nxt = b;
    if (b) b->prv = comma;
    return a;
  }
  QYOPR* Mov(QYOPR* owner, PSTR target, QYVEL* value) const {
    QYOPR* n = Gen(oprMOV, owner);
    As<QYMOV>(n)->vrn = target;
    n->cel = value;
    return n;
  }

  void Rewrite() {
    QYUSM* ubina;
    if (UseModWyx(m, ctx, "UBINA", ubina, false) && ubina) ++ubina->qus;
    QYFDL* dol = f->dol;
    QYOPR* body = f->fir;
    f->fir = f->lst = nullptr;
    QYOPR* iff = Gen(oprIFU, f);
    iff->cel = Call("OpenSeekFrame", Join(H(), CopyVELs(m, dol->ls3)));
    const bool ranged = f->cel != nullptr;
    const bool sro = InSet(f->kste, lopSRO);
    if (ranged) {
      QYVEL* from = sro ? Text(NewVEL(m), tyvCNN, "1") : CopyVELs(m, f->tsr);
      if (!sro) {  // the range up to its separator
        QYVEL* c = from;
        for (QYVEL* e = f->tsr; e->nxt != f->lsr; e = e->nxt) c = c->nxt;
        c->nxt = nullptr;
      }
      QYVEL* to = sro ? CopyVELs(m, f->tsr) : CopyVELs(m, f->lsr->nxt);
      QYVEL* down = Text(NewVEL(m), InSet(f->kste, lopDWT) ? tyvBLT : tyvBLF, InSet(f->kste, lopDWT) ? "T" : "F");
      QYOPR* prop = Gen(oprSMP, iff);
      prop->cel = Call("PropSeekFrame", Join(Join(Join(H(), from), to), down));
    }
    Mov(iff, dol->rvn, Call("LoopSeekFrame", H()));
    if (!ranged) Mov(iff, f->fvr, Text(NewVEL(m), tyvCNN, "0"));
    auto* whl = As<QYFOR>(Gen(oprFOR, iff));
    whl->ktyp = lopWHL;
    whl->cel = NewVELNam(m, PView(dol->rvn));
    AppVELStf(Text(AppVEL(whl->cel, tyvNEQ), tyvNEQ, "<>"), 7);
    if (ranged) {
      QYVEL* ntek = H();
      AppVELNam(Text(AppVEL(Last(ntek), tyvFLD), tyvFLD, "."), "ntek");
      Mov(whl, f->fvr, ntek);
    } else {
      QYOPR* inc = Gen(oprSMP, whl);
      inc->cel = NewVELNam(m, PView(f->fvr));
      Text(AppVEL(inc->cel, tyvADD), tyvADD, "+");
    }
    const bool copy = InSet(f->kste, lopSRD);
    if (copy) {
      QYVEL* r = NewVELNam(m, PView(dol->rvn));
      Text(AppVEL(r, tyvPNT), tyvPNT, "^");
      Mov(whl, dol->cvn, r);
    }
    QYOPR* with = Gen(oprWTH, whl);
    with->cel = NewVELNam(m, PView(copy ? dol->cvn : dol->rvn));
    if (!copy) Text(AppVEL(with->cel, tyvPNT), tyvPNT, "^");
    for (QYOPR* c = body; c;) {
      QYOPR* next = c->nxtO;
      c->prvO = c->nxtO = nullptr;
      QYOWN* w = As<QYOWN>(with);
      c->own = with;
      c->uro = with->uro + 1;
      c->prvO = w->lst;
      if (w->lst) w->lst->nxtO = c;
      else w->fir = c;
      w->lst = c;
      c = next;
    }
    Mov(whl, dol->rvn, Call("LoopSeekFrame", H()));
    Gen(oprSMP, iff)->cel = Call("CloseSeekFrame", H());
  }

  bool Run() {
    bool ok = true;
    if (f->ktyp != lopLOP) ok = PCalcWyx(m, ctx, f->bod, f, f->cel, f->oif, f->szo);
    if (ok && f->ktyp == lopFOR) ok = Counter();
    if (!ok) Incl(f->ste, oprHID);
    const std::string text(f->bod ? std::string_view(f->bod, f->szo) : "");
    ok = ParseList(m, ctx, f->fir, ".. loop-parser-error [" + Mod() + "].[" + text + "]", ChildLog::With) && ok;
    CloseOpens(m, f->lst, f->lst);
    if (InSet(f->kste, lopSRC) && !IsOprOff(f)) Rewrite();
    return ok;
  }
};

}  // namespace

bool PLForWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  Loop l{m, ctx, As<QYFOR>(node)};
  return l.Run();
}
