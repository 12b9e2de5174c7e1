// Setting and listing the properties of a control class by name, for the
// development build of a program (see protsyn.h): SetPropertyValue takes a
// property name and its value as text, AddPropertyList hands every property
// with its value text, type and type name to a property editor.
#include <string>

#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/compiler/protgen.h"

namespace {

// Builds two methods of a class as Wyx statement text, one property at a time, through the
// TProtGen builders. NameMethods first looks at which value kinds occur, and calls
// SetPropertyValue and AddPropertyList only when the method would have something in its body. Both
// skip the properties that Named rejects, and character properties get no code in either. Text
// supplies the value expression that AddPropertyList puts into its calls.
std::string Q(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool Named(const QYCLP* c) { return !InSet(c->ste, pccNOB); }

void SetPropertyValue(TProtGen& g) {
  QYPRO* p = g.Method(g.loaderAt, true, "SetPropertyValue");
  g.Param(p, "p", "S");
  g.Param(p, "v", "S");
  const std::string n = g.VName(), err = g.VName();
  g.Var(p, n, "NN", fbtLint);
  g.Var(p, err, "NN", fbtLint);
  // chain is the if that the next property hangs on: the first if goes into the procedure itself,
  // each later one into the else part of the one before. first is cleared only after the filters,
  // so a skipped property leaves the chain whole.
  QYOPR* chain = p;
  bool first = true;
  for (const QYCLP* c : g.Numbered(false)) {
    if (!Named(c)) continue;
    if (c->fbt != fbtLint && c->fbt != fbtBool && c->fbt != fbtLStr && c->fbt != fbtNums && c->fbt != fbtBits) continue;
    const std::string name = TProtGen::Name(c);
    QYOPR* i = g.If(chain, "p=" + Q(TProtGen::Upper(c)), first);
    first = false;
    chain = i;
    switch (c->fbt) {
      case fbtLint:
        g.Call(i, "Val(v," + n + "," + err + ")");
        // Text that Val cannot convert leaves the property as it was.
        g.Let(g.If(i, err + "=0"), name, n);
        break;
      case fbtBool: {
        QYOPR* t = g.If(i, "v=" + Q("TRUE"));
        g.Let(t, name, "True");
        g.Let(t, name, "False", false);
        break;
      }
      case fbtLStr: g.Let(i, name, "v"); break;
      case fbtNums: {
        const std::string mod = TProtGen::Upper(c) == "SCROLLBARS" ? std::string(PView(g.m->nam)) + "." : "";
        for (const std::string& v : TProtGen::Values(c)) g.Let(g.If(i, "v=" + Q(v)), name, mod + v);
        break;
      }
      default: {
        g.Let(i, name, "[]");
        int k = 0;
        // k is raised before use, as positions in v count from 1: the third value of the set is
        // tested as v[3]. Text puts its membership flags first and in this same order, so the two
        // must change together.
        for (const std::string& v : TProtGen::Values(c))
          g.Call(g.If(i, "v[" + std::to_string(++k) + "]=" + Q("T")), "Include(" + name + "," + v + ")");
        break;
      }
    }
  }
}

// The value of a property as text, as the property editor shows it.
std::string Text(const TProtGen& g, const QYCLP* c) {
  const std::string name = TProtGen::Name(c);
  std::string s;
  switch (c->fbt) {
    case fbtLint: return (UpStr(g.TypeName(c, true)) == "TCOLOR" ? "ColorCapt(" : "BZStrInt(") + name + ")";
    case fbtBool: return "BZStrBool(" + name + ")";
    case fbtLStr: return name;
    case fbtNums:
      s = "BZStrInt(Byte(" + name + "))";
      // For values a and b of a property P the expression is BZStrInt(Byte(P))+",a"+",b": the
      // current number, then the choices.
      for (const std::string& v : TProtGen::Values(c)) s += "+" + Q("," + v);
      return s;
    case fbtBits:
      for (const std::string& v : TProtGen::Values(c)) s += (s.empty() ? "" : "+") + ("BZStrBoolWYX(" + v + " IN " + name + ")");
      for (const std::string& v : TProtGen::Values(c)) s += "+" + Q("," + v);
      // A set without value names must still give an operand, since the result stands between two
      // commas of the AddProp call.
      return s.empty() ? Q("") : s;
    default: {
      const std::string type = g.TypeName(c, true);
      return type == "TBFont" || type == "TWFont" ? "FontCapt(" + name + ")" : Q("");
    }
  }
}

void AddPropertyList(TProtGen& g) {
  QYPRO* p = g.Method(g.loaderAt, true, "AddPropertyList");
  g.Param(p, "x", "TObject");
  for (const QYCLP* c : g.Numbered(false)) {
    if (!Named(c)) continue;
    if (c->fbt != fbtLint && c->fbt != fbtBool && c->fbt != fbtLStr && c->fbt != fbtNums && c->fbt != fbtBits &&
        c->fbt != fbtObjc)
      continue;
    const std::string name = TProtGen::Name(c);
    std::string code;
    FbtToStr(c->fbt, code);
    g.Call(p, "TPropEditor(x).AddProp(" + Q(name) + "," + Text(g, c) + "," + code + "," + Q(g.TypeName(c, true)) + "," +
                  (c->fbt == fbtObjc ? name : "NIL") + "," + (TProtGen::Upper(c) == "NAME" ? "False" : "True") + ")");
  }
}

}  // namespace

void NameMethods(TProtGen& g) {
  bool set = false, list = false;
  for (const QYCLP* c : g.Numbered(false)) {
    if (!Named(c)) continue;
    // Keep these kinds in step with the filters of the two generators, or a method could come out
    // with an empty body or be left out.
    const bool plain = c->fbt == fbtLint || c->fbt == fbtBool || c->fbt == fbtLStr || c->fbt == fbtNums || c->fbt == fbtBits;
    set = set || plain;
    list = list || plain || c->fbt == fbtObjc;
  }
  if (set) SetPropertyValue(g);
  if (list) AddPropertyList(g);
}
