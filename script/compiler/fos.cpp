// The form-settings compiler (see fos.h).
#include "script/compiler/fos.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/compile.h"
#include "script/compiler/fold.h"
#include "script/compiler/fosstr.h"
#include "script/core/chain.h"
#include "script/core/pastext.h"
#include "script/core/program.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

thread_local int gAncestors = 0;  // CompileFosTYP calls under way on this thread
// Nested blocks under way on this thread: a block whose class is another
// settings type compiles that type inside it, so one count serves all types.
thread_local int gNesting = 0;

std::string S(PSTR s) { return std::string(PView(s)); }

// One settings type being compiled: the module, the type, and its warnings.
struct Fos {
  QYFRE* m;
  QYTYP* type;
};

// The line of an assignment: the parser leaves it on the statement the
// assignment was made from, just in front of it.
std::int32_t LineOf(const QYOPR* s) {
  const QYOPR* n = s;
  while (n && n->typ == oprMOV && !n->inl) n = n->prvO;
  return n ? n->inl : 0;
}

QYCLD* ClassDesc(const QYTYP* cls) { return cls ? static_cast<QYCLD*>(cls->ctr) : nullptr; }

TQYPVCL* AppendValue(QYFRE* m, TQYAVCL* set, QYCLP* p) {
  auto* v = NewRec<TQYPVCL>(m);
  v->puc = p;
  Append(set->fir, set->lst, v);
  return v;
}

// A zero value of the property's type.
void ZeroValue(QYFRE* m, TQYPVCL* v) {
  const QYCLP* p = v->puc;
  v->vaz = p->siz;
  switch (p->fbt) {
    case fbtChar: case fbtBool: case fbtNums: v->vty = vtyByte; break;
    case fbtLint: v->vty = vtyInt; break;
    case fbtLStr: v->vty = vtyString, v->vaz = 0; break;
    case fbtBits:
      v->vty = vtySet;
      v->vax = p->siz > 0 ? static_cast<char*>(GetMemQYFRE(m, p->siz)) : nullptr;
      if (!v->vax) v->vaz = 0;
      break;
    case fbtObjc: v->vty = vtyChain, v->vaz = 0; break;
    default: v->vty = vtyNone, v->vaz = 0; break;
  }
}

TQYAVCL* NewSet(QYMVS* target, QYTYP* cls, QYFRE* m) {
  auto* set = NewRec<TQYAVCL>(m);
  set->tyc = cls;
  target->dat = set;
  target->daz = sizeof(TQYAVCL);
  target->typ = mvcAVCL;
  return set;
}

// A new value set of the class: one zero value per typed property.
void ClassValues(const Fos& f, QYMVS* target, QYTYP* cls) {
  TQYAVCL* set = NewSet(target, cls, f.m);
  const QYCLD* d = ClassDesc(cls);
  for (QYCLP* p = d ? d->fir : nullptr; p; p = p->nxt) {
    const std::string name = p->poc ? S(p->poc->nam) : std::string();
    const std::string type = p->poc ? S(p->poc->ktyp) : std::string();
    if (p->fbt) ZeroValue(f.m, AppendValue(f.m, set, p));
    else if (p->abt && p->abt->typ == oprPRT) FostWarn(f.type, "[" + name + "] процедурного типа ["_w + type + "]");
    else FostWarn(f.type, "[" + name + "] неизвестный вид "_w + StrInt(p->anm ? p->anm->typ : 0) + " типа ["_w + type + "]");
  }
}

// Copies the ancestor's values; ord := the highest order copied.
void CopyFosData(const Fos& f, QYMVS* target, const QYMVS* from, bool clearAssigned, std::int32_t& ord) {
  const TQYAVCL* src = ValueSetOf(from);
  if (!src) return;
  TQYAVCL* set = NewSet(target, src->tyc, f.m);
  for (const TQYPVCL* s = src->fir; s; s = s->nxt) {
    TQYPVCL* v = AppendValue(f.m, set, s->puc);
    v->vty = s->vty;
    v->vin = s->vin;
    v->yvx = s->yvx && !clearAssigned;
    v->inl = s->inl;
    v->ord = s->ord;
    if (v->ord > ord) ord = v->ord;
    if (InSet(s->ste, cpvclString)) {
      SetPVCLString(v, std::string_view(s->vax ? s->vax : "", static_cast<std::size_t>(s->vaz)));
    } else if (s->vty == vtySet && s->vax && s->vaz > 0) {
      v->vax = static_cast<char*>(GetMemQYFRE(f.m, s->vaz));
      std::memcpy(v->vax, s->vax, static_cast<std::size_t>(s->vaz));
      v->vaz = s->vaz;
    } else {
      v->vaz = s->vaz;
    }
    TQYVCLItem** tail = &v->vch;
    for (const TQYVCLItem* it = s->vch; it; it = it->nxt) {
      auto* copy = NewRec<TQYVCLItem>(f.m);
      copy->obj = it->obj;
      copy->wos = it->wos;
      *tail = copy;
      tail = &copy->nxt;
    }
    if (v->vch) Incl(v->ste, cpvclFAVCL);
  }
}

bool IsColorProp(std::string_view up) {
  return up == "MOUSEENTERCOLOR" || up == "EMPTYTEXTCOLOR" || up == "BACKGROUNDCOLOR" || up == "COLOR";
}

// Digits of the text as a number; false for anything else or more than 18
// digits after the leading zeros.
bool Decimal(std::string_view t, std::int64_t& v) {
  while (t.size() > 1 && t.front() == '0') t.remove_prefix(1);
  if (t.empty() || t.size() > 18) return false;
  v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

// Hexadecimal digits as 32 bits: leading zeros aside, at most 8 digits.
bool Hex32(std::string_view t, std::int32_t& out) {
  while (t.size() > 1 && t.front() == '0') t.remove_prefix(1);
  if (t.empty() || t.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : t) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  out = static_cast<std::int32_t>(v);
  return true;
}

bool IsStr(const QYVEL* e) { return e && (e->typ == tyvSTR || e->typ == tyvSTA); }

// The compilation of one statement list into the value set of a target.
class FostCmp {
 public:
  FostCmp(const Fos& f, QYWOS* w, QYMVS* target) : f_(f), w_(w), target_(target) {}
  QYNME* Run(QYOPR* first, PSTR className);

 private:
  bool Ancestor(PSTR className, QYNME*& result);
  bool ToolkitClass(const std::string& cls, QYNME*& result);
  void With(QYOPR* s);
  void Remember(QYWOS* obj, QYNME* got);
  void LinkSubObj(QYWOS* obj);
  void Move(QYMOV* mv);
  void AsAll(QYMOV* mv, const std::string& up);
  bool ArgMissing(const QYMOV* mv) const;
  std::string Name(const QYMOV* mv) const { return S(mv->vrn); }
  bool AsInt(QYMOV* mv, const std::string& up, std::int32_t& out) const;
  bool AsBool(const QYMOV* mv, bool& value) const;
  std::uint8_t AsChar(const QYMOV* mv) const;
  std::string AsStr(const QYMOV* mv) const;
  std::string AsName(const QYMOV* mv) const;
  void AsBts(const QYMOV* mv, TQYPVCL* v) const;
  std::int32_t Next() { return ++ord_; }

  const Fos& f_;
  QYWOS* w_;
  QYMVS* target_;
  std::int32_t ord_ = 0;
};

// Whether what the load built so far spent its budget: the compile then stops at
// the statement s, reported once as the scan reports it (frcBADS).
bool Spent(QYFRE* m, const QYOPR* s) {
  return m->exb < 0 &&
         !SpendExpansion(m, 0, s->inl, std::string_view(s->bod, static_cast<std::size_t>(std::max(s->szo, 0))));
}

QYNME* FostCmp::Run(QYOPR* first, PSTR className) {
  QYNME* result = nullptr;
  if (!Ancestor(className, result)) return result;
  for (QYOPR* s = first; s; s = s->nxtO) {
    if (Spent(f_.m, s)) break;
    if (IsOprOff(s) || s->typ == oprSEC) continue;
    if (s->typ == oprWTH) With(s);
    else if (s->typ == oprMOV) Move(As<QYMOV>(s));
    else FostWarn(f_.type, "Тип "_w + StrInt(s->typ) + " оператора недопустим"_w);
  }
  return result;
}

// The ancestor step: where the target's first values come from. False when no
// statement is to be compiled.
bool FostCmp::Ancestor(PSTR className, QYNME*& result) {
  const std::string cls = S(className);
  if (cls.empty()) {
    FostWarn(f_.type, "Не установлен предок"_w);
    return false;
  }
  bool top;
  QYNME* e = wyxFindO(f_.m, cls, nullptr, top, false);
  if (e && e->typ == PNMT_Type && e->adx && static_cast<QYOPR*>(e->adx)->typ == oprTYP &&
      InSet(static_cast<QYTYP*>(e->adx)->kste, typFOS)) {
    result = e;
    auto* anc = static_cast<QYTYP*>(e->adx);
    CompileNameX(e);
    CompileFosTYP(anc);
    if (!target_->dat)
      CopyFosData(f_, target_, &static_cast<QYFOS*>(anc->ctr)->fvi, f_.m->rtv || InSet(f_.type->kste, typFST), ord_);
    return true;
  }
  if (e) {
    if (e->typ == PNMT_Type) FostWarn(f_.type, "Структура-предок ["_w + cls + "] не является настройкой визуализации"_w);
    else FostWarn(f_.type, "Предок ["_w + cls + "] не является структурой, а имеет тип "_w + StrInt(e->typ));
    return false;
  }
  if (target_->dat) return true;
  if (f_.m->rtv) {
    QYRTC* c = FindRtv(f_.m, cls);
    if (c && c->tyc) {
      ClassValues(f_, target_, c->tyc);
      return true;
    }
    FostWarn(f_.type, "Не найден RunTime-класс VCL ["_w + cls + "]");
    FostWarn(f_.type, "Не найден предок ["_w + cls + "]");
    return false;
  }
  if (f_.m->prg) return ToolkitClass(cls, result);
  FostWarn(f_.type, "Не найден предок ["_w + cls + "]");
  return false;
}

// A class of the program's toolkit module (modules of a program).
bool FostCmp::ToolkitClass(const std::string& cls, QYNME*& result) {
  QYFRE* kit = f_.m->prg->mxv;
  QYNME* e = kit && kit->nmp ? kit->nmp->GetName(cls) : nullptr;
  std::string fault;
  if (!e) fault = "Не найден класс VCL ["_w + cls + "]";
  else if (e->typ != PNMT_Type) fault = "Объект ["_w + cls + "] не является структурой"_w;
  else if (!e->adx) fault = "Структура ["_w + cls + "] без дескриптора ?!"_w;
  else if (!InSet(static_cast<QYTYP*>(e->adx)->kste, typCLS)) fault = "Структура ["_w + cls + "] не является классом ООП"_w;
  if (!fault.empty()) {
    FostWarn(f_.type, fault);
    FostWarn(f_.type, "Не найден предок ["_w + cls + "]");
    return false;
  }
  result = e;
  auto* node = static_cast<QYTYP*>(e->adx);
  CompileOprOnce(node);
  ClassValues(f_, target_, node);
  return true;
}

void FostCmp::With(QYOPR* s) {
  auto* wn = As<QYWTH>(s);
  if (!InSet(wn->kste, wthWOS) || !wn->ext) {
    FostWarn(f_.type, "Тип "_w + StrInt(s->typ) + " оператора недопустим"_w);
    return;
  }
  auto* w = static_cast<QYWOS*>(wn->ext);
  const TQYAVCL* cur = ValueSetOf(target_);
  QYWOS* obj = cur && FindPVCL(cur, PView(w->nam)) ? w : RootWOS(w);
  if (!obj->prn) {
    obj->prn = w->prn;
  } else if (w->prn && PView(w->prn) != PView(obj->prn)) {
    FostWarn(f_.type, "Неодинаковые предки ["_w + S(w->prn) + "] и ["_w + S(obj->prn) + "]");
    return;
  }
  if (gNesting >= kFosMaxNesting) {
    FostWarn(f_.type, "Вложенность больше "_w + StrInt(kFosMaxNesting) + " [" + S(w->nam) + "]");
    return;
  }
  ++gNesting;
  QYNME* got = FostCmp(f_, w, &obj->vis).Run(wn->fir, obj->prn);
  --gNesting;
  if (!f_.m->rtv && got) Remember(obj, got);
  w->vis.oic = s->oif;
  if (target_->typ != mvcAVCL || !target_->dat) {
    // a damaged user file must not raise a box at every show of its window
    if (f_.m->rtv) FostWarn(f_.type, "POPT_With: ~mvcAVCL ?!");
    else ErrBoxWyx("POPT_With: ~mvcAVCL ?!" + std::string(kWyxBoxEnd), "FostCmp.Mak");
  } else if (obj->vis.dat) {
    LinkSubObj(obj);
  }
}

// Project mode: the ancestor entry of the object and the class behind it.
void FostCmp::Remember(QYWOS* obj, QYNME* got) {
  const std::string caption = S(f_.m->nam) + "." + S(obj->nam);
  if (obj->pre && obj->pre != got) {
    WarnBoxWyx("[" + S(obj->nam) + "] parent=" + std::string(PtrHexH(got).view()) + ", имеется "_w +
                   std::string(PtrHexH(obj->pre).view()), caption);
    return;
  }
  auto* t = static_cast<QYTYP*>(got->adx);
  for (int steps = 0; t && steps <= kFosMaxAncestors; ++steps) {  // as many settings types as compile, then the class
    if (InSet(t->kste, typCLS)) {
      obj->pre = got;
      obj->cvl = t;
      return;
    }
    if (!InSet(t->kste, typFOS)) {
      ErrBoxWyx("FostCmp: [" + S(t->nam) + "] ни typFOS ни typCLS ?!"_w, caption);
      return;
    }
    const QYNME* next = static_cast<QYFOS*>(t->ctr)->fam;
    t = next ? static_cast<QYTYP*>(next->adx) : nullptr;
  }
  ErrBoxWyx("FostCmp: [" + S(obj->nam) + "] cvl=NIL ?!", caption);
}

// The object becomes the newest of the chain of the same-named object property.
void FostCmp::LinkSubObj(QYWOS* obj) {
  TQYAVCL* cur = ValueSetOf(target_);
  TQYPVCL* v = FindPVCL(cur, PView(obj->nam));
  if (!v) return;
  if (v->puc->fbt != fbtObjc) {
    FostWarn(f_.type, "свойство ["_w + S(obj->nam) + "] у VCL-класса ["_w + S(cur->tyc ? cur->tyc->nam : nullptr) +
            "] не является объектом"_w);
    return;
  }
  // Blocks accumulated into one object link it once. Only a linked object can
  // be in a chain (a copied chain holds linked ones), so the search is rare.
  if (obj->lnk == v) return;
  if (obj->lnk)
    for (const TQYVCLItem* it = v->vch; it; it = it->nxt)
      if (it->wos == obj) return;
  obj->lnk = v;
  auto* item = NewRec<TQYVCLItem>(f_.m);
  item->obj = static_cast<TQYAVCL*>(obj->vis.dat);
  item->wos = obj;
  item->nxt = v->vch;
  v->vch = item;
  v->vty = vtyChain;
  Incl(v->ste, cpvclFAVCL);
  v->yvx = true;
  obj->ypr = true;
  if (!v->ord) v->ord = Next();
}

void FostCmp::Move(QYMOV* mv) {
  if (!mv->vrn) {
    FostWarn(f_.type, "не расчитано на сложное свойство ["_w + std::string(mv->bod ? mv->bod : "", mv->bod ? mv->szo : 0) + "]");
    return;
  }
  const std::string up = UpStr(PView(mv->vrn));
  if (w_ && up == "SECTION") Incl(w_->ste, wosSEC);
  if (w_ && up == "TECHNO") Incl(w_->ste, wosTEH);
  if (target_->typ == mvcAVCL && target_->dat) {
    AsAll(mv, up);
    return;
  }
  FostWarn(f_.type, "Необрабатываемый тип ["_w + MvcText(target_->typ) + "], свойство ["_w + up + "]");
  if (!f_.m->rtv) ErrBoxWyx("POPT_Move: ~mvcAVCL ?!" + std::string(kWyxBoxEnd), "FostCmp.Mak");
}

// The 0-based position of the upper-case name among the enumeration's values.
std::int32_t EnumPos(const QYOPR* enu, std::string_view up) {
  if (!enu || enu->typ != oprENU) return -1;
  std::int32_t k = 0;
  for (const QYOPR* d = As<QYENU>(enu)->fir; d; d = d->nxtO, ++k)
    if (d->typ == oprDEC && PView(As<QYDEC>(d)->namO) == up) return k;
  return -1;
}

std::string EnumName(const QYCLP* p) { return p->abt && p->abt->typ == oprENU ? S(As<QYENU>(p->abt)->nam) : ""; }

void FostCmp::AsAll(QYMOV* mv, const std::string& up) {
  TQYAVCL* set = ValueSetOf(target_);
  TQYPVCL* v = FindPVCL(set, up);
  if (!v) {
    const std::string text = "Не встретилось свойства ["_w + up + "] у VCL-класса ["_w + S(set->tyc ? set->tyc->nam : nullptr) + "]";
    FostWarn(f_.type, text);
    if (f_.m->prg) ErrModPRG(f_.m->prg, f_.m, LineOf(mv), text);
    return;
  }
  if (!v->ord) v->ord = Next();
  v->inl = LineOf(mv);
  const auto store = [&] {
    v->yvx = true;
    v->ves = mv->cel;
  };
  const QYCLP* p = v->puc;
  std::int32_t code = p->fbt;
  if (code == 0) {  // an untyped property of an enumeration, set or procedure type
    const std::int32_t kind = p->anm ? p->anm->typ : 0;
    if (kind == PNMT_Enum) code = fbtNums;
    else if (kind == PNMT_Bits) code = fbtBits;
    else if (p->abt && p->abt->typ == oprPRT) return;
    else return FostWarn(f_.type, "AsAll. Сложный тип ["_w + StrInt(kind) + "] не обрабатывается"_w);
  }
  switch (code) {
    case fbtChar:
      v->vin = AsChar(mv);
      store();
      break;
    case fbtLint: {
      std::int32_t n = 0;
      v->yvx = AsInt(mv, up, n);
      v->vin = n;
      v->ves = mv->cel;
      break;
    }
    case fbtBool: {
      bool on = false;
      if (!AsBool(mv, on)) break;
      v->vin = on;
      store();
      break;
    }
    case fbtLStr:
      SetPVCLString(v, AsStr(mv));
      store();
      break;
    case fbtNums: {
      const std::string name = UpStr(AsName(mv));
      const std::int32_t k = EnumPos(p->abt, name);
      if (k >= 0 && k < 256) {
        v->vin = k;
        store();
      } else if (!v->yvx) {
        FostWarn(f_.type, "AsAll. Не найден элемент ["_w + name + "] enum-типа ["_w + EnumName(p) + "]");
      }
      break;
    }
    case fbtBits:
      AsBts(mv, v);
      store();
      break;
    case fbtObjc: FostWarn(f_.type, "Объект ["_w + up + "] нельзя инициализировать"_w); break;
    default: FostWarn(f_.type, "AsAll. Тип ["_w + std::string(FbtToConstS(code).view()) + "] не обрабатывается"_w); break;
  }
}

bool FostCmp::ArgMissing(const QYMOV* mv) const {
  if (mv->cel) return false;
  FostWarn(f_.type, "нет инициализации свойства ["_w + Name(mv) + "]");
  return true;
}

// Each reader takes a value of one element (a minus with its number counts as
// one): a value with anything after it («Left=5+3;», «AutoSize=T F;») is
// refused as a form the reader cannot take, never taken in part.

// The true and false tokens, and the names the Pascal writer gives them; any
// other value is refused with a warning and leaves the property as it was.
bool FostCmp::AsBool(const QYMOV* mv, bool& value) const {
  if (ArgMissing(mv)) return false;
  const QYVEL* e = mv->cel;
  value = e->typ == tyvBLT;
  if (!e->nxt && (e->typ == tyvBLT || e->typ == tyvBLF || (e->typ == tyvNAM && PascalBool(VText(e), value))))
    return true;
  FostWarn(f_.type, "свойство ["_w + Name(mv) + "] должно задаваться логической константой"_w);
  return false;
}

// A string of exactly one character gives it; anything else a blank.
std::uint8_t FostCmp::AsChar(const QYMOV* mv) const {
  const QYVEL* e = ArgMissing(mv) ? nullptr : mv->cel;
  return IsStr(e) && e->szt == 1 && !e->nxt ? static_cast<std::uint8_t>(e->txt[0]) : ' ';
}

bool FostCmp::AsInt(QYMOV* mv, const std::string& up, std::int32_t& out) const {
  out = 0;
  if (ArgMissing(mv)) return false;
  QYVEL* e = mv->cel;
  const QYVEL* last = e->typ == tyvSUB && e->nxt ? e->nxt : e;  // a minus goes with its number
  std::int64_t n;
  switch (last->nxt ? std::uint8_t{tyvNIL} : e->typ) {  // anything after the value: no form this reader takes
    case tyvCNH:
      if (Hex32(VText(e), out)) return true;
      break;
    case tyvSUB:
      if (e->nxt && e->nxt->typ == tyvCNN) {
        if (!Decimal(VText(e->nxt), n) || -n < INT32_MIN) break;  // not a number, or one that does not fit
        out = static_cast<std::int32_t>(-n);
        return true;
      }
      break;
    case tyvMUL: return false;
    case tyvCNN:
      if (!Decimal(VText(e), n) || n > INT32_MAX) break;
      out = static_cast<std::int32_t>(n);
      return true;
    case tyvNAM:
      if (IsColorProp(up)) {
        const std::uint32_t c = ColorVEL(e);
        if (!InSet(e->ste, velERR)) {
          out = static_cast<std::int32_t>(c);
          return true;
        }
        FostWarn(f_.type, "COLOR-свойство задано неизвестной константой ["_w + std::string(VText(e)) + "]");
        return false;
      }
      break;
    default: break;
  }
  FostWarn(f_.type, "свойство ["_w + Name(mv) + "] должно задаваться целым числом"_w);
  return false;
}

// Only the first string counts outside the project mode; a name gives an
// empty text.
std::string FostCmp::AsStr(const QYMOV* mv) const {
  if (ArgMissing(mv)) return {};
  if (f_.m->prg) {
    std::string out;
    FosStrProject(f_.m, f_.type, const_cast<QYMOV*>(mv), [this](std::string_view t) { FostWarn(f_.type, t); }, out);
    return out;
  }
  const QYVEL* e = mv->cel;
  if (IsStr(e)) return std::string(VText(e));
  if (e->typ != tyvNAM) FostWarn(f_.type, "свойство ["_w + Name(mv) + "] должно задаваться строковой константой"_w);
  return {};
}

std::string FostCmp::AsName(const QYMOV* mv) const {
  if (ArgMissing(mv)) return {};
  if (mv->cel->typ == tyvNAM && !mv->cel->nxt) return std::string(VText(mv->cel));
  FostWarn(f_.type, "свойство ["_w + Name(mv) + "] должно задаваться именем"_w);
  return {};
}

void FostCmp::AsBts(const QYMOV* mv, TQYPVCL* v) const {
  if (v->vax && v->vaz > 0) std::memset(v->vax, 0, static_cast<std::size_t>(v->vaz));
  if (ArgMissing(mv)) return;
  const QYVEL* list = mv->cel;
  if (list->typ != tyvCPQ || list->nxt) {
    FostWarn(f_.type, "свойство ["_w + Name(mv) + "] должно задаваться множеством"_w);
    return;
  }
  for (const QYVEL* e = list->bot; e; e = e->nxt) {
    if (e->typ == tyvZAP) continue;
    if (e->typ != tyvNAM) {
      FostWarn(f_.type, "неверный разделитель в ["_w + std::string(VText(e)) + "]");
      continue;
    }
    const std::string name = UpStr(VText(e));
    const std::int32_t k = EnumPos(v->puc->abt, name);
    if (k < 0) FostWarn(f_.type, "AsBts. Не найден элемент ["_w + name + "] enum-типа ["_w + EnumName(v->puc) + "]");
    else if (k / 8 < v->vaz) v->vax[k / 8] = static_cast<char>(v->vax[k / 8] | (1 << (k % 8)));
  }
}

}  // namespace

void FostWarn(const QYTYP* type, std::string_view text) {
  LogWyx("Warning * FostCmp[" + S(type->nam) + "]. " + std::string(text));
}

TQYAVCL* ValueSetOf(const QYMVS* head) {
  return head && head->typ == mvcAVCL ? static_cast<TQYAVCL*>(head->dat) : nullptr;
}

TQYPVCL* FindPVCL(const TQYAVCL* set, std::string_view upName) {
  for (TQYPVCL* v = set ? set->fir : nullptr; v; v = v->nxt)
    if (v->puc && v->puc->poc && PView(v->puc->poc->nao) == upName) return v;
  return nullptr;
}

bool CompileFosTYP(QYTYP* type) {
  auto* ext = type && InSet(type->kste, typFOS) ? static_cast<QYFOS*>(type->ctr) : nullptr;
  if (!ext || ext->fcm) return true;
  ext->fcm = 1;
  const Fos f{type->pam, type};
  if (gAncestors >= kFosMaxAncestors) {
    FostWarn(f.type, "Цепочка предков длиннее "_w + StrInt(kFosMaxAncestors));
    return true;
  }
  ++gAncestors;
  ext->fam = FostCmp(f, nullptr, &ext->fvi).Run(type->fir, ext->fan);
  for (QYFTR* t = ext->ftf; t; t = t->nxt) {
    MarkTransactionStart(f.m, t->typ);
    CompileFosTYP(As<QYTYP>(t->typ));
  }
  FoldTransactions(type);
  --gAncestors;
  Spent(f.m, type);  // the last statement's values may have spent it
  return true;
}
