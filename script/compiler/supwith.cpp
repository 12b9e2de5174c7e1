// The record type behind a with-block header (Sean, WithHdrCmp; see support.h).
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "script/compiler/compile.h"
#include "script/compiler/expr.h"
#include "script/compiler/support.h"
#include "script/compiler/typy.h"
#include "script/core/forms.h"
#include "script/core/names.h"
#include "script/core/wyxlog.h"

namespace {

// Works out which record a with-block's header stands for. WithHdrCmp compiles the header and, if
// that succeeds, has Sean fill in the block's name table (hnm) and type node (hty). Sean runs one
// SeanWalk: Run takes the first element that matters and branches on the kind of its name. Type
// names answer directly, while variables, parameters, procedures and properties go through Typed,
// which follows declared type names to a type node. A null table means that no record type was
// found.
enum : std::int32_t { kTypeQ = 7, kPrcR = 14, kTypeS = 20, kSelfN = 27 };

std::string Str(std::string_view s) { return std::string(s); }

// Finds the record type behind a with-block header.
class SeanWalk {
 public:
  SeanWalk(QYFRE* m, QYOPR* node) : m_(m), node_(node) {}

  TQYNam* Run(QYVEL* list, QYOPR*& type) {
    // Cleared first, so each path that ends in a warning leaves the caller with a null type as
    // well as a null table.
    type = nullptr;
    const QYVEL* e = list;
    while (e && (e->typ == tyvPNT || e->typ == tyvFLD || e->typ == tyvCPC || e->typ == tyvCPQ)) e = e->nxt;
    if (!e || e->typ != tyvNAM) {
      Warn("e^.typ=" + StrInt(e ? e->typ : 0) + " [" + (e ? Str(VText(e)) : std::string()) + "]");
      return nullptr;
    }
    name_ = Str(VText(e));
    const QYNME* n = e->nmd;
    if (!n) {
      Warn("nmd=NIL [" + name_ + "]");
      return nullptr;
    }
    switch (n->typ) {
      case PNMT_Type: case PNMT_TQYtr: case PNMT_SelfT: case kSelfN:
        type = static_cast<QYOPR*>(n->adx);
        // A name record without a node gives null silently; the other kinds of name log a warning
        // in that case.
        return type ? As<QYTYP>(type)->nms : nullptr;
      case kTypeS: case PNMT_TQYsr:
        type = static_cast<QYOPR*>(n->adx);
        return type ? Extension(type) : nullptr;
      case PNMT_Var: case kTypeQ: {
        auto* d = static_cast<QYDEC*>(n->adx);
        if (!d) return Missing("нет декларации ["_w + name_ + "] []");
        // The text is built before the outcome is known; Typed logs it only when the declaration
        // has neither a named type nor a date or time base type.
        std::string none = "нет декларации ["_w + name_ + "] [" + Str(PView(d->tps)) + "]";
        if (InDec(d->kste, decVSR)) none += std::string(" decVSX is ") + (InDec(d->kste, decVSX) ? "True" : "False");
        return Typed(d->anm, d->abt, d->fbt, "декларации"_w, "dc", type, none);
      }
      case PNMT_Param: {
        auto* a = static_cast<QYPRA*>(n->adx);
        if (!a) return Missing("нет параметра ["_w + name_ + "]");
        return Typed(a->anm, a->abt, a->fbt, "параметра"_w, "pr", type, "нет параметра ["_w + name_ + "]");
      }
      case PNMT_Proc: case kPrcR: case PNMT_SelfP: {
        auto* p = static_cast<QYPRO*>(n->adx);
        if (!p) return Missing("нет процедуры ["_w + ProcName() + "." + name_ + "]");
        // A procedure hands over fbr where the other kinds hand over fbt.
        return Typed(p->anm, p->abt, p->fbr, "процедуры"_w, "pp", type,
                     "нет процедуры ["_w + ProcName() + "." + name_ + "]");
      }
      case PNMT_Prop: {
        auto* p = static_cast<QYPOC*>(n->adx);
        if (!p) return Missing("нет свойства ["_w + name_ + "]");
        return Typed(p->anm, p->abt, p->fbt, "свойства"_w, "po", type, "нет свойства ["_w + name_ + "]");
      }
      default:
        Warn("e^.nmd^.typ=" + StrInt(n->typ) + " [" + name_ + "]");
        return nullptr;
    }
  }

 private:
  void Warn(const std::string& text) const { LogWyx("Warning * Sean.[" + Str(PView(m_->nam)) + "] " + text); }
  TQYNam* Missing(const std::string& text) const {
    Warn(text);
    return nullptr;
  }

  // Climbs from the with node through its owners to the nearest procedure. Outside a procedure the
  // result is empty, so a message then reads "[.name]".
  std::string ProcName() const {
    for (const QYOPR* o = node_; o; o = o->own)
      if (o->typ == oprPRO) return Str(PView(As<QYPRO>(o)->nam));
    return {};
  }

  // Classes, settings types and types without ctr answer with their own names. The flags are
  // tested before the cast because ctr of a class holds a QYCLD, not a QYREX.
  static TQYNam* Extension(QYOPR* type) {
    auto* t = As<QYTYP>(type);
    if (InSet(t->kste, typCLS) || InSet(t->kste, typFOS) || !t->ctr) return t->nms;
    return static_cast<QYREX*>(t->ctr)->nms;
  }

  // A named type (declared type names followed), else the date or time type.
  TQYNam* Typed(QYNME* tn, QYOPR* node, std::uint8_t fbt, const std::string& what, const char* abbr, QYOPR*& type,
                const std::string& none) {
    // Name, node and base type move on together, so all three come from the same declaration. The
    // limit also ends a ring: with E1 -> E2 -> E1 the walk stops once kTypeNameChainMax names have
    // been followed.
    for (int i = 0; tn && tn->typ == kTypeQ; ++i) {
      auto* d = static_cast<QYDEC*>(tn->adx);
      if (!d || i >= kTypeNameChainMax) return Missing(std::string(abbr) + "^.abt=NIL [" + name_ + "]");
      tn = d->anm;
      node = d->abt;
      fbt = d->fbt;
    }
    if (tn) {
      switch (tn->typ) {
        case PNMT_Type: case PNMT_TQYtr: case PNMT_SelfT: case kSelfN: case kTypeS: case PNMT_TQYsr:
          if (!node) return Missing(std::string(abbr) + "^.abt=NIL [" + name_ + "]");
          type = node;
          return tn->typ == kTypeS || tn->typ == PNMT_TQYsr ? Extension(node) : As<QYTYP>(node)->nms;
        default:
          return Missing("неподходящий тип "_w + StrInt(tn->typ) + " для объекта "_w + what + " [" + name_ + "]");
      }
    }
    // Reached only when no type name is left, either from the start or at the end of the chain. If
    // FindBzType finds nothing, null is returned without a warning from here.
    if (fbt == fbtDate || fbt == fbtTime) {
      if (QYOPR* t = FindBzType(m_, node_, fbt)) {
        type = t;
        return As<QYTYP>(t)->nms;
      }
      return nullptr;
    }
    return Missing(none);
  }

  QYFRE* m_;
  QYOPR* node_;
  std::string name_;
};

}  // namespace

TQYNam* Sean(QYFRE* m, QYOPR* node, QYVEL* list, QYOPR*& type) { return SeanWalk(m, node).Run(list, type); }

bool WithHdrCmp(QYFRE* m, QYOPR* with) {
  if (!with || !with->cel) return false;
  const bool ok = CompileVEL(m, with, with->cel, vcfWithHdr);
  auto* w = As<QYWTH>(with);
  // The shift binds tighter than the &, so this tests the single bit wthNOP. A header whose type
  // is not found still counts as compiled: ok does not depend on Sean.
  if (ok && !(w->kste >> wthNOP & 1u)) w->hnm = Sean(m, with, with->cel, w->hty);
  return ok;
}
