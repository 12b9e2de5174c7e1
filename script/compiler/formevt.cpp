// Event handlers of a generated form class (see formevt.h).
#include "script/compiler/formevt.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/compiler/formgen.h"
#include "script/compiler/formsrc.h"
#include "script/core/builders.h"
#include "script/core/nodes.h"
#include "script/core/pastext.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"
#include "script/parser/genvel.h"

namespace {

// Turns the event procedures attached to control fields into methods of the form class and assigns
// them to the controls' event properties in the creation procedure. The fields must already carry
// their object and their procedure chain, and f.cre must be set; without it both entry points do
// nothing. FormPanels serves panels and tab sheets, GenEvents the other controls, choosing a
// builder by control class. Statements are moved, not copied, so a procedure is emptied once its
// handler is built. Grids are the largest case: they split their procedures into text, colour,
// hint and key handlers and need the form's data source list for the record type.
constexpr std::int32_t kRecordExpr = 37;  // a name standing for a record expression (PNMT_RecGE)
constexpr std::string_view kBoxEnd = "          \r\n";

std::string Str(PSTR s) { return std::string(PView(s)); }

QYWOS* ObjectOf(const QYDEC* d) { return static_cast<QYWOS*>(d->fos); }
// Upper case, to match the literals it is compared with; empty when the object has no control
// class.
std::string ClassOf(const QYDEC* d) {
  const QYWOS* w = ObjectOf(d);
  return w && w->cvl ? UpStr(PView(As<QYTYP>(w->cvl)->nam)) : std::string();
}
// The event procedures of a control in their order.
std::vector<QYPRO*> Procedures(const QYDEC* d) {
  std::vector<QYPRO*> out;
  // The limit ends the walk even if the chain of procedures loops back on itself.
  for (QYOPR* p = d->fop; p && out.size() < 4096; p = As<QYPRO>(p)->prv)
    if (p->typ == oprPRO) out.push_back(As<QYPRO>(p));
  return out;
}
// The single name a key parameter holds, "" otherwise.
std::string KeyName(const QYPRO* p) {
  const QYPRA* a = p->frp;
  // The parameter must be a key holding exactly one name. A procedure with no parameters, a number
  // or a longer expression gives "", which callers treat as having no key.
  if (!a || !InSet(a->ste, pabKBE) || !a->din || a->din->typ != tyvNAM || a->din->nxt) return "";
  return std::string(VText(a->din));
}

// Builds the event handlers of one form class.
struct Events {
  QYFRE* m;
  QYFRM& f;

  void Error(const QYOPR* at, const std::string& text) {
    if (m->prg) ErrModPRG(m->prg, m, at ? at->inl : 0, text);
  }

  // The procedure's declarations (entered in the method's table) and then its
  // other statements, moved to the end of target (the method or a node of it).
  void MoveBody(QYPRO* from, QYPRO* method, QYOPR* target) {
    // The nodes are gathered first because moving one changes the links the loop would follow.
    // Declarations go to the method even when target is a branch inside it, as Pascal has no
    // declarations within a statement.
    std::vector<QYOPR*> decls, rest;
    for (QYOPR* n = from->fir; n; n = n->nxtO) (n->typ == oprDEC ? decls : rest).push_back(n);
    for (QYOPR* d : decls) {
      const std::string name = Str(As<QYDEC>(d)->nam);
      if (method->nms) RegNameIn(m, method->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var);
      MoveOPR(d, method, true, true);
    }
    for (QYOPR* s : rest) MoveOPR(s, target, true, true);
  }
  // Adds an assignment such as «Ok.OnClick := OkEvent» to the creation procedure. It comes after
  // the control's CreateX statement, which is already there.
  void Attach(const std::string& property, const std::string& method) {
    GenAssign(m, f.cre, property).Name(method);
  }

  void Single(QYDEC* d, const std::string& cls, const char* event) {
    const std::vector<QYPRO*> procs = Procedures(d);
    const std::string control = Str(d->nam);
    // The surplus is reported at the second procedure, and the handler is still built from the
    // first. procs is not empty, since ForControls passes on only fields with a procedure.
    if (procs.size() > 1)
      Error(procs[1], "Недопустимо указывать более одного обработчика для ["_w + control + "]<" + cls + ">");
    QYPRO* h = GenMethod(m, f, control + "Event", true);
    MoveBody(procs[0], h, h);
    Attach(control + "." + event, control + "Event");
  }

  void Guider(QYDEC* d) {
    const std::string control = Str(d->nam);
    QYPRO* left = nullptr;
    // link is the place that points to the current procedure: the field's fop at first, later the
    // prv of the last one kept. With the chain Select, Other, Cancel the field ends up with Other
    // alone.
    QYOPR** link = &d->fop;
    for (QYPRO* p : Procedures(d)) {
      const std::string key = UpStr(KeyName(p));
      if (key != "SELECT" && key != "CANCEL") {
        // Only the first unknown handler is remembered, so the field gets one error however many
        // there are.
        if (!left) left = p;
        link = &p->prv;
        continue;
      }
      *link = p->prv;  // out of the chain
      Incl(p->ste, oprHID);
      const std::string what = key == "SELECT" ? "Select" : "Cancel";
      QYPRO* h = GenMethod(m, f, control + what, true);
      MoveBody(p, h, h);
      // For a control G the key select gives the method GSelect, assigned to
      // G.SelectButton.OnClick.
      Attach(control + "." + what + "Button.OnClick", control + what);
    }
    if (left) Error(left, "Неизвестный тип обработчика TWGuider"_w);
  }

  void ToolBar(QYDEC* d) {
    const std::string control = Str(d->nam);
    // All buttons share this one method, which tells them apart by the sender's name.
    QYPRO* h = GenMethod(m, f, control + "Event", true);
    Attach(control + ".OnClickButton", control + "Event");
    QYOPR* prev = nullptr;
    for (QYPRO* p : Procedures(d)) {
      Incl(p->ste, oprHID);
      const std::string key = KeyName(p);
      if (key.empty()) continue;
      // The first if goes into the method, each later one into the else list of the one before, so
      // at most one branch runs per click. A key Open gives «if TToolButton(Sender).Name =
      // 'Open'».
      QYOPR* branch = ConstrIFU(m, prev ? prev : h, !prev, nullptr);
      GenList c{m, branch->cel};
      c.Name("TToolButton");
      c.Group().Name("Sender");
      c.Add(tyvFLD, ".");
      c.Name("Name");
      c.Add(tyvEQU, "=");
      c.Str(key);
      // Declarations of all the procedures end up in the one method, statements in their own
      // branch.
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
        // A nested item's branch lies among its parent's statements and moves along with them. It
        // is hidden so that it does not run as part of the parent's handler, but the item still
        // points to it, and the recursion below takes its statements from there.
        if (s->typ == oprCSA) Incl(s->ste, oprHID);  // the branch of a nested item
      }
      const QYVEL* e = b->cel;
      std::string var;
      // In a tree view a leading name with something after it names the node: the name becomes a
      // TTreeNode field of the form, and the rest is the caption. A name on its own is the
      // caption.
      if (view && e && e->typ == tyvNAM && e->nxt) {
        var = UpStr(VText(e));
        if (!GenField(m, f, var, "TTreeNode"))
          Error(b, "Имя пункта ["_w + var + "] принадлежит другому объекту"_w);
        e = e->nxt;
      } else if (item->fir) {
        // An unnamed item with children needs a variable to hand to them as parent. It is a local
        // of the creation procedure, where it is both set and read.
        var = Str(NewVName(m));
        auto* local = As<QYDEC>(AddDEC(m, f.cre, true));
        local->nam = BslStr(m, var);
        local->ktyp = pvtVAR;
        local->tps = BslStr(m, "TTreeNode");
        if (auto* pro = As<QYPRO>(f.cre); pro->nms)
          RegNameIn(m, pro->nms, var.data(), static_cast<std::int32_t>(var.size()), local, PNMT_Var);
      }
      std::string caption;
      // The pieces are joined by single spaces, so Save and As give 'Save As'.
      for (; e; e = e->nxt) caption += (caption.empty() ? "" : " ") + std::string(VText(e));
      // With a variable the result is assigned to it, otherwise the call stands alone as a
      // statement.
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
      // Children come after the parent's statement, so its variable has a value when they use it.
      // var is empty only for an item without children, in which case this call does nothing.
      TreeItems(d, item->fir, var.empty() ? "NIL" : var, view, depth + 1);
    }
  }
  void Tree(QYDEC* d, bool view) {
    // The items hang on the first procedure; one without a menu produces no statements.
    QYPRO* p = Procedures(d)[0];
    if (p->men) TreeItems(d, p->men, "NIL", view, 0);
  }

  // The record type of the source bound to the grid; nil after a box.
  QYOPR* GridRecord(QYDEC* d) {
    const std::string caption = FormCaption(m, f.cls);
    // Reads the form's data sources, so these have to be in place before the events are generated.
    // The first source tied to this grid decides, and without a usable record type the handlers
    // are still built, only without the name Record.
    for (auto* s = static_cast<QYDSR*>(f.fcp->fsf); s; s = s->nxt) {
      if (s->ctd != d) continue;
      if (s->opn && s->opn->rct && s->opn->rct->typ == oprTYP) return s->opn->rct;
      WarnBoxWyx("Неудача определения структуры ..."_w + std::string(kBoxEnd), caption);
      return nullptr;
    }
    WarnBoxWyx("Нет источника данных для ["_w + Str(d->nam) + "] ...", caption);
    return nullptr;
  }
  // A nil type leaves the parameter without a type name; its kind is then given by fbt, and 0 with
  // var makes it an untyped var parameter.
  QYPRA* Param(QYPRO* h, const char* name, const char* type, std::uint8_t fbt, bool var) {
    QYPRA* a = AddParPRO(m, h, BslStr(m, name), 0, type ? BslStr(m, type) : nullptr);
    a->fbt = fbt;
    if (var) Incl(a->ste, pabVAR);
    return a;
  }
  // "Record" in the method stands for the record expression.
  void RecordName(QYPRO* h, QYOPR* rec, std::string_view of, bool deref = false) {
    // For a type TRec this makes Record mean TRec(R), or TRec(Grid.CoRecord^) with deref. It is
    // entered in the method's own table, so each method that uses Record needs its own call.
    if (!rec || !h->nms) return;
    QYVEL* e = NewVEL(m);
    GenList l{m, e};
    l.Name(PView(As<QYTYP>(rec)->nam));
    GenList a = l.Group();
    a.Path(of);
    if (deref) a.Add(tyvPNT, "^");
    RegNameIn(m, h->nms, "Record", 6, e, kRecordExpr);
  }
  // An arrow without a condition, or with nil alone. Hint uses it as the else branch; Text and
  // Color refuse it.
  static bool Empty(const QYCSA* b) { return !b->cel || (b->cel->typ == tyvNIL && !b->cel->nxt); }
  // With then false the statements go to the else list of target.
  void Take(QYCSA* b, QYOPR* target, bool then = true) {
    std::vector<QYOPR*> body;
    for (QYOPR* s = b->fir; s; s = s->nxtO) body.push_back(s);
    for (QYOPR* s : body) MoveOPR(s, target, true, then);
    Incl(b->ste, oprHID);
  }
  // The if of arrow b chained after prev (in its else list), or appended to
  // the method: its condition a test a name joined by «or», its statements
  // the arrow's.
  QYOPR* Branch(QYPRO* h, QYOPR* prev, QYCSA* b, const std::vector<std::string>& names,
                void (*test)(GenList&, std::string_view)) {
    QYOPR* i = ConstrIFU(m, prev ? prev : h, !prev, nullptr);
    GenList c{m, i->cel};
    for (const std::string& n : names) {
      // Two names A and B in a colour arrow give «CmpPS(P^.tit,'A') or CmpPS(P^.tit,'B')»; the
      // operator is added only once the condition has an element.
      if (c.last) c.Add(tyvORR, "or");
      test(c, n);
    }
    Take(b, i);
    return i;
  }
  // «(Field = 'name')» after cond.
  static void FieldIs(GenList& cond, std::string_view name) {
    GenList g = cond.Group();
    g.Name("Field");
    g.Add(tyvEQU, "=");
    g.Str(name);
  }
  // «CmpPS(P^.tit, 'NAME')» after cond.
  static void CmpPS(GenList& cond, std::string_view name) {
    cond.Name("CmpPS");
    GenList a = cond.Group();
    a.Name("P");
    a.Add(tyvPNT, "^");
    a.Add(tyvFLD, ".");
    a.Name("tit");
    a.Comma();
    a.Str(UpStr(name));
  }
  // The names of an arrow's labels, separated by commas; false after a box for
  // any other element.
  static bool Names(const QYCSA* b, std::vector<std::string>& names) {
    for (const QYVEL* e = b->cel; e; e = e->nxt) {
      if (e->typ == tyvZAP) continue;
      if (e->typ != tyvNAM) {
        WarnBoxWyx("Недопустимый элемент выражения стрелочного условия"_w);
        return false;
      }
      names.emplace_back(VText(e));
    }
    // An arrow without a name fails too, so Branch does not get an empty condition from here.
    // After false the list may be partly filled and is dropped by the callers.
    return !names.empty();
  }
  // The procedure's declarations go to the method; its statements are taken as
  // they are, arrow branches turned into a chain of ifs by make (which returns
  // the if, or nil to pass the branch over); with keep, other statements move too.
  template <class Make>
  void Arrows(QYPRO* p, QYPRO* h, bool keep, Make make) {
    std::vector<QYOPR*> nodes;
    // A snapshot of the list, because both passes below move nodes out of it.
    for (QYOPR* n = p->fir; n; n = n->nxtO) nodes.push_back(n);
    for (QYOPR* n : nodes)
      if (n->typ == oprDEC) {
        const std::string name = Str(As<QYDEC>(n)->nam);
        RegNameIn(m, h->nms, name.data(), static_cast<std::int32_t>(name.size()), n, PNMT_Var);
        MoveOPR(n, h, true, true);
      }
    QYOPR* prev = nullptr;
    for (QYOPR* n : nodes) {
      if (n->typ == oprDEC) continue;
      if (n->typ != oprCSA) {
        if (keep) MoveOPR(n, h, true, true);
        continue;
      }
      // prev changes only when an if was made, so after a rejected arrow the next good one joins
      // the last good one and the chain stays whole.
      if (QYOPR* made = make(As<QYCSA>(n), prev)) prev = made;
    }
  }
  void Text(QYDEC* d, QYPRO* p, QYOPR* rec) {
    const std::string grid = Str(d->nam);
    QYPRO* h = GenMethod(m, f, grid + "Text", false);
    // The parameters must be added in the order of the event's signature, since Delphi accepts a
    // method for an event only if the parameter lists match. R is untyped, which is why the body
    // reaches it through Record.
    Param(h, "Sender", "TWGrid", 0, false);
    Param(h, "R", nullptr, 0, true);
    Param(h, "P", "PFIPRA", 0, false);
    Param(h, "text", nullptr, fbtStrn, true);
    RecordName(h, rec, "R");
    // keep is false: apart from declarations, only the arrows' statements get into the text
    // handler.
    Arrows(p, h, false, [&](QYCSA* b, QYOPR* prev) -> QYOPR* {
      if (Empty(b)) return WarnBoxWyx("TxPro. Недопустимо использовать пустую стрелку"_w), nullptr;
      if (b->cel->typ != tyvNAM || b->cel->nxt) {
        std::string expr;
        VelToPas(m, b->cel, false, expr, 0);
        return WarnBoxWyx("Нельзя использовать сложное выражение"_w + std::string(kBoxEnd) + expr + std::string(kBoxEnd) +
                          "Можно только единственное имя поля."_w),
               nullptr;
      }
      return Branch(h, prev, b, {std::string(VText(b->cel))}, CmpPS);
    });
    Attach(grid + ".TextCell", grid + "Text");
  }
  void Color(QYDEC* d, QYPRO* p, QYOPR* rec) {
    const std::string grid = Str(d->nam);
    QYPRO* h = GenMethod(m, f, grid + "Color", false);
    Param(h, "Canvas", "TCanvas", 0, false);
    Param(h, "R", nullptr, 0, true);
    Param(h, "P", "PFIPRA", 0, false);
    Param(h, "yCurrRow", "Boolean", 0, false);
    Param(h, "yCurrCol", "Boolean", 0, false);
    RecordName(h, rec, "R");
    // keep is true, so statements outside the arrows move into the handler as well. Unlike the
    // text handler, an arrow may list several fields.
    Arrows(p, h, true, [&](QYCSA* b, QYOPR* prev) -> QYOPR* {
      if (Empty(b)) return WarnBoxWyx("ClPro. Недопустимо использовать пустую стрелку"_w), nullptr;
      std::vector<std::string> names;
      if (!Names(b, names)) return nullptr;
      return Branch(h, prev, b, names, CmpPS);
    });
    Attach(grid + ".ColorCell", grid + "Color");
  }
  void Hint(QYDEC* d, QYPRO* p, QYOPR* rec) {
    const std::string grid = Str(d->nam);
    QYPRO* h = GenMethod(m, f, grid + "Hint", false);
    Param(h, "Grid", "TWGrid", 0, false);
    Param(h, "Field", nullptr, fbtLStr, false);
    Param(h, "R", nullptr, 0, true);
    Param(h, "K", nullptr, 0, true);
    Param(h, "Hint", nullptr, fbtLStr, true);
    RecordName(h, rec, "R");
    bool otherwise = false;
    Arrows(p, h, true, [&](QYCSA* b, QYOPR* prev) -> QYOPR* {
      if (Empty(b)) {
        // An else needs an if to belong to, so an empty arrow cannot come first, and only one is
        // accepted. Its statements go to the else list of the last if, and nil is returned so that
        // prev stays at that if.
        if (!prev) {
          WarnBoxWyx("Нельзя использовать else-ветку первой"_w);
        } else if (otherwise) {
          WarnBoxWyx("Повторное использование else-ветки"_w);
        } else {
          Take(b, prev, false);
          otherwise = true;
        }
        return nullptr;
      }
      std::vector<std::string> names;
      if (!Names(b, names)) return nullptr;
      return Branch(h, prev, b, names, FieldIs);
    });
    Attach(grid + ".HintCell", grid + "Hint");
  }
  // «case en of» with a branch per key procedure.
  void Keys(QYDEC* d, const std::vector<QYPRO*>& procs, QYOPR* rec) {
    const std::string grid = Str(d->nam);
    QYPRO* h = GenMethod(m, f, grid + "Events", false);
    Param(h, "en", "Integer", fbtLint, true);
    // This handler has no R parameter, so Record is read through the grid's CoRecord pointer.
    RecordName(h, rec, grid + ".CoRecord", true);
    QYOPR* sel = ConstrCAS(m, h, true, nullptr);
    GvPut(m, sel->cel, tyvNAM, "en");
    for (QYPRO* p : procs) {
      Incl(p->ste, oprHID);
      // A procedure whose first parameter is not a key is hidden and gives no branch.
      if (!p->frp || !InSet(p->frp->ste, pabKBE)) continue;
      QYOPR* b = ConstrCSA(m, sel, true, nullptr);
      GenList labels{m, b->cel};
      // A procedure may list several keys; they become the comma-separated labels of one branch.
      for (const QYPRA* a = p->frp; a; a = a->nxt) {
        if (!InSet(a->ste, pabKBE) || !a->din) continue;
        if (labels.last) labels.Comma();
        for (const QYVEL* e = a->din; e; e = e->nxt) {
          // A marked constant is written as a decimal number, so hexadecimal 1B becomes 27. Other
          // elements are copied unchanged.
          if ((e->typ == tyvCNN || e->typ == tyvCNH) && e->tst)  // a key code: its number
            labels.Num(std::stoll(std::string(VText(e)), nullptr, e->typ == tyvCNH ? 16 : 10));
          else labels.Add(static_cast<QYTYV>(e->typ), VText(e));
        }
      }
      bool decls = false;
      // A case branch cannot hold declarations. A procedure without any is moved straight into the
      // branch; one with declarations becomes a method of its own, and the branch just calls it.
      for (QYOPR* n = p->fir; n && !decls; n = n->nxtO) decls = n->typ == oprDEC;
      if (!decls) {
        std::vector<QYOPR*> body;
        for (QYOPR* n = p->fir; n; n = n->nxtO) body.push_back(n);
        for (QYOPR* n : body) MoveOPR(n, b, true, true);
        continue;
      }
      auto* own = As<QYPRO>(ForPRO(m, h, NewVName(m)));
      own->kste |= 1u << proMET | 1u << proMEF;
      own->cls = f.cls;
      own->pam = m;
      // Entered in the class's table so that the call in the branch can be resolved by name.
      RegNameIn(m, f.cls->nms, PView(own->nam).data(), static_cast<std::int32_t>(PView(own->nam).size()), own, PNMT_Proc);
      RecordName(own, rec, grid + ".CoRecord", true);
      MoveBody(p, own, own);
      GvPut(m, ConstrSMP(m, b, true, nullptr)->cel, tyvNAM, PView(own->nam));
    }
    Attach(grid + ".OnKeyb", grid + "Events");
  }
  void Grid(QYDEC* d) {
    // Looked up once for all handlers, so a grid without a source gives one warning and not one
    // per handler.
    QYOPR* rec = GridRecord(d);
    std::vector<QYPRO*> rest;
    for (QYPRO* p : Procedures(d)) {
      const std::string key = UpStr(KeyName(p));
      if (key != "TEXT" && key != "COLOR" && key != "HINT") {
        rest.push_back(p);
        continue;
      }
      Incl(p->ste, oprHID);
      if (key == "TEXT") Text(d, p, rec);
      else if (key == "COLOR") Color(d, p, rec);
      else Hint(d, p, rec);
    }
    // Rebuilds the chain from what is left, so that the field refers only to the procedures that
    // go to Keys. With Text, F5, Color, F7 the chain becomes F5, F7.
    d->fop = rest.empty() ? nullptr : rest.front();
    for (std::size_t k = 0; k < rest.size(); ++k) rest[k]->prv = k + 1 < rest.size() ? rest[k + 1] : nullptr;
    if (!rest.empty()) Keys(d, rest, rec);
  }

  void Control(QYDEC* d) {
    // Control classes are matched by exact name; one without a builder ends in the error at the
    // bottom, and its procedures stay as they are.
    const std::string cls = ClassOf(d);
    if (cls == "TWTREEMENU") return Tree(d, false);
    if (cls == "TWTREEVIEW") return Tree(d, true);
    if (cls == "TWTOOLBAR") return ToolBar(d);
    if (cls == "TWGUIDER") return Guider(d);
    if (cls == "TWGRID") return Grid(d);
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
      // A later call overwrites an earlier one, so if an inner panel is handled after its outer
      // one, the objects inside it record the inner panel.
      if (auto* w = static_cast<QYWOS*>(As<QYWTH>(n)->ext)) w->crd = panel;
      Enclose(As<QYWTH>(n)->fir, panel, depth + 1);
    }
  }
  void Panel(QYDEC* d) {
    const std::string control = Str(d->nam);
    QYWOS* w = ObjectOf(d);
    // Nested objects may stand in any of the object's blocks, so each block is searched. The walk
    // starts at the root, which the field holds.
    for (QYWOS* o = w; o; o = o->nxt)  // every block of the object
      if (o->opr) Enclose(As<QYWTH>(o->opr)->fir, d, 0);
    QYPRO* h = GenMethod(m, f, control + "Event", false);
    AddParPRO(m, h, BslStr(m, "y"), 0, BslStr(m, "L"))->fbt = fbtBool;
    // Only the first procedure is used. The statements can read the Boolean parameter y added
    // above.
    MoveBody(Procedures(d)[0], h, h);
    d->oba = h;
    Attach(control + ".OnStandTop", control + "Event");
  }

  // Control fields with an object description and an event procedure.
  template <class Fn>
  void ForControls(Fn fn) {
    // Collected before fn is called, because the builders add methods and fields to the member
    // list being walked. The test for a procedure is also what lets them take the first one
    // without checking.
    std::vector<QYDEC*> controls;
    for (QYOPR* n = f.cls->fir; n; n = n->nxtO)
      if (n->typ == oprDEC && As<QYDEC>(n)->fos && !Procedures(As<QYDEC>(n)).empty()) controls.push_back(As<QYDEC>(n));
    for (QYDEC* d : controls) fn(d);
  }
};

}  // namespace

// Separate from GenEvents so that the panels' methods can be made, and their nested objects
// marked, before the data sources.
void FormPanels(QYFRE* m, QYFRM& f) {
  if (!f.cre) return;
  Events e{m, f};
  e.ForControls([&](QYDEC* d) {
    const std::string cls = ClassOf(d);
    if (cls == "TWPANEL" || cls == "TWTABSHEET") e.Panel(d);
  });
}

// Passes over panels and tab sheets, so their handlers depend on FormPanels having run.
void GenEvents(QYFRE* m, QYFRM& f) {
  if (!f.cre) return;
  Events e{m, f};
  e.ForControls([&](QYDEC* d) { e.Control(d); });
}
