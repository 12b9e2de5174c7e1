// Event handlers of a generated form class (see formevt.h).
#include "script/compiler/formevt.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/compiler/formgen.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"

namespace {

std::string Str(PSTR s) { return std::string(PView(s)); }

QYWOS* ObjectOf(const QYDEC* d) { return static_cast<QYWOS*>(d->fos); }
std::string ClassOf(const QYDEC* d) {
  const QYWOS* w = ObjectOf(d);
  return w && w->cvl ? UpStr(PView(As<QYTYP>(w->cvl)->nam)) : std::string();
}
// The event procedures of a control in their order.
std::vector<QYPRO*> Procedures(const QYDEC* d) {
  std::vector<QYPRO*> out;
  for (QYOPR* p = d->fop; p && out.size() < 4096; p = As<QYPRO>(p)->prv)
    if (p->typ == oprPRO) out.push_back(As<QYPRO>(p));
  return out;
}
// The single name a key parameter holds, "" otherwise.
std::string KeyName(const QYPRO* p) {
  const QYPRA* a = p->frp;
  if (!a || !InSet(a->ste, pabKBE) || !a->din || a->din->typ != tyvNAM || a->din->nxt) return "";
  return std::string(VText(a->din));
}

struct Events {
  QYFRE* m;
  QYFRM& f;

  void Error(const QYOPR* at, const std::string& text) {
    if (m->prg) ErrModPRG(m->prg, m, at ? at->inl : 0, text);
  }

  // The procedure's declarations (entered in the method's table) and then its
  // other statements, moved to the end of target (the method or a node of it).
  void MoveBody(QYPRO* from, QYPRO* method, QYOPR* target) {
    std::vector<QYOPR*> decls, rest;
    for (QYOPR* n = from->fir; n; n = n->nxtO) (n->typ == oprDEC ? decls : rest).push_back(n);
    for (QYOPR* d : decls) {
      const std::string name = Str(As<QYDEC>(d)->nam);
      if (method->nms) RegNameIn(m, method->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var);
      MoveOPR(d, method, true, true);
    }
    for (QYOPR* s : rest) MoveOPR(s, target, true, true);
  }
  void Attach(const std::string& property, const std::string& method) {
    GenAssign(m, f.cre, property).Name(method);
  }

  void Single(QYDEC* d, const std::string& cls, const char* event) {
    const std::vector<QYPRO*> procs = Procedures(d);
    const std::string control = Str(d->nam);
    if (procs.size() > 1)
      Error(procs[1], "Недопустимо указывать более одного обработчика для ["_w + control + "]<" + cls + ">");
    QYPRO* h = GenMethod(m, f, control + "Event", true);
    MoveBody(procs[0], h, h);
    Attach(control + "." + event, control + "Event");
  }

  void Guider(QYDEC* d) {
    const std::string control = Str(d->nam);
    QYPRO* left = nullptr;
    QYOPR** link = &d->fop;
    for (QYPRO* p : Procedures(d)) {
      const std::string key = UpStr(KeyName(p));
      if (key != "SELECT" && key != "CANCEL") {
        if (!left) left = p;
        link = &p->prv;
        continue;
      }
      *link = p->prv;  // out of the chain
      Incl(p->ste, oprHID);
      const std::string what = key == "SELECT" ? "Select" : "Cancel";
      QYPRO* h = GenMethod(m, f, control + what, true);
      MoveBody(p, h, h);
      Attach(control + "." + what + "Button.OnClick", control + what);
    }
    if (left) Error(left, "Неизвестный тип обработчика TWGuider"_w);
  }

  void ToolBar(QYDEC* d) {
    const std::string control = Str(d->nam);
    QYPRO* h = GenMethod(m, f, control + "Event", true);
    Attach(control + ".OnClickButton", control + "Event");
    QYOPR* prev = nullptr;
    for (QYPRO* p : Procedures(d)) {
      Incl(p->ste, oprHID);
      const std::string key = KeyName(p);
      if (key.empty()) continue;
      QYOPR* branch = ConstrIFU(m, prev ? prev : h, !prev, nullptr);
      GenList c{m, branch->cel};
      c.Name("TToolButton");
      c.Group().Name("Sender");
      c.Add(tyvFLD, ".");
      c.Name("Name");
      c.Add(tyvEQU, "=");
      c.Str(key);
      MoveBody(p, h, branch);
      prev = branch;
    }
  }

  // The items of a tree menu or tree view: a handler per item with a branch,
  // one AddMenuItem per item; an item with children is kept in a variable its
  // children use as parent.
  void TreeItems(QYDEC* d, TVMEN* first, const std::string& parent, bool view, int depth) {
    if (depth > kWyxMaxNest) return;
    const std::string control = Str(d->nam);
    for (TVMEN* item = first; item; item = item->nxt) {
      auto* b = As<QYCSA>(item->csa);
      if (!b) {
        TreeItems(d, item->fir, "NIL", view, depth + 1);
        continue;
      }
      QYPRO* h = GenMethod(m, f, PView(NewVName(m)), true);
      std::vector<QYOPR*> body;
      for (QYOPR* s = b->fir; s; s = s->nxtO) body.push_back(s);
      for (QYOPR* s : body) {
        MoveOPR(s, h, true, true);
        if (s->typ == oprCSA) Incl(s->ste, oprHID);  // the branch of a nested item
      }
      const QYVEL* e = b->cel;
      std::string var;
      if (view && e && e->typ == tyvNAM && e->nxt) {
        var = UpStr(VText(e));
        if (!GenField(m, f, var, "TTreeNode"))
          Error(b, "Имя пункта ["_w + var + "] принадлежит другому объекту"_w);
        e = e->nxt;
      } else if (item->fir) {
        var = Str(NewVName(m));
        auto* local = As<QYDEC>(AddDEC(m, f.cre, true));
        local->nam = BslStr(m, var);
        local->ktyp = pvtVAR;
        local->tps = BslStr(m, "TTreeNode");
        if (auto* pro = As<QYPRO>(f.cre); pro->nms)
          RegNameIn(m, pro->nms, var.data(), static_cast<std::int32_t>(var.size()), local, PNMT_Var);
      }
      std::string caption;
      for (; e; e = e->nxt) caption += (caption.empty() ? "" : " ") + std::string(VText(e));
      GenList call = var.empty() ? GenStatement(m, f.cre, control + ".AddMenuItem") : [&] {
        GenList v = GenAssign(m, f.cre, var);
        v.Path(control + ".AddMenuItem");
        return v;
      }();
      GenList a = call.Group();
      a.Name(parent);
      a.Comma();
      a.Str(caption);
      a.Comma();
      a.Name(PView(h->nam));
      TreeItems(d, item->fir, var.empty() ? "NIL" : var, view, depth + 1);
    }
  }
  void Tree(QYDEC* d, bool view) {
    QYPRO* p = Procedures(d)[0];
    if (p->men) TreeItems(d, p->men, "NIL", view, 0);
  }

  void Control(QYDEC* d) {
    const std::string cls = ClassOf(d);
    if (cls == "TWTREEMENU") return Tree(d, false);
    if (cls == "TWTREEVIEW") return Tree(d, true);
    if (cls == "TWTOOLBAR") return ToolBar(d);
    if (cls == "TWGUIDER") return Guider(d);
    for (const char* c : {"TWBUTTON", "TWACTION", "TWIMAGE", "TWRADIOGROUP", "TWCHECKLISTBOX", "TWCHECKBOX"})
      if (cls == c) return Single(d, cls, "OnClick");
    if (cls == "TWTIMER") return Single(d, cls, "OnTimer");
    if (cls == "TWCOMBOBOX") return Single(d, cls, "OnChange");
    if (cls == "TWDATEEDIT" || cls == "TCLEAREDIT" || cls == "TWEDIT") return Single(d, cls, "OnExit");
    if (cls == "TWPANEL" || cls == "TWTABSHEET") return;  // made before the data sources
    Error(d->fop, "["_w + Str(d->nam) + "] Не реализовано построение обработчика для типа ["_w + cls + "]");
  }

  // Every object nested in the panel's settings, at any depth, records the panel.
  static void Enclose(QYOPR* first, QYDEC* panel, int depth) {
    if (depth > kWyxMaxNest) return;
    for (QYOPR* n = first; n; n = n->nxtO) {
      if (n->typ != oprWTH || !InSet(As<QYWTH>(n)->kste, wthWOS)) continue;
      if (auto* w = static_cast<QYWOS*>(As<QYWTH>(n)->ext)) w->crd = panel;
      Enclose(As<QYWTH>(n)->fir, panel, depth + 1);
    }
  }
  void Panel(QYDEC* d) {
    const std::string control = Str(d->nam);
    QYWOS* w = ObjectOf(d);
    for (QYWOS* o = w; o; o = o->nxt)  // every block of the object
      if (o->opr) Enclose(As<QYWTH>(o->opr)->fir, d, 0);
    QYPRO* h = GenMethod(m, f, control + "Event", false);
    AddParPRO(m, h, BslStr(m, "y"), 0, BslStr(m, "L"))->fbt = fbtBool;
    MoveBody(Procedures(d)[0], h, h);
    d->oba = h;
    Attach(control + ".OnStandTop", control + "Event");
  }

  // Control fields with an object description and an event procedure.
  template <class Fn>
  void ForControls(Fn fn) {
    std::vector<QYDEC*> controls;
    for (QYOPR* n = f.cls->fir; n; n = n->nxtO)
      if (n->typ == oprDEC && As<QYDEC>(n)->fos && As<QYDEC>(n)->fop) controls.push_back(As<QYDEC>(n));
    for (QYDEC* d : controls) fn(d);
  }
};

}  // namespace

void FormPanels(QYFRE* m, QYFRM& f) {
  if (!f.cre) return;
  Events e{m, f};
  e.ForControls([&](QYDEC* d) {
    const std::string cls = ClassOf(d);
    if (cls == "TWPANEL" || cls == "TWTABSHEET") e.Panel(d);
  });
}

void FormEvents(QYFRE* m, QYFRM& f) {
  if (!f.cre) return;
  Events e{m, f};
  e.ForControls([&](QYDEC* d) { e.Control(d); });
}
