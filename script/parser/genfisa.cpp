// Record-structure descriptor generator (see genfisa.h): the begin step declares
// m S, af S, cf S and ch S; the field step describes each field (flattening
// record-typed fields, enumeration and set bases, dimensions); the finish step
// declares ff S; the registration step calls RegInitStru in the INITIAL section.
#include "script/parser/genfisa.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/fieldwalk.h"
#include "script/core/forms.h"
#include "script/core/pastext.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/genvel.h"
#include "script/parser/parse.h"

namespace {

// Hooks supplied by the compiler. Value initialisation leaves them empty at start, and the
// generator tests a hook before calling it, so descriptors can also be built with no compiler
// attached.
WyxGenCompiler g_compiler{};

std::string Str(PSTR s) { return std::string(PView(s)); }
std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }
// A name as text of the target: byte 0x96 becomes '_'.
std::string Underscored(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\x96') c = '_';
  return out;
}
std::string Pas(QYFRE* m, const QYVEL* list) {
  std::string s;
  VelToPas(m, list, false, s, 0);
  return s;
}

// A declaration's initialiser follows it; nodes go after both.
QYOPR* After(QYOPR* d) {
  return d->typ == oprDEC && As<QYDEC>(d)->mvo ? As<QYDEC>(d)->mvo : d;
}

// One array of the descriptor: its declaration, upper bound and last item.
struct Arr {
  // Null until Array has run. Group reads the initialiser through decl->mvo, so no item can be
  // added before that.
  QYDEC* decl = nullptr;
  // The node of the upper bound, kept so that Finish can overwrite its text once the number of
  // fields is known.
  QYVEL* high = nullptr;
  // Null while the group is empty. Item uses that to choose between opening the group and
  // appending after a comma.
  QYVEL* last = nullptr;
  QYVEL* Group() const { return decl->mvo->cel; }
};

// FisaGenCtx: the state of one description.
struct Gen {
  // One object serves one description, and the order of calls matters: Affordable, Begin, then
  // Field or AddField for each declaration, Finish, Register. AddField and Finish dereference the
  // arrays that Begin declares, so they must not run after a failed Begin.
  Gen(QYFRE* module, QYOPR* type, std::string structName)
      : m(module), owner(type), name(std::move(structName)), pub(InSet(type->ste, oprPBL)), anchor(type) {
    // The described type is the first entry of the path, so a field that leads back to it is
    // caught as self-nesting, and the type itself counts as one level towards kFisaNestMax.
    path.push_back(type);
  }
  QYFRE* m;
  QYOPR* owner;
  std::string name;  // S
  bool pub;
  QYOPR* anchor;
  // Set by GenFisaTYP when fields without any resolved type must still get an item; otherwise
  // Field drops them.
  bool untyped = false;
  QYDEC* ffDecl = nullptr;
  QYOPR* mDecl = nullptr;
  Arr af, cf, ch;
  // The last m constant declared. Each new one goes after it, which keeps the constants in field
  // order.
  QYOPR* insPoint = nullptr;
  // count is the number of items written, offset the one-based position of the next free byte, and
  // keyOrd the one-based ordinal of the first key field, with 0 for no key.
  std::int32_t count = 0, offset = 1, keyOrd = 0;
  std::vector<const QYOPR*> path;  // record types being flattened
  std::int32_t visits = 0;  // declarations the field walk has taken

  std::string Mod() const { return Str(m->nam); }
  std::string Line() const { return StrInt(anchor->inl); }
  // A module outside a program has no error list, so the report then stays in the log alone.
  void Program(std::int32_t line, const std::string& text) const {
    if (m->prg) ErrModPRG(m->prg, m, line, text);
  }
  void Warn(const std::string& text) const {
    LogWyx("Warning * GenFisa. [" + Mod() + "] строка "_w + Line() + ". " + text);
    Program(anchor->inl, text);
  }
  // Pays the load's field budget for flattening the fields from first; a
  // description the budget does not cover is reported and not begun.
  bool Affordable(const QYOPR* first) const {
    std::string why;
    if (SpendFieldWalk(m, first, kFisaNestMax, name, why)) return true;
    Warn(why);
    return false;
  }
  // A report of the field walk through routine ("GenFisaTYP", "GenFisaDS", "GenFisaD").
  void Report(std::string_view routine, const QYOPR* at, const std::string& text) const {
    LogWyx("Warning * " + std::string(routine) + ". строка "_w + StrInt(at->inl) + ". " + text);
    Program(at->inl, text);
  }
  std::string FieldRef(std::string_view prefix, const QYDEC* d) const {
    return "[" + Mod() + "." + name + "." + std::string(prefix) + Str(d->nam) + "] ";
  }

  // A descriptor array declared after m S: af (type FIPRA) or cf, ch (long strings).
  bool Array(const std::string& arrName, std::uint8_t base, std::string_view typeName, Arr& a) {
    QYNME* e;
    if (!DeclName(m, m->nms, arrName.data(), Len(arrName), nullptr, PNMT_Var, e, pub)) {
      Warn("Повтор имени ["_w + arrName + "]");
      return false;
    }
    // Each array goes directly after m S, ahead of the arrays declared before it. Begin's order
    // af, cf, ch therefore leaves ch, cf, af in the text.
    auto* d = As<QYDEC>(NOprDCL(m, After(mDecl)));
    e->adx = d;
    d->nam = BsoStr(m, arrName);
    d->ktyp = pvtVAR;
    d->fbt = base;
    d->inl = anchor->inl;
    if (!typeName.empty()) d->tps = BslStr(m, typeName);
    if (pub) Incl(d->ste, oprPBL);
    SetOwoDEC(d, anchor->own, e);
    // The range starts as 1..0. With three fields Finish turns it into 1..3.
    d->dim = GvPut(m, NewVEL(m), tyvCNN, "1");
    a.high = GvAdd(m, GvAdd(m, d->dim, tyvDTP, ".."), tyvCNN, "0");
    auto* mov = As<QYMOV>(InsMOV(m, d, false, 0, nullptr, d->nam));
    mov->kste |= 1u << mvoCNS;
    mov->inl = d->inl;
    mov->cel = GvPut(m, NewVEL(m), tyvCPC, "(");
    d->mvo = mov;
    a.decl = d;
    return true;
  }
  // A new item of the array: the first element of its group, or after «,» and a line break.
  QYVEL* Item(Arr& a, QYTYV kind, std::string_view text) {
    a.last = a.last ? GvAdd(m, AppVEL(GvComma(m, a.last), tyvCRL), kind, text) : GvPut(m, SubVEL(a.Group(), kind), kind, text);
    return a.last;
  }

  bool Begin() {
    const std::string mName = "m" + name;
    mDecl = DeclStrCns(m, anchor, pub, BsoStr(m, Underscored(name)), BsoStr(m, mName));
    if (!mDecl) {
      Warn("Повтор имени ["_w + mName + "]");
      return false;
    }
    mDecl->inl = anchor->inl;
    if (!Array("af" + name, 0, "FIPRA", af)) return false;
    if (!Array("cf" + name, fbtLStr, {}, cf)) return false;
    if (!Array("ch" + name, fbtLStr, {}, ch)) return false;
    // Field constants go between m S and the arrays, so they are declared before the af items that
    // take their addresses.
    insPoint = mDecl;
    return true;
  }

  // GenFisaD: one field.
  void AddField(const QYOPR* at, const std::string& field, PSTR caption, PSTR column, const std::string& domain,
                std::int32_t logical, std::int32_t base, std::int32_t size) {
    // The sum is taken in 64 bits because a dimensioned size may be close to the 32-bit limit. At
    // offset 1 a field of exactly kFisaFieldMax bytes still fits; at offset 2 it is refused. A
    // refusal changes neither count nor offset, so a later, shorter field can still be placed.
    if (std::int64_t{offset} - 1 + size > kFisaFieldMax) {
      Report("GenFisaD", at, "[" + Mod() + "." + name + "." + field + "] запись длиннее "_w + StrInt(kFisaFieldMax) + " байт"_w);
      return;
    }
    // Flattening can produce a clash: field b inside record field a yields a_b, the same name as a
    // direct field a_b. The later one is reported and gets no item.
    const std::string mName = "m" + name + field;
    QYOPR* d = DeclStrCns(m, After(insPoint), pub, BsoStr(m, Underscored(UpStr(field))), BsoStr(m, mName));
    if (!d) {
      Report("GenFisaD", at, "Dcl. Повтор имени ["_w + mName + "]");
      return;
    }
    d->inl = at->inl;
    insPoint = d;
    // Counted only after both refusals, so the ordinals have no gaps and each of the three arrays
    // receives exactly one item per counted field.
    ++count;
    Item(cf, tyvSTR, column ? PView(column) : std::string_view(field));
    Item(ch, tyvSTR, caption ? PView(caption) : std::string_view(field));
    QYVEL* g = Item(af, tyvCPC, "(");
    // v is the value node just written and is handed to the next GvField, so the sequence of these
    // calls is the sequence of fields in the record initialiser.
    QYVEL* v = GvAddr(m, GvField(m, g, nullptr, 20001), mName);
    v = GvAdd(m, GvField(m, g, v, 20002), tyvSTR, " ");
    v = GvAdd(m, GvField(m, g, v, 20003), tyvCNN, StrInt(offset));
    v = GvAdd(m, GvField(m, g, v, 20004), tyvCNN, StrInt(size));
    std::string fbt;
    FbtToStr(base, fbt);
    v = GvAdd(m, GvField(m, g, v, 20005), tyvNAM, fbt);
    // The text must have at least four characters, or substr throws.
    const ShortStr lbt = LbtToConstS(logical);  // "lbt_KEY": the value name drops the underscore
    v = GvAdd(m, GvField(m, g, v, 20006), tyvNAM, "lbt" + std::string(lbt.view().substr(4)));
    v = GvAdd(m, GvField(m, g, v, 20007), tyvCNN, StrInt(count));
    v = domain.empty() ? GvNil(GvField(m, g, v, 20008)) : GvAddr(m, GvField(m, g, v, 20008), domain);
    GvAdd(m, GvField(m, g, v, 20009), tyvBLF, "False");
    // Sizes 4, 2 and 8 give offsets 1, 5 and 7 and leave offset at 15, from which Finish takes a
    // record length of 14.
    offset += size;
    // Later key fields keep lbtKEY in their own items, but the descriptor points at the first one
    // only.
    if (logical == lbtKEY && keyOrd == 0) keyOrd = count;
  }

  // Element count of a dimension: N; A..B; A..B-C. False with the message.
  static bool Number(const QYVEL* e, std::int64_t& n) {
    // Only a literal number qualifies; a named constant as a bound makes the caller report the
    // dimension.
    if (!e || (e->typ != tyvCNN && e->typ != tyvDTX)) return false;
    std::string digits;
    for (char c : VText(e))
      if (c != '_') digits += c;
    // Digit separators are gone by now, so 1_000 reads as 1000. The whole text must be consumed:
    // 1e3 stops at the e and is refused.
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size() && !digits.empty();
  }
  bool Elements(const QYVEL* dim, std::int64_t& count, std::string& msg) {
    std::int64_t a, b, c;
    if (!Number(dim, a)) {
      msg = "размерность массива не задана числом, ["_w + Pas(m, dim) + "]";
      return false;
    }
    // e steps over the range operator and the upper bound to whatever follows. 0..9 gives 9 - 0 +
    // 1 = 10 elements, and 1..10-1 gives 10 - 1 - 1 + 1 = 9.
    const QYVEL* e = dim->nxt;
    if (!e) {
      count = a;
    } else if (e->typ != tyvDTP || !Number(e->nxt, b)) {
      msg = "размерность ["_w + Pas(m, dim) + "] массива не обработана"_w;
      return false;
    } else if (!(e = e->nxt->nxt)) {
      count = b - a + 1;
    } else if (e->typ == tyvSUB && Number(e->nxt, c)) {
      if (e->nxt->nxt) {
        msg = "осталось в ["_w + Pas(m, e->nxt->nxt) + "] после <минус число>"_w;
        return false;
      }
      count = b - c - a + 1;
    } else {
      msg = "осталось в ["_w + Pas(m, e) + "] не <минус число>"_w;
      return false;
    }
    if (count < 1) {  // a layout with a field of no or negative length would be corrupt
      msg = "размерность ["_w + Pas(m, dim) + "] массива меньше единицы"_w;
      return false;
    }
    if (count > std::numeric_limits<std::int32_t>::max()) {
      msg = "размерность ["_w + Pas(m, dim) + "] массива слишком велика"_w;
      return false;
    }
    return true;
  }
  // size × the element count of dim; a count that cannot be taken is reported
  // and leaves the size of one element.
  std::int32_t Dimensioned(const QYDEC* at, const std::string& prefix, const QYVEL* dim, std::int32_t size) {
    if (!dim) return size;
    std::int64_t n;
    std::string msg;
    if (!Elements(dim, n, msg)) {
      Report("GenFisaTYP", at, FieldRef(prefix, at) + msg);
      return size;
    }
    // n was limited to 32 bits by Elements, so the 64-bit product cannot overflow before it is
    // compared.
    if (n * size > std::numeric_limits<std::int32_t>::max()) {
      Report("GenFisaTYP", at, FieldRef(prefix, at) + "размерность ["_w + Pas(m, dim) + "] массива слишком велика"_w);
      return size;
    }
    return static_cast<std::int32_t>(n * size);
  }
  // A fbtStrn field takes its size from the declaration, one byte more than zsv: zsv 20 gives 21.
  // Other base types have a fixed size.
  static std::int32_t BaseSize(const QYDEC* d) { return d->fbt == fbtStrn ? d->zsv + 1 : FbtSize(d->fbt); }

  // The field step for one declaration D with the prefix P.
  void Field(QYDEC* d, const std::string& prefix) {
    // Record-typed fields count as well as the fields inside them: a field holding a record of
    // three simple fields takes four visits. The report is made at the first declaration past the
    // limit, and those after it are dropped silently.
    if (++visits > kFisaFieldMax) {
      if (visits == kFisaFieldMax + 1)
        Report("GenFisaTYP", d, FieldRef(prefix, d) + "в записи больше "_w + StrInt(kFisaFieldMax) + " полей"_w);
      return;
    }
    std::int32_t base = 0, logical = 0, size = 0;
    std::string domain;
    // A base type on the declaration itself takes precedence over a reference to another
    // declaration in abt.
    if (d->fbt) {
      base = d->fbt;
      logical = d->lbt;
      size = Dimensioned(d, prefix, d->dim, BaseSize(d));
    } else if (QYOPR* b = d->abt) {
      if (b->typ == oprTYP) {
        // The record field gets no item of its own. Its name becomes a prefix, so field city of
        // record field adr is described as adr_city.
        Flatten(As<QYTYP>(b), prefix + Str(d->nam) + "_", d);
        return;
      }
      if (b->typ == oprENU) {
        auto* e = As<QYENU>(b);
        // An enumeration and a set over it both lead to the same oprENU node; only the kind of the
        // name used in the declaration tells them apart.
        const std::int32_t kind = d->anm ? d->anm->typ : 0;
        if (kind == PNMT_Enum) {
          base = fbtByte;
          logical = lbtCLASS;
          size = 1;
          domain = e->dhd ? Str(As<QYDEC>(e->dhd)->nam) : "Hdr" + Str(e->nam);
        } else if (kind == PNMT_Bits) {
          // base stays 0 for a set; the item is recognised by its logical type and its size. An
          // explicit positive bsz wins over the computed size.
          logical = lbtBITSET;
          size = e->bsz > 0 ? e->bsz : BitSetSize(e);
        } else {
          WarnBoxWyx("Enum-поле ссылается в пространстве имен неизвестно на что ?!"_w, Mod());
          return;
        }
      } else if (b->typ == oprDEC) {
        auto* bd = As<QYDEC>(b);
        if (!bd->fbt) {
          Report("GenFisaTYP", d, FieldRef(prefix, d) + "не простое поле"_w);
          return;
        }
        // For a named simple type, both the element size and the dimension are read from the
        // declaration of that type, while reports still point at the field.
        base = bd->fbt;
        logical = bd->lbt;
        size = Dimensioned(d, prefix, bd->dim, BaseSize(bd));
      } else {
        Report("GenFisaDS", d, "field " + prefix + Str(d->nam) + ": abt-type=" + StrInt(b->typ) + " ?! warning");
        return;
      }
    } else if (!untyped) {
      // With untyped set, control falls through with base 0 and size 0: the field gets an item and
      // an ordinal, but the offsets after it do not move.
      return;
    }
    // The key flags replace the logical type found above, and a primary key flag outranks decFGK.
    // A domain already found is kept.
    if (InDec(d->kste, decPMK)) logical = lbtKEY;
    else if (InDec(d->kste, decFGK)) logical = lbtGDRKEY;
    AddField(d, prefix + Str(d->nam), d->itf ? d->itf->ncl : nullptr, d->itf ? d->itf->dcl : nullptr, domain, logical,
             base, size);
  }
  // The fields of a record type, each with the prefix; a record that holds
  // itself, or nests deeper than kFisaNestMax, is reported and not flattened.
  void Flatten(QYTYP* t, const std::string& prefix, const QYDEC* at) {
    // path holds only the records open at the moment, so the same type may be flattened twice side
    // by side, as in two fields a and b of one record type, while a type inside itself is refused.
    if (std::find(path.begin(), path.end(), t) != path.end()) {
      Report("GenFisaTYP", at, "[" + Mod() + "." + name + "." + prefix + "] запись вложена сама в себя"_w);
      return;
    }
    if (path.size() >= static_cast<std::size_t>(kFisaNestMax)) {
      Report("GenFisaTYP", at, "[" + Mod() + "." + name + "." + prefix + "] запись вложена глубже "_w + StrInt(kFisaNestMax));
      return;
    }
    path.push_back(t);
    for (QYOPR* c = t->fir; c; c = c->nxtO)
      if (IsField(c)) Field(As<QYDEC>(c), prefix);
    // Must match the push above; a type left on the path would make its next use look like
    // self-nesting.
    path.pop_back();
  }
  static bool IsField(const QYOPR* c) {
    return c->typ == oprDEC && !IsOprOff(c) && As<QYDEC>(c)->ktyp != pvtCNS && As<QYDEC>(c)->ktyp != pvtTYP;
  }

  void Finish() {
    // With no fields there is nothing for af S to hold, so both its declaration and its
    // initialiser are hidden, and ff S gets nil in place of its address.
    if (count == 0) {
      Incl(af.decl->ste, oprHID);
      Incl(af.decl->mvo->ste, oprHID);
    }
    for (Arr* a : {&af, &cf, &ch}) GvPut(m, a->high, tyvCNN, StrInt(count));
    const std::string ffName = "ff" + name;
    QYNME* e;
    if (!DeclName(m, m->nms, ffName.data(), Len(ffName), nullptr, PNMT_Var, e, pub)) {
      Warn("Повтор имени ["_w + ffName + "]");
      // ffDecl stays null, and both callers test it before Register.
      return;
    }
    // Placed after af S and its initialiser because ff S takes the address of that array.
    auto* d = As<QYDEC>(NOprDCL(m, After(af.decl)));
    e->adx = d;
    d->nam = BsoStr(m, ffName);
    d->ktyp = pvtVAR;
    d->tps = BslStr(m, "FISA");
    d->inl = anchor->inl;
    if (pub) Incl(d->ste, oprPBL);
    SetOwoDEC(d, anchor->own, e);
    ffDecl = d;
    if (!InSet(owner->ste, oprCMP) && g_compiler.nameAll) g_compiler.nameAll(m, "REGINITSTRU");
    auto* mov = As<QYMOV>(InsMOV(m, d, false, 0, nullptr, d->nam));
    mov->kste |= 1u << mvoCNS;
    mov->inl = d->inl;
    d->mvo = mov;
    QYVEL* g = mov->cel = GvPut(m, NewVEL(m), tyvCPC, "(");
    const std::string afName = Str(af.decl->nam);
    QYVEL* v = GvAddr(m, GvField(m, g, nullptr, 20001), "m" + name);
    v = GvNil(GvField(m, g, v, 20010));
    v = GvAdd(m, GvField(m, g, v, 20011), tyvCNN, StrInt(count));
    v = count ? GvAddr(m, GvField(m, g, v, 20012), afName) : GvNil(GvField(m, g, v, 20012));
    // offset is the position of the next free byte and starts at 1, so the record length is one
    // less.
    v = GvAdd(m, GvField(m, g, v, 20013), tyvCNN, StrInt(offset - 1));
    if (keyOrd) {
      v = GvAddr(m, GvField(m, g, v, 20014), afName);
      // The subscript is added inside the address expression: with keyOrd 2 the value is the
      // address of element 2 of af S.
      GvPut(m, SubVEL(GvAdd(m, v->bot, tyvCPQ, "["), tyvCNN), tyvCNN, StrInt(keyOrd));
    } else {
      v = GvNil(GvField(m, g, v, 20014));
    }
    v = GvAdd(m, GvField(m, g, v, 20015), tyvCNN, "0");
    for (std::int32_t code : {20016, 20017, 20018, 20019, 20020}) v = GvNil(GvField(m, g, v, code));
    v = GvAdd(m, GvField(m, g, v, 20021), tyvCNN, "0");
    GvAdd(m, GvField(m, g, v, 20022), tyvCNN, "0");
  }

  // Registration of ff S at program start, in the module's INITIAL section.
  void Register(QYTYP* t, const std::string& source) {
    if (!InSet(t->kste, typIAD) && g_compiler.once) g_compiler.once(ffDecl);
    // The INITIAL section is created at the first registration and kept in the module, so later
    // descriptions add their calls to the same section.
    if (!m->ifi) {
      QYOPR* f = ConstrIFU(m, nullptr, true, BslStr(m, "INITIAL"));
      if (!f) return;
      Excl(f->ste, oprCMP);
      Incl(As<QYIFU>(f)->kste, ifsInit);
      m->ifi = f;
    }
    QYOPR* s = ConstrSMP(m, m->ifi, true, BslStr(m, "RegInitStru"));
    if (!s) return;
    s->inl = anchor->inl;
    // The arguments are the address of ff S, the source name, the module name, the type's comment
    // or an empty string, and last the module's clb or a text made from the module name. a follows
    // the latest argument, after which the next is placed.
    QYVEL* g = GvAdd(m, s->cel, tyvCPC, "(");
    QYVEL* a = SubVEL(g, tyvSTF);
    a->tst = 1;  // Addr
    a = GvAdd(m, a, tyvCPC, "(");
    GvPut(m, SubVEL(a, tyvNAM), tyvNAM, Str(ffDecl->nam));
    a = GvNext(m, g, a, tyvSTR, DropUnder(source));
    a = GvNext(m, g, a, tyvSTR, Str(m->nam));
    a = GvNext(m, g, a, tyvSTR, t->kom ? PView(t->kom) : std::string_view());
    // The nodes are copied because each registration in the module needs its own clb argument.
    if (m->clb) AppVELsCopy(GvComma(m, a), m->clb);
    else GvNext(m, g, a, tyvSTR, "Unit." + Str(m->nam));
  }
};

}  // namespace

// Returns the previous hooks so that a caller can put them back, as the tests do after installing
// their own.
WyxGenCompiler SetWyxGenCompiler(const WyxGenCompiler& c) {
  const WyxGenCompiler prev = g_compiler;
  g_compiler = c;
  return prev;
}

const WyxGenCompiler& WyxGenCompile() { return g_compiler; }

bool GenFisaOnce(QYFRE* m, QYOPR* type) {
  auto* t = As<QYTYP>(type);
  // A module without a program returns before the mark is set, so the type can still be described
  // by a later call once prg is present.
  if (!m->prg || InSet(t->kste, typFSA)) return false;  // descriptors belong to programs
  // Marked before the flags are tested and before generation, so a type that does not qualify or
  // whose description fails is not tried again here.
  Incl(t->kste, typFSA);
  if (!InSet(t->kste, typIAD) && !InSet(t->kste, typFIN)) return false;
  return GenFisaTYP(m, type);
}

bool GenFisaTYP(QYFRE* m, QYOPR* type) {
  auto* t = As<QYTYP>(type);
  Incl(t->kste, typFSA);
  // ctr is read as a QYREX only for types that are neither typCLS nor typFOS. Dropping this test
  // would make the cast read some other object as one.
  auto* ext = !InSet(t->kste, typCLS) && !InSet(t->kste, typFOS) ? static_cast<QYREX*>(t->ctr) : nullptr;
  Gen g(m, type, Str(t->nam));
  // A separate field list in gdf is described by GenFisaCoTYP, so fields without a type are kept
  // here only when there is no such list.
  g.untyped = InSet(t->kste, typFIN) && !(ext && ext->gdf);
  // The budget is checked before Begin, so a description that is refused leaves no names or
  // declarations in the module.
  const bool ok = g.Affordable(t->fir) && g.Begin();
  if (ok) {
    for (QYOPR* c = t->fir; c; c = c->nxtO)
      if (Gen::IsField(c)) g.Field(As<QYDEC>(c), "");
    g.Finish();
    if (ext) ext->ffd = g.ffDecl;
  }
  // Without a QYREX there is nowhere to keep the descriptor, so such a type gets its declarations
  // but no registration call.
  if (ext && ext->ffd && g.ffDecl) g.Register(t, g.name);
  return ok;
}

// Builds a second descriptor, from the declarations in gdf instead of the type's own fields.
// typFSS limits it to one attempt per type, independently of typFSA.
void GenFisaCoTYP(QYFRE* m, QYOPR* type) {
  auto* t = As<QYTYP>(type);
  if (InSet(t->kste, typCLS) || InSet(t->kste, typFOS) || !InSet(t->kste, typFIN) || InSet(t->kste, typFSS)) return;
  auto* ext = static_cast<QYREX*>(t->ctr);
  if (!ext || !ext->gdf) return;
  Incl(t->kste, typFSS);
  // Without an explicit csn, the leading byte 0x96 keeps these names apart from those GenFisaTYP
  // makes for the same type.
  Gen g(m, type, ext->csn ? Str(ext->csn) : "\x96" + Str(t->nam));
  if (g.Affordable(ext->gdf) && g.Begin()) {
    for (QYOPR* c = ext->gdf; c; c = c->nxtO) {
      auto* d = As<QYDEC>(c);
      // A declaration with no type at all is announced in a box and described as a one-byte
      // fbtStrn, an empty string. One that has only tps goes on to Field, which drops it because
      // untyped is false here.
      if (!d->fbt && !d->abt && !d->tps) {
        InfoBoxWyx("[" + g.name + "].[" + Str(d->nam) + "]", Str(m->nam));
        g.AddField(d, Str(d->nam), d->itf ? d->itf->ncl : nullptr, d->itf ? d->itf->dcl : nullptr, {}, lbtNONE, fbtStrn,
                   1);
        continue;
      }
      g.Field(d, "");
    }
    g.Finish();
    ext->cfd = g.ffDecl;
  }
  if (ext->cfd && g.ffDecl) g.Register(t, g.name);
}
