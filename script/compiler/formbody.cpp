// The body of a generated form class (see formbody.h).
#include "script/compiler/formbody.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/lebytes.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/formgen.h"
#include "script/compiler/formsrc.h"
#include "script/compiler/nitrec.h"
#include "script/compiler/propwrite.h"
#include "script/compiler/typytyp.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/genaxf.h"
#include "script/parser/genvel.h"
#include "script/parser/lookup.h"

namespace {

std::string Str(PSTR s) { return std::string(PView(s)); }
// Nil when the control has no settings or they hold another kind of value than mvcAVCL, so callers
// test the result before walking it.
TQYAVCL* SetOf(const QYWOS* w) { return w && w->vis.typ == mvcAVCL ? static_cast<TQYAVCL*>(w->vis.dat) : nullptr; }
std::string PropName(const QYCLP* p) { return p->poc ? Str(p->poc->nam) : std::string(); }
// A property without a poc descriptor counts as published here; PropName then gives an empty name
// for it.
bool Hidden(const QYCLP* p) { return p->poc && InSet(p->poc->kste, pccHID); }
// The target text's "_" inside a generated name (the writer drops a plain one).
std::string WyxUnderscore(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '_', '\x96');
  return out;
}
std::string ControlName(const QYSYC* s) { return s->vin && s->vin->nam ? Str(s->vin->nam) : std::string(); }
// The class of the settings object wins over the declared type. The name comes back in upper case
// because OneOf and the comparisons in Controls match exactly against upper-case literals.
std::string ClassOf(const QYSYC* s) {
  if (const TQYAVCL* v = SetOf(s->vix); v && v->tyc) return UpStr(PView(v->tyc->nam));
  return s->vin && s->vin->typ ? UpStr(PView(s->vin->typ)) : std::string();
}
bool OneOf(std::string_view cls, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), cls) != names.end();
}

// One property stream as the pieces of a constant: bytes, line breaks and the
// comments that name each property. Size and emission come from the same walk.
struct Stream {
  enum Kind { kByte, kLine, kName, kText };  // The kind of a piece of the property stream.
  // One piece of the property stream: a byte, a line break, a name or a text.
  struct Piece {
    Kind kind;
    // Holds a value for kByte only; the other kinds leave it 0 and, line breaks apart, carry their
    // content in text.
    int byte;
    std::string text;
  };
  QYFRE* m;
  std::string settings;  // the settings type's name, for the warnings
  std::string owner;     // "элемента [C]" or "формы"
  std::vector<Piece> out;
  // Counts the bytes alone, not line breaks or comments: Constant takes it as the upper bound of
  // the array, so it must equal the number of elements Emit writes.
  std::int32_t size = 0;
  bool hiddenVisible = false;  // a Boolean VISIBLE assigned False at the top level

  // The mask keeps the low eight bits, so a value of -1 goes out as 255 and every element fits the
  // Byte array.
  void Byte(int b) {
    out.push_back({kByte, b & 0xFF, {}});
    ++size;
  }
  // Opens a property: the line break and the name comment come before the number, so in the
  // generated text each property starts a line of its own, headed by its name.
  void Start(const std::string& name, std::int32_t number) {
    out.push_back({kLine, 0, {}});
    out.push_back({kName, 0, name});
    Byte(number);
  }
  // The warning goes to the log in any case; the program's error list gets it too, with the
  // value's line, when the module belongs to a program.
  void Unpublished(const TQYPVCL* v) {
    const std::string what = "Настройка ["_w + settings + "] " + owner + " содержит неопубликованное свойство ["_w +
                             PropName(v->puc) + "]";
    LogWyx("Warning * TypyTYP.Msy. " + what + ", которое поэтому будет проигнорировано"_w);
    if (m->prg) ErrNamPRG(m->prg, settings, v->inl, what);
  }
  // Appends the values in the given order. Each property is its number followed by data whose
  // length depends on the type: one byte for fbtChar, fbtBool and fbtNums, four for fbtLint, a
  // length byte and the content for fbtLStr and fbtBits, and for fbtObjc the object's own
  // properties up to a closing 255. An fbtLint property thus takes five bytes. The prefix serves
  // only the name comments and warnings, as in "Font." before Size.
  void Values(const std::vector<const TQYPVCL*>& values, const std::string& prefix, bool top,
              std::vector<const TQYAVCL*>& path) {
    for (const TQYPVCL* v : values) {
      const QYCLP* p = v->puc;
      // Nested sets arrive here unfiltered, so the test for an assigned value is needed even
      // though Walk has already made it for the top set.
      if (!v->yvx || !p) continue;
      if (Hidden(p)) {
        Unpublished(v);
        continue;
      }
      if (p->nup < 0 || p->nup > kRtvPropMax) {  // 255 ends a stream
        LogWyx("Warning * TypyTYP.Msy. Номер свойства ["_w + PropName(p) + "] " + StrInt(p->nup) + " вне 0..254"_w);
        continue;
      }
      const std::string name = prefix + PropName(p);
      switch (p->fbt) {
        case fbtChar:
          Start(name, p->nup);
          Byte(v->vin);
          out.push_back({kText, 0, std::string(1, static_cast<char>(v->vin))});
          break;
        case fbtBool:
        case fbtNums:
          Start(name, p->nup);
          Byte(v->vin);
          // Only the control's own Visible counts; one inside a nested object has top false and
          // leaves the flag alone.
          if (top && p->fbt == fbtBool && v->vin == 0 && UpStr(PropName(p)) == "VISIBLE") hiddenVisible = true;
          break;
        case fbtLint:
          Start(name, p->nup);
          std::uint8_t b[4];
          PutI32(b, v->vin);
          for (std::uint8_t c : b) Byte(c);
          break;
        case fbtLStr: {
          // the length byte counts at most 255 characters, as the toolkit's reader expects
          const std::int32_t n = std::min<std::int32_t>(v->vax ? v->vaz : 0, 255);
          Start(name, p->nup);
          Byte(n);
          for (std::int32_t k = 0; k < n; ++k) Byte(static_cast<unsigned char>(v->vax[k]));
          out.push_back({kText, 0, std::string(v->vax ? v->vax : "", static_cast<std::size_t>(n))});
          break;
        }
        case fbtBits: {
          // The length is the property's size, not the value's. With siz 4 and a value of two
          // bytes the stream gets 4, the two bytes and two zeros, so the count byte and the data
          // after it agree.
          const std::int32_t n = std::clamp<std::int32_t>(p->siz, 0, 255);
          Start(name, p->nup);
          Byte(n);
          for (std::int32_t k = 0; k < n; ++k) Byte(v->vax && k < v->vaz ? static_cast<unsigned char>(v->vax[k]) : 0);
          break;
        }
        case fbtObjc:
          // Tested before Start, so an object nested too deep leaves nothing in the stream,
          // neither its number nor a closing 255 without a partner.
          if (path.size() > kPropStreamMaxDepth) {  // the top set and kPropStreamMaxDepth levels below it
            LogWyx("Warning * TypyTYP.Msy. Вложенность ["_w + name + "] больше "_w + StrInt(kPropStreamMaxDepth));
            break;
          }
          for (const TQYAVCL* obj : PropStreamObjects(v)) {
            // The path holds just the objects now open, the top set included. An object met again
            // inside itself is dropped, which ends the recursion; the same object under two
            // sibling properties is written twice.
            if (std::find(path.begin(), path.end(), obj) != path.end()) {
              LogWyx("Warning * TypyTYP.Msy. Объект ["_w + name + "] содержит сам себя"_w);
              continue;
            }
            Start(name, p->nup);
            path.push_back(obj);
            std::vector<const TQYPVCL*> own;
            // Nested values keep their list order; the sort by first assignment applies to the top
            // set alone.
            for (const TQYPVCL* x = obj->fir; x; x = x->nxt) own.push_back(x);
            Values(own, name + ".", false, path);
            path.pop_back();
            out.push_back({kLine, 0, {}});
            // Closes the nested object. Property numbers stop at 254, so 255 in the place of a
            // number can only be an end mark. An object with no assigned values still gives two
            // bytes, its number and 255.
            Byte(255);
            out.push_back({kName, 0, name});
          }
          break;
        default: break;  // nothing is emitted for other types
      }
    }
  }
  // The values of a set in the order of their first assignment (a tie keeps
  // the registration order); the set itself is left as it is.
  void Walk(const TQYAVCL* set) {
    std::vector<const TQYPVCL*> values;
    for (const TQYPVCL* v = set->fir; v; v = v->nxt)
      if (v->yvx) values.push_back(v);
    std::stable_sort(values.begin(), values.end(), [](const TQYPVCL* a, const TQYPVCL* b) { return a->ord < b->ord; });
    // Starting with the set itself makes a reference back to it count as a cycle, and makes the
    // path one longer than the nesting depth, which the depth test in Values allows for.
    std::vector<const TQYAVCL*> path{set};
    Values(values, "", true, path);
  }
  // Only the Visible property's number and 0.
  void OnlyInvisible(const TQYAVCL* set) {
    // Replaces the whole stream by two bytes, the number of Visible and 0, so none of the
    // control's other assigned properties are loaded. When no such value is found the stream stays
    // as Walk left it.
    for (const TQYPVCL* v = set->fir; v; v = v->nxt)
      if (v->yvx && v->puc && v->puc->fbt == fbtBool && UpStr(PropName(v->puc)) == "VISIBLE") {
        out.clear();
        size = 0;
        Start(PropName(v->puc), v->puc->nup);
        Byte(0);
        return;
      }
  }
  // The pieces as the elements of the constant's parenthesised list.
  void Emit(GenList list) const {
    // A comma is held back until another byte or line break follows, so the list never ends in
    // one, and comments slip in between without losing it. The pieces line, "Left", 3, line,
    // "Top", 4 come out as a line break, the comment Left, 3 and a comma, a line break, the
    // comment Top, and 4.
    bool comma = false;
    for (const Piece& p : out) {
      if ((p.kind == kByte || p.kind == kLine) && comma) {
        list.Comma();
        comma = false;
      }
      switch (p.kind) {
        case kByte:
          list.Num(p.byte);
          comma = true;
          break;
        case kLine: list.Add(tyvCRL, ""); break;
        // velCOM makes the element a comment; without it the property name would stand as an
        // element of the constant.
        case kName: Incl(list.Add(tyvCRD, p.text)->ste, velCOM); break;
        case kText: {
          std::string t = p.text;
          std::replace(t.begin(), t.end(), '}', ')');  // a brace would end the comment
          Incl(list.Str(t)->ste, velCOM);
          break;
        }
      }
    }
  }
};

// Writes the body of one generated form class.
struct Body {
  QYFRE* m;
  QYFRM& f;
  QYCTB* c;
  QYTYP* settings;
  bool dvInf, dvFrm;
  // The constant declared last. Constant makes the next declaration from it, and nil means that
  // the creation procedure has none from here yet.
  QYOPR* lastConst = nullptr;

  std::string Caption() const { return FormCaption(m, f.cls); }

  // A control made elsewhere or not at all.
  bool Skipped(const QYSYC* s) const {
    // Three cases are passed over: no interface record, a declaration flagged deiNOF, and ncr set
    // while the control has no cre. Match may replace the par tested here, so Parents, which runs
    // before Bind, can see another value than Controls does.
    const TVFIN* d = s->vin;
    return !d || (d->par && InSet(d->par->sti, deiNOF)) || (d->ncr && !s->cre);
  }

  // A control nested in a settings object got its parent when it was created
  // (sycNPR); a timer has none.
  void Parents() {
    for (QYSYC* s = c->ctf; s; s = s->nxt) {
      if (Skipped(s) || !s->syc || InSet(s->ste, sycNPR) || ClassOf(s) == "TWTIMER") continue;
      GenAssign(m, f.cre, ControlName(s) + ".Parent").Name(ControlName(static_cast<QYSYC*>(s->syc)));
    }
  }

  // The controls by their upper-case names, looked up once per field.
  using Named = std::unordered_multimap<std::string, QYSYC*>;

  // Fields of the record matched with the controls named after their path.
  void Match(const Named& named, QYTYP* rec, const std::string& up, const std::string& path, int depth) {
    if (!rec || depth > kNitNestMax) return;  // the levels the record's controls were made for
    for (QYOPR* n = rec->fir; n; n = n->nxtO) {
      if (n->typ != oprDEC || IsOprOff(n)) continue;
      auto* d = As<QYDEC>(n);
      const std::string name = Str(d->nam);
      // A field of a base or enumeration type is matched by its full path; a record field is
      // descended into. For City inside Addr the key is "ADDR.CITY", while nda receives
      // "Addr.City" in the spelling of the declaration, which BindField puts after "FRec.". All
      // controls that share the name are bound.
      if (d->fbt || (d->abt && d->abt->typ == oprENU)) {
        const auto [from, to] = named.equal_range(up + UpStr(name));
        for (auto it = from; it != to; ++it) {
          // Safe to follow without a test, since Bind enters only controls that have a vin.
          it->second->vin->par = d->itf;
          it->second->nda = BslStr(m, path + name);
        }
      } else if (d->abt && d->abt->typ == oprTYP) {
        Match(named, As<QYTYP>(d->abt), up + UpStr(name), path + name + ".", depth + 1);
      }
    }
  }
  // The controls bound to the fields of the form's record, when the load's
  // field budget covers the walk.
  void Bind(QYOPR* rec) {
    // Without a record, or with one over the budget, no control is matched and each keeps the par
    // and nda it had; BindField then shows a box for a control whose par is nil.
    if (!rec || !NitAffordable(m, f.cls, rec)) return;
    Named named;
    for (QYSYC* s = c->ctf; s; s = s->nxt)
      if (s->vin) named.emplace(UpStr(ControlName(s)), s);
    Match(named, As<QYTYP>(rec), "", "", 0);
  }

  // Generates the assignments of the settings' name and, by the two program flags, of the
  // developer text and the settings file. The file is the source recorded with the settings, or
  // else the one kept in ctp.
  void Names() {
    const std::string dev = FormCaption(m, f.cls) + " (модуль.класс)"_w;
    const std::string file = settings->pam && settings->pam->srw ? Str(settings->pam->srw) : Str(c->ctp);
    QYOPR* devMov = nullptr;
    // The statement is kept in devMov because the text is extended below, after the other
    // assignments have been generated.
    if (dvInf) GenAssign(m, f.cre, "DevelopInfo", &devMov).Str(dev);
    GenAssign(m, f.cre, "SettsName").Str(UpStr(PView(settings->nam)));
    if (dvFrm) GenAssign(m, f.cre, "SettsFile").Str(file);
    if (devMov) {
      // the developer text names the settings file on a second line
      GenList v{m, nullptr, nullptr, devMov->cel};
      v.Add(tyvADD, "+");
      v.Name("BZCRLF");
      v.Add(tyvADD, "+");
      v.Add(tyvCRL, "");
      v.Str("........ загружена из : ["_w + file + "]");
    }
  }

  // «Props_<name>: array [1..n] of Byte = (...)» local to the creation procedure.
  void Constant(const std::string& name, const Stream& s) {
    auto* pro = As<QYPRO>(f.cre);
    QYOPR* d0;
    if (lastConst) {
      d0 = NOprDCL(m, lastConst);
    } else {
      d0 = AddDEC(m, f.cre, true);
    }
    auto* d = As<QYDEC>(d0);
    lastConst = d;
    d->nam = BslStr(m, name);
    d->ktyp = pvtVAR;
    d->fbt = fbtByte;
    Incl(d->ste, oprCMP);
    d->dim = GvPut(m, NewVEL(m), tyvCNN, "1");
    // The bound is the stream's own count: a stream of five bytes gives 1..5, matching the five
    // numbers emitted below.
    GvAdd(m, GvAdd(m, d->dim, tyvDTP, ".."), tyvCNN, StrInt(s.size));
    auto* mov = As<QYMOV>(InsMOV(m, d, false, 0, nullptr, d->nam));
    mov->kste |= 1u << mvoCNS;
    Incl(mov->ste, oprCMP);
    d->mvo = mov;
    mov->cel = GvPut(m, NewVEL(m), tyvCPC, "(");
    s.Emit(GenList{m, nullptr, mov->cel});
    // Enters the constant in the procedure's name table as a variable, when the procedure has such
    // a table.
    if (pro->nms) RegNameIn(m, pro->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var);
  }

  // Writes nothing when the form has no settings set, when bit 4 of fcf is set, or when no
  // property yields a byte. Otherwise the constant comes first and then the LoadProps call that
  // names it; vap keeps the constant's name with the set.
  void FormStream() {
    auto* set = c->cta;
    if (!set || (f.fcp->fcf & 4u)) return;
    Stream s{m, Str(settings->nam), "формы"_w, {}};
    s.Walk(set);
    if (s.size < 1) return;
    const std::string name = PropsName("Forma");
    set->vap = BslStr(m, name);
    Constant(name, s);
    GenStatement(m, f.cre, "LoadProps").Group().Name(name);
  }

  // The enumeration source of a combo box, radio group or check-list box:
  // «Addr(<descriptor>)» and the enumeration's size; nil after a box.
  const QYENU* EnumSource(const std::string& control) {
    const std::string caption = Caption() + " - данные ComboBox"_w;
    // The same choice of record as in Run: fcs if there is one, else fck. The control's whole name
    // is looked up as a field of this record itself, not of records nested in it.
    auto* rec = As<QYTYP>(f.fcp->fcs ? f.fcp->fcs : f.fcp->fck);
    if (!rec) return WarnBoxWyx("[" + control + "]. Не определена структура отображаемой записи"_w, caption), nullptr;
    const std::string type = Str(rec->nam);
    QYNME* e = rec->nms ? rec->nms->GetName(UpStr(control)) : nullptr;
    if (!e) return WarnBoxWyx("Не нашлось поля ["_w + control + "] в структуре ["_w + type + "]", caption), nullptr;
    if (e->typ != PNMT_Var || !e->adx)
      return WarnBoxWyx("Полю ["_w + control + "] соответствует не декларация, а "_w + std::string(PnmtText(e->typ)),
                        caption),
             nullptr;
    const QYOPR* t = As<QYDEC>(static_cast<QYOPR*>(e->adx))->abt;
    if (!t)
      return WarnBoxWyx("Поле ["_w + control + "] в структуре ["_w + type + "] без enum-дескриптора"_w, caption), nullptr;
    if (t->typ != oprENU)
      return WarnBoxWyx("Поле ["_w + control + "] в структуре ["_w + type + "] обладает не enum-дескриптором"_w, caption),
             nullptr;
    return As<QYENU>(t);
  }

  // «<control>.SetDataPointer(...)» by the mode bits: 1 the key record, 2 the
  // base type constant, 4 the size.
  void BindField(QYSYC* s, int mode, bool enumSource) {
    const std::string control = ControlName(s);
    const QYDEI* info = s->vin->par;
    if (!info) return WarnBoxWyx("Нет интерфейса декларации у поля ["_w + control + "] \r\n", Caption());
    if (!info->decl) return WarnBoxWyx("Нет декларации у интерфейса для поля ["_w + control + "] ", Caption());
    const auto* d = As<QYDEC>(info->decl);
    // When no enumeration is found a box has been shown, but the call is still generated: without
    // the descriptor argument, and with the field's own size if bit 4 asks for one.
    const QYENU* e = enumSource ? EnumSource(control) : nullptr;
    // nda is the full path Match stored, needed for fields of nested records; the bare field name
    // serves a control that was not matched.
    const std::string path = s->nda ? Str(s->nda) : Str(d->nam);
    GenList a = GenStatement(m, f.cre, control + ".SetDataPointer").Group();
    // Puts a comma only after something already written, so the first argument may be the type,
    // the size or the field, whichever the mode begins with.
    auto next = [&] {
      if (a.last) a.Comma();
    };
    if (mode & 2) {
      next();
      a.Name(WyxUnderscore(FbtToConstS(d->fbt).view()));
    }
    if (mode & 4) {
      next();
      // A check-list box holds a set of the enumeration's values, so its size is that of the bit
      // set; any other enumeration control takes one byte.
      a.Num(e ? (s->vin->tpy == TVFINTCheckListBox || ClassOf(s) == "TWCHECKLISTBOX" ? BitSetSize(e) : 1) : d->zsv);
    }
    next();
    a.Addr("FRec." + path);
    a.Comma();
    if ((mode & 1) && d->fbt) a.Addr("FKern." + path);
    else a.Name("NIL");
    if (e) {
      a.Comma();
      // An enumeration without a declared descriptor is referred to by the name built from its
      // own, as HdrKind for Kind.
      a.Addr(e->dhd ? Str(As<QYDEC>(e->dhd)->nam) : "Hdr" + Str(e->nam));
    }
  }

  // A field of a base type gets the selection procedure, field name and key structure named after
  // its link's ali and sru. Any other field gets the guider declared in the link's hil, unless the
  // link is flagged lidALI. A control with no declaration is left as it is.
  void Guider(QYSYC* s) {
    const std::string control = ControlName(s);
    const QYDEI* info = s->vin->par;
    const auto* d = info && info->decl ? As<QYDEC>(info->decl) : nullptr;
    if (!d) return;
    const QYLID* l = info->lid;
    if (d->fbt) {
      GenAssign(m, f.cre, control + ".Select").Name("Select" + (l && l->ali ? Str(l->ali) : std::string()));
      GenAssign(m, f.cre, control + ".ForgnField").Str(Str(d->nam));
      GenAssign(m, f.cre, control + ".KernStru").Addr("ff" + (l && l->sru ? Str(l->sru) : std::string()));
    } else if (l && l->hil && !InSet(l->ste, lidALI)) {
      GenAssign(m, f.cre, control + ".DGuider").Name(Str(As<QYDEC>(static_cast<QYOPR*>(l->hil))->nam));
    }
  }

  void Develop(QYSYC* s, const std::string& cls) {
    if (!OneOf(cls, {"TWBUTTON", "TWEDIT", "TCLEAREDIT", "TWMEMO", "TWGUIDER", "TWRADIOGROUP", "TWCOMBOBOX",
                     "TWCHECKBOX", "TWCHECKLISTBOX", "TWGRID"}))
      return;
    const std::string control = ControlName(s);
    const std::string written = s->vin->typ ? Str(s->vin->typ) : cls;
    GenAssign(m, f.cre, control + ".DevelopInfo").Str(written + " [" + control + "]");
    QYTYP* type = s->vin->tyc ? As<QYTYP>(s->vin->tyc) : nullptr;
    QYOPR* where = nullptr;
    QYNME* member = type ? wyxFindI(type, "DEVELOPINFO", where) : nullptr;
    // The assignment above refers to this member of the control's class, so its name is compiled
    // as well.
    if (member) CompileNameX(member);
    else WarnBoxWyx("Не найден объект [DEVELOPINFO] в классе VCL ["_w + cls + "]");
  }

  // For each control with settings: stream, constant, LoadProps call, then the data binding and
  // the developer text. A control whose stream is empty is passed over whole, binding included.
  void Controls() {
    for (QYSYC* s = c->ctf; s; s = s->nxt) {
      if (Skipped(s) || s->vin->tpy != TVFINAVCL || !s->vix) continue;
      TQYAVCL* set = SetOf(s->vix);
      if (!set) continue;
      const std::string control = ControlName(s);
      Stream st{m, Str(settings->nam), "элемента ["_w + control + "]", {}};
      st.Walk(set);
      if (st.size < 1) continue;
      // Must come before Constant, which copies the size and pieces of the stream as they stand.
      if (st.hiddenVisible) st.OnlyInvisible(set);
      const std::string name = PropsName(control);
      set->vap = BslStr(m, name);
      Constant(name, st);
      GenStatement(m, f.cre, control + ".LoadProps").Group().Name(name);
      const std::string cls = ClassOf(s);
      // A form with fcs binds without the key record, so bit 1 is absent from these modes; with
      // fck alone the same classes get it, and guiders are bound too. With neither record no
      // control is bound.
      if (f.fcp->fcs) {
        if (OneOf(cls, {"TWCOMBOBOX", "TWRADIOGROUP"})) BindField(s, 0, true);
        else if (cls == "TWCHECKLISTBOX") BindField(s, 4, true);
        else if (OneOf(cls, {"TWCHECKBOX", "TWDATEEDIT", "TCLEAREDIT", "TWEDIT"})) BindField(s, 6, false);
      } else if (f.fcp->fck) {
        if (OneOf(cls, {"TWCOMBOBOX", "TWRADIOGROUP"})) BindField(s, 1, true);
        else if (cls == "TWCHECKLISTBOX") BindField(s, 5, true);
        else if (OneOf(cls, {"TWCHECKBOX", "TWDATEEDIT", "TWEDIT", "TCLEAREDIT", "TWGUIDER"})) BindField(s, 7, false);
        if (cls == "TWGUIDER") Guider(s);
      }
      if (dvInf) Develop(s, cls);
    }
  }

  void Destructor() {
    QYFCP* p = f.fcp;
    // Runs its course once: fci keeps the generated inherited call, and a class that has one, or
    // has no destructor in fcx, gets nothing.
    if (p->fci || !p->fcx) return;
    QYOPR* s = ConstrSMP(m, p->fcx, true, nullptr);
    GenList l{m, s->cel};
    l.Add(tyvINH, "inherited ");
    l.Name("Destroy");
    p->fci = s;
  }

  // Enumeration columns of the data sources: each column of an enumeration
  // field gets the enumeration's descriptor once its source is open.
  void Colt() {
    for (auto* s = static_cast<QYDSR*>(f.fcp->fsf); s; s = s->nxt) {
      QYOPN* o = s->opn;
      const std::string handle = o && o->hnd ? Str(o->hnd) : std::string();
      if (!o || !o->dda) {
        WarnBoxWyx("Источник данных для ["_w + handle + "] не определен"_w, Caption());
        continue;
      }
      // The record of the data description is preferred to that of the source itself. Without a
      // record type, a control or a grd block to write into, the source is skipped silently.
      QYOPR* rec = o->dda->rct ? o->dda->rct : o->rct;
      if (!rec || rec->typ != oprTYP || !s->ctd || !s->grd) continue;
      const std::string control = Str(As<QYDEC>(s->ctd)->nam);
      for (QYOPR* n = As<QYTYP>(rec)->fir; n; n = n->nxtO) {
        if (n->typ != oprDEC || IsOprOff(n)) continue;
        const auto* d = As<QYDEC>(n);
        if (d->fbt || !d->abt || d->abt->typ != oprENU) continue;
        const auto* e = As<QYENU>(d->abt);
        if (!e->dhd) {
          WarnBoxWyx("Colt. enum hec=NIL для ["_w + Str(e->nam) + "]", Caption());
          continue;
        }
        const std::string hdr = Str(As<QYDEC>(e->dhd)->nam);
        bool top;
        QYNME* found = wyxFindO(m, UpStr(hdr), f.cls, top, false);
        if (!found) {
          TypyError(m, f.cls, "Colt. Не найти ["_w + hdr + "] для ["_w + Str(e->nam) + "]");
          continue;
        }
        // The descriptor must be found from the class and compiled before the statement below
        // takes its address.
        CompileNameX(found);
        QYOPR* mv = nullptr;
        GenAssign(m, s->grd, control + ".ColumnName", &mv).Addr(hdr);
        // GenAssign has made the target control.ColumnName. Walking to its last element lets the
        // field name in a group and ".HndEnum" be added, so a field Kind gives
        // control.ColumnName['Kind'].HndEnum assigned the descriptor's address.
        QYVEL* t = As<QYMOV>(mv)->vel;
        while (t->nxt) t = t->nxt;
        GenList target{m, nullptr, nullptr, t};
        target.Group(tyvCPQ).Str(Str(d->nam));
        target.Add(tyvFLD, ".");
        target.Name("HndEnum");
      }
    }
  }

  // A CreateNew written in the class: its statements follow the generated ones.
  void WrittenCreateNew() {
    QYOPR* w = f.fcp->fcw;
    if (!w || !f.fcp->fcn) return;
    // Compiled while its statements still stand in their own procedure, then moved one at a time
    // from the front; the loop ends because each move takes the first statement out of w.
    CompilePro(m, w);
    while (QYOPR* s = As<QYPRO>(w)->fir) MoveOPR(s, f.fcp->fcn, true, true);
  }

  // The order matters: Bind fills par and nda, which Controls reads through BindField and Guider,
  // and WrittenCreateNew comes last so that the written statements follow all generated ones. The
  // ctg bit is set ahead of AxfQYSYL, which receives c.
  void Run() {
    if (f.fcp->fcf & 2u) c->ctg |= 1u;
    AxfQYSYL(m, c);
    Parents();
    Bind(f.fcp->fcs ? f.fcp->fcs : f.fcp->fck);
    Names();
    FormStream();
    Controls();
    Destructor();
    Colt();
    WrittenCreateNew();
  }
};

}  // namespace

// Byte 96 hex stands for the underscore, as in WyxUnderscore. FormStream and Controls both use
// this name for the constant and for the LoadProps argument, so the two cannot differ.
std::string PropsName(std::string_view control) { return "Props\x96" + std::string(control); }

void FormBody(QYFRE* m, QYFRM& f) {
  // Returns without a message when the form's class parts, settings type or creation procedure are
  // absent; Body uses them without testing again.
  if (!f.fcp || !f.fcp->fcc || !f.fcp->fct || !f.cre) return;
  const QYPRG* p = m->prg;
  // A module outside a program has both developer flags off, so neither DevelopInfo nor SettsFile
  // is assigned.
  Body b{m, f, f.fcp->fcc, As<QYTYP>(f.fcp->fct), p && InSet(p->fpr, fprDvInf), p && InSet(p->fpr, fprDvFrm)};
  b.Run();
}
