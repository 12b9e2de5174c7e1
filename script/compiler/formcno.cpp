// Form class constructor and control fields (see formcno.h): Cno builds or
// checks Destroy, DoCreate and CreateNew and moves the declarations in front;
// Ruf declares a field per settings object with its CreateX statement and binds
// a SourceField setting through SetDataPointer.
#include "script/compiler/formcno.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/formgen.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/registry.h"
#include "script/core/scanopr.h"
#include "script/core/wyxlog.h"
#include "script/parser/genvel.h"

namespace {

// Gives a form class its constructor, destructor and creation procedure, then walks the settings
// tree to add a field, a creation statement and an optional data binding for its controls. Cno has
// to run before Ruf: it picks the procedure that later statements are appended to and the node
// that new fields go in front of, and both travel in the shared QYFRM. Ruf descends the tree
// through DoclTree, Docl makes the field and the CreateX call, and Source turns a dotted field
// path into a SetDataPointer call after it. Errors are logged and building goes on, so one bad
// control does not stop the others.
std::string Str(PSTR s) { return std::string(PView(s)); }
std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }
// Looks the name up in the class's own table only and gives nil when the class has no table yet.
// The name is expected in upper case, as the callers' "DESTROY" and "CREATENEW" are.
QYNME* Own(QYTYP* t, std::string_view up) { return t->nms ? t->nms->GetName(up) : nullptr; }
// The node type is checked before the cast, so an entry without a node, or with a node of another
// kind, gives nil.
QYPRO* Proc(QYNME* e) {
  auto* n = e && e->adx ? static_cast<QYOPR*>(e->adx) : nullptr;
  return n && (n->typ == oprPRO || n->typ == oprPRT) ? As<QYPRO>(n) : nullptr;
}

// Builds the constructor and control fields of one form class.
struct Gen {
  QYFRE* m;
  QYFRM& f;
  bool ok = true;

  std::string Who() const { return Str(m->nam) + "." + Str(f.cls->nam); }
  // Reports and clears ok without stopping, so the caller goes on and Cno returns false at the
  // end.
  void Error(const std::string& text) {
    LogWyx("Error * Cno(создание конструктора). ["_w + Who() + "] " + text);
    if (m->prg) ErrNamPRG(m->prg, Str(f.cls->nam), 0, "[" + text + "]");
    ok = false;
  }
  // A method of the class checked by its flags; nil (after the errors) when it does not qualify.
  QYPRO* Written(std::string_view up, std::string_view name, bool destructor) {
    // Nil has two meanings here: no such member, which is silent, or a member that fails a check,
    // which has been reported. Callers treat both alike and generate their own method, so after a
    // failed check only ok tells the difference.
    QYNME* e = Own(f.cls, up);
    if (!e) return nullptr;
    QYPRO* p = e->typ == PNMT_Proc ? Proc(e) : nullptr;
    const std::string n(name);
    if (!p) return Error(n + " не является процедурой ?!"_w), nullptr;
    if (!InSet(p->kste, proMET)) return Error(n + " не является методом ?!"_w), nullptr;
    if (destructor && !InSet(p->kste, proDES)) return Error(n + " не является деструктором ?!"_w), nullptr;
    if (!InSet(p->kste, proOVR)) return Error(n + " не override ?!"), nullptr;
    return p;
  }
  // A method node in front of the class's first member.
  QYPRO* Method(std::string_view name, std::initializer_list<QYPRC> flags) {
    // Since each new method goes in front of the first member, methods come out in reverse order
    // of creation: Destroy, DoCreate, CreateNew are made and the class then starts with CreateNew,
    // DoCreate, Destroy.
    QYOPR* p;
    if (f.cls->fir) {
      p = ForPRO(m, f.cls->fir, BslStr(m, name));
    } else {
      // ForPRO needs a node to insert before. An empty class has none, so the node is appended and
      // its owner, name table and name are filled in by hand.
      p = AddOPR(m, oprPRO, &f.cls->fir, false, &f.cls->lst);
      p->own = f.cls;
      As<QYPRO>(p)->nms = new TQYNam;
      As<QYPRO>(p)->nam = BslStr(m, name);
    }
    auto* pro = As<QYPRO>(p);
    for (QYPRC b : flags) pro->kste |= 1u << b;
    pro->cls = f.cls;
    // The name goes into the method's own table, not the class's. A method that must be found
    // through the class has to be registered there separately, as Constructor does for CreateNew.
    RegNameIn(m, pro->nms, name.data(), Len(name), pro, PNMT_SelfP);
    return pro;
  }
  // «inherited name[(args)]» appended to the procedure.
  QYOPR* Inherited(QYOPR* pro, std::string_view name, std::initializer_list<std::string_view> args = {}) {
    QYOPR* s = ConstrSMP(m, pro, true, nullptr);
    GvPut(m, s->cel, tyvINH, "inherited ");
    QYVEL* v = GvAdd(m, s->cel, tyvNAM, name);
    if (args.size()) {
      // The group follows the name as the next element, and GvNext chains the arguments inside it.
      // AOwner and Dummy give «inherited CreateNew(AOwner,Dummy)»; with no arguments the brackets
      // are left out.
      QYVEL* g = GvAdd(m, v, tyvCPC, "(");
      QYVEL* a = nullptr;
      for (std::string_view x : args) a = GvNext(m, g, a, tyvNAM, x);
    }
    return s;
  }
  // The method name must follow directly and is compared without regard to case; a bare
  // «inherited» does not count.
  static bool IsInheritedDestroy(const QYOPR* s) {
    const QYVEL* e = s->cel;
    return e && (e->typ == tyvINH || e->typ == tyvDTP) && e->nxt && e->nxt->typ == tyvNAM &&
           SameBufI(e->nxt->txt, static_cast<std::size_t>(e->nxt->szt), "DESTROY", 7);
  }

  // made stays nil when a written destructor is kept. MoveDeclarations relies on that to tell
  // generated methods from written ones.
  void Destroy(QYPRO*& made) {
    QYFCP* c = f.fcp;
    if (QYPRO* d = Written("DESTROY", "Destroy", true)) {
      c->fcx = d;
      // every statement is looked at: a clean-up before «inherited Destroy» is common
      for (QYOPR* s = d->fir; s; s = s->nxtO)
        if (s->typ == oprSMP && !IsOprOff(s) && IsInheritedDestroy(s)) c->fci = s;
      // Appended only when the scan found none, as a second call would destroy the inherited part
      // twice.
      if (!c->fci) c->fci = Inherited(d, "Destroy");
      return;
    }
    made = Method("Destroy", {proMET, proOVR, proDES});
    c->fcx = made;
    c->fci = Inherited(made, "Destroy");
  }
  void DoCreate(QYPRO*& made) {
    // Bit 4 marks a form built from a DFM setting. Without it there is no DoCreate, and Cno sends
    // the creation statements to CreateNew.
    if (!(f.fcp->fcf & 4u)) return;
    if (QYPRO* d = Written("DOCREATE", "DoCreate", false)) {
      f.fcp->fcr = d;
      return;
    }
    made = Method("DoCreate", {proMET, proOVR});
    // Only a generated DoCreate gets the InDoCreate call; a written one keeps its body as it
    // stands.
    QYOPR* s = ConstrSMP(m, made, true, BslStr(m, "InDoCreate"));
    (void)s;
    f.fcp->fcr = made;
  }
  void Constructor() {
    QYFCP* c = f.fcp;
    // The written constructor has to be looked up before the generated one takes over its name in
    // the class table.
    QYNME* e = Own(f.cls, "CREATENEW");
    if (e) {
      if (QYPRO* w = e->typ == PNMT_Proc ? Proc(e) : nullptr) {
        c->fcw = w;
        // The written CreateNew stays in the class as a hidden node and is kept in fcw, so its
        // statements remain reachable.
        Incl(w->ste, oprHID);
      } else {
        Error("CreateNew не является процедурой ?!"_w);
      }
    }
    QYPRO* k = Method("CreateNew", {proMET, proOVR, proCON});
    k->wsf = BslStr(m, "Self");
    k->tyr = f.cls->nam;
    if (!f.cls->nms) f.cls->nms = new TQYNam;
    if (QYNME* old = Own(f.cls, "CREATENEW")) {
      // The existing entry is pointed at the generated constructor, so a lookup of CREATENEW finds
      // the new one. If the entry was not a procedure, it is left alone and a second error is
      // added to the one above.
      if (c->fcw) old->typ = PNMT_Proc, old->adx = k;
      else Error("Нельзя создавать свой конструктор CreateNew"_w);
    } else {
      RegNameIn(m, f.cls->nms, "CreateNew", 9, k, PNMT_Proc);
    }
    c->fcn = k;
    // Control fields are inserted at this node, which puts them in front of the constructor.
    f.ins = k;
    // The parameters repeat those of the VCL's CreateNew, including the default of 0 for Dummy,
    // because an override must have the same parameter list as the method it overrides.
    AddParPRO(m, k, BslStr(m, "AOwner"), 0, BslStr(m, "TComponent"));
    QYPRA* dummy = AddParPRO(m, k, BslStr(m, "Dummy"), 0, BslStr(m, "Integer"));
    dummy->din = GvPut(m, NewVEL(m), tyvCNN, "0");
    Inherited(k, "CreateNew", {"AOwner", "Dummy"});
  }
  // Declarations in front of the methods, in their order, after a private section line.
  void MoveDeclarations(const std::vector<QYOPR*>& made) {
    auto generated = [&](const QYOPR* n) {
      for (const QYOPR* g : made)
        if (g == n) return true;
      return false;
    };
    // The walk runs backwards and each moved declaration becomes the new front, which keeps their
    // order: with A and B among the methods, B goes before CreateNew and then A before B. It ends
    // at the first generated method, since those stand at the head of the class.
    QYOPR* front = f.fcp->fcn;
    for (QYOPR* n = f.cls->lst; n && !generated(n);) {
      // Taken before the move, because MoveOPRBef relinks the node.
      QYOPR* prev = n->prvO;
      if (n->typ == oprDEC && !IsOprOff(n)) {
        MoveOPRBef(n, f.cls, front, true, true);
        front = n;
      }
      n = prev;
    }
    // Nothing was moved, so no section line is needed.
    if (front == f.fcp->fcn) return;
    QYOPR* sec = ForSMP(m, front, BslStr(m, "PRIVATE"));
    sec->vop = 3;
  }
};

// Source-field binding of one object.
struct Source {
  QYFRE* m;
  QYFRM& f;
  QYWOS* obj;
  std::string name;

  bool Fail(const std::string& text) {
    const std::string t = "[" + name + "].SetDataPointer: " + text;
    LogWyx("Error * Ruf. [" + Str(m->nam) + "." + Str(f.cls->nam) + "] " + t);
    if (m->prg) ErrModPRG(m->prg, m, obj->opr ? obj->opr->inl : 0, t);
    return false;
  }
  // «a.b.c»: the field F and the path as a value list.
  bool Path(std::string_view text, QYDEC*& field, QYVEL*& path) {
    // Each part is looked up in the table of the part before it. For REC.SUB.FLD, REC is found in
    // the form class, SUB in the record type of REC and FLD in the record type of SUB; FLD ends
    // the loop and becomes field. After a failure path may hold the parts read so far and must not
    // be used.
    TQYNam* table = f.cls->nms;
    std::string owner(PView(f.cls->nam));
    path = nullptr;
    QYVEL* last = nullptr;
    for (std::size_t start = 0;;) {
      const std::size_t dot = text.find('.', start);
      const std::string part(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
      QYNME* e = table ? table->GetName(part) : nullptr;
      const bool end = dot == std::string_view::npos;
      if (!e) return Fail((end ? "Не найдено SourceField-поле ["_w : "Не найдено поле ["_w) + part + "] у ["_w + owner + "]");
      if (e->typ != PNMT_Var && e->typ != PNMT_TypeS)
        return Fail((end ? "SourceField-поле ["_w : "Поле ["_w) + part + "] у ["_w + owner + "] оказалось не полем"_w);
      CompileNameX(e);
      auto* d = As<QYDEC>(static_cast<QYOPR*>(e->adx));
      // The first part starts the list; each later one adds a dot and a name, so the list reads as
      // the source expression does.
      last = path ? GvAdd(m, GvAdd(m, last, tyvFLD, "."), tyvNAM, part) : (path = GvPut(m, NewVEL(m), tyvNAM, part));
      if (end) {
        field = d;
        return true;
      }
      // Only a part with another one after it needs a record type. The last field may be of any
      // type, and Bind judges that by the control's class.
      if (!d->abt) return Fail("Поле ["_w + part + "] без дескриптора"_w);
      if (d->abt->typ != oprTYP) return Fail("Поле ["_w + part + "] обладает не record-дескриптором"_w);
      auto* t = As<QYTYP>(d->abt);
      // A name of kind PNMT_TypeS whose type is not a class keeps its members in the table of the
      // attached QYREX; otherwise the type's own table is used.
      table = e->typ == PNMT_TypeS && t->ctr && !InSet(t->kste, typCLS) ? static_cast<QYREX*>(t->ctr)->nms : t->nms;
      owner = part;
      start = dot + 1;
    }
  }
  static std::int32_t Size(const QYDEC* d) {
    // A string takes one byte more than its length, so 20 gives 21. Other fields use their
    // explicit size when it is above zero, else the size of their basic type, such as 4 for
    // fbtLint.
    return d->fbt == fbtStrn ? d->zsv + 1 : d->zsv > 0 ? d->zsv : FbtSize(d->fbt);
  }
  // «<obj>[.sub].SetDataPointer(args)» appended to the creation procedure; args
  // are built after the group element.
  QYVEL* Call(std::string_view sub) {
    // Goes to the same procedure as the CreateX statement. Docl adds that one first, so the
    // control exists when SetDataPointer runs.
    QYOPR* s = ConstrSMP(m, f.cre, true, BslStr(m, name));
    QYVEL* v = s->cel;
    if (!sub.empty()) v = GvAdd(m, GvAdd(m, v, tyvFLD, "."), tyvNAM, sub);
    return GvAdd(m, GvAdd(m, GvAdd(m, v, tyvFLD, "."), tyvNAM, "SetDataPointer"), tyvCPC, "(");
  }
  QYVEL* Addr(QYVEL* group, QYVEL* after, const QYVEL* path) {
    // With after nil the address is the first argument, otherwise a comma precedes it. The bracket
    // group is returned because it is the last element so far, and the next comma has to follow
    // it.
    QYVEL* a = after ? AppVELStf(GvComma(m, after), 1) : SubVEL(group, tyvSTF);
    a->tst = 1;
    QYVEL* g = GvAdd(m, a, tyvCPC, "(");
    // The path is copied, since Bind keeps the original on the object and may need it for SizeOf
    // as well as Addr.
    SubVELsCopy(g, path);
    return g;
  }
  void EditForm(std::string_view sub, const QYDEC* d, const QYVEL* path) {
    // Yields the four-argument form: a fbtLint field at REC.SUB.FLD gives
    // SetDataPointer(fbt_Lint,4,Addr(REC.SUB.FLD),NIL).
    QYVEL* g = Call(sub);
    std::string fbt(FbtToConstS(d->fbt).view());
    for (char& c : fbt)
      if (c == '_') c = '\x96';  // the target text's '_' (the writer drops a plain one)
    QYVEL* a = GvPut(m, SubVEL(g, tyvNAM), tyvNAM, fbt);
    a = GvAdd(m, GvComma(m, a), tyvCNN, std::to_string(Size(d)));
    a = Addr(g, a, path);
    GvAdd(m, GvComma(m, a), tyvNAM, "NIL");
  }
  bool Bind(std::string_view value) {
    const std::string v = UpStr(value);
    const std::string cls = obj->prn ? Str(obj->prn) : "";
    QYDEC* d = nullptr;
    QYVEL* path = nullptr;
    if (cls == "TWDATEINTERVALEDIT") {
      // An interval edit holds two dates and so needs two paths around a comma; a missing comma or
      // an empty side is an error.
      const std::size_t comma = v.rfind(',');
      if (comma == std::string::npos || comma == 0 || comma + 1 == v.size())
        return Fail("Для TWDateIntervalEdit-поля ["_w + name + "] не хватает двух источников"_w);
      QYDEC* b = nullptr;
      QYVEL* pb = nullptr;
      // Both paths are resolved before any statement is made, so a fault in the second leaves no
      // half-bound control.
      if (!Path(v.substr(0, comma), d, path) || !Path(v.substr(comma + 1), b, pb)) return false;
      EditForm({}, d, path);
      EditForm("RDate", b, pb);
      return true;
    }
    if (!Path(v, d, path)) return false;
    obj->sof = path;
    // Radio groups and combo boxes store one enum value, a check list box stores a set of them.
    // The field must therefore be declared through the enum for the first two and through its
    // bitset for the third; each mismatch has its own message.
    const bool enumClass = cls == "TWRADIOGROUP" || cls == "TWCOMBOBOX";
    if (enumClass || cls == "TWCHECKLISTBOX") {
      const std::string fn(PView(d->nam));
      if (!d->abt) return Fail("SourceField-поле ["_w + fn + "] без enum-дескриптора"_w);
      if (d->abt->typ != oprENU) return Fail("SourceField-поле ["_w + fn + "] обладает не enum-дескриптором"_w);
      auto* e = As<QYENU>(d->abt);
      const bool bySet = d->anm && d->anm->typ == PNMT_Bits;
      const std::string en(PView(e->nam)), bs = e->bts ? Str(e->bts) : "";
      if (enumClass && bySet)
        return Fail("вместо enum ["_w + en + "] используется его bitset ["_w + bs + "], SourceField-поле ["_w + fn + "]");
      if (!enumClass && !e->bts) return Fail("enum-тип ["_w + en + "] не обладает bitset, SourceField-поле ["_w + fn + "]");
      if (!enumClass && !bySet)
        return Fail("вместо bitset ["_w + bs + "] используется его enum ["_w + en + "], SourceField-поле ["_w + fn + "]");
      // The enum's header variable is passed by address as the last argument. Its name is taken
      // from the enum's declaration when there is one, otherwise built: an enum Color gives
      // HdrColor.
      const std::string hdr = e->dhd ? Str(As<QYDEC>(e->dhd)->nam) : "Hdr" + en;
      QYVEL* g = Call({});
      QYVEL* a = nullptr;
      if (!enumClass) {
        a = SubVEL(g, tyvSTF);
        a->tst = 5;  // SizeOf(path)
        SubVELsCopy(GvAdd(m, a, tyvCPC, "("), path);
        // Steps from SizeOf to its bracket group, so that the comma for the next argument comes
        // after the whole call.
        a = a->nxt;
      }
      a = Addr(g, a, path);
      a = GvAdd(m, GvComma(m, a), tyvNAM, "NIL");
      QYVEL* h = GvPut(m, NewVEL(m), tyvNAM, hdr);
      Addr(g, a, h);
      return true;
    }
    for (std::string_view c : {"TWEDIT", "TCLEAREDIT", "TWGUIDER", "TWCHECKBOX", "TWTIMER", "TWDATEEDIT"})
      if (cls == c) {
        EditForm({}, d, path);
        return true;
      }
    return Fail("Не реализован алгоритм для SourceField-поля объекта "_w + cls);
  }
};

// The name Docl returns is the parent of the objects nested one level down, while top-level
// objects are given Self. A skipped node takes its nested objects with it, and the walk ends
// beyond kWyxMaxNest levels.
void DoclTree(QYFRE* m, QYOPR* first, const std::string& parent, bool top, QYFRM& f, QYOPR* settings, int depth) {
  if (depth > kWyxMaxNest) return;
  for (QYOPR* n = first; n; n = n->nxtO) {
    if (n->typ != oprWTH || IsOprOff(n) || !InSet(As<QYWTH>(n)->kste, wthWOS)) continue;
    auto* obj = static_cast<QYWOS*>(As<QYWTH>(n)->ext);
    if (!obj || obj->ypr) continue;
    const std::string name = Docl(m, obj, parent, top, f, settings);
    DoclTree(m, As<QYWTH>(n)->fir, name, false, f, settings, depth + 1);
  }
}

}  // namespace

bool Cno(QYFRE* m, QYFRM& f) {
  Gen g{m, f};
  QYPRO *destroy = nullptr, *doCreate = nullptr;
  // The order matters: each made method goes to the head of the class, so CreateNew, made last,
  // ends up first. The declarations can move only then, as they are placed in front of it.
  g.Destroy(destroy);
  g.DoCreate(doCreate);
  g.Constructor();
  g.MoveDeclarations({destroy, doCreate, f.fcp->fcn});
  // Chosen after both steps, because fcr and fcn are set by them.
  f.cre = (f.fcp->fcf & 4u) ? f.fcp->fcr : f.fcp->fcn;
  return g.ok;
}

// Relies on f.cre and f.ins as Cno left them.
void Ruf(QYFRE* m, QYOPR* settings, QYFRM& f) { DoclTree(m, As<QYTYP>(settings)->fir, "Self", true, f, settings, 0); }

std::string Docl(QYFRE* m, QYWOS* obj, const std::string& parent, bool top, QYFRM& f, QYOPR* settings) {
  // An object may be written in several blocks. They share one root, and the mark set on it makes
  // later blocks return the name without a second field.
  obj = RootWOS(obj);
  const std::string name(PView(obj->nam));
  if (InSet(obj->ste, wosDOPL)) return name;
  Incl(obj->ste, wosDOPL);
  const std::string caption = Str(m->nam) + "." + Str(f.cls->nam);
  if (!obj->cvl) {
    WarnBoxWyx("Ruf.Docl. Не определен VCL-класс у ["_w + name + "]", caption);
    return name;
  }
  const std::string cls(PView(As<QYTYP>(obj->cvl)->nam));
  QYOPR* event = nullptr;
  if (!f.cls->nms) f.cls->nms = new TQYNam;
  if (QYNME* e = Own(f.cls, name)) {
    // Any member other than a procedure keeps the name, and the control gets no field. A procedure
    // named after the control is taken as its event procedure instead.
    if (e->typ != PNMT_Proc) {
      InfoBoxWyx("[" + Str(As<QYTYP>(settings)->nam) + "].[" + name + "]<" + cls + "> уже есть "_w +
                     std::string(PnmtText(e->typ)) + " ...",
                 caption);
      return name;
    }
    event = static_cast<QYOPR*>(e->adx);
    // The node is read from the entry before the name is dropped. Dropping it frees the name for
    // the field, and the procedure is hidden but stays linked to the field through fop, where the
    // event step finds it.
    f.cls->nms->DropName(e->nam);
    if (event) Incl(event->ste, oprHID);
  }
  QYDEC* d = GenVar(m, f, name, cls);
  d->fos = obj;
  d->fop = event;
  QYOPR* mv = ConstrMOV(m, f.cre, true, tyvNAM, d->nam);
  if (mv) {
    QYVEL* v = GvPut(m, mv->cel, tyvNAM, cls);
    // An object BT nested in PN gives BT := TWBUTTON.CreateX('BT',Self,PN,'',''); at the top level
    // the third argument is Self.
    QYVEL* g = GvAdd(m, GvAdd(m, GvAdd(m, v, tyvFLD, "."), tyvNAM, "CreateX"), tyvCPC, "(");
    QYVEL* a = GvNext(m, g, nullptr, tyvSTR, name);
    a = GvNext(m, g, a, tyvNAM, "Self");
    a = GvNext(m, g, a, tyvNAM, parent);
    a = GvNext(m, g, a, tyvSTR, "");
    GvNext(m, g, a, tyvSTR, "");
  }
  if (!top) Incl(obj->ste, wosNPR);
  if (obj->vis.typ == mvcAVCL && obj->vis.dat)
    for (const TQYPVCL* v = static_cast<TQYAVCL*>(obj->vis.dat)->fir; v; v = v->nxt)
      if (v->yvx && v->puc && v->puc->fbt == fbtLStr && v->puc->poc && PView(v->puc->poc->nao) == "SOURCEFIELD") {
        Source s{m, f, obj, name};
        s.Bind(std::string_view(v->vax ? v->vax : "", static_cast<std::size_t>(v->vaz)));
        break;
      }
  return name;
}
