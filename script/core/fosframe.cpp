// Frame analysis of a control list (see fosframe.h).
#include "script/core/fosframe.h"

#include <set>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/logfile.h"

namespace {

const TQYAset* Aset(const QYSYC* c) { return c ? AsetQYWOS(c->vix) : nullptr; }

bool IsEdit(const QYSYC* c) {
  const int k = KindQYSYC(c);
  return (k == TVFINTEdit || k == TVFINTDateEdit || k == TVFINTGuider) && c->vix &&
         (c->vix->vis.typ == mvcEdit || c->vix->vis.typ == mvcGuid) && c->vix->vis.dat;
}

std::string Bracket(const QYSYC* c) { return "[" + std::string(NameQYSYC(c)) + "]"; }

void Append(QYFRE* m, QYSYV* v, QYSYC* c) {
  QYSYM** tail = &v->fir;
  while (*tail) tail = &(*tail)->nxt;
  *tail = NewRec<QYSYM>(m);
  (*tail)->syc = c;
  ++v->cnt;
}

// Every other control of the bevel's frame that lies inside it joins it; a
// visible one outside means the bevel does not enclose everything.
void Fill(QYFRE* m, const QYSYL& list, QYSYC* b) {
  FosLog("  наполнение "_w + Bracket(b) + ":");
  auto* v = NewRec<QYSYV>(m);
  v->all = true;
  b->syv = v;
  for (QYSYC* c = list.fir; c; c = c->nxt) {
    if (c == b || FrameOf(c) != FrameOf(b) || !Aset(c)) continue;
    if (InsideQYSYC(c, b)) {
      Append(m, v, c);
      FosLog("    + " + Bracket(c));
    } else if (!Aset(c)->uvs) {
      v->all = false;
    }
  }
}

bool InsideMemberBevel(const QYSYV* v, const QYSYC* x) {
  for (const QYSYM* y = v->fir; y; y = y->nxt)
    if (y->syc != x && KindQYSYC(y->syc) == TVFINTBevel && InsideQYSYC(x, y->syc)) return true;
  return false;
}

// Whether the member bevels, followed from bevel from, lead to target.
bool Reaches(const QYSYC* from, const QYSYC* target, std::set<const QYSYC*>& seen) {
  if (from == target) return true;
  const QYSYV* v = EnclosureOf(from);
  if (!v || !seen.insert(from).second) return false;
  for (const QYSYM* y = v->fir; y; y = y->nxt)
    if (KindQYSYC(y->syc) == TVFINTBevel && Reaches(y->syc, target, seen)) return true;
  return false;
}

// Drops the members for which keep says no; the rest keep their order.
template <class F> void Prune(QYSYV* v, F keep) {
  for (QYSYM** p = &v->fir; *p;) {
    if (keep((*p)->syc)) {
      p = &(*p)->nxt;
    } else {
      *p = (*p)->nxt;
      --v->cnt;
    }
  }
}

void Analyse(QYFRE* m, QYSYC* b) {
  auto* v = static_cast<QYSYV*>(b->syv);
  if (!v->fir) {
    FosLog("    ничего не окружает ?"_w);
    return;
  }
  FosLog("  анализ "_w + Bracket(b) + ":");
  Prune(v, [&](const QYSYC* x) {
    if (!InsideMemberBevel(v, x)) return true;
    FosLog("    - " + Bracket(x));
    return false;
  });
  // Bevels of equal rectangles enclose each other; the member through which
  // such a loop leads back is dropped, so that nesting always ends.
  Prune(v, [&](const QYSYC* x) {
    std::set<const QYSYC*> seen;
    if (KindQYSYC(x) != TVFINTBevel || !Reaches(x, b, seen)) return true;
    FosLog("  рекурсия "_w + Bracket(b) + " !!!");
    return false;
  });
  if (v->cnt == 1) {
    FosLog("    итого: рамка вокруг "_w + Bracket(v->fir->syc));
    v->one = true;
    if (IsEdit(v->fir->syc)) static_cast<TQYEdit*>(v->fir->syc->vix->vis.dat)->bvl = true;
  } else if (v->cnt > 1 && v->all) {
    FosLog("    итого: содержит "_w + std::to_string(v->cnt) + ", окружая все"_w);
  } else if (v->cnt > 1) {
    FosLog("    итого: содержит "_w + std::to_string(v->cnt) + " --> GroupBox");
    v->cls = BslStr(m, "TWPanel");
  }
}

// The members of a group, and what a member bevel around one control hands
// over, take the group as their frame.
void Adopt(QYSYC* b) {
  if (!IsGroupQYSYC(b)) return;
  for (QYSYM* y = static_cast<QYSYV*>(b->syv)->fir; y; y = y->nxt) {
    y->syc->syc = b;
    const_cast<QYSYC*>(HandedQYSYC(y->syc))->syc = b;
  }
}

}  // namespace

void FosLog(const std::string& line) { AppendLineToFile(std::string(kFosLogName), line); }

std::string_view NameQYSYC(const QYSYC* c) { return c && c->vin ? PView(c->vin->nam) : std::string_view(); }

bool IsGroupQYSYC(const QYSYC* c) {
  const QYSYV* v = EnclosureOf(c);
  return v && v->cls;
}

bool IsBeveledQYSYC(const QYSYC* c) {
  const QYSYV* v = EnclosureOf(c);
  return v && v->one && IsEdit(v->fir->syc);
}

const QYSYC* HandedQYSYC(const QYSYC* c) {
  // Loops were cut by the analysis; the bound only guards a list changed since.
  for (int depth = 0; depth < 64; ++depth) {
    const QYSYV* v = EnclosureOf(c);
    if (!v || !v->one) break;
    c = v->fir->syc;
  }
  return c;
}

bool InsideQYSYC(const QYSYC* inner, const QYSYC* outer) {
  const TQYAset *i = Aset(inner), *o = Aset(outer);
  return i && o && i->lef >= o->lef && i->top >= o->top && i->lef + i->wid <= o->lef + o->wid &&
         i->top + i->hig <= o->top + o->hig;
}

bool OverlapQYSYC(const QYSYC* a, const QYSYC* b) {
  const TQYAset *p = Aset(a), *q = Aset(b);
  return p && q && p->lef < q->lef + q->wid && q->lef < p->lef + p->wid && p->top < q->top + q->hig &&
         q->top < p->top + p->hig;
}

void FrameQYSYL(QYFRE* m, QYSYL& list) {
  std::vector<QYSYC*> bevels;
  for (QYSYC* c = list.fir; c; c = c->nxt)
    if (KindQYSYC(c) == TVFINTBevel && !c->syv && Aset(c)) bevels.push_back(c);
  for (QYSYC* b : bevels) Fill(m, list, b);
  for (QYSYC* b : bevels) Analyse(m, b);
  for (QYSYC* b : bevels) Adopt(b);
}
