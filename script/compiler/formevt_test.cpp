// Event handlers of a form class: the single handler of each control class
// with its event, a second handler reported, an unknown class reported,
// panels with the objects they enclose, guider buttons, the tool bar's if
// chain and the items of tree menus and tree views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "script/compiler/formevt.h"
#include "script/compiler/formgen.h"
#include "testing/script/compiler/formgentest.h"
#include "script/compiler/formsrc.h"
#include "script/core/forms.h"

namespace {

// Small form sources are run through the event generators, and the printed result is compared with
// the expected text. Each test wraps a source in FormGenModule, attaches hand-built procedures
// with Method, calls Prepare and then the generator under test. CreateNew's text shows the
// attachments, Methods() the handler bodies, and p->aer or the recorded boxes the complaints.
// Procedures of one control are chained by prv, and the chain must be complete before Prepare.
// Methods() lists later handlers first, because GenMethod inserts each one directly behind the
// same anchor.
const std::string kEnd = "\\;\r\n";

// A first parameter holding a key: a name or a key code.
void Key(QYFRE* m, QYPRO* p, QYTYV kind, const char* text) {
  // The pabKBE flag marks the parameter as a key, and din carries its single value element. The
  // kind decides how the text is read: tyvNAM for a name such as "Select", tyvCNN for a code such
  // as "0063".
  QYPRA* a = AddPRA(p);
  Incl(a->ste, pabKBE);
  a->din = GvPut(m, NewVEL(m), kind, text);
}

TEST(GenEvents, SingleHandlerPerClass) {
  struct Row {
    const char* cls;
    std::string attach;  // "" when the class has no handler
  };
  const std::vector<Row> rows = {
      {"TWButton", "C.OnClick := CEvent"},      {"TWAction", "C.OnClick := CEvent"},
      {"TWImage", "C.OnClick := CEvent"},       {"TWRadioGroup", "C.OnClick := CEvent"},
      {"TWCheckListBox", "C.OnClick := CEvent"}, {"TWCheckBox", "C.OnClick := CEvent"},
      {"TWTimer", "C.OnTimer := CEvent"},       {"TWComboBox", "C.OnChange := CEvent"},
      {"TWDateEdit", "C.OnExit := CEvent"},     {"TClearEdit", "C.OnExit := CEvent"},
      {"TWEdit", "C.OnExit := CEvent"},         {"TWMemo", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    FormGenModule g(FosHead("F") + "  + C<" + r.cls + ">; Left=1; \\;\r\n" + kEnd);
    QYPRO* first = g.Method("C", 0, {"go"});
    // The exact Methods() comparison below also shows that "again" is dropped: the head of the
    // chain supplies the body and the second procedure yields just the error.
    first->prv = g.Method("C", 0, {"again"});  // a second handler of the same control
    g.Prepare();
    GenEvents(g.m, g.frame);
    const std::string made = g.Proc("CreateNew");
    if (r.attach.empty()) {
      EXPECT_EQ(g.Methods(), "");
      // The message carries the class name in upper case, so TWMemo is searched for as TWMEMO.
      EXPECT_NE(g.p->aer.find("[C] Не реализовано построение обработчика для типа [TWMEMO]"_w), std::string::npos);
      continue;
    }
    // The newlines on both sides force a match on a whole line, so a longer statement containing
    // the same text would not pass.
    EXPECT_NE(made.find("\n" + r.attach + "\n"), std::string::npos) << made;
    EXPECT_EQ(g.Methods(), "CEvent(Sender:TObject)\n  go\n");
    EXPECT_NE(g.p->aer.find("Недопустимо указывать более одного обработчика для [C]<"_w + UpStr(r.cls) + ">"),
              std::string::npos)
        << g.p->aer;
  }
}

// A panel's handler takes y: L; every object inside records the nearest panel.
TEST(GenEvents, PanelsEncloseTheirObjects) {
  // Each kEnd closes one level: the first ends Inner, the second Pn, the third the form. Ed
  // therefore sits in Inner, Bt directly in Pn, and Free outside both panels.
  FormGenModule g(FosHead("F") + "  + Pn<TWPanel>;\r\n    + Inner<TWPanel>;\r\n      + Ed<TWEdit>; \\;\r\n    " + kEnd +
                  "    + Bt<TWButton>; \\;\r\n  " + kEnd + "  + Free<TWEdit>; \\;\r\n" + kEnd);
  g.Method("Pn", 0, {"-NN k", "show"});
  g.Method("Inner", 0, {"inner"});
  g.Prepare();
  FormPanels(g.m, g.frame);
  // PN is attached before INNER in the creation procedure, yet its method prints second, as the
  // newer method lands in front of it.
  EXPECT_EQ(g.Methods(), "INNEREvent(y:L)\n  inner\nPNEvent(y:L)\n  -NN k\n  show\n");
  const std::string made = g.Proc("CreateNew");
  EXPECT_NE(made.find("\nPN.OnStandTop := PNEvent\nINNER.OnStandTop := INNEREvent\n"), std::string::npos) << made;
  for (QYWOS* w : g.Objects()) {
    const std::string name(PView(w->nam));
    const QYDEC* crd = As<QYDEC>(w->crd);
    // Only the closest panel counts: ED expects INNER and not PN. The outer panel PN and FREE have
    // no enclosing panel, so their crd must stay null.
    const std::string want = name == "INNER" || name == "BT" ? "PN" : name == "ED" ? "INNER" : "";
    EXPECT_EQ(crd ? std::string(PView(crd->nam)) : "", want) << name;
  }
  QYNME* pn = g.cls->nms->GetName("PN");
  EXPECT_NE(As<QYDEC>(static_cast<QYOPR*>(pn->adx))->oba, nullptr);
}

TEST(GenEvents, GuiderButtonsAndToolBar) {
  FormGenModule g(FosHead("F") + "  + G<TWGuider>; \\;\r\n  + Tb<TWToolBar>; \\;\r\n" + kEnd);
  QYPRO* sel = g.Method("G", 0, {"pick"});
  Key(g.m, sel, tyvNAM, "Select");
  QYPRO* other = g.Method("G", 0, {"odd"});
  // The unknown key is placed between the two valid ones, so the test also shows that the walk
  // continues past it to CANCEL.
  sel->prv = other;
  Key(g.m, other, tyvNAM, "Other");
  QYPRO* cancel = g.Method("G", 0, {"drop"});
  other->prv = cancel;
  Key(g.m, cancel, tyvNAM, "CANCEL");
  QYPRO* open = g.Method("Tb", 0, {"opened"});
  Key(g.m, open, tyvNAM, "Open");
  QYPRO* code = g.Method("Tb", 0, {"coded"});
  open->prv = code;
  // A toolbar button is chosen by name, so this key code yields no branch: the expected chain goes
  // straight from Open to Save.
  Key(g.m, code, tyvCNN, "0063");
  code->prv = g.Method("Tb", 0, {"saved"});
  Key(g.m, As<QYPRO>(code->prv), tyvNAM, "Save");
  g.Prepare();
  GenEvents(g.m, g.frame);
  EXPECT_EQ(g.Methods(),
            "TBEvent(Sender:TObject)\n"
            "  if TToolButton(Sender).Name='Open' then\n    opened\n  else\n"
            "    if TToolButton(Sender).Name='Save' then\n      saved\n"
            "GCancel(Sender:TObject)\n  drop\nGSelect(Sender:TObject)\n  pick\n");
  const std::string made = g.Proc("CreateNew");
  EXPECT_NE(made.find("\nG.SelectButton.OnClick := GSelect\nG.CancelButton.OnClick := GCancel\n"
                      "TB.OnClickButton := TBEvent\n"),
            std::string::npos)
      << made;
  EXPECT_NE(g.p->aer.find("Неизвестный тип обработчика TWGuider"_w), std::string::npos);
  // Handled procedures are taken out of the control's chain. Of Select, Other and CANCEL, fop is
  // left pointing at Other.
  EXPECT_EQ(As<QYDEC>(static_cast<QYOPR*>(g.cls->nms->GetName("G")->adx))->fop, other);  // only the unknown one left
}

// Tree menus and tree views over the menu of the control's procedure.
TEST(GenEvents, TreeItems) {
  FormGenModule g(FosHead("F") + "  + Tm<TWTreeMenu>; \\;\r\n  + Tv<TWTreeView>; \\;\r\n" + kEnd);
  QYFRE* m = g.m;
  // Builds one menu item together with its code branch: the labels go into the branch's cel and
  // one statement becomes its body. Both are returned because a child needs the item as its menu
  // parent and the branch as its owner.
  auto item = [&](QYPRO* p, TVMEN* parent, QYOPR* owner, std::vector<std::pair<QYTYV, const char*>> labels,
                  const char* stmt) {
    TVMEN* it = AddMEN(m, parent);
    QYOPR* b = ConstrCSA(m, owner, true, nullptr);
    GenList l{m, b->cel};
    for (auto [k, t] : labels) l.Add(k, t);
    GvPut(m, ConstrSMP(m, b, true, nullptr)->cel, tyvNAM, stmt);
    it->csa = b;
    (void)p;
    return std::pair{it, b};
  };
  for (const char* name : {"Tm", "Tv"}) {
    QYPRO* p = g.Method(name, 0, {});
    p->men = NewMEN(m);
    // The name in front of the string is treated differently by the two controls. The tree menu
    // keeps it in the caption 'nRoot All', while the tree view turns it into the field NROOT and
    // shows just 'All'.
    auto [top, topBranch] = item(p, p->men, p, {{tyvNAM, "nRoot"}, {tyvSTR, "All"}}, "all");
    item(p, top, topBranch, {{tyvSTR, "One"}}, "one");
    item(p, p->men, p, {{tyvSTR, "Two"}}, "two");
  }
  g.Prepare();
  GenEvents(g.m, g.frame);
  const std::string made = g.Proc("CreateNew");
  // Generated names share one counter across both controls. For TM, V00000 is the first handler,
  // V00001 the node variable that 'One' needs as parent, V00002 and V00003 the other handlers. TV
  // has NROOT as its node, so its handlers take V00004 to V00006 without a gap.
  for (const std::string line :
       {"var V00001: TTreeNode\n",
        "V00001 := TM.AddMenuItem(NIL,'nRoot All',V00000)\nTM.AddMenuItem(V00001,'One',V00002)\n"
        "TM.AddMenuItem(NIL,'Two',V00003)\n",
        "NROOT := TV.AddMenuItem(NIL,'All',V00004)\nTV.AddMenuItem(NROOT,'One',V00005)\n"
        "TV.AddMenuItem(NIL,'Two',V00006)\n"})
    EXPECT_NE(made.find(line), std::string::npos) << made;
  const std::string methods = g.Methods();
  // The child's branch stays inside its parent's handler, printed as hidden, although 'One' also
  // has a handler of its own.
  EXPECT_NE(methods.find("V00000(Sender:TObject)\n  all\n  hidden 'One':\n"), std::string::npos) << methods;
  EXPECT_NE(g.cls->nms->GetName("NROOT"), nullptr);
}

// A grid's TEXT, COLOR and HINT procedures and its key procedures, with
// "Record" standing for the bound source's record.
TEST(GenEvents, GridHandlers) {
  FormGenModule g(FosHead("F") + "  + G<TWGrid>; \\;\r\n" + kEnd);
  QYFRE* m = g.m;
  // An arrow is a branch with labels and one statement. With no labels cel stays unfilled, which
  // is the else form used below.
  auto arrow = [&](QYPRO* p, std::vector<std::pair<QYTYV, const char*>> labels, const char* stmt) {
    QYOPR* b = ConstrCSA(m, p, true, nullptr);
    GenList l{m, b->cel};
    for (auto [k, t] : labels) l.Add(k, t);
    GvPut(m, ConstrSMP(m, b, true, nullptr)->cel, tyvNAM, stmt);
  };
  auto plain = [&](QYPRO* p, const char* stmt) { GvPut(m, ConstrSMP(m, p, true, nullptr)->cel, tyvNAM, stmt); };
  QYPRO* text = g.Method("G", 0, {});
  Key(m, text, tyvNAM, "Text");
  // A statement outside the arrows is left out of GText, whereas the same thing in COLOR ("base")
  // is kept ahead of the if chain.
  plain(text, "ignored");
  arrow(text, {{tyvNAM, "Name"}}, "t1");
  // Only single field names are accepted, so A+B raises a box and t2 is missing from the output;
  // the empty arrow after it is rejected for TEXT as well.
  arrow(text, {{tyvNAM, "A"}, {tyvADD, "+"}, {tyvNAM, "B"}}, "t2");
  arrow(text, {}, "t3");
  arrow(text, {{tyvNAM, "Sum"}}, "t4");
  QYPRO* color = g.Method("G", 0, {});
  Key(m, color, tyvNAM, "COLOR");
  plain(color, "base");
  // A comma joins alternatives: Name,Sum becomes two CmpPS calls linked by "or".
  arrow(color, {{tyvNAM, "Name"}, {tyvZAP, ","}, {tyvNAM, "Sum"}}, "red");
  QYPRO* hint = g.Method("G", 0, {});
  Key(m, hint, tyvNAM, "Hint");
  // Covers the three positions of an else arrow in HINT: h0 comes first and is refused, h2 follows
  // a condition and is used, h3 repeats the else and is refused.
  arrow(hint, {}, "h0");
  arrow(hint, {{tyvNAM, "Name"}}, "h1");
  arrow(hint, {}, "h2");
  arrow(hint, {}, "h3");
  QYPRO* key = g.Method("G", 0, {"go"});
  Key(m, key, tyvCNN, "0063");
  key->frp->din->tst = 1109;
  QYPRO* local = g.Method("G", 0, {"run"});
  Key(m, local, tyvNAM, "Enter");
  // A local declaration cannot be placed inside a case branch, so this procedure becomes the
  // separate method V00000 and the branch calls it. The key procedure without locals is inlined as
  // "go".
  auto* v = As<QYDEC>(AddDEC(m, local, true));
  v->nam = BslStr(m, "v");
  // This procedure has no key parameter, and its statement appears in none of the expected
  // methods.
  QYPRO* none = g.Method("G", 0, {"never"});
  text->prv = color;
  color->prv = hint;
  hint->prv = key;
  key->prv = local;
  local->prv = none;
  g.Prepare();
  // The data source is assembled by hand after Prepare and before GenEvents: opn leads to the
  // record type TRow, ctd binds it to the declaration of G, and fsf and fsl both point to it as
  // the sole entry.
  auto* rec = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
  rec->nam = BslStr(m, "TRow");
  auto* o = As<QYOPN>(NewOPR(m, oprOPN));
  o->rct = rec;
  auto* s = NewRec<QYDSR>(m);
  s->opn = o;
  s->ctd = static_cast<QYOPR*>(g.cls->nms->GetName("G")->adx);
  g.part->fsf = g.part->fsl = s;
  GenEvents(m, g.frame);
  EXPECT_EQ(g.Methods(),
            "V00000()\n  var v: \n  run\n"
            "GEvents(var en:Integer)\n  case en of\n    63:\n      go\n    Enter:\n      V00000\n"
            "GHint(Grid:TWGrid;Field:18;var R:0;var K:0;var Hint:18)\n"
            "  if (Field='Name') then\n    h1\n  else\n    h2\n"
            "GColor(Canvas:TCanvas;var R:0;P:PFIPRA;yCurrRow:Boolean;yCurrCol:Boolean)\n  base\n"
            "  if CmpPS(P^.tit,'NAME') or CmpPS(P^.tit,'SUM') then\n    red\n"
            "GText(Sender:TWGrid;var R:0;P:PFIPRA;var text:9)\n"
            "  if CmpPS(P^.tit,'NAME') then\n    t1\n  else\n    if CmpPS(P^.tit,'SUM') then\n      t4\n");
  const std::string made = g.Proc("CreateNew");
  EXPECT_NE(made.find("\nG.TextCell := GText\nG.ColorCell := GColor\nG.HintCell := GHint\nG.OnKeyb := GEvents\n"),
            std::string::npos)
      << made;
  std::vector<std::string> boxes;
  for (const WyxBoxRec& b : g.fos->diag.Boxes()) boxes.push_back(b.text);
  // Boxes follow the chain: two from TEXT, then two from HINT. Comparing the whole vector also
  // shows that COLOR and the key procedures raise none.
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "Нельзя использовать сложное выражение          \r\nA+B          \r\n"
                       "Можно только единственное имя поля."_w,
                       "TxPro. Недопустимо использовать пустую стрелку"_w, "Нельзя использовать else-ветку первой"_w,
                       "Повторное использование else-ветки"_w}));
  std::string record;
  // RECORD is looked up in the handler's own name table, where it stands for a cast of the grid's
  // current record to TRow.
  auto* events = As<QYPRO>(static_cast<QYOPR*>(g.cls->nms->GetName("GEVENTS")->adx));
  VelToPas(m, static_cast<const QYVEL*>(events->nms->GetName("RECORD")->adx), false, record, 0);
  EXPECT_EQ(record, "TRow(G.CoRecord^)");
}

}  // namespace
