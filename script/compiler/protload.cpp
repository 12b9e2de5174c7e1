// The stream loader of a control class (see protsyn.h): LoadProps over a byte
// array, LoadPropsIn with one case branch per numbered property, the anchor
// fields that hold a stream's Anchors until the control is placed, and
// ForAnchors, which applies them.
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/protgen.h"
#include "script/core/wyxlog.h"

namespace {

constexpr std::uint32_t kOpenArray = 1u << pabARO;

// Generates the property loader of one class.
struct Loader {
  TProtGen& g;
  QYOPR* after;                 // generated methods follow the loader's declaration in order
  QYPRO* in = nullptr;          // LoadPropsIn
  QYOPR* cases = nullptr;       // its case over Cmd
  bool anchorFields = false;    // FAnchorsLoad and FAnchorsLoaded exist
  bool setVars = false;         // q, b, i, e declared
  std::string ptrVar, nameVar;  // the list-property variables, once

  QYPRO* Next(std::string_view name) {
    QYPRO* p = g.Method(after, false, name);
    after = p;
    return p;
  }
  std::string Routine(std::string_view name) {
    g.Bind(name);
    return "PropsLoader." + std::string(name);
  }

  void LoadProps() {
    QYPRO* p = Next("LoadProps");
    g.Param(p, "a", "Byte", kOpenArray);
    g.Call(p, Routine("InitLoadProps") + "(a)");
    g.Call(p, "LoadPropsIn(PropsLoader)");
    g.Call(p, Routine("DoneLoadProps"));
  }

  QYOPR* Branch(const QYCLP* c) {
    if (!in) {
      in = Next("LoadPropsIn");
      g.Param(in, "PropsLoader", "TWForm");
      g.Var(in, "Cmd", "NN", fbtLint);
      cases = g.Case(g.While(in, Routine("GetCmdLops") + "(Cmd)"), "Cmd");
    }
    return g.Branch(cases, std::to_string(c->nup));
  }

  void Set(QYOPR* b, const QYCLP* c) {
    std::string target = TProtGen::Name(c);
    if (TProtGen::Upper(c) == "ANCHORS" && AnchorFields(c)) {
      target = "FAnchorsLoad";
      g.Let(b, "FAnchorsLoaded", "True");
    }
    if (!setVars) {
      for (const char* v : {"q", "b", "i", "e"}) g.Var(in, v, "NN", fbtLint);
      setVars = true;
    }
    g.Let(b, target, "[]");
    g.Call(g.SetBits(b, Routine("AsnLops"), "(b AND (1 SHL i))#0"),
           "Include(" + target + "," + TProtGen::Element(c) + "(e))");
  }

  void Object(QYOPR* b, const QYCLP* c) {
    const std::string cls(PView(TProtGen::ObjClass(c)->nam));
    if (!InSet(c->poc->kste, pccLST)) {
      g.Call(b, cls + "(" + TProtGen::Name(c) + ").LoadPropsIn(PropsLoader)");
      return;
    }
    if (ptrVar.empty()) {
      ptrVar = g.VName();
      g.Var(in, ptrVar, "NN", fbtLint);
      nameVar = g.VName();
      g.Var(in, nameVar, "S", fbtLStr);
    }
    g.Let(b, ptrVar, Routine("FlpPtr"));
    g.Call(b, Routine("GetCmdLops") + "(Cmd)");
    g.Let(b, nameVar, Routine("AsSLops"));
    g.Let(b, Routine("FlpPtr"), ptrVar);
    g.Call(b, cls + "(" + std::string(PView(c->poc->mrn)) + "(" + nameVar + ")).LoadPropsIn(PropsLoader)");
  }

  void Property(const QYCLP* c) {
    const std::string name = TProtGen::Name(c);
    // The branch before the value's routine: the first branch opens the reading
    // loop, whose routine is bound first, whatever order a compiler gives arguments.
    auto let = [&](std::string_view routine) {
      QYOPR* b = Branch(c);
      g.Let(b, name, Routine(routine));
    };
    switch (c->fbt) {
      case fbtLint: let("AsNNLops"); break;
      case fbtLStr: let("AsSLops"); break;
      case fbtBool: let("AsLLops"); break;
      case fbtChar: let("AsCLops"); break;
      case fbtNums: {
        QYOPR* b = Branch(c);
        g.Let(b, name, g.TypeName(c, TProtGen::Upper(c) == "STYLE") + "(" + Routine("AsnLops") + ")");
        break;
      }
      case fbtBits: Set(Branch(c), c); break;
      case fbtObjc:
        if (TProtGen::Loads(c)) Object(Branch(c), c);
        break;
      default: break;
    }
  }

  // The anchor fields, once; false when the class has no section to hold them.
  bool AnchorFields(const QYCLP* c) {
    if (anchorFields) return true;
    const std::string type = g.TypeName(c, true);
    if (!g.SectionLine({3, 4})) {
      WarnBoxWyx("Нет подходящей секции (private или protected) для добавления Anchors"_w,
                 std::string(PView(g.m->nam)) + "." + g.cls);
      return false;
    }
    g.Field({3, 4}, "FAnchorsLoaded", "L", fbtBool);
    g.Field({3, 4}, "FAnchorsLoad", type, 0);
    anchorFields = true;
    return true;
  }

  void ForAnchors(const QYCLP* anchors) {
    QYOPR* line = g.SectionLine({6});
    if (!line) {
      WarnBoxWyx("Нет published-секции для добавления установщика Anchors"_w, std::string(PView(g.m->nam)) + "." + g.cls);
      return;
    }
    QYPRO* p = g.Method(line, false, "ForAnchors");
    g.Param(p, "s", "TControl");
    QYOPR* body = g.If(g.With(p, g.cls + "(s)"), "FAnchorsLoaded");
    g.Let(body, "Anchors", "FAnchorsLoad");
    if (anchors->wth) {
      const std::string d(PView(anchors->wth));
      g.Call(body, d + ".ForAnchors(" + d + ")");
    }
  }
};

}  // namespace

void LoaderMethods(TProtGen& g) {
  if (!g.loaderAt) return;
  Loader l{g, g.loaderAt, nullptr, nullptr, false, false, {}, {}};
  if (g.loader) l.LoadProps();
  const QYCLP* anchors = nullptr;
  for (const QYCLP* c : g.Numbered(false)) {
    l.Property(c);
    if (c->fbt == fbtBits && TProtGen::Upper(c) == "ANCHORS") anchors = c;
  }
  if (l.in && g.loader && g.loader->aft) g.Call(l.in, std::string(PView(g.loader->aft)));
  if (anchors && l.anchorFields) l.ForAnchors(anchors);
}
