// Data sources of a form class (see formsrc.h).
#include "script/compiler/formsrc.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/compiler/fos.h"
#include "script/compiler/formgen.h"
#include "script/compiler/formtext.h"
#include "script/compiler/nitrec.h"
#include "script/compiler/typy.h"
#include "script/core/builders.h"
#include "script/core/chain.h"
#include "script/core/cis.h"
#include "script/core/datadesc.h"
#include "script/core/names.h"
#include "script/core/pastext.h"
#include "script/core/program.h"
#include "script/core/registry.h"
#include "script/core/scanopr.h"
#include "script/core/wyxlog.h"

namespace {

// Generates the fields, methods and statements that open, bind and close the data sources of a
// form class. Run hands each open of the class body to Open, which makes the handle field and its
// OpenClose method, then goes on to Bound for a source with a control or to Autonomous for the
// form's own record; a handle without a control gets a grid. The innermost if of the opening
// branch passes from step to step as guard, so later statements run only after earlier ones
// succeeded. close_ marks the front of the closing statements, so sources close in reverse order
// of opening.
constexpr std::int32_t kSelfN = 27;  // "Self" in a class's table
constexpr std::int32_t kSysC = 36;   // a system name without a node
constexpr std::string_view kCrLf = "\r\n";

std::string Str(PSTR s) { return std::string(PView(s)); }

// The type name of a source's records: the record its structure generated
// (the first generated declaration of the record extension), else the type.
std::string RecordName(const QYOPR* type) {
  const auto* t = As<QYTYP>(type);
  // Classes and types marked typFOS keep their own name even when they have an extension.
  if (t->ctr && !InSet(t->kste, typCLS) && !InSet(t->kste, typFOS))
    if (const QYOPR* first = static_cast<const QYREX*>(t->ctr)->gdf; first && first->typ == oprDEC)
      return Str(As<QYDEC>(first)->nam);
  return Str(t->nam);
}

// Builds the data sources of one form class.
class Sources {
 public:
  Sources(QYFRE* m, QYFRM& f) : m_(m), f_(f), g_{m}, close_(f.fcp->fci) {}
  bool Run();

 private:
  bool Defined(QYOPN* o);
  bool Open(QYOPN* o);
  void Merge(QYOPN* o, QYOPN* first);
  QYOPR* OpenClose(QYOPN* o, const std::string& h, QYDEC* c);
  void Closing(QYOPN* o, QYOPR* node);
  void Bound(QYOPN* o, const std::string& h, QYDEC* c, QYOPR* guard);
  bool Autonomous(QYOPN* o, const std::string& h, QYOPR* guard);
  void Guider(QYOPN* o, QYDEC* c);
  std::string Terms(QYOPR* record, const std::string& prefix, const std::string& path, std::string& sep, int depth);
  bool AutoGrid(QYOPN* o);
  bool Columns(QYOPN* o, QYDEC* c);
  void ColumnFields(QYOPR* record, const std::string& prefix, const std::set<std::string>& names,
                    std::int64_t& order, std::int32_t& key, QYFRE* settings, const QYWOS* list, int depth);
  void Warn(const std::string& text) const { WarnBoxWyx(text + std::string(kWyxBoxEnd), FormCaption(m_, f_.cls)); }
  QYDEC* Field(std::string_view name, std::string_view type, std::uint8_t fbt = 0) {
    QYDEC* d = GenVar(m_, f_, name, type, fbt);
    // Remembered because Run puts the PUBLIC section mark in front of the first field made here.
    if (!first_) first_ = d;
    return d;
  }
  std::string Conn(const QYOPN* o) const;

  QYFRE* m_;
  QYFRM& f_;
  FormText g_;
  QYOPR* close_;           // closing statements go in front of it
  QYOPR* first_ = nullptr;  // the first declaration made here
  std::set<const QYOPN*> typed_;
};

std::string Sources::Conn(const QYOPN* o) const {
  std::string t;
  if (o->nhd) VelToPas(m_, o->nhd, false, t, 0);
  return t;
}

// The source's structure, bound once.
bool Sources::Defined(QYOPN* o) {
  // The attempt is recorded before it is made, so a failed binding is not repeated; later calls
  // only look at rct.
  if (typed_.insert(o).second && !o->rct) TypsOPN(o);
  return o->rct && o->rct->typ == oprTYP;
}

bool Sources::Run() {
  QYFCP* c = f_.fcp;
  if (!c->fcc) c->fcc = NewRec<QYCTB>(m_);  // generated controls go there
  if (c->fcs) {
    std::string type = Str(As<QYTYP>(c->fcs)->nam);
    c->fcq = Field("FRec", type);
    As<QYDEC>(c->fcq)->abt = c->fcs;
    // Generates controls for the fields of the form's record; a refusal ends the whole step before
    // any source is opened.
    if (!NitRec(m_, f_.cls, c->fcc, c->fcs, "", "", c->fcf & 2u)) return false;
  }
  // Collected first, because Open moves nodes out of the class body and adds new ones, which would
  // upset a walk along nxtO.
  std::vector<QYOPN*> opens;
  for (QYOPR* n = f_.cls->fir; n; n = n->nxtO)
    if (n->typ == oprOPN && !IsOprOff(n)) opens.push_back(As<QYOPN>(n));
  bool ok = true;
  for (QYOPN* o : opens)
    if (!Open(o)) {
      ok = false;
      break;
    }
  // Reached after a failed open too, so the fields made until then still get their section mark.
  QYOPR* front = first_ ? first_ : c->fcn;
  if (front) ForSMP(m_, front, BslStr(m_, "PUBLIC"))->vop = 5;
  return ok;
}

bool Sources::Open(QYOPN* o) {
  // «doplNoSeekOne» ends the option list
  QYVEL* opt = NewVELNam(m_, "doplNoSeekOne");
  // An open without options gets this one as its whole list; otherwise a comma has to come
  // between.
  if (!o->ssfL) {
    o->ssfL = opt;
  } else {
    AppVELComma(o->ssfL, opt);
  }
  QYFCP* fcp = f_.fcp;
  const bool fresh = fcp->fcf & 2u;
  const std::string hnd = Str(o->hnd);
  QYNME* e = f_.cls->nms ? f_.cls->nms->GetName(UpStr(hnd)) : nullptr;
  QYDEC* c = nullptr;
  // The handle names a variable of the class: that is the control the source feeds, and its
  // missing grid columns are added before the source is set up.
  if (e && e->typ == PNMT_Var) {
    c = As<QYDEC>(static_cast<QYOPR*>(e->adx));
    if (!Columns(o, c)) return false;
  } else if ((e && e->typ == kSelfN) || (!e && SameKWS(hnd, "SELF"))) {
    if (!Defined(o)) return false;
    if (!NitRec(m_, f_.cls, fcp->fcc, o->rct, "", "", fresh)) return false;
    if (o->nhd) {
      g_.Stmt(f_.cre, "RegWindow(" + Conn(o) + ")");
      g_.Move(f_.cre, "HandleDB", Conn(o));
    } else {
      Warn("Не определена рукоятка источника автономной записи."_w);
    }
    Incl(o->kste, opnKEY);
  } else if (e) {
    // On a fresh form the name may belong to something that is no variable, and a grid is made
    // anyway; on an existing form this is reported and the open skipped without failing the step.
    if (fresh) return AutoGrid(o);
    Warn("Источнику ["_w + hnd + "] соответствует не декларация, а "_w + std::string(PnmtText(e->typ)));
    return true;
  } else {
    if (!AutoGrid(o)) return false;
    // On an existing form the new grid is a surprise to the user, so a note goes into the
    // program's information text; a fresh form gets it silently.
    if (!fresh && m_->prg) {
      m_->prg->inf += "\x01Источнику  ["_w + hnd + "] не соответствует"_w + " ни один элемент управления,"_w +
                      " поэтому для него создан Grid на форме ["_w + FormCaption(m_, f_.cls) + "].";
      Incl(m_->prg->fpr, fprONW);
    }
    return true;
  }
  // A handle Orders gives FOrdersDataHandle, and the names FOrdersDataHandleOpenResult and
  // FOrdersDataHandleOpenClose are built on it.
  const std::string h = "F" + hnd + "DataHandle";
  const std::string up = UpStr(h);
  // The handle is already known, so this is a second open of it. It is merged only if the first
  // one owns a handle field generated here; no second field or method is made.
  if (QYNME* known = f_.cls->nms->GetName(up)) {
    auto* first = known->typ == PNMT_HDsrc ? static_cast<QYOPN*>(known->adx) : nullptr;
    if (first && first->dch && InDec(As<QYDEC>(first->dch)->kste, decRDV)) Merge(o, first);
    return true;
  }
  RegNameIn(m_, f_.cls->nms, h.data(), static_cast<std::int32_t>(h.size()), o, PNMT_HDsrc);
  // From here on the open refers to the generated field; the written handle was saved in hnd above
  // for the lookups.
  o->hnd = BsoStr(m_, h);
  QYDEC* d = Field(h, "BDSK");
  d->kste |= std::uint64_t{1} << decSRD | std::uint64_t{1} << decRDV;
  SetRobDEC(d, o, 4);
  o->dch = d;
  o->dco = Field(h + "OpenResult", "Boolean", fbtBool);
  if (o->mpp) o->dcp = Field(h + "ParamsResult", "Boolean", fbtBool);
  auto* panel = c && c->fos ? static_cast<QYWOS*>(c->fos)->crd : nullptr;
  auto* panelMethod = panel ? static_cast<QYOPR*>(As<QYDEC>(panel)->oba) : nullptr;
  QYOPR* guard = OpenClose(o, h, c);
  // A control on a panel that has its own method is opened and closed from the front of that
  // method, which passes its y on. Other sources get a string field holding a copy of their select
  // text, filled in the creation procedure.
  if (panelMethod && InSet(o->kste, opnVIP)) {
    auto* pm = As<QYPRO>(panelMethod);
    g_.Stmt(pm, h + "OpenClose(y)", true, pm->fir);
  } else {
    Field(h + "CopySelect", "", fbtLStr);
    o->vso = BsoStr(m_, h + "CopySelect");
    g_.Move(f_.cre, h + "CopySelect", "Select" + Str(o->src));
  }
  const std::string closing = h + "OpenClose(False)";
  // The call goes in front of the earlier closing statements and becomes the new front: after
  // opening A and then B, B closes before A. The first one, with no closing point known, goes into
  // fcx.
  close_ = close_ ? g_.Stmt(nullptr, closing, true, close_) : g_.Stmt(f_.fcp->fcx, closing);
  if (!c) return Autonomous(o, h, guard);
  Bound(o, h, c, guard);
  return true;
}

// A second open of a handle: the first takes its source; its own statements
// run at the end of the creation procedure and at the closing point.
void Sources::Merge(QYOPN* o, QYOPN* first) {
  first->src = o->src;
  o->dch = first->dch;
  if (o->mop) {
    MoveOPR(o->mop, f_.cre, true, true);
    Incl(o->mop->ste, oprHID);
  }
  MoveOPR(o, f_.cre, true, true);
  Incl(o->ste, oprHID);
  // The closing node of the merged open becomes the new front, so sources handled later close
  // before it.
  Closing(o, close_);
  if (o->cls) {
    Incl(o->cls->ste, oprHID);
    close_ = o->cls;
  }
}

// «<H>OpenClose(y)»: opens (and checks the parameters) or closes the source;
// returns the innermost if of the opening branch. Without a control the
// statements that would name it are left out.
QYOPR* Sources::OpenClose(QYOPN* o, const std::string& h, QYDEC* c) {
  QYPRO* p = GenMethod(m_, f_, h + "OpenClose", false);
  AddParPRO(m_, p, BslStr(m_, "y"), 0, BslStr(m_, "L"));
  QYOPR* branch = g_.If(p, "y");
  if (o->mop) MoveOPR(o->mop, branch, true, true);  // the open's own assignment, compiled with it
  MoveOPR(o, branch, true, true);
  Incl(o->kste, opnCDO);
  // The open stores its outcome in OpenResult, and what uses the source goes inside this if. With
  // parameters a second if on ParamsResult is nested in it, and that one is returned.
  QYOPR* guard = g_.If(branch, h + "OpenResult");
  if (o->mpp) {
    g_.Take(guard, o->mpp);
    Incl(o->kste, opnMPS);
    guard = g_.If(guard, h + "ParamsResult");
  }
  const std::string ctl = c ? Str(c->nam) : "";
  // The moves with a final false form the closing side. OpenResult takes over the control's SrcO
  // flag, SrcO is cleared, the source is closed, OpenResult is reset, and the control lets go of
  // the source last.
  if (c) g_.Move(branch, h + "OpenResult", ctl + ".SrcO", false);
  if (c) g_.Move(branch, ctl + ".SrcO", "False", false);
  QYOPR* reset = g_.Move(branch, h + "OpenResult", "False", false);
  // The closing node has to stand before the reset, while OpenResult still tells whether the
  // source was open.
  Closing(o, reset);
  if (o->cls) Excl(o->cls->ste, oprHID);
  if (c) g_.Move(branch, ctl + ".Source", "NIL", false);
  return guard;
}

// The open's closing node in front of node; the parser makes none for an open
// of a class body, and a source left open would never be closed.
void Sources::Closing(QYOPN* o, QYOPR* node) {
  if (!o->cls) {
    QYOPR* last = node;
    GetOpenOPX(m_, last, o);
  }
  if (o->cls) MoveOprFor(node, o->cls);
}

void Sources::Bound(QYOPN* o, const std::string& h, QYDEC* c, QYOPR* guard) {
  const std::string ctl = Str(c->nam);
  // These run in the guard, so the control receives the address of the handle only after a
  // successful open.
  g_.Move(guard, ctl + ".SrcO", h + "OpenResult");
  g_.Move(guard, ctl + ".Source", "Addr(" + h + ")");
  // The copied select text is preferred when Open made one; otherwise the source's own Select name
  // is used.
  if (InSet(o->kste, opnMDZ)) g_.Move(guard, ctl + ".Select", o->vso ? Str(o->vso) : "Select" + Str(o->src));
  if (InSet(o->kste, opnADH)) {
    if (Defined(o)) Guider(o, c);
    else Warn("Неудача определения структуры справочника."_w);
  }
  // Keeps the open, its control and the guard together in the frame's list, so another step can
  // add statements to the same guarded place.
  auto* s = NewRec<QYDSR>(m_);
  s->opn = o;
  s->ctd = c;
  s->grd = guard;
  auto* fir = static_cast<QYDSR*>(f_.fcp->fsf);
  auto* lst = static_cast<QYDSR*>(f_.fcp->fsl);
  // Append works on typed pointers, so the list ends are taken into locals and written back
  // afterwards.
  Append(fir, lst, s);
  f_.fcp->fsf = fir;
  f_.fcp->fsl = lst;
}

// The constructor a lookup form is shown with.
void Sources::Guider(QYOPN* o, QYDEC* c) {
  QYPRO* p = GenMethodAt(m_, f_, f_.cre, "CreateShowGuider", {proMET, proCON});
  p->tyr = f_.cls->nam;
  if (!c) return;  // the automatic grid's: declared only
  // The calls generated in formlook.cpp pass their arguments in this order: the calling form, the
  // current key, the address of the record and the address of the flag.
  AddParPRO(m_, p, BslStr(m_, "f"), 0, BslStr(m_, "TWForm"));
  AddParPRO(m_, p, BslStr(m_, "ky"), fbtInt8, nullptr);
  AddParPRO(m_, p, BslStr(m_, "rc"), 0, BsoStr(m_, RecordName(o->rct)));
  AddParPRO(m_, p, BslStr(m_, "y"), 0, BslStr(m_, "PLO"));
  const std::string ctl = Str(c->nam);
  g_.Move(p, "ParentWnd", "f");
  g_.Stmt(p, "CreateNew(f)");
  g_.Stmt(p, ctl + ".InputKey(ky)");
  // The caller's addresses are handed to the control; after ShowModal the caller reads the record
  // and the flag from its own variables.
  g_.Move(p, ctl + ".SelectedRec", "rc");
  g_.Move(p, ctl + ".SelectedFlg", "y");
  g_.Stmt(p, ctl + ".NewFrame");
}

bool Sources::Autonomous(QYOPN* o, const std::string& h, QYOPR* guard) {
  QYFCP* fcp = f_.fcp;
  fcp->fcb = Field("FBegTraResult", "Boolean", fbtBool);
  if (!o->nhd) {
    Warn("Не определена рукоятка источника автономной записи."_w);
    // Without a connection the source stays opened but gets no transaction or record; the form is
    // still built.
    return true;
  }
  const std::string conn = Conn(o);
  g_.Move(guard, "FBegTraResult", "BeginTransactionAUT(" + conn + ")");
  guard = g_.If(guard, "FBegTraResult");
  // The commit is made only if the transaction was begun. It is placed before the OpenClose(False)
  // call and becomes the new front, so the work is committed while the source is still open.
  QYOPR* commit = g_.If(nullptr, "FBegTraResult", true, close_);
  g_.Stmt(commit, "CommitTransactionNyr(" + conn + ")");
  close_ = commit;
  if (!Defined(o)) {
    Warn("Неудача определения структуры автономной записи."_w);
    return true;
  }
  auto* s = As<QYTYP>(o->rct);
  if (!NitAffordable(m_, f_.cls, s)) return false;  // for the update terms
  const std::string alias = o->dda ? Str(o->dda->nam) : "";
  const std::string key = "KeySelect" + alias;
  RegNameIn(m_, f_.cls->nms, key.data(), static_cast<std::int32_t>(key.size()), nullptr, kSysC);
  // Marks the form as having an autonomous record; Guiders in formlook.cpp does nothing while this
  // is null.
  fcp->fck = s;
  QYNME* rec = f_.cls->nms->GetName("FREC");
  // Run may already have declared FRec for the form's record, and a second field of that name must
  // not be made.
  fcp->fcq = rec && rec->typ == PNMT_Var ? static_cast<QYOPR*>(rec->adx) : Field("FRec", RecordName(s));
  // FKern has the type of the structure itself, while FRec has the record type generated for it.
  // The key and the update values come from FKern, and fetches fill FRec.
  fcp->fcz = Field("FKern", Str(s->nam));
  As<QYDEC>(fcp->fcz)->abt = s;
  g_.Move(guard, "CoRecord", "Addr(FRec)");
  g_.Move(guard, "KrRecord", "Addr(FKern)");
  if (s->epk) {
    std::string k;
    VelToPas(m_, s->epk, false, k, 0);
    const std::string kt = "FKern." + k;
    const std::string table = o->dda && o->dda->tbl ? Str(o->dda->tbl->nam) : Str(s->nam);
    const std::string pk = Str(s->pkn);
    // The opening branch first creates the row: a fresh key goes into FKern and is inserted alone.
    // For table T with key Id and value 7 the texts are «insert into T (Id) values (7)», «update T
    // set » and « where Id=7».
    g_.Move(guard, kt, "AvtPrimaryKey");
    // the key goes in as a number; the texts are joined at run time, never cut
    guard = g_.If(guard, "SqlNyr(" + conn + ", \"insert into " + table + " (" + pk + ") values (\"+BZStrI8(" + kt +
                             ")+\")\")");
    // Both halves of the update text have to be set before UpdateRecord is called below, because
    // its body joins them around the field terms.
    g_.Move(guard, "UpdateBeg", "\"update " + table + " set \"");
    g_.Move(guard, "UpdateEnd", "\" where " + pk + "=\"+BZStrI8(" + kt + ")");
    guard = g_.If(guard, "UpdateRecord");
    // The key becomes the parameter of the source, so the fetch that follows finds the row just
    // inserted.
    guard = g_.If(guard, "SetPrmNyr(" + h + ", BZStrI8(" + kt + "))");
  } else {
    Warn("Нет первичного ключа структуры ["_w + Str(s->nam) + "]," +
         " поэтому полноценной автономной записи не получится"_w);
  }
  guard = g_.If(guard, "FirstFromCursorNyr(" + h + ", FRec)");
  // From now on the creation procedure continues inside the innermost if, so statements added
  // through f_.cre by later sources and steps run only when the row has been fetched.
  f_.cre = guard;
  QYPRO* load = GenMethodAt(m_, f_, fcp->fcx, "LoadFields", {proMET, proOVR});
  g_.Stmt(load, "FirstFromCursorNyr(" + h + ", FRec)");
  auto function = [&](std::string_view name) {
    QYPRO* p = GenMethodAt(m_, f_, fcp->fcx, name, {proFUN, proMET, proOVR});
    p->tyr = BslStr(m_, "L");
    // A function made here has no parsed header, so its Result has to be registered by hand for
    // the assignment in its body to resolve.
    RegNameIn(m_, p->nms, "Result", 6, p, PNMT_PrcR);
    return p;
  };
  // made in reverse: each goes right after the destructor
  std::string sep;
  const std::string terms = Terms(s, "", "", sep, 0);
  g_.Move(function("UpdateRecord"), "Result", "SqlNyr(" + conn + ", UpdateBeg + " + terms + "UpdateEnd)");
  QYPRO* loader = function("LoaderRecord");
  g_.Move(loader, "Result", "FirstFromCursorNyr(" + h + ", FRec)");
  // FKern is refreshed from FRec only after a successful fetch; a failed one leaves the old values
  // in place.
  g_.Stmt(g_.If(loader, "Result"), "extractKern" + Str(s->nam) + "(FRec, FKern)");
  return true;
}

// The update's field terms «'<sep><prefix><name>=' + <Fn>(FKern.<path><name>) + ».
std::string Sources::Terms(QYOPR* record, const std::string& prefix, const std::string& path, std::string& sep,
                           int depth) {
  std::string out;
  if (depth > kNitNestMax) return out;  // a record that holds itself
  for (QYOPR* n = As<QYTYP>(record)->fir; n; n = n->nxtO) {
    if (n->typ != oprDEC || IsOprOff(n)) continue;
    auto* d = As<QYDEC>(n);
    // A simple key field is not updated; it identifies the row in the where part.
    if (InDec(d->kste, decPMK) && d->fbt) continue;
    const std::string name = TargetName(PView(d->nam));
    if (!d->fbt) {
      if (d->abt && d->abt->typ == oprTYP && !InSet(As<QYTYP>(d->abt)->kste, typCLS))
        out += Terms(d->abt, prefix + name + "_", path + name + ".", sep, depth + 1);
      else if (d->abt && d->abt->typ == oprENU)
        sep = ",";
      continue;
    }
    const char* fn = nullptr;
    switch (d->fbt) {
      case fbtByte: case fbtWord: case fbtIntr: case fbtLint: case fbtInt8: fn = "IntSQL"; break;
      case fbtStrn: fn = "StrnSQL"; break;
      case fbtBool: fn = "BoolSQL"; break;
      case fbtSing: case fbtDoub: fn = "RealSQL"; break;
      case fbtDate: fn = "DateSQL"; break;
      case fbtTime: fn = "TimeSQL"; break;
      case fbtDaTi: fn = "DaTiSQL"; break;
      case fbtChar: case fbtMemo: case fbtBlob: continue;
      case fbtNums: case fbtBits: sep = ","; continue;
      default: {
        std::string id;
        FbtToStr(d->fbt, id);
        WarnBoxWyx(id + " не поддерживается"_w + std::string(kWyxBoxEnd) + "Sur.Upd" + std::string(kWyxBoxEnd),
                   FormCaption(m_, f_.cls) + "." + name);
        // An unsupported type is reported and left out of the update; the remaining fields still
        // get their terms.
        continue;
      }
    }
    // sep is shared by reference with the nested levels, so the comma carries on across records:
    // the first term starts «A=», the next «,B=».
    out += "\"" + sep + prefix + name + "=\" + " + fn + "(FKern." + path + name + ") + ";
    sep = ",";
  }
  return out;
}

bool Sources::AutoGrid(QYOPN* o) {
  if (!Defined(o)) return false;
  QYCTB* t = f_.fcp->fcc;
  // The grid joins the generated controls in fcc, which Run creates before it handles any open.
  TVFIN* grid = NewTVFINTGrid(m_, t->cdf, t->cdl, nullptr);
  // The grid takes the handle's name, so the form shows which source it belongs to.
  grid->nam = grid->nas = o->hnd;
  QYSYC* s = AddQYSYC(m_, t->ctf, t->ctl, grid);
  Incl(s->ste, sycAFO);
  if (f_.fcp->fcf & 1u) Incl(s->ste, sycGRD);
  s->rct = o->rct;
  if (InSet(o->kste, opnGDR)) Guider(o, nullptr);
  return true;
}

// Grid columns the settings lack, as settings text under the column list.
bool Sources::Columns(QYOPN* o, QYDEC* c) {
  auto* w = c->fos ? RootWOS(static_cast<QYWOS*>(c->fos)) : nullptr;
  const TQYAVCL* set = w && w->vis.typ == mvcAVCL ? static_cast<const TQYAVCL*>(w->vis.dat) : nullptr;
  const TQYPVCL* list = set ? FindPVCL(set, "COLUMN") : nullptr;
  // A control without a filled column list has nothing to complete, which is not a failure.
  if (!list || !list->yvx || !list->vch) return true;
  if (!Defined(o)) return false;
  std::set<std::string> names;
  std::int64_t order = std::numeric_limits<std::int32_t>::min();
  bool any = false;
  for (const TQYVCLItem* it = list->vch; it; it = it->nxt) {
    // Kept in upper case, since ColumnFields compares names without regard to case.
    if (const TQYPVCL* v = it->obj ? FindPVCL(it->obj, "NAME") : nullptr; v && v->yvx && v->vax)
      names.insert(UpStr(std::string_view(v->vax, static_cast<std::size_t>(v->vaz))));
    if (const TQYPVCL* v = it->obj ? FindPVCL(it->obj, "ORDER") : nullptr; v && v->yvx) {
      // The first ORDER found replaces the starting minimum, later ones only raise it: 3 and 7
      // give 7, and the first added column gets 8. If no column has an ORDER, the numbering starts
      // at -2147483647.
      order = any ? std::max<std::int64_t>(order, v->vin) : v->vin;
      any = true;
    }
  }
  std::int32_t key = -1;
  const QYWOS* newest = list->vch->wos;
  // The added text belongs to the module that holds the column taken from the head of the list, or
  // failing that to the module of the control's own settings.
  QYFRE* settings = newest && newest->opr ? newest->opr->pam : w->opr ? w->opr->pam : nullptr;
  if (!settings) return true;
  // Checked before the walk, since nested structures can multiply the number of columns.
  if (!NitAffordable(m_, f_.cls, o->rct)) return false;
  ColumnFields(o->rct, "", names, order, key, settings, newest, 0);
  return true;
}

void Sources::ColumnFields(QYOPR* record, const std::string& prefix, const std::set<std::string>& names,
                           std::int64_t& order, std::int32_t& key, QYFRE* settings, const QYWOS* list, int depth) {
  if (depth > kNitNestMax) return;
  for (QYOPR* n = As<QYTYP>(record)->fir; n; n = n->nxtO) {
    if (n->typ != oprDEC || IsOprOff(n)) continue;
    auto* d = As<QYDEC>(n);
    const std::string name = TargetName(PView(d->nam));
    if (!d->fbt && d->abt && d->abt->typ == oprTYP) {
      // Nested records share order and key, so their columns continue the same numbering at the
      // same insertion place. A field City in Address becomes the column Address_City.
      ColumnFields(d->abt, prefix + name + "_", names, order, key, settings, list, depth + 1);
      continue;
    }
    const std::string column = prefix + name;
    // Columns already in the settings keep what the user set there.
    if (names.count(UpStr(column))) continue;
    // Order has to fit 32 bits. The counter itself is 64 bits wide, so the test works without
    // overflow, and at 2147483647 the column is logged and this level ends.
    if (order >= std::numeric_limits<std::int32_t>::max()) {
      LogWyx("Warning * Sur. [" + FormCaption(m_, f_.cls) + "] Order колонок дошел до предела, колонка ["_w + column +
             "] не добавлена"_w);
      return;
    }
    ++order;
    const QYDEI* i = d->itf;
    std::string caption = "\"" + column + "\"";
    // A caption declaration is written by name, without quotes, and goes before the literal
    // caption; with neither, the column name serves.
    if (i && i->dca) caption = TargetName(PView(As<QYDEC>(i->dca)->nam));
    else if (i && i->ncl) caption = "\"" + Str(i->ncl) + "\"";
    const std::int32_t letters = i ? i->lts : 0;
    const std::string hint = i && i->dhi ? " Hint=" + TargetName(PView(As<QYDEC>(i->dhi)->nam)) + ";" : "";
    const std::string line1 = "    + Column<TColumn>; Name=\"" + column + "\"; Caption=" + caption +
                              "; SelfFont=F; Visible=F; Order=" + std::to_string(order) + ";" + std::string(kCrLf);
    // The width is ten units per letter, 50 when no letter count is known: 12 letters give
    // Width=120.
    const std::string line2 = "      Width=" + std::to_string(letters ? 10 * letters : 50) + "; Letters=" +
                              std::to_string(letters) + "; Decimals=" + std::to_string(i ? i->dcs : 0) + ";" + hint +
                              "\\;" + std::string(kCrLf);
    QYCIS* t = NewCIS(settings);
    // The insertion place is made only once, with the first added column; a negative key means it
    // does not exist yet, and later columns reuse it.
    if (key < 0) {
      QYVEL* at = NewVEL(settings);
      at->oif = list && list->opr ? list->opr->oif + 4 : 4;
      key = PushCIS(t, at);
    }
    // Each line becomes a string token of its own whose offset points into the text stored in t,
    // so the text has to be put there before the token is added.
    for (const std::string& text : {line1, line2}) {
      QYVEL* e = NewVEL(settings);
      e->typ = tyvSTR;
      e->oif = PutCISText(t, text);
      e->szt = e->zif = static_cast<std::int32_t>(text.size());
      AddCISEditAt(t, key, e);
    }
  }
}

}  // namespace

// False means that a source could not be typed or that generating controls or columns was refused;
// what was generated before that point stays in the class.
bool Sur(QYFRE* m, QYFRM& f) { return Sources(m, f).Run(); }
