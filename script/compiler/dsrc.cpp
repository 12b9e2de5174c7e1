// Data-source statements (see stmt.h): an open statement becomes the call that
// opens its handle (a local table, a server query or a temporary table) and the
// call its closing node makes; a loop over the records of a data handle becomes
// a loop over a record frame.
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/expr.h"
#include "script/compiler/stmt.h"
#include "script/compiler/typy.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/pastext.h"
#include "script/core/wyxlog.h"
#include "script/parser/genfisa.h"
#include "script/parser/parse.h"

namespace {

// Rewrites data-source statements as ordinary nodes and calls, which the general compilers then
// take. FrameLoopCmp builds a guarded while loop from a loop over a handle, moves the statements
// into it and switches the old loop off. OpenCmp checks the statement, lets Local, Server or
// TempTable build the opening call, hangs it on the assignment node mop and compiles that before
// the closing call. OpenRun carries the module and the statement through these steps, and its Fail
// logs a message, reports it to the program if there is one, and yields the false that ends the
// step.
std::string Str(std::string_view s) { return std::string(s); }
std::string Mod(const QYFRE* m) { return Str(PView(m->nam)); }

// The list as source text, for the failure messages below.
std::string Text(QYFRE* m, const QYVEL* list) {
  std::string t;
  VelToPas(m, list, false, t, 0);
  return t;
}

// Name elements with pooled texts.
QYVEL* Name(QYFRE* m, std::string_view text) { return NewVELNam(m, PView(BslStr(m, text))); }
QYVEL* After(QYVEL* e, QYTYV kind) { return AppVEL(e, kind); }

// «Routine(args...)» with its argument lists in order, commas between.
QYVEL* Call(QYFRE* m, std::string_view routine, const std::vector<const QYVEL*>& args) {
  QYVEL* call = Name(m, routine);
  QYVEL* group = AppVEL(call, tyvCPC);
  QYVEL* at = nullptr;
  for (const QYVEL* a : args) {
    // A null list drops out together with its comma, so an optional argument can be passed as
    // null.
    if (!a) continue;
    // The first list goes into the bracket group and each later one behind a new comma, with at
    // marking where to go on: lists H and 8 give Routine(H,8). The lists are copied, so the caller
    // may use the same one in several calls.
    at = at ? AppVELsCopy(After(at, tyvZAP), a) : SubVELsCopy(group, a);
  }
  return call;
}

// The run-time library's identifier of a standard type («fbtLStr»): not a name
// of any module here, so it goes in as a constant, written as it is.
QYVEL* TypeName(QYFRE* m, std::uint8_t fbt) {
  std::string id;
  FbtToStr(fbt, id);
  QYVEL* e = Name(m, id);
  e->typ = tyvCNN;
  return e;
}

QYVEL* Bool(QYFRE* m, bool value) {
  QYVEL* e = NewVEL(m);
  e->typ = value ? tyvBLT : tyvBLF;
  return e;
}

// ---- the loop over a record frame

// The handle a loop over a record frame reads, with its record type and size.
struct FrameHandle {
  QYVEL* handle = nullptr;  // the handle, with "^" when it is a pointer
  std::string record;       // the record type's name
  // Kept as text because it goes into the call as a constant; 8 holds unless the loop gives a
  // number after the type name.
  std::string size = "8";
};

// Accepts a loop whose expression starts with a resolved name of one of three kinds. A parameter
// or variable takes its record from the type name written after it, a PNMT_HDsrc name from the
// structure of its open statement. On false h may be partly filled and must not be used.
bool HandleOfLoop(QYFRE* m, QYOPR* loop, FrameHandle& h) {
  const QYVEL* e = loop->cel;
  if (!e || e->typ != tyvNAM || !e->nmd || !e->nmd->adx) return false;
  const QYNME* n = e->nmd;
  bool pointer = false;
  const QYVEL* typeName = nullptr;
  if (n->typ == PNMT_Param) {
    const auto* a = static_cast<const QYPRA*>(n->adx);
    // The parameter's type must be named BDSK in any letter case; the entry kind PNMT_TQYtr makes
    // it a pointer, which later adds "^" to the handle.
    if (!a->anm || UpStr(PView(a->anm->nam)) != "BDSK" || (a->anm->typ != PNMT_Type && a->anm->typ != PNMT_TQYtr))
      return false;
    pointer = a->anm->typ == PNMT_TQYtr;
    typeName = e->nxt && e->nxt->typ == tyvDCC ? e->nxt->nxt : nullptr;
  } else if (n->typ == PNMT_Var) {
    const auto* d = static_cast<const QYDEC*>(n->adx);
    // Either flag makes the variable a handle, but only decSDA makes it a pointer.
    if (!InDec(d->kste, decSRD) && !InDec(d->kste, decSDA)) return false;
    pointer = InDec(d->kste, decSDA);
    typeName = e->nxt && e->nxt->typ == tyvDCC ? e->nxt->nxt : nullptr;
  } else if (n->typ == PNMT_HDsrc) {
    const auto* o = static_cast<const QYOPN*>(n->adx);
    if (!o->rct || o->rct->typ != oprTYP) return false;
    // The structure is known here, so typeName stays null, the block below is skipped and the size
    // remains 8.
    h.record = Str(PView(As<QYTYP>(o->rct)->nam));
  } else {
    return false;
  }
  if (typeName) {
    if (typeName->typ != tyvNAM || !typeName->nmd || typeName->nmd->typ != PNMT_Type || !typeName->nmd->adx)
      return false;
    const auto* t = static_cast<const QYOPR*>(typeName->nmd->adx);
    if (t->typ != oprTYP || !As<QYTYP>(t)->npt) return false;
    // The record name is the type's npt, not the name written in the loop; a type without npt was
    // refused above.
    h.record = Str(PView(As<QYTYP>(t)->npt));
    const QYVEL* comma = typeName->nxt;
    // A type name followed by a comma and the number 16 sets the size to 16; anything but a number
    // there leaves the 8.
    if (comma && comma->typ == tyvZAP && comma->nxt && comma->nxt->typ == tyvCNN) h.size = Str(VText(comma->nxt));
  }
  // Reached with an empty name when a parameter or variable has no type written after it: not a
  // loop over a record frame.
  if (h.record.empty()) return false;
  h.handle = Name(m, VText(e));
  if (pointer) After(h.handle, tyvPNT);
  return true;
}

// «Routine(handle[, size])».
QYVEL* FrameCall(QYFRE* m, std::string_view routine, const FrameHandle& h, bool size) {
  // Stays null without a size; with one it is a name element turned into a constant, so that the
  // digits are not looked up as a name.
  QYVEL* sizeList = nullptr;
  if (size) {
    sizeList = Name(m, h.size);
    sizeList->typ = tyvCNN;
  }
  return size ? Call(m, routine, {h.handle, sizeList}) : Call(m, routine, {h.handle});
}

QYOPR* Assign(QYFRE* m, QYOPR* owner, PSTR target, QYVEL* value) {
  QYOPR* a = ConstrOPR(m, oprMOV, owner, true);
  // Cleared so that the new node does not count as compiled before the compiler reaches it; the
  // other nodes built below are treated the same way.
  Excl(a->ste, oprCMP);
  As<QYMOV>(a)->vrn = target;
  a->cel = value;
  return a;
}

}  // namespace

// For handle H, record variable V and counter N the result reads: if OpenSeekFrame(H, 8) then V :=
// LoopSeekFrame(H), N := 0, while V <> nil raise N, run the statements with V^ and set V :=
// LoopSeekFrame(H); after the loop CloseSeekFrame(H).
bool FrameLoopCmp(QYFRE* m, QYOPR* node) {
  auto* loop = As<QYFOR>(node);
  FrameHandle h;
  // Both refusals come before the first change to the tree, so false leaves the loop and its
  // procedure as they were.
  if (!HandleOfLoop(m, node, h)) return false;
  auto* pro = loop->pro ? As<QYPRO>(loop->pro) : nullptr;
  if (!pro) {
    LogWyx("Warning * CompileOpr.LoopCmp.[" + Mod(m) + "] " + "процедура вложения не определена"_w);
    return false;
  }
  // the record variable of the frame, also known as "Record" in the procedure
  const PSTR var = NewVName(m);
  auto* d = As<QYDEC>(AddVarDEC(m, pro, true, 0, var));
  Excl(d->ste, oprCMP);
  d->tps = BslStr(m, h.record);
  d->kste |= std::uint64_t{1} << decLOP | std::uint64_t{1} << decVSR;
  // The procedure's name table is made on demand; both names have to be in it before the guard is
  // compiled, since the new nodes and the moved statements refer to them.
  if (!pro->nms) pro->nms = new TQYNam;
  const std::string_view vn = PView(var);
  RegNameIn(m, pro->nms, vn.data(), static_cast<std::int32_t>(vn.size()), d, PNMT_Var);
  RegNameIn(m, pro->nms, "Record", 6, d, 40);
  // if OpenSeekFrame(H, size) then
  QYOPR* guard = ForOpr(m, node, oprIFU);
  guard->cel = FrameCall(m, "OpenSeekFrame", h, true);
  Assign(m, guard, var, FrameCall(m, "LoopSeekFrame", h, false));
  // The counter is optional. It starts at 0 and is raised ahead of the statements, so they see 1
  // at the first record.
  if (loop->fvr) {
    QYVEL* zero = Name(m, "0");
    zero->typ = tyvCNN;
    Assign(m, guard, loop->fvr, zero);
  }
  // while V <> NIL: counter+, with V^ (the loop's statements), next record
  QYOPR* w = ConstrOPR(m, oprFOR, guard, true);
  Excl(w->ste, oprCMP);
  auto* wl = As<QYFOR>(w);
  wl->ktyp = lopWHL;
  wl->pro = pro;
  wl->dcs = d;
  w->cel = Name(m, vn);
  After(After(w->cel, tyvNEQ), tyvSTF)->tst = 7;  // Nil
  if (loop->fvr) {
    QYOPR* count = ConstrOPR(m, oprSMP, w, true);
    Excl(count->ste, oprCMP);
    count->cel = Name(m, PView(loop->fvr));
    After(count->cel, tyvADD);
  }
  QYOPR* with = ConstrOPR(m, oprWTH, w, true);
  Excl(with->ste, oprCMP);
  with->cel = Name(m, vn);
  After(with->cel, tyvPNT);
  while (loop->fir) MoveOPR(loop->fir, with, true, true);
  // The fetch stands behind the with node, so the statements finish with one record before V moves
  // to the next; the while test then sees nil at the end.
  Assign(m, w, var, FrameCall(m, "LoopSeekFrame", h, false));
  // A child of the guard and not of the while node: the frame is closed once, after the loop, and
  // only if it was opened.
  QYOPR* close = ConstrOPR(m, oprSMP, guard, true);
  Excl(close->ste, oprCMP);
  close->cel = FrameCall(m, "CloseSeekFrame", h, false);
  // Compiled only when the whole tree stands, because the guard takes its nested nodes with it.
  CompileOpr(m, guard);
  // The statements now live under the with node, so the emptied loop is switched off and a later
  // CompileOpr passes it by.
  Incl(node->ste, oprHID);
  return true;
}

namespace {

// The failures of one open statement.
struct OpenRun {
  QYFRE* m;
  QYOPN* o;
  // Returns false so that a check can end with "return r.Fail(...)". The module's name goes only
  // into the log line, and only when module is true; the program error gets the bare text.
  bool Fail(std::string_view text, bool module = true) const {
    LogWyx("Warning * OpenCmp. " + (module ? "[" + Mod(m) + "] " : std::string()) + Str(text));
    if (m->prg) ErrModPRG(m->prg, m, o->inl, text);
    return false;
  }
  // The handle as the open names it, "^" after a pointer to a handle.
  QYVEL* Handle() const {
    QYVEL* h = Name(m, PView(o->hnd));
    if (o->dch && InDec(As<QYDEC>(o->dch)->kste, decSDA)) After(h, tyvPNT);
    return h;
  }
};

// Each open mode listed has its own routine; every other value opens with OpenUbnF.
const char* LocalRoutine(std::uint8_t opv) {
  switch (opv) {
    case opvTMP: return "TempUbnF";
    case opvLOK: return "LockUbnF";
    case opvNIM: return "NimmUbnF";
    case opvLCE: return "LCUbnF";
    case opvCRE: return "CreateUbnF";
    default: return "OpenUbnF";
  }
}

// The descriptor of the source's structure, "ff" + its name, made once.
QYVEL* Descriptor(QYFRE* m, QYOPR* type) {
  // The descriptor is generated before its name is handed out, so that the call has something to
  // refer to: a structure named ORDERS gives ffORDERS.
  GenFisaOnce(m, type);
  GenFisaCoTYP(m, type);
  return Name(m, "ff" + Str(PView(As<QYTYP>(type)->nam)));
}

// Builds the opening call of a local table, with the table and the structure's descriptor as
// arguments; open is set only on success.
bool Local(const OpenRun& r, QYVEL*& open) {
  QYFRE* m = r.m;
  QYOPN* o = r.o;
  if (!o->rct || o->rct->typ != oprTYP) return r.Fail("Структура невонтельного источника не определена"_w);
  // A table written in the statement wins. Without one it comes from the description dda: the name
  // of its procedure, or else a copy of its declaration's vvc.
  const QYVEL* table = o->hni;
  QYVEL* made = nullptr;
  if (!table && o->dda) {
    if (o->dda->dep && o->dda->dep->typ == oprPRO) made = Name(m, PView(As<QYPRO>(o->dda->dep)->nam));
    else if (o->dda->dec && o->dda->dec->typ == oprDEC) made = CopyVELs(m, As<QYDEC>(o->dda->dec)->vvc);
    table = made;
  }
  // Two messages for one failure: the source can be named only when there is a dda to take the
  // name from.
  if (!table && !o->dda) return r.Fail("Таблица невонтельного источника не определена"_w);
  if (!table) return r.Fail("Таблица невонтельного источника ["_w + Str(PView(o->dda->nam)) + "] не определена"_w);
  const char* routine = LocalRoutine(o->opv);
  // The routine is compiled in the module it comes from; its name goes over in upper case, as
  // CompStdProc expects. A miss shows its own box there and does not stop the building of the
  // call.
  if (o->opm && o->opm->sre) CompStdProc(o->opm->sre, UpStr(routine));
  open = Call(m, routine, {table, Descriptor(m, o->rct)});
  open->mds = o->opm;
  return true;
}

// A parameter's value converted to the text the server reads: numbers by their
// own routines, everything else (strings too) through the server's literal form.
bool Parameter(const OpenRun& r, QYOPP* p, int index, QYVEL*& out) {
  QYFRE* m = r.m;
  const std::string where = "[" + Str(PView(r.o->src)) + "].[" + StrInt(index) + "]";
  // Taken before CompileVEL works on the list, so the message shows the expression as it was
  // before compiling.
  const std::string text = Text(m, p->vlp);
  if (!CompileVEL(m, r.o, p->vlp, 0)) return r.Fail("Неверно написан параметр ["_w + text + "]", false);
  // A type stated with the parameter wins. Otherwise the first element alone decides: a variable,
  // constant or parameter gives its declared type, a string literal fbtLStr, a number fbtLint. For
  // N + 1 it is thus the type of N.
  std::uint8_t fbt = p->typ;
  const QYVEL* v = p->vlp;
  if (!fbt && v && v->typ == tyvNAM && v->nmd && v->nmd->adx) {
    if (v->nmd->typ == PNMT_Var || v->nmd->typ == PNMT_Const) fbt = static_cast<const QYDEC*>(v->nmd->adx)->fbt;
    else if (v->nmd->typ == PNMT_Param) fbt = static_cast<const QYPRA*>(v->nmd->adx)->fbt;
  } else if (!fbt && v && (v->typ == tyvSTR || v->typ == tyvSTA)) {
    fbt = fbtLStr;
  } else if (!fbt && v && (v->typ == tyvCNN || v->typ == tyvCNH)) {
    fbt = fbtLint;
  }
  switch (fbt) {
    // No type was stated and none could be derived from the first element.
    case 0: return r.Fail("Неопределенный тип значения ["_w + text + "] параметра "_w + where);
    case fbtByte: case fbtWord: case fbtSint: case fbtIntr: case fbtLint: case fbtInt8: case fbtCard:
      out = Call(m, "BZ_StrInt", {p->vlp});
      return true;
    case fbtReal: case fbtSing: case fbtDoub: case fbtExtd: case fbtComp: case fbtCurr: {
      QYVEL* len = Name(m, StrInt(p->rln));
      QYVEL* dec = Name(m, StrInt(p->rdc));
      len->typ = dec->typ = tyvCNN;
      // Length and decimals choose the routine: 10 and 2 give BZ_StrRDex(v,10,2), 10 and 0 give
      // BZ_StrRDzx(v,10), and no length gives BZ_StrRD(v).
      if (p->rln > 0 && p->rdc > 0) out = Call(m, "BZ_StrRDex", {p->vlp, len, dec});
      else if (p->rln > 0) out = Call(m, "BZ_StrRDzx", {p->vlp, len});
      else out = Call(m, "BZ_StrRD", {p->vlp});
      return true;
    }
    case fbtChar: case fbtStrn: case fbtLStr: case fbtBool: case fbtDate: case fbtTime: case fbtDaTi:
      out = Call(m, "ValueSQLex", {p->vlp, TypeName(m, fbt), Bool(m, false), Bool(m, false)});
      return true;
    default: return r.Fail("Недопустимый тип "_w + StrInt(fbt) + " в выражении параметра "_w + where);
  }
}

// Builds the opening call of a server query and, when the source has parameters, a second call
// that sets them, placed on the node mpp.
bool Server(const OpenRun& r, QYOPR* pro, QYVEL*& open) {
  QYFRE* m = r.m;
  QYOPN* o = r.o;
  const QYDDA* a = o->dda;
  // A source without a Select expression passes only if dcaCUR is set.
  if (!a->sel && !InSet(a->flg, dcaCUR))
    return r.Fail("У источника ["_w + Str(PView(o->src)) + "] нет Select-выражения (dda^.sel="_w + PtrHexH(a->sel).str() +
                  ", dcaCUR is False)");
  if (!o->nhd) return r.Fail("Не определена рукоятка соединения с БД"_w);
  // A query named in vso is used as it is. Otherwise the name is put together from the source:
  // ORDERS gives SelectORDERS, or KeySelectORDERS when opnKEY is set.
  QYVEL* query = Name(m, o->vso ? Str(PView(o->vso))
                                : (InSet(o->kste, opnKEY) ? "KeySelect" : "Select") + Str(PView(o->src)));
  QYVEL* flags = NewVEL(m);
  flags->typ = tyvCPQ;
  // Without ssfL the group stays empty but is still passed, so the number of arguments does not
  // change.
  if (o->ssfL) SubVELsCopy(flags, o->ssfL);
  const PSTR form = pro ? As<QYPRO>(pro)->wsf : nullptr;
  // A procedure with a wsf name passes it as an extra first argument and takes the routine from
  // the module's vcm, whose use count goes up; otherwise the call belongs to the module opm.
  if (form) {
    open = Call(m, "SelectNYR", {Name(m, PView(form)), o->nhd, query, r.Handle(), flags});
    if (m->vcm) {
      open->mds = m->vcm;
      ++m->vcm->qus;
    } else {
      LogWyx("Warning * OpenCmp.[" + Mod(m) + "] " + "Не подключен ZEZA"_w);
      if (m->prg) ErrModPRG(m->prg, m, o->inl, "Не подключен ZEZA"_w);
    }
  } else {
    open = Call(m, "SelectNYR", {o->nhd, query, r.Handle(), flags});
    open->mds = o->opm;
  }
  // Nothing more to build without parameters or without a node to carry their call.
  if (!o->frp || !o->mpp) return true;
  std::vector<const QYVEL*> values{r.Handle()};
  int index = 0;
  for (QYOPP* p = o->frp; p; p = p->nxt) {
    QYVEL* v = nullptr;
    // The index is raised first, so messages count parameters from 1. One bad parameter fails the
    // whole open, with mpp not yet switched on.
    if (!Parameter(r, p, ++index, v)) return false;
    values.push_back(v);
  }
  auto* set = As<QYMOV>(o->mpp);
  set->vel = r.Handle();
  o->mpp->cel = Call(m, "SetParamsUbnNyr", values);
  // Switched on last, when all values are converted; OpenCmp compiles this node only if it is not
  // hidden.
  Excl(o->mpp->ste, oprHID);
  return true;
}

bool TempTable(const OpenRun& r, QYVEL*& open) {
  QYOPN* o = r.o;
  if (!o->rct) return r.Fail("Структура источника не определена"_w, false);
  if (!o->hni) return r.Fail("Таблица источника не определена"_w, false);
  // One bare name is accepted; a name with anything behind it, such as a field access, is refused.
  if (o->hni->typ != tyvNAM || o->hni->nxt) return r.Fail("Таблица должна быть задана единственным именем"_w, false);
  if (o->opv != opvTMP) return r.Fail("Источником может быть только временная таблица"_w, false);
  if (!o->nhd) return r.Fail("Не определена рукоятка соединения с БД"_w, false);
  open = Call(r.m, "TempTableNyr", {o->nhd, o->hni, Descriptor(r.m, o->rct)});
  open->mds = o->opm;
  return true;
}

}  // namespace

// Checks come first, then the opening call, the parameter call and the closing call, each step
// only if the ones before it succeeded.
bool OpenCmp(QYFRE* m, QYOPR* node) {
  auto* o = As<QYOPN>(node);
  // Runs before the other checks; when it fails, no message is added here.
  if (!TypyOPN(o)) return false;
  const OpenRun r{m, o};
  QYOPR* pro = EnclosingProc(o);
  if (!pro) return r.Fail("Оператор открытия источника не принадлежит процедуре"_w);
  if (InSet(o->ste, oprFTY)) return r.Fail("У источника найдены типы не всех компонентов"_w);
  if (!o->cls) return r.Fail("Нет оператора закрытия"_w);
  if (!o->opm) return r.Fail("Нет модуля функции открытия/закрытия"_w);
  // A second pass must not build the calls again, as Server would raise the use count of vcm once
  // more.
  if (InSet(o->ste, oprCMP) && o->mop && o->mop->cel) return true;  // compiled before: the calls stand
  const bool server = InSet(o->kste, opnMDZ);
  QYVEL* open = nullptr;
  // Three ways: without opnMDZ a local table, with it and a description dda a server query, with
  // it but no dda a temporary table.
  bool ok = !server ? Local(r, open) : o->dda ? Server(r, pro, open) : TempTable(r, open);
  if (ok && o->mop) {
    auto* mv = As<QYMOV>(o->mop);
    // The handle becomes the target and the call the value, as in H := SelectNYR(...). The node is
    // switched on only now that it has a call, because CompileOpr refuses a hidden one.
    mv->vel = r.Handle();
    o->mop->cel = open;
    Excl(o->mop->ste, oprHID);
    if (!CompileOpr(m, o->mop)) {
      LogWyx("Warning * OpenCmp. ~MoveCmp ...");
      if (m->prg) ErrModPRG(m->prg, m, o->inl, "~MoveCmp in OpenCmp");
      ok = false;
    }
  }
  // Only Server switches this node on; for a source without parameters it stays hidden and is
  // passed over.
  if (ok && o->mpp && !InSet(o->mpp->ste, oprHID)) ok = CompileOpr(m, o->mpp);
  if (ok) {
    // the closing node's call; one generated at the block's end has no text of its own
    QYOPR* cls = o->cls;
    cls->cel = Call(m, server ? "CloseNYR" : "CloseUbn", {r.Handle()});
    cls->cel->mds = o->opm;
    // Only the call's expression is compiled, not the closing node as a statement.
    if (!CompileVEL(m, cls, cls->cel, 0)) {
      const std::string what = (cls->szo > 0 ? "~CompileVEL cls [" : "~CompileVEL end-cls [") + Text(m, cls->cel) + "]";
      LogWyx("Warning * OpenCmp. " + what);
      if (m->prg) ErrModPRG(m->prg, m, o->inl, what);
      ok = false;
    }
  }
  // A failed open must not leave its parameter call active, so the node is hidden again, whichever
  // step failed after the checks.
  if (!ok && o->mpp) Incl(o->mpp->ste, oprHID);
  return ok;
}
