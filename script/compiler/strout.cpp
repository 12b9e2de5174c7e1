// The string output of the expression compiler (InCns, see expr.h): inside a
// string constant ¤name (and ¤¤name, also passed through BZDous) stands for the
// named value converted to text; apostrophes and „ become the constants BZAP
// and BZAD. The string element keeps the text before the first of them and
// the pieces follow it, joined with "+", for the walk to bind.
#include <string>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/expr.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"
#include "script/parser/utils.h"

namespace {

constexpr char kMark = '\xA4';   // ¤
constexpr char kQuote = '\x84';  // „
const std::string kEnd = " при выводе в строку"_w;

bool Special(char c) { return c == kMark || c == '\'' || c == kQuote; }

// The conversion of a base type; "" for types shown as they are, nil for none.
const char* Conversion(std::uint8_t fbt) {
  switch (fbt) {
    case fbtByte: case fbtWord: case fbtLint: return "BZStrInt";
    case fbtBool: return "BZStrBool";
    case fbtSing: case fbtDoub: return "BZStrRDax";
    case fbtInt8: case fbtCard: return "BZStrI8";
    case fbtAddr: return "HexP";
    case fbtDate: return "StrDT";
    case fbtTime: return "StrTM";
    case fbtDaTi: return "StrUMs";
    case fbtChar: case fbtStrn: case fbtLStr: return "";
    default: return nullptr;
  }
}

// What a name embedded in a string stands for.
struct Shape {
  std::uint8_t fbt = 0;
  bool pointer = false, array = false, record = false, set = false;
  QYTYP* type = nullptr;  // the record type of a record or record pointer
};

// Writes one string constant with its names replaced.
class StrOut {
 public:
  StrOut(QYFRE* m, QYOPR* node, QYVEL* e, const QYVCX& ctx) : m_(m), node_(node), e_(e), ctx_(ctx) {}

  bool Run() {
    const std::string_view t = VText(e_);
    std::size_t pos = 0;
    while (pos < t.size() && !Special(t[pos])) ++pos;
    if (pos == t.size()) return true;
    const char* base = e_->txt;
    e_->szt = static_cast<std::int32_t>(pos);
    e_->zif = e_->szt;
    at_ = e_;
    while (pos < t.size()) {
      const char c = t[pos];
      if (c != kMark) {
        Plus();
        Put(NewName(c == '\'' ? "BZAP" : "BZAD"));
        ++pos;
      } else if (!Embedded(t, pos)) {
        return false;
      }
      std::size_t q = pos;
      while (q < t.size() && !Special(t[q])) ++q;
      if (q > pos) {
        Plus();
        QYVEL* s = NewVEL(m_);
        s->typ = tyvSTR;
        s->txt = base + pos;
        s->szt = s->zif = static_cast<std::int32_t>(q - pos);
        s->oif = e_->oif < 0 ? -1 : e_->oif + static_cast<std::int32_t>(pos);
        Put(s);
        pos = q;
      }
    }
    return true;
  }

 private:
  void Err(const std::string& text) { VelErr(m_, node_, text + kEnd); }

  QYVEL* NewName(std::string_view text) {
    QYVEL* n = NewVEL(m_);
    n->typ = tyvNAM;
    SetVELText(n, BsoStr(m_, text));
    return n;
  }
  void Put(QYVEL* n) {
    n->top = at_->top;
    n->prv = at_;
    n->nxt = at_->nxt;
    if (at_->nxt) at_->nxt->prv = n;
    at_->nxt = n;
    at_ = n;
  }
  void Plus() {
    QYVEL* p = NewVEL(m_);
    p->typ = tyvADD;
    p->txt = "+";
    p->szt = 1;
    Put(p);
  }
  // Wraps what follows as the argument group of a call of fn.
  static QYVEL* Sub(QYFRE* m, QYVEL* call, QYVEL* list) {
    QYVEL* g = NewVEL(m);
    g->typ = tyvCPC;
    g->top = call->top;
    call->nxt = g;
    g->prv = call;
    g->bot = list;
    for (QYVEL* x = list; x; x = x->nxt) x->top = g;
    return g;
  }

  // ¤name at pos: the name, its conversion and the record field after it.
  bool Embedded(std::string_view t, std::size_t& pos) {
    const bool dous = pos + 1 < t.size() && t[pos + 1] == kMark;
    std::size_t p = pos + (dous ? 2 : 1);
    const std::size_t start = p;
    while (p < t.size() && IsNamChar(t[p])) ++p;
    if (p == start) {
      Err("Неверно использован ключевой символ"_w);
      return false;
    }
    const std::string name(t.substr(start, p - start));
    Shape s;
    if (!Look(name, s)) return false;
    // the value's own elements: name, and for records "^" "." field
    QYVEL* head = NewName(name);
    QYVEL* tail = head;
    if (s.record || (s.pointer && s.type)) {
      const bool ptr = s.pointer;
      if (ptr && (p + 1 >= t.size() || t[p] != '^' || t[p + 1] != '.')) {
        Err("После имени "_w + name + " переменной-указателя на структуру нет знака ^"_w);
        return false;
      }
      if (!ptr && (p >= t.size() || t[p] != '.')) {
        Err("Переменная "_w + name + " составного типа (структура) не может быть выведена в строку"_w);
        return false;
      }
      p += ptr ? 2 : 1;
      const std::size_t f0 = p;
      while (p < t.size() && IsNamChar(t[p])) ++p;
      const std::string field(t.substr(f0, p - f0));
      QYOPR* cls = nullptr;
      QYNME* f = field.empty() ? nullptr : wyxFindT(s.type, false, cls, UpStr(field));
      if (!f) {
        Err("Не найдено поле (переменная) "_w + name + "." + field);
        return false;
      }
      if (ptr) tail = Link(tail, Kind(tyvPNT, "^"));
      tail = Link(tail, Kind(tyvFLD, "."));
      tail = Link(tail, NewName(field));
      Shape fs;
      if (!ShapeOf(f, field, fs)) return false;
      s = fs;
    } else if (s.pointer) {
      if (p >= t.size() || t[p] != '^') {
        Err("После имени "_w + name + " переменной-указателя нет знака ^"_w);
        return false;
      }
      ++p;
      tail = Link(tail, Kind(tyvPNT, "^"));
    }
    if (s.set) {
      Err("bitset в строку не реализован"_w);
      return false;
    }
    const char* conv = Conversion(s.fbt);
    if (!conv) {
      Err("необрабатываемый тип "_w + StrInt(s.fbt) + " переменной ["_w + name + "]");
      return false;
    }
    Plus();
    QYVEL* value = head;
    if (*conv) {
      QYVEL* call = NewName(conv);
      call->nxt = nullptr;
      Sub(m_, call, head);
      value = call;
    }
    if (dous) {
      QYVEL* call = NewName("BZDous");
      Sub(m_, call, value);
      value = call;
    }
    while (value) {  // the value and its group (if any) follow the "+"
      QYVEL* next = value->nxt;
      value->nxt = nullptr;
      Put(value);
      value = next;
    }
    pos = p;
    return true;
  }

  QYVEL* Kind(QYTYV kind, const char* text) {
    QYVEL* x = NewVEL(m_);
    x->typ = kind;
    x->txt = text;
    x->szt = 1;
    return x;
  }
  static QYVEL* Link(QYVEL* tail, QYVEL* x) {
    tail->nxt = x;
    x->prv = tail;
    return x;
  }

  bool Look(const std::string& name, Shape& s) {
    const std::string up = UpStr(name);
    QYNME* n = nullptr;
    if (ctx_.rec) {
      QYOPR* cls = nullptr;
      n = wyxFindT(ctx_.rec, false, cls, up);
    } else {
      bool top;
      n = wyxFindO(m_, up, node_, top, false);
    }
    if (!n) {
      Err("Не найдено поле (переменная) "_w + name);
      return false;
    }
    return ShapeOf(n, name, s);
  }

  // The record type a named type stands for, nil for none.
  static QYTYP* RecordOf(const QYNME* tn, QYOPR* type) {
    if (!tn || !type || type->typ != oprTYP) return nullptr;
    return tn->typ == PNMT_Enum ? nullptr : As<QYTYP>(type);
  }

  // The shape of a variable, parameter or property; an array is refused.
  bool Declared(Shape& s, bool array, const std::string& refusal, std::uint8_t fbt, bool pointer, QYNME* tn,
                QYOPR* type) {
    if (array) {
      Err(refusal);
      return false;
    }
    s.fbt = fbt;
    s.pointer = pointer;
    s.set = fbt == fbtBits;
    s.type = fbt ? nullptr : RecordOf(tn, type);
    s.record = s.type && !pointer;
    return true;
  }

  bool ShapeOf(QYNME* n, const std::string& name, Shape& s) {
    switch (n->typ) {
      case PNMT_Var: case 7: {
        auto* d = static_cast<QYDEC*>(n->adx);
        if (!d) break;
        return Declared(s, d->dim || InDec(d->kste, decARO),
                        "Переменная "_w + name + " массива не может быть выведена в строку, только поэлементно"_w, d->fbt,
                        InDec(d->kste, decPNT), d->anm, d->abt);
      }
      case PNMT_Param: {
        auto* a = static_cast<QYPRA*>(n->adx);
        if (!a) break;
        return Declared(s, InSet(a->ste, pabARO),
                        "Параметр "_w + name + " массива не может быть выведен в строку, только поэлементно"_w, a->fbt,
                        InSet(a->ste, pabPNT), a->anm, a->abt);
      }
      case PNMT_Prop: {
        auto* p = static_cast<QYPOC*>(n->adx);
        if (!p) break;
        return Declared(s, p->frp != nullptr,
                        "Свойство "_w + name + " массива не может быть выведен в строку, только поэлементно"_w, p->fbt,
                        false, p->anm, p->abt);
      }
      case PNMT_Const: return ConstShape(n, s);
      default:
        LogWyx("Warning * InCns. Не реализовано "_w + StrInt(n->typ) + kEnd + " ...");
        return false;
    }
    Err("Неизвестный тип объекта ["_w + name + "]");
    return false;
  }

  // A constant is converted by the kind of its initial value, following
  // constants named by it at most kConstChainMax steps.
  bool ConstShape(QYNME* n, Shape& s) {
    const std::string first(PView(n->nam));
    for (int step = 0;; ++step) {
      if (step > kConstChainMax) {
        Err("Рекурсия ["_w + first + "]");
        return false;
      }
      const std::string name(PView(n->nam));
      auto* d = static_cast<QYDEC*>(n->adx);
      if (!d) {
        Err("Нет дескриптора объекта константы ["_w + name + "]");
        return false;
      }
      const QYVEL* v = d->vvc ? d->vvc : d->cel;
      if (!v) {
        VelErr(m_, node_, "Не инициализированная константа при выводе в строку"_w);
        return false;
      }
      switch (v->typ) {
        case tyvSTR: case tyvSTA: s.fbt = fbtStrn; return true;
        case tyvCNN: case tyvCNH: s.fbt = fbtLint; return true;
        case tyvCRD: s.fbt = fbtDoub; return true;
        case tyvBLT: case tyvBLF: s.fbt = fbtBool; return true;
        case tyvNAM: break;
        default:
          VelErr(m_, node_, "Неизвестный тип "_w + StrInt(v->typ) + " инициализации константы при выводе в строку"_w);
          return false;
      }
      QYNME* next = v->nmd;
      if (!next) {
        bool top;
        next = wyxFindO(m_, VText(v), node_, top, false);
      }
      if (!next) {
        Err("Нет объекта константы ["_w + std::string(VText(v)) + "]");
        return false;
      }
      if (next->typ != PNMT_Const) {
        Err("Не константа ["_w + std::string(VText(v)) + "]");
        return false;
      }
      n = next;
    }
  }

  QYFRE* m_;
  QYOPR* node_;
  QYVEL* e_;
  QYVCX ctx_;
  QYVEL* at_ = nullptr;
};

}  // namespace

bool InCns(QYFRE* m, QYOPR* node, QYVEL* e, const QYVCX& ctx) {
  if (!e || e->typ != tyvSTR || InSet(e->ste, velOBR)) return true;
  Incl(e->ste, velOBR);  // expanded once: a list compiled again is left alone
  return StrOut(m, node, e, ctx).Run();
}
