// Merging generated form controls with the form's settings (see genaxf.h): the
// two passes of the with-walk, the binding of system records to settings
// objects, bitmap registration, grid column completion, added settings text and
// the parent order of the control list.
#include "script/parser/genaxf.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/cis.h"
#include "script/core/datadesc.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/genaddv.h"
#include "script/parser/genfisa.h"

namespace {

std::string Str(PSTR s) { return std::string(PView(s)); }

TQYPVCL* Value(const TQYAVCL* set, std::string_view upName) {
  for (TQYPVCL* v = set ? set->fir : nullptr; v; v = v->nxt)
    if (v->puc && v->puc->poc && PView(v->puc->poc->nao) == upName) return v;
  return nullptr;
}
std::string_view Text(const TQYPVCL* v) { return {v->vax ? v->vax : "", static_cast<std::size_t>(v->vaz)}; }
QYWOS* First(QYWOS* w) { return w ? RootWOS(w) : nullptr; }  // the first block of the name
TQYAVCL* Avcl(const QYWOS* w) { return w->vis.typ == mvcAVCL ? static_cast<TQYAVCL*>(w->vis.dat) : nullptr; }

// Parents before children. The list takes the order it reaches when, again and
// again, the first control whose parent (pax) comes later is moved to just
// after that parent, until none is; the order follows from what those moves
// do, without making them (a chain of n reversed controls takes n(n-1)/2).
// With k the text place of a control, p its parent:
// - every move goes forward, and only the moved control changes place;
// - p's landing chain is p itself, then, move by move, the ancestor still at
//   its text place just after which p lands; their text places rise;
// - a child c first moves when p first stands after it: c's chain is c and
//   then p's chain from its first entry later than c; that entry's number in
//   p's chain is the stand J(c) of p at which c first moves (0: p itself is
//   later). No such entry: c never moves.
// - c then moves once at each of p's later stands, so it moves as often as its
//   chain is long, less one. At each stand the children moved there come to
//   just after p in reverse order: with M the moves of p, those of p's stands
//   J = M, M-2, ... come first (J falling, text order reversed), then those of
//   J = ..., M-3, M-1 (J rising, text order).
// - a control that never moves keeps its text place; after it come its
//   moved children, each followed by its own the same way.
// A control whose parent is itself or not in the list has none; a ring of
// parents is cut, its members keep their places, and the result says so.
// Controls are found by descriptor, as pax names one.
bool OrderParents(QYCTB* ctb) {
  std::vector<QYSYC*> list;
  for (QYSYC* s = ctb->ctf; s; s = s->nxt) list.push_back(s);
  const auto n = static_cast<std::int32_t>(list.size());
  std::unordered_map<const TVFIN*, std::int32_t> at;
  for (std::int32_t k = 0; k < n; ++k)
    if (list[k]->vin) at.emplace(list[k]->vin, k);
  std::vector<std::int32_t> parent(n, -1);
  for (std::int32_t k = 0; k < n; ++k)
    if (const TVFIN* v = list[k]->vin; v && v->pax)
      if (auto e = at.find(v->pax); e != at.end() && e->second != k) parent[k] = e->second;

  // Rings: a walk up from each control, stopped at one already walked.
  bool ring = false;
  std::vector<std::uint8_t> seen(n, 0);  // 1 on the current walk, 2 done
  std::vector<std::int32_t> walk;
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t y = k;
    for (; y >= 0 && !seen[y]; y = parent[y]) seen[y] = 1, walk.push_back(y);
    if (y >= 0 && seen[y] == 1) {
      ring = true;
      for (std::int32_t z = y, up; z >= 0; z = up) up = parent[z], parent[z] = -1;
    }
    for (std::int32_t z : walk) seen[z] = 2;
    walk.clear();
  }

  // Children of each control in text order, and all controls parents first.
  std::vector<std::int32_t> from(n + 1, 0), kids(n), order;
  for (std::int32_t k = 0; k < n; ++k)
    if (parent[k] >= 0) ++from[parent[k] + 1];
  for (std::int32_t k = 0; k < n; ++k) from[k + 1] += from[k];
  std::vector<std::int32_t> fill(from.begin(), from.end() - 1);
  for (std::int32_t k = 0; k < n; ++k)
    if (parent[k] >= 0) kids[fill[parent[k]]++] = k;
  order.reserve(n);
  for (std::int32_t k = 0; k < n; ++k)
    if (parent[k] < 0) order.push_back(k);
  for (std::size_t i = 0; i < order.size(); ++i)  // reserved: nothing moves
    order.insert(order.end(), kids.begin() + from[order[i]], kids.begin() + from[order[i] + 1]);

  // Landing chains as linked lists (next, length), searched through skip
  // links that reach any entry in O(log n) steps.
  std::vector<std::int32_t> next(n, -1), skip(n), len(n, 1), stand(n, 0);
  for (std::int32_t c : order) {
    skip[c] = c;
    if (parent[c] < 0) continue;
    std::int32_t y = parent[c];
    while (y >= 0 && y < c) y = skip[y] != y && skip[y] < c ? skip[y] : next[y];
    if (y < 0) continue;
    next[c] = y;
    len[c] = len[y] + 1;
    stand[c] = len[parent[c]] - len[y];
    const std::int32_t j = skip[y];
    skip[c] = len[y] - len[j] == len[j] - len[skip[j]] ? skip[j] : y;
  }
  const auto before = [&](std::int32_t a, std::int32_t b) {  // moved siblings
    const std::int32_t m = len[parent[a]] - 1;  // the parent's moves
    const bool fa = (m - stand[a]) % 2 == 0, fb = (m - stand[b]) % 2 == 0;
    if (fa != fb) return fa;
    if (stand[a] != stand[b]) return fa ? stand[a] > stand[b] : stand[a] < stand[b];
    return fa ? a > b : a < b;
  };
  std::vector<std::int32_t> movedTo(n);  // k's moved children: kids[from[k] .. movedTo[k])
  for (std::int32_t k = 0; k < n; ++k) {
    const auto b = kids.begin() + from[k], e = kids.begin() + from[k + 1];
    const auto moved = std::stable_partition(b, e, [&](std::int32_t c) { return len[c] > 1; });
    std::sort(b, moved, before);
    movedTo[k] = static_cast<std::int32_t>(moved - kids.begin());
  }

  // The controls that never move in text order, each followed by its moved
  // descendants, children before grandchildren as ordered above.
  QYSYC* last = nullptr;
  const auto put = [&](QYSYC* s) {
    s->prv = last;
    (last ? last->nxt : ctb->ctf) = s;
    last = s;
  };
  for (std::int32_t k = 0; k < n; ++k) {
    if (len[k] > 1) continue;
    walk.assign(1, k);
    while (!walk.empty()) {
      const std::int32_t x = walk.back();
      walk.pop_back();
      put(list[x]);
      for (std::int32_t i = movedTo[x]; i > from[x]; --i) walk.push_back(kids[i - 1]);
    }
  }
  if (last) last->nxt = nullptr;
  ctb->ctl = last;
  return ring;
}

// Merges generated controls into a form's control table.
struct Merge {
  QYFRE* m;
  QYCTB* ctb;
  QYTYP* t;
  QYFOS* ext;
  std::string form;
  AddVRun run;
  bool second = false;

  bool Wnffe() const { return m->prg && InSet(m->prg->fpr, fprWNFFE); }
  std::string Caption() const { return Str(m->nam) + "." + form; }

  // Every assigned text value of a BITMAP... property names a bitmap file.
  // Sub-objects nest no deeper than the settings compiler let them.
  void Bitmaps(const TQYAVCL* set) {
    if (!m->prg || !set) return;
    QYPRG* p = m->prg;
    for (const TQYPVCL* v = set->fir; v; v = v->nxt) {
      if (!v->puc || !v->puc->poc) continue;
      if (v->vty == vtyChain)
        for (const TQYVCLItem* it = v->vch; it; it = it->nxt) Bitmaps(it->obj);
      const std::string_view prop = PView(v->puc->poc->nao);
      if (!v->yvx || v->puc->fbt != fbtLStr || prop.size() <= 5 || prop.substr(0, 6) != "BITMAP") continue;
      const std::string name(Text(v));
      if (name.empty() || p->rsu.nar->ChkName(BslStr(m, name))) continue;  // registered already
      std::string file = name;
      if (const std::size_t u = file.rfind('_'); u != std::string::npos) file[u] = '.';
      const std::string folders[] = {(p->dpr ? Str(p->dpr) : "") + "IMAGES\\", p->dmg ? Str(p->dmg) : ""};
      std::string tried;
      bool found = false;
      for (const std::string& f : folders) {
        const std::string path = f + file;
        if (FileExist(path)) {
          RegRsn(p, name, "\"" + path + "\"", 1);
          found = true;
          break;
        }
        tried += "[" + path + "]" + std::string(kWyxBoxEnd);
      }
      if (!found)
        WarnBoxWyx("AxfQYSYL. Нет bmp для ресурсов среди директорий"_w + std::string(kWyxBoxEnd) + tried, Caption());
    }
  }

  // A copy of a column object: its values (assigned or not) in their order.
  TQYAVCL* CopyColumn(const TQYAVCL* src) {
    auto* c = NewRec<TQYAVCL>(m);
    c->tyc = src->tyc;
    for (const TQYPVCL* v = src->fir; v; v = v->nxt) {
      auto* n = NewRec<TQYPVCL>(m);
      n->puc = v->puc;
      n->vty = v->vty;
      n->vin = v->vin;
      n->yvx = v->yvx;
      n->inl = v->inl;
      n->ord = v->ord;
      if (InSet(v->ste, cpvclString)) SetPVCLString(n, Text(v));
      else n->vax = v->vax, n->vaz = v->vaz;
      TQYVCLItem** tail = &n->vch;
      for (const TQYVCLItem* it = v->vch; it; it = it->nxt) {  // shared objects, chain items of its own
        *tail = NewRec<TQYVCLItem>(m);
        **tail = {it->obj, nullptr, false, it->wos};
        tail = &(*tail)->nxt;
      }
      n->prv = c->lst;
      (c->lst ? c->lst->nxt : c->fir) = n;
      c->lst = n;
    }
    return c;
  }
  // Grid columns for the fields flagged decDIV that no column names yet,
  // through a chain of kFisaNestMax record types, the alias's own included,
  // and at most kFisaFieldMax declarations (visits counts them). A field is
  // passed over when a column already bears its name.
  struct ColumnWalk {
    std::int32_t order;  // the highest ORDER so far
    std::int32_t visits;
    std::unordered_set<std::string> names;  // the columns' NAME texts
  };
  void Columns(TQYPVCL* list, QYOPR* type, const std::string& prefix, ColumnWalk& walk, int depth) {
    if (!type || type->typ != oprTYP) return;
    if (depth >= kFisaNestMax) {
      LogWyx("Warning * AxfQYSYL. [" + Str(m->nam) + "].[" + form + "] запись вложена глубже "_w + StrInt(kFisaNestMax) +
             " [" + prefix + "]");
      return;
    }
    for (QYOPR* c = As<QYTYP>(type)->fir; c; c = c->nxtO) {
      if (c->typ != oprDEC || IsOprOff(c)) continue;
      if (++walk.visits > kFisaFieldMax) {
        if (walk.visits == kFisaFieldMax + 1)
          LogWyx("Warning * AxfQYSYL. [" + Str(m->nam) + "].[" + form + "] в записи больше "_w + StrInt(kFisaFieldMax) +
                 " полей ["_w + prefix + Str(As<QYDEC>(c)->nam) + "]");
        return;
      }
      auto* d = As<QYDEC>(c);
      if (d->anm && d->anm->typ == PNMT_Type) {
        Columns(list, static_cast<QYOPR*>(d->anm->adx), prefix + Str(d->nam) + "_", walk, depth + 1);
        continue;
      }
      const std::string n = prefix + Str(d->nam);
      if (walk.names.count(n) || !InDec(d->kste, decDIV) || !list->vch) continue;
      TQYAVCL* col = CopyColumn(list->vch->obj);  // after the last column: the chain starts at the newest
      auto* item = NewRec<TQYVCLItem>(m);
      *item = {col, list->vch, true, nullptr};
      list->vch = item;
      if (TQYPVCL* v = Value(col, "NAME")) {
        if (v->puc->fbt == fbtLStr) SetPVCLString(v, n), v->yvx = true;
        walk.names.emplace(Text(v));
      }
      if (TQYPVCL* v = Value(col, "CAPTION"); v && v->puc->fbt == fbtLStr)
        SetPVCLString(v, d->itf && d->itf->ncl ? PView(d->itf->ncl) : std::string_view()), v->yvx = true;
      if (TQYPVCL* v = Value(col, "VISIBLE"); v && v->puc->fbt == fbtBool) v->vin = 0, v->yvx = true;
      if (TQYPVCL* v = Value(col, "ORDER"); v && v->puc->fbt == fbtLint) v->vin = ++walk.order, v->yvx = true;
    }
  }
  void Grid(QYSYC* s, QYWOS* w) {
    const auto* alias = static_cast<const QYDDA*>(s->aph);
    TQYPVCL* list = Value(Avcl(w), "COLUMN");
    if (!alias || !list || list->puc->fbt != fbtObjc) return;
    Incl(list->ste, cpvclFAVCL);
    ColumnWalk walk{std::numeric_limits<std::int32_t>::min(), 0, {}};
    bool any = false;
    for (const TQYVCLItem* it = list->vch; it; it = it->nxt) {
      if (const TQYPVCL* v = Value(it->obj, "ORDER"); v && v->yvx && v->puc->fbt == fbtLint)
        walk.order = any ? std::max(walk.order, v->vin) : v->vin, any = true;
      if (const TQYPVCL* v = Value(it->obj, "NAME")) walk.names.emplace(Text(v));
    }
    Columns(list, alias->rct, "", walk, 0);
  }

  void Bind(QYSYC* s) {
    const std::string name = UpStr(PView(s->vin->nam));
    QYNME* e = t->nms ? t->nms->GetName(name) : nullptr;
    if (e && e->typ == PNMT_FOS) {
      QYWOS* w = First(static_cast<QYWOS*>(e->adx));
      s->vix = w;
      w->syc = s;
      if (Avcl(w)) {
        Bitmaps(Avcl(w));
        if (s->vin->tpy == TVFINTGrid) Grid(s, w);
      }
      return;
    }
    if (e) {
      ErrBoxWyx("не PNMT_FOS ?!"_w + std::string(kWyxBoxEnd), Str(m->nam));
      return;
    }
    s->hiv = true;
    if (InSet(s->ste, sycAFO)) return;
    const std::string missing = "Не найдена настройка элемента управления ["_w + Str(s->vin->nam) + "].[" +
                                (ctb->ctp && ctb->ctp[0] ? Str(ctb->ctp) : "?") + "]";
    if (InSet(s->ste, sycGRD)) {
      if (Wnffe()) LogWyx("Warning * AxfQYSYL. " + missing);
      return;
    }
    const QYDEI* itf = s->vin->par;
    if ((itf && itf->decl && InDec(As<QYDEC>(itf->decl)->kste, decDIV)) || (itf && InSet(itf->sti, deiNOF))) return;
    if (Wnffe()) LogWyx("Warning * AxfQYSYL. " + missing);
    if (form != "DFGROLAW") return;
    InfoBoxWyx("Добавить ["_w + Str(s->vin->nam) + "] ...", Caption());
    if (!t->pam) {
      ErrBoxWyx("Модуль формы ["_w + form + "] не определен ?!"_w + std::string(kWyxBoxEnd), Str(m->nam));
      return;
    }
    if (t->oic < 0) {  // the form description has no closing "\;"
      ErrBoxWyx("Описатель формы ["_w + form + "] без закрывашки ?!"_w + std::string(kWyxBoxEnd), Str(m->nam));
      return;
    }
    NewCIS(t->pam);
    ext->fvi.oic = t->oic - 1;
    AddV(run, s->vin, s);
    if (Wnffe()) LogWyx("Warning * AxfQYSYL. Добавлена настройка элемента управления ["_w + Str(s->vin->nam) + "].[" + form + "]");
  }

  // A descriptor and system record for a settings object without a control.
  void NewControl(QYWOS* w, QYSYC* parent) {
    TQYAVCL* set = Avcl(w);
    if (!set || !set->tyc) {
      LogWyx("Warning * AxfQYSYL. тип ["_w + MvcText(w->vis.typ) + "] недостающего элемента ["_w + Str(w->nam) +
             "] пока не поддерживается"_w);
      return;
    }
    TVFIN* d = NewTVFINAVCL(m, ctb->cdf, ctb->cdl, set->tyc, nullptr);
    d->nam = w->nam;
    const WyxGenCompiler& c = WyxGenCompile();
    if (c.vcl) c.vcl(m, d);
    if (parent) {
      d->pav = parent->vin->nam;
      d->pax = parent->vin;
    }
    QYSYC* s = AddQYSYC(m, ctb->ctf, ctb->ctl, d);
    w->syc = s;
    s->vix = w;
    if (InSet(w->ste, wosNPR)) Incl(s->ste, sycNPR);
    Bitmaps(set);
    if (c.propVcl) c.propVcl(m, d, "CREATEX");
  }

  // The with-blocks nest no deeper than the parse let them (kWyxMaxNest).
  void Walk(QYOPR* first, QYSYC* parent) {
    for (QYOPR* n = first; n; n = n->nxtO) {
      if (n->typ != oprWTH || IsOprOff(n) || !InSet(As<QYWTH>(n)->kste, wthWOS)) continue;
      QYWOS* w = First(static_cast<QYWOS*>(As<QYWTH>(n)->ext));
      if (!w || w->ypr) continue;
      if (!second) {
        w->syc = nullptr;
      } else {
        if (!w->syc && w->vis.typ == mvcAVCL) NewControl(w, parent);
        if (QYSYC* s = w->syc) {
          if (!s->syc) s->syc = parent;
          if (parent) {
            s->vin->pav = parent->vin->nam;
            s->vin->pax = parent->vin;
          }
        }
      }
      if (w->vis.typ == mvcAVCL) Walk(As<QYWTH>(n)->fir, w->syc);
      else ErrBoxWyx("AxfQYSYL: w^.vis.typ ?!", "[" + Str(m->nam) + "].[" + form + "]");
    }
  }

  void ParentOrder() {
    if (OrderParents(ctb))
      LogWyx("Warning * AxfQYSYL. [" + Str(m->nam) + "].[" + form + "] родители элементов управления образуют цикл"_w);
  }
};

}  // namespace

void AxfQYSYL(QYFRE* m, QYCTB* form) {
  if (!form || !form->ctn || !form->ctn->adx) return;
  auto* t = As<QYTYP>(static_cast<QYOPR*>(form->ctn->adx));
  if (!InSet(t->kste, typFOS)) return;
  if (!t->ctr) t->ctr = NewFosExt(m);
  auto* ext = static_cast<QYFOS*>(t->ctr);
  form->cta = ext->fvi.typ == mvcAVCL ? static_cast<TQYAVCL*>(ext->fvi.dat) : nullptr;
  Merge g{m, form, t, ext, Str(t->nam), AddVRun(t), false};
  g.run.noHeader = InSet(form->ctg, 0);
  g.Walk(t->fir, nullptr);
  for (QYSYC* s = form->ctf; s; s = s->nxt)
    if (!InSet(s->ste, sycCLN) && s->vin) g.Bind(s);
  g.second = true;
  g.Walk(t->fir, nullptr);
  g.ParentOrder();
}
