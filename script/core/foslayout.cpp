// The layout of the project mode's form descriptions (see fosgen.h): GenQYSYL
// stacks a list's controls from the top left, an edit behind its label (a run
// of edits aligned on the widest label), buttons side by side, check boxes and
// grids on rows of their own, a grid's columns from its alias's record type;
// each control gets its visual record and fonts, and the writer (fosgen.cpp)
// then writes the list as a form module.
#include "script/core/fosgen.h"

#include <algorithm>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/core/datadesc.h"
#include "script/core/fosframe.h"
#include "script/core/wyxlog.h"

namespace {

template <class T> T* NewVis(QYFRE* m, QYWOS*& w, QYMVC kind, const T& defaults) {
  w = NewQYWOS(m, nullptr);
  w->vis.typ = kind;
  T* rec = NewRec<T>(m);
  *rec = defaults;
  w->vis.dat = rec;
  w->vis.daz = static_cast<std::int32_t>(sizeof(T));
  return rec;
}

void OwnFont(QYFRE* m, QYWOS* w) {
  w->fnt = NewFontWOS(m, kFosLineBack);
  w->yfn = true;
}

std::string_view Caption(const QYSYC* c) { return c->vin && c->vin->par ? PView(c->vin->par->ncl) : std::string_view(); }
std::int32_t Width10(std::string_view s) { return 10 * static_cast<std::int32_t>(s.size()); }
int Kind(const QYSYC* c) { return c && c->vin ? c->vin->tpy : -1; }
bool IsEditKind(int k) { return k == TVFINTEdit || k == TVFINTDateEdit; }

// Columns of a grid from its alias's record type; a record-typed field gives
// its own fields with the prefix name + "_".
void Columns(QYFRE* m, TQYGrid& g, const QYOPR* type, const std::string& prefix, std::int32_t& n, int depth) {
  if (!type || depth > 16) return;  // a record type that holds itself ends here
  for (const QYOPR* d = As<QYOWN>(type)->fir; d; d = d->nxtO) {
    if (d->typ != oprDEC) continue;
    const auto* dec = As<QYDEC>(d);
    const std::string name = prefix + std::string(PView(dec->nam));
    if (dec->abt && dec->abt->typ == oprTYP && !InSet(As<QYTYP>(dec->abt)->kste, typCLS)) {
      Columns(m, g, dec->abt, name + "_", n, depth + 1);
      continue;
    }
    TQYGrcl* c = AddGrcl(&g);
    c->fld = BslStr(m, name);
    c->ord = ++n;
    c->wdt = 50;
    if (const QYDEI* info = dec->itf) {
      c->cap = info->ncl;
      c->lda = info->lts;
      c->ldc = info->dcs;
      if (info->lts > 0) c->wdt = 10 * info->lts;
    }
    c->vis = ColVisDEC(d, n);
  }
}

QYWOS* GridFontObj(QYFRE* m, std::uint32_t col, std::uint32_t back, std::uint8_t sty) {
  QYWOS* w = NewFontWOS(m, back);
  auto* f = static_cast<TQYFont*>(w->vis.dat);
  f->col = col;
  f->sty = sty;
  return w;
}

// Lays out the controls of the generated settings.
class Layout {
 public:
  explicit Layout(QYFRE* m) : m_(m) {}

  void Control(QYSYC* c) {
    switch (Kind(c)) {
      case TVFINTEdit:
      case TVFINTDateEdit: Edit(c); break;
      case TVFINTButton: Button(c); break;
      case TVFINTCheckBox: CheckBox(c); break;
      case TVFINTGrid: Grid(c); break;
      default: break;
    }
  }

 private:
  void Edit(QYSYC* c) {
    const QYDEI* info = c->vin->par;
    auto* e = NewVis(m_, c->vix, mvcEdit, kDefEdit);
    auto* l = NewVis(m_, c->vix->kom, mvcComm, kDefComm);
    c->vix->ykm = true;
    SetLTX(m_, l->cap, Caption(c));
    l->lef = x_;
    l->top = y_;
    l->wid = Width10(Caption(c));
    l->hig = 18;
    x_ += l->wid + 10;
    widest_ = std::max(widest_, l->wid);
    e->hdr.lef = x_;
    e->hdr.top = y_;
    e->hdr.wid = info && info->fom && info->lts ? WidEdtLet(info->lts) : 150;
    e->lda = info ? info->lts : 0;
    e->ldc = info ? info->dcs : 0;
    e->hdr.hig = 26;
    x_ = 10;
    y_ += 31;
    l->top += 4;
    OwnFont(m_, c->vix);
    OwnFont(m_, c->vix->kom);
  }

  // A control that shows its caption, at the cursor: as wide as the caption
  // and pad, hig high.
  template <class T>
  T* Captioned(QYSYC* c, QYMVC kind, const T& defaults, std::int32_t pad, std::int32_t hig) {
    auto* v = NewVis(m_, c->vix, kind, defaults);
    SetLTX(m_, v->cap, Caption(c));
    v->hdr.lef = x_;
    v->hdr.top = y_;
    v->hdr.wid = Width10(Caption(c)) + pad;
    v->hdr.hig = hig;
    return v;
  }

  void Button(QYSYC* c) {
    const auto* b = Captioned(c, mvcButt, kDefButt, 20, 30);
    if (Kind(c->nxt) == TVFINTButton) {
      x_ += 10 + b->hdr.wid;
    } else {
      x_ = 10;
      y_ += 35;
    }
    Align(c);
  }

  void CheckBox(QYSYC* c) {
    Captioned(c, mvcChkb, kDefChkb, 10, 18);
    x_ = 10;
    y_ += 23;
    Align(c);
  }

  void Grid(QYSYC* c) {
    auto* g = NewVis(m_, c->vix, mvcGrid, kDefGrid);
    g->hdr.lef = 10;
    g->hdr.top = y_;
    g->rpw = 10;
    g->hdr.wid = 350;
    g->hdr.hig = 150;
    x_ = 10;
    y_ += 155;
    g->ycl = true;
    std::int32_t n = 0;
    if (const auto* alias = static_cast<const QYDDA*>(c->aph)) Columns(m_, *g, alias->rct, "", n, 0);
    g->yft = true;
    g->ttlB = GridFontObj(m_, 0, kFosHeadBack, 1);
    g->smpB = GridFontObj(m_, 0, kFosLineBack, 0);
    g->smpC = GridFontObj(m_, kFosCursorColor, kFosCursorBack, 0);
    Align(c);
  }

  // The run of edits right before c: labels end together, edits start together.
  void Align(const QYSYC* c) {
    for (const QYSYC* e = c->prv; e && IsEditKind(Kind(e)) && e->vix; e = e->prv) {
      auto* label = static_cast<TQYComm*>(e->vix->kom->vis.dat);
      const std::int32_t shift = widest_ - label->wid;
      label->lef += shift;
      static_cast<TQYEdit*>(e->vix->vis.dat)->hdr.lef += shift;
    }
    widest_ = 0;
  }

  QYFRE* m_;
  std::int32_t x_ = 10, y_ = 5, widest_ = 0;
};

void Unlink(QYSYL& list, QYSYC* c) {
  (c->prv ? c->prv->nxt : list.fir) = c->nxt;
  (c->nxt ? c->nxt->prv : list.lst) = c->prv;
  c->prv = c->nxt = nullptr;
}
}  // namespace

QYWOS* NewFontWOS(QYFRE* m, std::uint32_t back) {
  QYWOS* w = nullptr;
  auto* f = NewVis(m, w, mvcFont, TQYFont{});
  f->nam = BslStr(m, kFosFontName);
  f->siz = kFosFontSize;
  f->bgc = back;
  return w;
}

void GenQYSYL(QYFRE* m, QYSYL& list) {
  if (list.fir)
    LogWyx("!!! GenQYSYL. [" + std::string(PView(m->nam)) + "] Список элементов управления не пуст ..."_w);
  for (QYSYC* c = list.fir; c && !InSet(c->ste, sycCLN);) {
    QYSYC* next = c->nxt;
    if (c->vin && c->vin->par && InSet(c->vin->par->sti, deiNOF)) Unlink(list, c);
    c = next;
  }
  TQYForm* f = NewRec<TQYForm>(m);
  *f = kDefForm;
  SetLTX(m, f->cap, "Название формы"_w);
  f->col = kFosFormColor;
  f->scw = GetFosEnv().scw;
  f->sch = GetFosEnv().sch;
  f->wid = f->scw * 3 / 4;
  f->hig = f->sch * 3 / 4;
  f->lef = (f->scw - f->wid) / 2;
  f->top = (f->sch - f->hig) / 2;
  list.fos = f;
  Layout layout(m);
  for (QYSYC* c = list.fir; c && !InSet(c->ste, sycCLN); c = c->nxt) layout.Control(c);
  FosQYSYL(list, m, 0);
  for (QYSYC* c = list.fir; c; c = c->nxt) {
    FreeQYWOS(c->vix);
    c->vix = nullptr;
  }
}

bool ColVisDEC(const QYOPR* field, std::int32_t n) {
  const auto* d = As<QYDEC>(field);
  if (n == 1 && d->fbt == fbtChar) return false;
  return !(d->lbt == lbtREL || (d->lbt >= lbtMOMINP && d->lbt <= lbtDINK));
}
