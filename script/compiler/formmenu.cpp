// The main menu of a generated form class (see formmenu.h).
#include "script/compiler/formmenu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/compiler/formgen.h"
#include "script/compiler/support.h"
#include "script/compiler/typytyp.h"
#include "script/core/builders.h"
#include "script/core/clone.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

// Turns the tree of menu items at fcp->fmr into one NewMenu call in the creation procedure,
// filling nested token lists as the recursion goes down. GenMenuItem sorts the items: one with
// children becomes a submenu, an include takes over another procedure's menu, and the rest become
// leaves with a handler each. The member latest links the steps: a named item's assignment goes in
// front of it and then replaces it. Macro tables travel down the same recursion and are applied to
// the copied statements of the leaves.
constexpr std::string_view kBoxEnd = "          \r\n";

std::string Str(PSTR s) { return std::string(PView(s)); }

// Macros expanded in the statements of a copied branch, by node kind.
void Expand(TQYMacro* t, QYOPR* first, int depth) {
  if (depth > kWyxMaxNest) return;
  for (QYOPR* n = first; n; n = n->nxtO) {
    if (IsOprOff(n)) continue;
    switch (n->typ) {
      case oprSMP: t->RunQYVEL(n->cel); break;
      case oprFOR: case oprCSA: case oprWTH: Expand(t, As<QYOWN>(n)->fir, depth + 1); break;
      case oprIFU:
        // The condition tokens are expanded only for a real if; a node marked ifsTRY has just its
        // two branches walked.
        if (!InSet(As<QYIFU>(n)->kste, ifsTRY)) t->RunQYVEL(n->cel);
        Expand(t, As<QYIFU>(n)->fir, depth + 1);
        Expand(t, As<QYIFU>(n)->fer, depth + 1);
        break;
      case oprCAS:
        t->RunQYVEL(n->cel);
        Expand(t, As<QYOWN>(n)->fir, depth + 1);
        break;
      case oprMOV:
        if (!InSet(As<QYMOV>(n)->kste, mvoCNS)) t->RunQYVEL(n->cel);
        break;
      default: break;
    }
  }
}

// Builds the main menu of one form class.
struct Menu {
  QYFRE* m;
  QYFRM& f;
  QYOPR* latest = nullptr;                // the menu statement named items go in front of
  // Serves both as the cycle check and as the depth count of Include.
  std::vector<const QYOPR*> including;  // procedures whose menus are being included

  std::string Caption() const { return FormCaption(m, f.cls); }

  // The item's name token (a name followed by caption tokens) and its caption.
  static const QYVEL* NameToken(const QYCSA* b) {
    const QYVEL* e = b ? b->cel : nullptr;
    // A lone name without further tokens is the caption, not a name: «mOpen "Открыть"» names the
    // item mOpen, while «mOpen» alone is an unnamed item with that caption.
    return e && e->typ == tyvNAM && e->nxt ? e : nullptr;
  }
  static std::string CaptionOf(const QYCSA* b) {
    std::string cap;
    const QYVEL* e = b ? b->cel : nullptr;
    if (NameToken(b)) e = e->nxt;
    for (; e; e = e->nxt) cap += (cap.empty() ? "" : " ") + std::string(VText(e));
    return cap;
  }

  // Where an item's constructor goes: its variable's assignment for a named
  // item (put in front of the latest menu statement; own receives it), else the
  // enclosing list itself.
  GenList& Value(TVMEN* item, GenList& list, GenList& own, std::string& itemName) {
    const auto* b = As<QYCSA>(item->csa);
    const QYVEL* token = NameToken(b);
    itemName = token ? std::string(VText(token)) : Str(item->nam);
    // The comma belongs to the enclosing list and is needed even when the item itself goes into an
    // assignment of its own.
    if (list.last) list.Comma();
    if (!token) return list;
    const std::string up = UpStr(itemName);
    // When the name is already taken the error is reported, but the assignment is still generated
    // under that name.
    if (QYDEC* d = GenField(m, f, up, "TMenuItem")) item->dci = d;
    else TypyError(m, f.cls, "Имя пункта меню ["_w + up + "] принадлежит другому объекту"_w);
    // Each new assignment goes in front of the previous one. For mFile holding mOpen and mSave the
    // insertions give MFILE, then MOPEN before it, then MSAVE before that, so MFILE comes after
    // both variables it lists.
    QYOPR* mv = InsMOV(m, latest, true, 0, nullptr, BslStr(m, up));
    Incl(mv->ste, oprCMP);
    if (!mv->cel) mv->cel = NewVEL(m);
    latest = mv;
    list.Name(up);
    // own belongs to the caller, so the returned reference stays valid after this method ends.
    own = GenList{m, mv->cel};
    return own;
  }

  void Children(TVMEN* first, GenList& list, TQYMacro* macros, int depth) {
    for (TVMEN* c = first; c; c = c->nxt) GenMenuItem(c, list, macros, depth + 1);
  }

  // The children are passed apart from the item because an include takes its caption and name from
  // the item but its children from the other procedure.
  void SubMenu(TVMEN* item, TVMEN* children, GenList& list, TQYMacro* macros, int depth) {
    std::string name;
    GenList own{m};
    GenList& v = Value(item, list, own, name);
    v.Name("NewSubMenu");
    GenList g = v.Group();
    g.Str(CaptionOf(As<QYCSA>(item->csa)));
    g.Comma();
    g.Num(0);
    g.Comma();
    g.Str(name);
    g.Comma();
    // The bracket group is opened here and filled last; it is a list of its own, so the later
    // tokens land inside it and not after the closing True.
    GenList sub = g.Group(tyvCPQ);
    g.Comma();
    g.Add(tyvBLT, "True");
    Children(children, sub, macros, depth);
  }

  void Leaf(TVMEN* item, GenList& list, TQYMacro* macros) {
    auto* b = As<QYCSA>(item->csa);
    std::string cap = CaptionOf(b);
    // The first character decides, so "--" also becomes a single '-'.
    if (!cap.empty() && (cap[0] == '-' || cap[0] == '\x81')) cap = "-";  // a separator line
    QYPRO* h = GenMethod(m, f, PView(NewVName(m)), true);
    // The statements are cloned, not moved: a menu may be included several times with different
    // arguments, and expansion must change only the copy.
    for (QYOPR* s = b ? b->fir : nullptr; s; s = s->nxtO) CloneQYOPR(m, s, h, false, false, &h->lst, &h->fir);
    if (macros) Expand(macros, h->fir, 0);
    std::string name;
    GenList own{m};
    GenList& v = Value(item, list, own, name);
    v.Name("NewItem");
    GenList g = v.Group();
    g.Str(cap);
    g.Comma();
    g.Name("TextToShortCut");
    g.Group().Str("");
    g.Comma();
    g.Add(tyvBLF, "False");
    g.Comma();
    g.Add(tyvBLT, "True");
    g.Comma();
    g.Name(PView(h->nam));
    g.Comma();
    g.Num(0);
    g.Comma();
    g.Str(name);
  }

  // The procedure an include item names, with its argument list (nil for none).
  QYPRO* Included(const QYCSA* b, const QYVEL*& args) const {
    const QYOPR* s = b->fir;
    if (!s || s->typ != oprSMP) return nullptr;
    const QYVEL* call = s->cel;
    // One token before the name is skipped; if no name follows, the item is not an include.
    if (call && call->typ != tyvNAM) call = call->nxt;  // a leading word before the call
    if (!call || call->typ != tyvNAM) return nullptr;
    args = call->nxt && call->nxt->typ == tyvCPC ? call->nxt->bot : nullptr;
    const std::string up = UpStr(VText(call));
    bool top;
    // A call bound to a module is looked up in that module only, any other from the current one.
    QYNME* e = call->mds && call->mds->sre ? wyxFindM(call->mds->sre, up, false) : wyxFindO(m, up, nullptr, top, false);
    auto* n = e && e->typ == PNMT_Proc && e->adx ? static_cast<QYOPR*>(e->adx) : nullptr;
    return n && n->typ == oprPRO ? As<QYPRO>(n) : nullptr;
  }

  void Include(TVMEN* item, QYPRO* p, const QYVEL* args, GenList& list, TQYMacro* outer, int depth) {
    // A procedure already on the stack would recurse forever. The same message covers the depth
    // bound: with 64 includes open, the next is refused even if its procedure is new. Including
    // one procedure twice side by side is fine, since it is popped in between.
    if (std::find(including.begin(), including.end(), p) != including.end() || including.size() >= kMenuIncludeMax) {
      TypyError(m, f.cls, "Меню процедуры ["_w + Str(p->nam) + "] включает само себя"_w);
      return;
    }
    TQYMacro* own = nullptr;
    if (args) {
      std::string errors;
      own = BindMacroArgs(p, args, errors, m);
      if (!errors.empty()) {
        // With a faulty argument list the menu is still included, using the outer table if there
        // is one.
        WarnBoxWyx("Ошибки макроподстановки ["_w + errors + "]", Str(m->nam));
        delete own;
        own = nullptr;
      } else if (outer) {
        // The outer table is applied to the argument values first. With q(1) containing s(x), the
        // y of s is bound to x, x becomes 1 here, and a leaf d(y) in s ends up as d(1).
        for (QYMAR* a = own->FirstMacro(); a && outer->RunQYVEL(a->vel);) a = own->NextMacro();
      }
    }
    including.push_back(p);
    SubMenu(item, p->men->fir, list, own ? own : outer, depth);
    including.pop_back();
    // The table can go now, because every leaf below has already been expanded.
    delete own;
  }

  void GenMenuItem(TVMEN* item, GenList& list, TQYMacro* macros, int depth) {
    if (depth > kWyxMaxNest) return;
    const auto* b = As<QYCSA>(item->csa);
    if (item->fir) return SubMenu(item, item->fir, list, macros, depth);
    if (b && (b->kste & 1u)) {
      const QYVEL* args = nullptr;
      // If the name leads to no procedure, or to one without a menu, the item falls through and
      // becomes a plain leaf.
      if (QYPRO* p = Included(b, args); p && p->men) return Include(item, p, args, list, macros, depth);
    }
    Leaf(item, list, macros);
  }

  void Root() {
    TVMEN* root = f.fcp->fmr;
    // Gives latest its first value, the Menu assignment, so named items end up in front of it.
    GenList v = GenAssign(m, f.cre, "Menu", &latest);
    v.Name("NewMenu");
    GenList g = v.Group();
    g.Name("Self");
    g.Comma();
    g.Str(Str(root->nam));
    g.Comma();
    GenList list = g.Group(tyvCPQ);
    Children(root->fir, list, nullptr, 0);
  }

  // Leaf statements are copied into handler methods of their own, where the locals of the menu
  // procedure are not declared; hence the warning lists them.
  void WarnMenuLocals() {
    const QYOPR* p = f.fcp->fmp;
    if (!p || p->typ != oprPRO) return;
    std::string names;
    for (const QYOPR* n = As<QYPRO>(p)->fir; n; n = n->nxtO)
      if (n->typ == oprDEC) names += (names.empty() ? "" : ",") + Str(As<QYDEC>(n)->nam);
    if (names.empty()) return;
    WarnBoxWyx("Недопустимо использовать локальные переменные на ветках меню."_w + std::string(kBoxEnd) +
                   "Объявлены такие переменные:"_w + std::string(kBoxEnd) + names,
               Caption());
  }
};

}  // namespace

void GenMenu(QYFRE* m, QYFRM& f) {
  if (!f.fcp || !f.fcp->fmr || !f.cre) return;
  Menu menu{m, f, nullptr, {}};
  menu.Root();
  menu.WarnMenuLocals();
}
