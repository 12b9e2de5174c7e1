// Toolkit class binding (see vclbind.h).
#include "script/compiler/vclbind.h"

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

std::string Str(std::string_view s) { return std::string(s); }

// Members compiled for a control kind beyond DEVELOPINFO, CREATEX and PARENT,
// and the kinds bound along with it.
struct KindRow {
  std::vector<const char*> members;
  std::vector<int> along;
};
// The table is indexed directly by the control kind, so the order of its rows is part of the data
// and kind must lie in 0..16. There is no check here: CompileVCL turns away larger kinds first.
const KindRow& Row(int kind) {
  static const KindRow rows[17] = {
      {},
      {{"SETDATAPOINTER"}, {TVFINTProgressBar, TVFINTTimer}},
      {},
      {{"SETDATAPOINTER"}, {}},
      {{"SETDATAPOINTER", "MODIFIED"}, {}},
      {{"WIDTHONCAPTION"}, {}},
      {{"SETDATAPOINTER"}, {TVFINTRadioGroup}},
      {{"SETDATAPOINTER"}, {}},
      {{"SETDATAPOINTER"}, {}},
      {{"SETDATAPOINTER", "SELECT", "FORGNFIELD", "KERNSTRU", "DGUIDER"}, {}},
      {},
      {{"SETDATAPOINTER"}, {}},
      {},
      {},
      {},
      {},
      {},
  };
  return rows[kind];
}

// Looks a member up in a class and its ancestors and compiles it.
bool Member(QYOPR* cls, std::string_view name) {
  // A null class or a node of another sort counts as a missing member, so the callers log it like
  // a name that was not found.
  if (!cls || cls->typ != oprTYP) return false;
  QYOPR* found = nullptr;
  QYNME* e = wyxFindT(As<QYTYP>(cls), false, found, UpStr(name));
  if (!e) return false;
  CompileNameX(e);
  return true;
}

// A toolkit class by name: the entry when it is a class type with its node,
// else nil after the log line (the texts differ for the window class).
QYNME* FindClass(QYFRE* in, std::string_view name, QYOPR* node, const std::string& prefix, bool form) {
  // A null module is treated as a class that was not found. The tests run from the entry to its
  // descriptor to its class bit, so each may rely on the one before, and the first fault decides
  // the text.
  bool top;
  QYNME* e = in ? wyxFindO(in, name, node, top, true) : nullptr;
  const std::string obj = form ? "Объект формы ["_w : "Объект ["_w;
  const std::string stru = form ? "Структура формы ["_w : "Структура ["_w;
  const std::string n = Str(name);
  std::string fault;
  if (!e) fault = (form ? "Не найден класс формы VCL ["_w : "Не найден класс VCL ["_w) + n + "]";
  else if (e->typ != PNMT_Type) fault = obj + n + "] не является структурой"_w;
  else if (!e->adx) fault = stru + n + "] без дескриптора ?!"_w;
  else if (!InSet(As<QYTYP>(static_cast<QYOPR*>(e->adx))->kste, typCLS)) fault = stru + n + "] не является классом ООП"_w;
  if (fault.empty()) return e;
  LogWyx(prefix + fault);
  return nullptr;
}

void ControlMembers(QYPRG* p, TVFIN* t, QYOPR* cls, int kind, const std::string& prefix) {
  std::vector<const char*> members;
  // Kind 0 stands for a class outside the table and gets just CREATEX and PARENT. Kind 4 without
  // fprDvInf gives CREATEX, PARENT, SETDATAPOINTER, MODIFIED.
  if (kind && InSet(p->fpr, fprDvInf) && kind != TVFINTPageControl && kind != TVFINTBevel) members.push_back("DEVELOPINFO");
  members.push_back("CREATEX");
  members.push_back("PARENT");
  if (kind) members.insert(members.end(), Row(kind).members.begin(), Row(kind).members.end());
  for (const char* name : members)
    if (!Member(cls, name))
      LogWyx(prefix + "Не найден объект ["_w + name + "] в классе VCL ["_w + Str(PView(t->typ)) + "]");
}

// The field behind the control: an enumeration's header declaration, or the
// record descriptor of a linked structure.
void ControlField(QYFRE* m, TVFIN* t, const std::string& prefix) {
  const QYDEI* d = t->par;
  if (!d) return;
  if (d->vct == 2 || d->vct == 5) {
    auto* decl = d->decl ? As<QYDEC>(d->decl) : nullptr;
    QYOPR* type = decl ? decl->abt : nullptr;
    if (type && type->typ == oprENU) {
      // The enumeration's header is compiled for vct 2 and 5, but its absence is logged for 2
      // alone.
      if (QYOPR* hdr = As<QYENU>(type)->dhd) CompileOprOnce(hdr);
      else if (d->vct == 2) LogWyx(prefix + "нет дескриптора ENUM"_w);
    }
  } else if (d->vct == 3) {
    const QYLID* l = d->lid;
    if (l && l->ali && InSet(l->ste, lidALI)) {
      // For a linked structure the descriptor's name is built as "ff" followed by the link's sru;
      // the search is made when the link has an alias and carries lidALI.
      const std::string name = "ff" + Str(PView(l->sru));
      bool top;
      if (QYNME* e = wyxFindO(m, name, nullptr, top, false)) CompileNameX(e);
      else LogWyx(prefix + "Не найден объект ["_w + name + "] для "_w + "KernStru");
    }
  }
}

}  // namespace

// Classes are bound once per control kind and kept in the program's tcv and ncv. Later controls of
// the kind just take the class from there and have their own field handled. After a failed search
// the slot stays empty, so the next such control searches again.
void CompileVCL(QYFRE* m, TVFIN* t) {
  QYPRG* p = m->prg;
  if (!p || !t) return;
  const std::string prefix = "Warning * CompileVCL. [" + Str(PView(t->nam)) + "] ";
  const int k = t->tpy;
  // This kind brings its class in tyc and has no slot in the table, so it must be dealt with
  // before the range check.
  if (k == TVFINAVCL) {
    ControlMembers(p, t, t->tyc, 0, prefix);
    return;
  }
  if (k > TVFINTText) return;
  if (!p->tcv[k]) {
    QYNME* e = FindClass(p->mxv, PView(t->typ), nullptr, prefix, false);
    if (e) {
      // Stored before the compiling and the nested calls below, so a nested call that comes back
      // to this kind finds the slot filled.
      p->tcv[k] = static_cast<QYOPR*>(e->adx);
      p->ncv[k] = e;
      CompileNameX(e);
      ControlMembers(p, t, p->tcv[k], k, prefix);
      for (int j : Row(k).along) {
        // The control is borrowed to bind the companion kinds: its kind and class name are
        // swapped, CompileVCL calls itself, and both are put back. For kind 1 this happens twice,
        // for TVFINTProgressBar and for TVFINTTimer.
        const PSTR ownName = t->typ;
        t->tpy = static_cast<std::uint8_t>(j);
        t->typ = BslStr(m, TevclClass(j));
        CompileVCL(m, t);
        t->tpy = static_cast<std::uint8_t>(k);
        t->typ = ownName;
      }
    }
  }
  // Must follow the loop, because the nested calls leave tyc at a companion's class. It is null
  // when the class was not found.
  t->tyc = p->tcv[k];
  ControlField(m, t, prefix);
}

void CompileFormVCL(QYFRE* m, QYOPR* node) {
  QYPRG* p = m->prg;
  // Done once per program. twf is set after a successful search, so a failed one is tried again at
  // the next call.
  if (!p || p->twf) return;
  const std::string prefix = "Warning * CompileFormVCL. ";
  QYNME* e = FindClass(m, "TWForm", node, prefix, true);
  if (!e) return;
  CompileNameX(e);
  // The member searches below go through twf, so it has to be set before them.
  p->twf = static_cast<QYOPR*>(e->adx);
  p->nwf = e;
  std::vector<const char*> members;
  if (InSet(p->fpr, fprDvInf)) members.push_back("DEVELOPINFO");
  members.push_back("SETTSNAME");
  if (InSet(p->fpr, fprDvFrm)) members.push_back("SETTSFILE");
  for (const char* n : {"GEOMETR", "LOADFIELDS", "SELECTNYR", "CLOSENYR", "BEGINTRANSACTIONNYR", "COMMITTRANSACTIONNYR",
                        "BEGINTRANSACTIONAUT", "COMMAND", "VERBOTEN", "UPDATEBEG", "UPDATEEND", "TEMPTABLENYR",
                        "WIDTHSCREEN", "HEIGHTSCREEN", "EDITMODE", "CLOSESOURCESNYR", "CLOSEA", "UPDATERECORD",
                        "LOADERRECORD", "SELFNAME"})
    members.push_back(n);
  for (const char* n : members)
    if (!Member(p->twf, n)) LogWyx(prefix + "Не найден объект ["_w + n + "] формы"_w);
  // These routines belong to the toolkit module and not to the form class, so they are taken from
  // the module's name table. Without the module or its table, each name is logged as missing.
  QYFRE* tk = p->mxv;
  for (const char* n : {"FIRSTFROMCURSORNYR", "EXECUTESQL", "LASTINSERTKEY", "BEGINTRANSACTIONEX", "COMMITTRANSACTION",
                        "ROLLBACKTRANSACTION", "SETTRANSACTION"}) {
    QYNME* x = tk && tk->nmp ? tk->nmp->GetName(n) : nullptr;
    if (x) CompileNameX(x);
    else LogWyx(prefix + "Не найден объект ["_w + n + "] модуля ZEZA"_w);
  }
}

void CompileFormObjVCL(QYFRE* m, std::string_view name) {
  QYPRG* p = m->prg;
  if (!p) return;
  // Relies on CompileFormVCL having set twf; without it the member counts as missing and is
  // logged.
  if (!Member(p->twf, name))
    LogWyx("Warning * CompileFormObjVCL. Не найден объект ["_w + Str(name) + "] формы"_w);
}

void CompileFormTraVCL(QYOPR* with) {
  QYPRG* p = with && with->pam ? with->pam->prg : nullptr;
  if (!p || InSet(p->fpr, fprTrFrm)) return;
  // Set before the search, so the transaction members are handled once per program and missing
  // ones are not logged again at the next WITH.
  Incl(p->fpr, fprTrFrm);
  for (const char* n : {"BEGINTRANSACTIONNYR", "COMMITTRANSACTIONNYR", "BEGINTRANSACTIONEX", "COMMITTRANSACTION", "SQLNYR"})
    if (!Member(p->twf, n)) LogWyx("Warning * CompileFormTraVCL. Не найден объект ["_w + Str(n) + "] формы"_w);
}

void CompilePropVCL(QYFRE* m, TVFIN* t, std::string_view name) {
  (void)m;
  // The class comes from tyc, which CompileVCL fills in. A control without a class is logged with
  // an empty class name; a null control is passed over in silence.
  if (!t || Member(t->tyc, name)) return;
  const std::string cls = t->tyc ? Str(PView(As<QYTYP>(t->tyc)->nam)) : std::string();
  LogWyx("Warning * CompilePropVCL. [" + Str(PView(t->nam)) + "] Не найден объект ["_w + Str(name) + "] в классе VCL ["_w +
         cls + "]");
}
