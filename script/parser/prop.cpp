// Property declarations: modifier signs, name, index parameters, type, clauses.
#include "script/parser/prop.h"

#include <string>

#include "foundation/cp1251.h"
#include "script/core/names.h"
#include "script/core/wyxlog.h"
#include "script/core/builders.h"
#include "script/parser/utils.h"

namespace {

// Turns the elements of a property declaration into a property node and enters its name in the
// class's member table. PPropWyx creates the node first, then walks the elements once with a small
// state machine: signs, name, optional square group, optional type, then clause words with one
// value each. The square group goes to PPropParams, which fills the node's parameter chain. The
// first failure stops the walk, and the node then stays in place marked oprNIL.
void Warn(std::string_view text, std::string_view context) {
  LogWyx("Warning.PPropWyx. " + std::string(text) + std::string(context));
}

PSTR Pooled(QYFRE* m, const QYVEL* e) { return BsoText(m, e->txt, e->szt); }

// StdTypCode returns the type code and hands back a size through zsv: S20 yields fbtStrn and 20.
void SetType(QYFRE* m, std::string_view name, PSTR& typ, std::uint8_t& fbt, std::int32_t& zsv) {
  typ = BsoText(m, name.data(), static_cast<std::int32_t>(name.size()));
  fbt = StdTypCode(name, zsv);
}

// A clause of a property: its word, how it is shown, and the field it fills.
struct Clause {
  std::string_view word, shown;
  // Doubles as the mark of a clause already given: PPropWyx refuses the word once this field of
  // the node is no longer null.
  PSTR QYPOC::*field;
};
constexpr Clause kClauses[] = {
    {"READ", "read", &QYPOC::mgt},         {"WRITE", "write", &QYPOC::mst},
    {"INDEX", "index", &QYPOC::ixn},       {"DEFAULT", "default", &QYPOC::dfu},
    {"AFTER", "after", &QYPOC::aft},       {"READNAME", "ReadName", &QYPOC::mrn},
    {"READFIRST", "ReadFirst", &QYPOC::mrf}, {"READNEXT", "ReadNext", &QYPOC::mrx},
    {"FOR", "for", &QYPOC::ffr},           {"WITH", "with", &QYPOC::wth},
};

// Zero means the element is no sign, which is how PPropWyx knows that the signs have ended.
std::uint32_t SignFlag(std::uint8_t kind) {
  switch (kind) {
    case tyvNEQ: return 1u << pccNAM;
    case tyvADD: return 1u << pccLST;
    case tyvMUL: return 1u << pccHID;
    case tyvDTP: return 1u << pccINH;
    case tyvDIV: return 1u << pccNTS;
    case tyvNOT: return 1u << pccNOB;
    case tyvPNT: return 1u << pccLRV;
    default: return 0;
  }
}

}  // namespace

// Runs through three states: 0 expects a name, 1 a comma or the colon, 2 the type. For a, b : NN
// it goes 0, 1, 0, 1, 2. True comes only from state 2, so an empty group or one without a type,
// such as [a, b], falls out of the loop and fails without a log line.
bool PPropParams(QYFRE* m, QYVEL* first, QYPOC* prop, std::string_view context) {
  int state = 0;
  for (QYVEL* e = first; e; e = e->nxt) {
    if (state == 0) {
      if (e->typ != tyvNAM) {
        Warn("Недопустимый элемент выражения параметра  property "_w, context);
        return false;
      }
      AddQYPPA(prop)->nam = Pooled(m, e);
      state = 1;
    } else if (state == 1) {
      if (e->typ == tyvZAP) state = 0;
      else if (e->typ == tyvDCC) state = 2;
      else {
        Warn("Элемент выражения для параметра ?! "_w, context);
        return false;
      }
    } else {
      if (e->typ != tyvNAM) {
        Warn("Недопустимый элемент выражения типа параметра  property "_w, context);
        return false;
      }
      // The type comes last, so it is written back to all parameters gathered so far.
      for (QYPPA* a = prop->frp; a; a = a->nxt) SetType(m, VText(e), a->typ, a->fbt, a->zsv);
      if (e->nxt) {
        Warn("Что-то осталось после параметров  property "_w, context);
        return false;
      }
      return true;
    }
  }
  return false;
}

bool PPropWyx(QYFRE* m, QYOPR* stmt, QYVEL* first, QYTYP* cls) {
  auto* p = As<QYPOC>(ForPOC(m, stmt));
  const std::string owner = std::string(PView(m->nam)) + "." + std::string(PView(cls->nam));
  // Names only module and class until the property's name is read, so early messages end in Main.C
  // and later ones in Main.C.x.
  std::string context = owner;
  if (!cls->nms) cls->nms = new TQYNam;
  enum { kSigns, kName, kParams, kColon, kClauses_, kValue } state = kSigns;
  PSTR QYPOC::*value = nullptr;
  bool ok = true;
  QYVEL* e = first;
  for (; e && ok; e = e->nxt) {
    switch (state) {
      case kSigns:
        if (const std::uint32_t flag = SignFlag(e->typ)) {
          p->kste |= flag;
        } else if (e->typ == tyvNAM) {
          p->nam = Pooled(m, e);
          context = owner + "." + std::string(VText(e));
          state = kName;
          // When the name is already in the table, the declaration passes only if it has the sign
          // .. and the entry found is itself a property. The new node then shares the entry's
          // name, and the earlier node is marked pccCMP.
          if (RegNameIn(m, cls->nms, e->txt, e->szt, p, PNMT_Prop)) {
            p->nao = m->lsn;
          } else if (InSet(p->kste, pccINH) && cls->nms->ChkNameResult() && cls->nms->ChkNameResult()->typ == PNMT_Prop) {
            p->nao = cls->nms->ChkNameResult()->nam;
            Incl(static_cast<QYPOC*>(static_cast<QYOPR*>(cls->nms->ChkNameResult()->adx))->kste, pccCMP);
          } else {
            LogWyx("Warning.PPropWyx. Повторное объявление имени property ["_w + std::string(VText(e)) + "] " + owner);
            ok = false;
          }
        } else {
          LogWyx("Warning.PPropWyx. Недопустимое объявление property "_w + owner + ", t^.typ=" + StrInt(e->typ));
          ok = false;
        }
        break;
      case kName:
        if (e->typ == tyvCPQ) {
          if (!PPropParams(m, e->bot, p, context)) ok = false;
          state = kParams;
        } else if (e->typ == tyvDCC) {
          state = kColon;
        } else if (e->typ == tyvNAM) {
          state = kClauses_;
          // The loop's own step then lands on this same element again. There is a predecessor,
          // since the name was read before it.
          e = e->prv;  // read it again as a clause word
        } else {
          Warn("1.Элемент выражения для типа ?! "_w, context);
          ok = false;
        }
        break;
      case kParams:
        if (e->typ == tyvDCC) {
          state = kColon;
        } else {
          Warn("2.Элемент выражения для типа ?! "_w, context);
          ok = false;
        }
        break;
      case kColon:
        if (e->typ == tyvNAM) {
          SetType(m, VText(e), p->ktyp, p->fbt, p->zsv);
        } else if (e->typ == tyvBLT) {
          // This kind of element skips StdTypCode, so text and code are set by hand and zsv is
          // left as it was.
          p->ktyp = BsoStr(m, "T");
          p->fbt = 27;  // time
        } else {
          Warn("3.Элемент выражения для типа ?! "_w, context);
          ok = false;
        }
        state = kClauses_;
        break;
      case kClauses_: {
        const Clause* c = nullptr;
        for (const Clause& k : kClauses)
          if (e->typ == tyvNAM && CmpSSI(k.word, VText(e)) == 0) c = &k;
        if (!c) {
          Warn("Элемент выражения для вида метода ?! "_w, context);
          ok = false;
        } else if (p->*(c->field)) {
          Warn("Повторное задание "_w + std::string(c->shown) + " ", context);
          ok = false;
        } else {
          if (c->field == &QYPOC::dfu) Incl(p->kste, pccDFU);
          value = c->field;
          state = kValue;
        }
        break;
      }
      case kValue:
        // Any single element is taken without a check of its kind: a number, as in Default 0, or
        // even a word that is itself a clause word.
        p->*value = Pooled(m, e);
        state = kClauses_;
        break;
    }
  }
  // The elements may also run out. Ending after the name, the square group, the type or a complete
  // clause is accepted; ending among the signs, after the colon or after a clause word is refused
  // here.
  if (ok && state == kSigns) {
    LogWyx("Warning.PPropWyx. Недопустимое объявление property "_w + owner + ", t^.typ=0");
    ok = false;
  } else if (ok && state == kColon) {
    Warn("3.Элемент выражения для типа ?! "_w, context);
    ok = false;
  } else if (ok && state == kValue) {
    Warn("Элемент выражения для вида метода ?! "_w, context);
    ok = false;
  }
  if (!ok) {
    Incl(p->ste, oprNIL);
    WarnBoxWyx("property ...", owner);
  }
  return ok;
}
