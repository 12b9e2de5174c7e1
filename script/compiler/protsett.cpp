// The settings members of a control class (see protsyn.h): the snapshot
// (FixSettingsIn, FixSettings), the change test (NewSettingsIn, NewSettings
// and one comparison per set property), the settings lines of changed values
// (TransSettsLoop, TransSettsIn, TransSetts), the application of compiled
// settings values (ForwSettsIn, ForwSetts) and the registration with a
// module's class registry (RegClassQYFRE and the class's PVCPBE variable).
// The snapshot reads back in the numbering order it was written in.
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "script/compiler/protgen.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/wyxlog.h"

namespace {

// Composes the settings routines of a class as Wyx text, driven by its numbered properties. FixIn
// writes a number and a value for each property; NewIn and TransLoop generate readers that loop
// over the numbers and pick a case branch, so each branch must consume just what FixIn wrote for
// it. The routines ending in In or Loop work on a PropsFixer handed to them and call their
// namesakes in sub-objects, while the outer ones open and close the snapshot kept in FxProps and
// FzProps. The chain entries carry working state between steps: nsm names a set's comparison
// method, dil the element variable of the routine being built.
std::string Q(std::string_view s) { return "\"" + std::string(s) + "\""; }
std::string Code(std::uint8_t fbt) {
  std::string s;
  FbtToStr(fbt, s);
  return s;
}
bool Plain(std::uint8_t fbt) { return fbt == fbtLint || fbt == fbtLStr || fbt == fbtBool || fbt == fbtChar; }
// Meant for the kinds that Plain accepts; anything else would fall through to the character
// suffix.
std::string_view Suffix(std::uint8_t fbt) {
  switch (fbt) {
    case fbtLint: return "NN";
    case fbtLStr: return "S";
    case fbtBool: return "L";
    default: return "C";
  }
}

// Generates the settings routines of one class.
struct Settings {
  TProtGen& g;
  std::vector<QYCLP*> props;

  // Returns the qualified text of a routine and binds it on the way, so a name used in generated
  // text is known. The same text serves both groups of routines: PropsFixer is a parameter in the
  // inner ones and the class's property in the outer ones.
  std::string Fx(std::string_view routine) {
    g.Bind(routine);
    return "PropsFixer." + std::string(routine);
  }
  QYPRO* Method(std::string_view name) { return g.Method(g.fixerAt, true, name); }
  QYPRO* InMethod(std::string_view name) {
    QYPRO* p = Method(name);
    g.Param(p, "PropsFixer", "TWForm");
    return p;
  }
  std::string Cls(const QYCLP* c) const { return std::string(PView(TProtGen::ObjClass(c)->nam)); }
  bool List(const QYCLP* c) const { return InSet(c->poc->kste, pccLST); }
  bool Inline() const { return g.t->nms && g.t->nms->GetName("FINLINE"); }
  // Stands at the head of both FixSettingsIn and NewSettingsIn, so the snapshot and the comparison
  // look at the properties after the same call.
  void FfrCall(QYOPR* p) {
    if (g.fixer && g.fixer->ffr) g.Call(p, std::string(PView(g.fixer->ffr)));
  }
  // A property's value as the snapshot and the stream hold it, read back.
  std::string Stored(const QYCLP* c) {
    // FixIn stores an enumerated value as Byte(value), so it has to be converted back to the
    // property's type before it can be compared.
    if (c->fbt == fbtNums) return g.TypeName(c, TProtGen::Upper(c) == "STYLE") + "(" + Fx("AsnLops") + ")";
    return Fx("As" + std::string(Suffix(c->fbt)) + "Lops");
  }
  // The element variables of list properties, set from their first elements.
  void Elements(QYPRO* p) {
    // Runs before the reading loop is built. It also sets dil, which Elem, Sub and Advance read,
    // so a routine that uses them for a list must have declared its own variable first; a dil left
    // from an earlier routine would name a variable of that routine.
    for (QYCLP* c : props) {
      if (!(c->fbt == fbtObjc && TProtGen::Loads(c) && List(c))) continue;
      const std::string v = g.VName();
      c->dil = g.Var(p, v, g.TypeName(c, true), 0);
      g.Let(p, v, std::string(PView(c->poc->mrf)));
    }
  }
  std::string Elem(const QYCLP* c) const { return std::string(PView(As<QYDEC>(c->dil)->nam)); }
  // FixIn writes the number once per element, so a reader enters the branch once per element and
  // must step on each time. With three elements the branch runs three times, on the first, second
  // and third.
  void Advance(QYOPR* at, const QYCLP* c) {
    g.Let(at, Elem(c), std::string(PView(c->poc->mrx)) + "(" + Elem(c) + ")");
  }
  // The object a sub-object property's code works on, converted to its class.
  std::string Sub(const QYCLP* c) const { return Cls(c) + "(" + (List(c) ? Elem(c) : TProtGen::Name(c)) + ")"; }

  // A list property's statements stand in a loop over its elements.
  QYOPR* EachElement(QYOPR* owner, QYCLP* c, QYPRO* p) {
    // Unlike Elements, this puts the start value directly before its own loop. The caller has to
    // add Advance as the last statement of the loop, or the loop would stay on its first element.
    const std::string v = g.VName();
    c->dil = g.Var(p, v, g.TypeName(c, true), 0);
    g.Let(owner, v, std::string(PView(c->poc->mrf)));
    return g.While(owner, v + "#NIL");
  }

  void FixIn() {
    QYPRO* p = InMethod("FixSettingsIn");
    FfrCall(p);
    for (QYCLP* c : props) {
      const std::string n = std::to_string(c->nup), name = TProtGen::Name(c);
      if (Plain(c->fbt)) {
        g.Call(p, Fx("Fix" + std::string(Suffix(c->fbt))) + "(" + n + "," + name + ")");
      } else if (c->fbt == fbtNums) {
        g.Call(p, Fx("Fixn") + "(" + n + ",Byte(" + name + "))");
      } else if (c->fbt == fbtBits) {
        std::string bits;
        // For a property P with values a and b this gives [a IN P,b IN P], one truth value per
        // element in the order of the enumeration.
        for (const std::string& v : TProtGen::Values(c)) bits += (bits.empty() ? "" : ",") + v + " IN " + name;
        g.Call(p, Fx("FixBits") + "(" + n + ",[" + bits + "])");
      } else if (TProtGen::Loads(c)) {
        QYOPR* at = p;
        if (List(c)) at = EachElement(p, c, p);
        // The number goes out before the sub-object's own settings, which end with the terminator
        // of the nested FixSettingsIn; that lets a nested reader stop and the outer one go on with
        // the next number.
        g.Call(at, Fx("FixCmd") + "(" + n + ")");
        g.Call(at, Sub(c) + ".FixSettingsIn(PropsFixer)");
        if (List(c)) Advance(at, c);
      }
    }
    g.Call(p, Fx("FixTerm"));
  }

  QYOPR* Body(QYPRO* p, bool result) {
    g.Param(p, "s", "TControl");
    QYOPR* w = g.With(p, g.cls + "(s)");
    // The early exit is placed ahead of the caller's statements, so nothing is opened that would
    // need closing. A function sets its result first, since Exit leaves at once.
    if (Inline()) {
      QYOPR* i = g.If(w, "FInline");
      if (result) g.Let(i, "Result", "False");
      g.Call(i, "Exit");
    }
    return w;
  }

  void Fix() {
    QYOPR* w = Body(Method("FixSettings"), false);
    g.Call(w, Fx("InitFixProps"));
    g.Call(w, "FixSettingsIn(PropsFixer)");
    // The two fields receive the snapshot here; NewSettings and TransSetts later hand them to
    // InitCheckProps in the same order.
    g.Call(w, Fx("DoneFixProps") + "(FxProps,FzProps)");
  }

  // The case over the stream's numbers that the change test and the settings
  // lines share.
  QYOPR* Loop(QYPRO* p) {
    g.Var(p, "Cmd", "NN", fbtLint);
    // The element variables get their start values ahead of the while that Cases adds; inside it
    // they would be reset at each number.
    Elements(p);
    return p;
  }
  QYOPR* Cases(QYOPR* p) { return g.Case(g.While(p, Fx("GetCmdLops") + "(Cmd)"), "Cmd"); }

  std::string Differs(const QYCLP* c) {
    if (Plain(c->fbt) || c->fbt == fbtNums) return TProtGen::Name(c) + "#" + Stored(c);
    // The comparison reads the stored value as a side effect, so the text may be used once per
    // branch. For sets it relies on the nsm that SetCompare has filled.
    if (c->fbt == fbtBits) return std::string(PView(c->nsm)) + "(PropsFixer)";
    return Sub(c) + ".NewSettingsIn(PropsFixer)";
  }
  bool Coded(const QYCLP* c) const { return Plain(c->fbt) || c->fbt == fbtNums || c->fbt == fbtBits || TProtGen::Loads(c); }

  void SetCompare(QYCLP* c) {
    c->nsm = BslStr(g.m, TProtGen::Name(c) + "NewSettings");
    QYPRO* p = InMethod(PView(c->nsm));
    g.Returns(p);
    for (const char* v : {"q", "b", "i", "e"}) g.Var(p, v, "NN", fbtLint);
    g.Let(p, "Result", "False");
    // Compares the stored bit with the present membership. If the first byte is 5, bits 0 and 2
    // are set and elements 0 and 2 were in the set; e runs on across bytes, so the second byte
    // starts at element 8.
    const std::string test = "((b AND (1 SHL i))#0)#(" + TProtGen::Element(c) + "(e) IN " + TProtGen::Name(c) + ")";
    // There is no break after a difference: the remaining bytes must still be read, because
    // TransSettsLoop goes on reading the stream after this call.
    g.Let(g.SetBits(p, Fx("AsnLops"), test), "Result", "True");
  }

  void NewIn() {
    QYPRO* p = InMethod("NewSettingsIn");
    g.Returns(p);
    FfrCall(p);
    Loop(p);
    g.Let(p, "Result", "False");
    QYOPR* cases = Cases(p);
    for (QYCLP* c : props) {
      if (!Coded(c)) continue;
      QYOPR* b = g.Branch(cases, std::to_string(c->nup));
      QYOPR* i = g.If(b, Differs(c));
      g.Let(i, "Result", "True");
      // One difference settles the answer, so reading stops here and the stream is left part way
      // through. A caller that wants to read the settings again has to put the position back, as
      // TransSettsIn does.
      g.Break(i);
      if (List(c) && c->fbt == fbtObjc) Advance(b, c);
    }
  }

  void New() {
    QYPRO* p = Method("NewSettings");
    g.Returns(p);
    QYOPR* w = Body(p, true);
    g.Call(w, Fx("InitCheckProps") + "(FxProps,FzProps)");
    // The result is stored first and returned after DoneCheckProps, so the check is closed whether
    // or not something changed.
    g.Let(w, "Result", "NewSettingsIn(PropsFixer)");
    g.Call(w, Fx("DoneCheckProps"));
  }

  void TransLoop() {
    QYPRO* p = InMethod("TransSettsLoop");
    Loop(p);
    QYOPR* cases = Cases(p);
    for (QYCLP* c : props) {
      if (!Coded(c)) continue;
      const std::string name = TProtGen::Name(c);
      QYOPR* b = g.Branch(cases, std::to_string(c->nup));
      if (Plain(c->fbt)) {
        const std::string out = Fx("OutTrans" + std::string(Suffix(c->fbt))) + "(" + Q(name) + "," + name + ")";
        // The name property's line goes out even when the name is unchanged, unlike those of the
        // other plain properties.
        if (g.x->nam == c) {
          g.Call(b, Stored(c));  // the stored value is read all the same
          g.Call(b, out);
        } else {
          g.Call(g.If(b, Differs(c)), out);
        }
      } else if (c->fbt == fbtNums) {
        // The outer if consumes the stored value; the inner case then turns the current value into
        // its name. Only the branch label is module-qualified for SCROLLBARS, the written name is
        // not.
        QYOPR* each = g.Case(g.If(b, Differs(c)), name);
        const std::string mod = TProtGen::Upper(c) == "SCROLLBARS" ? std::string(PView(g.m->nam)) + "." : "";
        for (const std::string& v : TProtGen::Values(c))
          g.Call(g.Branch(each, mod + v), Fx("OutTransName") + "(" + Q(name) + "," + Q(v) + ")");
      } else if (c->fbt == fbtBits) {
        const std::string s = g.VName();
        g.Var(p, s, "S", fbtLStr);
        QYOPR* i = g.If(b, Differs(c));
        g.Let(i, s, Q("["));
        for (const std::string& v : TProtGen::Values(c)) {
          QYOPR* in = g.If(i, v + " IN " + name);
          // The comma is added only when something follows the bracket already. With a and c in
          // the set, s grows from [ to [a, then [a, and [a,c, and the closing bracket gives [a,c].
          g.Let(g.If(in, s + "#" + Q("[")), s, s + "+" + Q(","));
          g.Let(in, s, s + "+" + Q(v));
        }
        g.Let(i, s, s + "+" + Q("]"));
        g.Call(i, Fx("OutTransName") + "(" + Q(name) + "," + s + ")");
      } else {
        // No test is needed here, as TransSettsIn compares for itself and leaves the stream behind
        // the sub-object's settings in either case.
        g.Call(b, Sub(c) + ".TransSettsIn(PropsFixer," + Q(name) + ")");
        if (List(c)) Advance(b, c);
      }
    }
  }

  // The block of one object's changed settings.
  void Block(QYOPR* at, const std::string& name, bool check) {
    // name is a Wyx expression, not a finished name: the parameter in TransSettsIn, the property
    // Name in TransSetts. check is false for a sub-object, whose stream is already open and
    // positioned. With pccNTS set the opening and closing lines are left out, but the level is
    // still raised and lowered as a pair.
    const bool lines = !(g.fixer && InSet(g.fixer->kste, pccNTS));
    if (lines) g.Call(at, Fx("OutTrans") + "(" + Q("+ ") + "+" + name + "+" + Q("<" + g.cls + ">;") + ")");
    g.Call(at, Fx("OutIncTrans") + "(1)");
    if (check) g.Call(at, Fx("InitCheckProps") + "(FxProps,FzProps)");
    g.Call(at, "TransSettsLoop(PropsFixer)");
    if (check) g.Call(at, Fx("DoneCheckProps"));
    if (lines) g.Call(at, Fx("OutTrans") + "(" + Q("\\;") + ")");
    g.Call(at, Fx("OutIncTrans") + "(-1)");
  }

  void TransIn() {
    QYPRO* p = InMethod("TransSettsIn");
    const std::string name = g.VName(), ptr = g.VName();
    g.Param(p, name, "S");
    g.Var(p, ptr, "NN", fbtLint);
    // The position is saved because NewSettingsIn moves it. On True it is put back and
    // TransSettsLoop reads the settings in full; on False they have been read to their end, so the
    // outer loop can go on from there.
    g.Let(p, ptr, Fx("FlpPtr"));
    QYOPR* i = g.If(p, "NewSettingsIn(PropsFixer)");
    g.Let(i, Fx("FlpPtr"), ptr);
    Block(i, name, false);
  }

  void Trans() {
    QYOPR* w = Body(Method("TransSetts"), false);
    // NewSettings closes its own check before it returns, so the block has to open the snapshot
    // again and reads it from InitCheckProps onward.
    Block(g.If(w, "NewSettings(s)"), "Name", true);
  }

  void ForwIn() {
    QYPRO* p = Method("ForwSettsIn");
    g.Param(p, "ev", "PQYAVCL");
    const std::string v = g.VName();
    g.Var(p, v, "PQYPVCL", 0);
    g.Let(p, v, "ev^.fir");
    QYOPR* loop = g.While(p, v + "#NIL");
    // The property tests form one else-if chain inside this if. An entry must match in both name
    // and type code, and one that matches nothing is passed over.
    QYOPR* chain = g.If(loop, v + "^.yvx");
    bool first = true;
    for (QYCLP* c : props) {
      if (!Coded(c)) continue;
      const std::string name = TProtGen::Name(c), bytes = v + "^.vax";
      QYOPR* i = g.If(chain, "CmpQY(" + v + "^.puc^.nam," + Q(TProtGen::Upper(c)) + ")&(" + v + "^.puc^.fbt=" +
                                 Code(c->fbt) + ")",
                      first);
      first = false;
      chain = i;
      switch (c->fbt) {
        case fbtLint: g.Let(i, name, "PNN(" + bytes + ")"); break;
        case fbtBool: g.Let(i, name, "PLO(" + bytes + ")"); break;
        case fbtChar: g.Let(i, name, "PCH(" + bytes + ")"); break;
        case fbtLStr: g.Let(i, name, "LPSS(" + bytes + ")"); break;
        case fbtNums: g.Let(i, name, g.TypeName(c, TProtGen::Upper(c) == "STYLE") + "(PNZ(" + bytes + "))"); break;
        case fbtBits: {
          g.Let(i, name, "[]");
          int k = 0;
          for (const std::string& e : TProtGen::Values(c)) {
            // The values lie eight to a byte, lowest number first: value 10 is tested as byte 1,
            // bit 2.
            g.Call(g.If(i, "PABZ(" + bytes + "," + std::to_string(k / 8) + "," + std::to_string(k % 8) + ")"),
                   "Include(" + name + "," + e + ")");
            ++k;
          }
          break;
        }
        default: Object(p, i, c, bytes); break;
      }
    }
    // Added to the loop itself, after the chain, so the step to the next entry is taken whichever
    // branch ran.
    g.Let(loop, v, v + "^.nxt");
  }

  void Object(QYPRO* p, QYOPR* at, QYCLP* c, const std::string& bytes) {
    const std::string r = g.VName();
    g.Var(p, r, "PQYMVS", 0);
    // The value bytes hold a pointer, which is copied into a typed variable. For a single object
    // it leads to one value list, for a list property to a chain with one record per element.
    g.Call(at, "Move(PNN(" + bytes + ")^," + r + ",SizeOf(Pointer))");
    if (!List(c)) {
      g.Call(at, Sub(c) + ".ForwSettsIn(" + r + "^.dat)");
      return;
    }
    c->dil = g.Var(p, g.VName(), g.TypeName(c, true), 0);
    QYOPR* loop = g.While(at, r + "#NIL");
    const std::string e = Elem(c);
    // Cleared in each round, so that a record whose element is not found cannot apply its values
    // to the element of the round before.
    g.Let(loop, e, "NIL");
    const QYTYP* item = TProtGen::ObjClass(c);
    const auto* ix = static_cast<const QYCLD*>(item->ctr);
    if (!ix || !ix->nam) {
      // Without an id property the variable stays NIL in the generated loop, so the list's records
      // are walked but not applied.
      LogWyx("Warning * PrlFrw. ["_w + g.cls + "].[" + Cls(c) + "] Нет id-свойства ..."_w);
    } else {
      const std::string a = g.VName();
      g.Var(p, a, "PQYPVCL", 0);
      // Only the first entry of a record is looked at for the id, so an element is found only if
      // its id comes first there, with a string type code.
      g.Let(loop, a, "PQYAVCL(" + r + "^.dat)^.fir");
      g.Let(g.If(loop, "(" + a + "#NIL)&" + a + "^.yvx&CmpQY(" + a + "^.puc^.nam," + Q(TProtGen::Upper(ix->nam)) + ")&(" + a +
                           "^.puc^.fbt=" + Code(fbtLStr) + ")"),
            e, std::string(PView(c->poc->mrn)) + "(LPSS(" + a + "^.vax))");
    }
    g.Call(g.If(loop, e + "#NIL"), Sub(c) + ".ForwSettsIn(" + r + "^.dat)");
    // The chain is followed through prv, not nxt as in the entry loop of ForwSettsIn.
    g.Let(loop, r, r + "^.prv");
  }

  void Forw() {
    QYOPR* w = Body(Method("ForwSetts"), false);
    // Body returns the with node, whose owner is the procedure; adding the parameter after Body
    // makes it the second one, behind s.
    QYPRO* p = As<QYPRO>(w->own);
    g.Param(p, "w", "PQYWOS");
    g.Call(g.If(w, "(w^.vis.dat#NIL)&(w^.vis.dat^.typ=mvcAVCL)"), "ForwSettsIn(w^.vis.dat)");
  }

  void Register() {
    QYPRO* p = Method("RegClassQYFRE");
    p->kste |= 1u << proCLS;
    g.Param(p, "f", "PQYFRE");
    g.Param(p, "b", "L");
    const std::string var = g.cls + "PVCPBE";
    // A type that stands inside an oprWTH node has its variable declared beside that node instead
    // of beside the type.
    QYOPR* at = g.t->own && g.t->own->typ == oprWTH ? g.t->own : g.t;
    auto* d = As<QYDEC>(AOprDCL(g.m, at));
    d->pam = g.m;
    d->ktyp = pvtVAR;
    d->nam = BslStr(g.m, var);
    d->tps = BslStr(g.m, "PVCPBE");
    Incl(d->ste, oprCMP);
    if (InSet(g.t->ste, oprPBL)) Incl(d->ste, oprPBL);
    // The name has to be entered by hand, because the declaration is built as a node and not read
    // from source; the assignment to the variable below refers to it.
    if (g.m->nms) RegNameIn(g.m, g.m->nms, var.data(), static_cast<std::int32_t>(var.size()), d, PNMT_Var);
    const std::string vc = g.VName(), vp = g.VName();
    g.Var(p, vc, "PVCPBE", 0);
    g.Var(p, vp, "PQYCLP", 0);
    QYOPR* i = g.If(p, "b");
    g.Let(i, vc, "AddVCPBE(f," + Q(UpStr(g.cls)) + ")");
    QYOPR* j = g.If(i, vc + "#NIL");
    g.Let(j, var, vc);
    // Goes over all the numbered properties, not just props: a property without settings code
    // still has its number in the stream.
    for (QYCLP* c : g.Numbered(false)) {
      g.Let(j, vp, "AddPropVCPBE(" + vc + "," + Q(TProtGen::Name(c)) + "," + Code(c->fbt) + "," + std::to_string(c->nup) +
                       ")");
      if (g.x->nam == c) g.Call(j, "NamPropVCPBE(" + vc + "," + vp + ")");
      if (c->fbt == fbtNums || c->fbt == fbtBits) {
        std::string values;
        for (const std::string& v : TProtGen::Values(c)) values += (values.empty() ? "" : ",") + Q(v);
        // a set registers its element enumeration, as the toolkit's classes do
        const QYENU* e = TProtGen::Enum(c);
        g.Call(j, "AddEnumVCPBE(f," + vp + "," + Q(e ? PView(e->nam) : g.TypeName(c, true)) + ",[" + values + "])");
      }
      if (TProtGen::Loads(c)) {
        // The element class is registered first, as that call sets its PVCPBE variable, which the
        // list link then passes on.
        g.Call(j, Cls(c) + ".RegClassQYFRE(f,b)");
        if (List(c)) g.Call(j, "LstPropVCPBE(" + vp + "," + Cls(c) + "PVCPBE)");
      }
    }
  }
};

}  // namespace

void SettingsMethods(TProtGen& g) {
  Settings s{g, g.Numbered(true)};
  // Leaves before anything is generated, so the class gets neither settings routines nor a
  // registration, and typFPS stays unset.
  if (g.fixer && !g.SectionLine({3, 4})) {
    WarnBoxWyx("Нет подходящей секции (private или protected) для добавления полей"_w,
               std::string(PView(g.m->nam)) + "." + g.cls);
    return;
  }
  if (g.fixer) {
    g.Field({3, 4}, "FzProps", "NN", fbtLint);
    g.Field({3, 4}, "FxProps", "Pointer", 0);
  }
  const bool any = !g.Numbered(false).empty();
  if (!s.props.empty()) {
    // The set comparisons come first because they fill nsm, which NewIn and TransLoop put into
    // their text.
    for (QYCLP* c : s.props)
      if (c->fbt == fbtBits) s.SetCompare(c);
    s.FixIn();
    // The outer routines need the PropsFixer property and the two fields. With a stub alone the
    // inner ones are still made, so that an owning object can call them.
    if (g.fixer) s.Fix();
    s.NewIn();
    if (g.fixer) s.New();
    s.TransLoop();
    s.TransIn();
    if (g.fixer) s.Trans();
    s.ForwIn();
    if (g.fixer) s.Forw();
  }
  if (any) s.Register();
  Incl(g.t->kste, typFPS);
}
