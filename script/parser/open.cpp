// Open statements «-Src(params):Mode(options) #Handle^(params)=init select»:
// the open node in front of the statement, its cursor parameters, mode and
// options, the handle with its state variables in the procedure, and the
// connection it runs on.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/decl.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "script/parser/utils.h"

namespace {

std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }
// The offset of the bracket that closes the one at open (quotes skipped), or
// npos when the brackets do not balance.
std::size_t Closing(std::string_view s, std::size_t open) {
  std::vector<char> stack;
  bool quoted = false;
  for (std::size_t i = open; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[') stack.push_back(c == '(' ? ')' : ']');
    if (c == ')' || c == ']') {
      if (stack.empty() || stack.back() != c) return std::string_view::npos;
      stack.pop_back();
      if (stack.empty()) return i;
    }
  }
  return std::string_view::npos;
}

// Parses one open statement.
struct Opener {
  QYFRE* m;
  QYUSM* ctx;
  QYOPR* s;
  QYOPN* o;
  std::string_view text;

  void Warn(const std::string& t) const {
    LogWyx("Warning * POpenWyx. " + t + ", модуль ["_w + std::string(PView(m->nam)) + "]");
    if (m->prg) ErrModPRG(m->prg, m, s->inl, t);
  }
  std::int32_t Oif(std::string_view part) const {
    const std::int32_t at = static_cast<std::int32_t>(part.data() - s->bod);
    return s->oif >= 0 && at >= 0 && at <= s->szo ? s->oif + at : -1;
  }
  bool Calc(std::string_view part, QYVEL*& list) const {
    return PCalcWyx(m, ctx, part.data(), s, list, Oif(part), Len(part));
  }
  bool Use(std::string_view name, QYUSM*& entry, bool pub, bool count) const {
    if (!UseModWyx(m, ctx, name, entry, pub)) return false;
    if (count && entry) ++entry->qus;
    return true;
  }

  bool Parameter(std::string_view par) {
    par = TrimView(par);
    if (par.empty()) {
      Warn("Пустой параметр курсора"_w);
      return false;
    }
    QYOPP* p = AddQYOPP(o);
    p->typ = fbtLint;
    p->rln = p->rdc = -1;
    std::size_t quote = std::string_view::npos;
    for (std::size_t i = 0, q = 0; i < par.size() && quote == std::string_view::npos; ++i) {
      if (par[i] == '"') ++q;
      if (par[i] == '\'' && q % 2 == 0) quote = i;
    }
    std::string_view value = par;
    if (quote != std::string_view::npos) {
      const std::string_view type = TrimView(par.substr(0, quote));
      std::int32_t len;
      const QYSTT* std = StdTypEntry(type, len);
      if (!std) {
        Warn("Не найден стандартный тип ["_w + std::string(type) + "] при передаче параметра курсора"_w);
        return false;
      }
      p->typ = std->fbt;
      value = par.substr(quote + 1);
      const std::size_t first = value.find('%');
      if (p->typ == fbtReal && first != std::string_view::npos) {
        const std::size_t second = value.find('%', first + 1);
        if (second == std::string_view::npos || value.find('%', second + 1) != std::string_view::npos) return false;
        std::int32_t pos;
        const std::string_view l = value.substr(first + 1, second - first - 1), d = value.substr(second + 1);
        if (!IsDigitsText(l, pos) || !IsDigitsText(d, pos) || l.size() > 9 || d.size() > 9) return false;
        p->rln = std::stoi(std::string(l));
        p->rdc = std::stoi(std::string(d));
        value = value.substr(0, first);
      }
    }
    return Calc(value, p->vlp);
  }

  // «(p1, p2)» after the source name; pos moves past the ")".
  bool Parameters(std::size_t& pos) {
    const std::size_t close = Closing(text, pos);
    if (close == std::string_view::npos) return false;
    QYOPR* mpp = InsMOV(m, o->mop, false, 0, nullptr, nullptr);
    Incl(mpp->ste, oprHID);
    o->mpp = mpp;
    if (!Use("STRADA", o->opp, false, true) || !Use("KWIN", o->ops, false, true)) return false;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = pos + 1, start = pos + 1; i <= close; ++i) {
      const char c = text[i];
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if ((c == ',' && depth == 0) || i == close) {
        if (!Parameter(text.substr(start, i - start))) return false;
        start = i + 1;
      } else if (c == '(' || c == '[') {
        ++depth;
      } else if (c == ')' || c == ']') {
        --depth;
      }
    }
    pos = close + 1;
    return true;
  }

  bool Mode(std::size_t& pos) {
    struct Row {
      std::string_view text;
      QYCOP mode;
    };
    static constexpr Row kModes[] = {{"LC", opvLCE}, {"C", opvCRE}, {"G", opvLCE}, {"L", opvLOK},
                                     {"N", opvNIM},  {"O", opvOPN}, {"T", opvTMP}, {"V", opvVIR}};
    for (const Row& r : kModes)
      if (text.substr(pos, r.text.size()) == r.text) {
        o->opv = r.mode;
        if (r.text == "G") Incl(o->kste, opnGDR);
        pos += r.text.size();
        return true;
      }
    return false;
  }

  bool Options(std::size_t& pos) {
    const std::size_t close = Closing(text, pos);
    if (close == std::string_view::npos) return false;
    for (std::size_t i = pos + 1; i < close; ++i) {
      if (text[i] == 'M') Incl(o->kste, opnMDZ);
      if (text[i] == 'P') Incl(o->kste, opnVIP);
      if (text[i] != '*') continue;
      Incl(o->kste, opnNCU);
      QYVEL* name = NewVELNam(m, "doplNoCounter");
      if (!o->ssfL) {
        o->ssfL = name;
        continue;
      }
      QYVEL* comma = InsVEL(o->ssfL, tyvZAP);
      comma->txt = ",";
      comma->szt = 1;
      name->nxt = comma->nxt;
      if (name->nxt) name->nxt->prv = name;
      comma->nxt = name;
      name->prv = comma;
    }
    pos = close + 1;
    return pos < text.size();
  }

  // The handle, its parameters, initial value and the select expression.
  bool Handle(std::size_t pos) {
    const NameStop stop = NameEnd(text.data() + pos, Len(text) - static_cast<std::int32_t>(pos));
    std::size_t end = stop.blank >= 0 ? pos + stop.blank : stop.stop >= 0 ? pos + stop.stop : text.size();
    const std::string_view hnd = text.substr(pos, end - pos);
    if (hnd.empty()) return false;
    o->hnd = BsoText(m, hnd.data(), Len(hnd));
    std::string_view select;
    if (end < text.size() && text[end] != ' ') {
      const char c = text[end];
      if (c != '(' && c != '=' && c != '^') {
        Warn("рукоятка BDSK имеет неверный разделитель ["_w + std::string(1, c) + "]");
        return false;
      }
      if (c == '^') {
        Incl(o->kste, opnADH);
        ++end;
      }
      if (end < text.size() && text[end] == '(') {
        const std::size_t close = Closing(text, end);
        if (close == std::string_view::npos) return false;
        const std::string_view pars = text.substr(end + 1, close - end - 1);
        QYVEL* list;
        if (!Calc(pars, list)) {
          Warn("Ошибка разбора параметров ["_w + std::string(pars) + "]");
          return false;
        }
        if (!list) {
          Warn("Пустой набор параметров"_w);
          return false;
        }
        if ((list->typ == tyvNAM || list->typ == tyvCNN) && (!list->nxt || list->nxt->typ == tyvZAP)) {
          list->nxt = nullptr;
          o->zub = list;
        }
        end = close + 1;
      }
      if (end < text.size() && text[end] == '=') {
        std::size_t i = end + 1;
        int depth = 0;
        bool quoted = false;
        for (; i < text.size(); ++i) {
          const char ch = text[i];
          if (ch == '"') quoted = !quoted;
          if (quoted) continue;
          if (ch == '(' || ch == '[') ++depth;
          if ((ch == ')' || ch == ']') && --depth < 0) {
            i = text.size();  // the whole rest is the initial value
            break;
          }
          if (ch == ' ' && depth == 0) break;
        }
        if (!Calc(text.substr(end + 1, i - end - 1), o->hni)) return false;
        end = i;
      }
      if (end < text.size() && text[end] != ' ') {
        Warn("рукоятка BDSK имеет неверный разделитель ["_w + std::string(1, text[end]) + "]");
        return false;
      }
    }
    if (end < text.size()) select = TrimView(text.substr(end));
    return select.empty() || Calc(select, o->osi);
  }

  // The procedure the open belongs to (nil: none), the form class above it
  // (nil: none), and the connection: the nearest "Source" block below the
  // procedure, else the module's default handle.
  bool Connection(QYOPR*& pro, QYOPR*& form) {
    pro = form = nullptr;
    for (QYOPR* w = o->own; w; w = w->own) {
      if (!pro && w->typ == oprWTH && InSet(As<QYWTH>(w)->kste, wthSRC) && !o->nhd) {
        const std::string_view h(w->bod, w->szo);
        const std::string_view src = h.size() > 7 ? h.substr(7) : std::string_view();
        if (!PCalcWyx(m, ctx, src.data(), w, o->nhd, w->oif >= 0 ? w->oif + 7 : -1, Len(src))) {
          Warn("source PCalcWyx -> FALSE");
          return false;
        }
      }
      if (w->typ == oprTYP && InSet(As<QYTYP>(w)->kste, typCLF)) {
        Incl(o->kste, opnNDH);
        Incl(o->kste, opnSOF);
        form = w;
        break;
      }
      if (w->typ == oprPRO && !pro) pro = w;
    }
    if (!o->nhd && m->nhd) {
      const std::string_view h = PView(m->nhd);
      if (!PCalcWyx(m, ctx, h.data(), s, o->nhd, -1, Len(h))) {
        Warn("Open. source PCalcWyx -> FALSE");
        return false;
      }
    }
    return true;
  }

  QYDEC* Variable(QYOPR* before, QYPVT kind, PSTR name, QYNME* entry) {
    auto* d = As<QYDEC>(AOprDCL(m, before));
    d->ktyp = kind;
    d->nam = name;
    d->inl = s->inl;
    SetOwoDEC(d, s->own, entry);
    if (entry) entry->adx = d;
    return d;
  }

  // State variables and the handle's declaration in the procedure (in a form
  // class's own source lines: the state variables in the class).
  bool Declarations(QYOPR* pro, QYOPR* form) {
    TQYNam* table;
    QYOPR* before = o;
    QYPVT kind = pvtFCS;
    if (pro) {
      auto* p = As<QYPRO>(pro);
      if (++p->osq > 256) {
        Warn("более 256 открытий в процедуре"_w);
        return false;
      }
      o->tag = static_cast<std::uint8_t>(p->osq);
      table = p->nms;
      QYOPR* holder = s;
      QYOPR* type = nullptr;
      while (holder->own && holder->own != pro) {
        holder = holder->own;
        if (holder->typ == oprTYP && !type) type = holder;
      }
      if (!type || !InSet(As<QYTYP>(type)->kste, typCLS)) before = holder;
      kind = !type ? pvtVAR : InSet(As<QYTYP>(type)->kste, typCLS) ? pvtFCS : pvtFRC;
    } else {
      auto* t = As<QYTYP>(form);
      if (!t->nms) t->nms = new TQYNam;
      table = t->nms;
    }
    for (QYOPR** slot : {&o->dco, &o->dcp}) {
      if (slot == &o->dcp && !o->frp) break;
      PSTR name = NewVName(m);
      QYNME* entry;
      if (!DeclName(m, table, name + 1, name[0], nullptr, PNMT_Var, entry, false)) return false;
      QYDEC* d = Variable(before, kind, name, entry);
      d->fbt = fbtBool;
      *slot = d;
    }
    if (InSet(o->kste, opnNDH)) return true;
    const std::string_view hnd = PView(o->hnd);
    QYNME* entry;
    if (!DeclName(m, table, hnd.data(), Len(hnd), o, PNMT_HDsrc, entry, false)) {
      Warn("Повторное объявление рукоятки ["_w + std::string(hnd) + "]");
      return false;
    }
    entry->adx = o;
    QYDEC* d = Variable(before, kind, o->hnd, entry);
    entry->adx = o;
    d->tps = BslStr(m, "BDSK");
    d->kste |= std::uint64_t{1} << decSRD;
    o->dch = d;
    QYUSM *klib, *srub;
    return Use("KLIB", klib, true, true) && Use("SRUB", srub, true, false);
  }

  bool Run(std::size_t srcLen) {
    QYUSM* zeza;
    if (!Use("ZEZA", zeza, false, false)) return false;
    m->vcm = zeza;
    std::size_t pos = srcLen;
    if (pos < text.size() && text[pos] == '(' && !Parameters(pos)) return false;
    if (pos >= text.size() || text[pos] != ':') return false;
    ++pos;
    if (pos >= text.size() || !Mode(pos)) return false;
    if (pos < text.size() && text[pos] == '(' && !Options(pos)) return false;
    if (!Use("UBINA", o->opm, false, true)) return false;
    if (pos >= text.size() || text[pos] != ' ') return false;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos < text.size() && text[pos] == '#') {
      Incl(o->kste, opnNDH);
      ++pos;
    }
    if (!Handle(pos)) return false;
    QYOPR *pro, *form;
    if (!Connection(pro, form)) return false;
    if (InSet(o->kste, opnNCU)) {
      QYOPR* last = o;
      GetOpenOPX(m, last, o);
      QYUSM* klib;
      if (!Use("KLIB", klib, true, true)) return false;
      Incl(s->ste, oprNIL);
      return true;
    }
    if (!pro && !form) {
      LogWyx("Warning.Open. На уровне модуля ?! "_w + std::string(PView(m->nam)));
      return false;
    }
    if (!Declarations(pro, form)) return false;
    Incl(s->ste, oprNIL);
    return true;
  }
};

}  // namespace

bool POpenWyx(QYFRE* m, QYUSM* ctx, QYOPR* s, QYOPR*& open, std::int32_t srcLen, std::int32_t n, const char* text) {
  auto* o = As<QYOPN>(ForOPN(m, s));
  open = o;
  o->inl = s->inl;
  o->src = BsoText(m, text, srcLen);
  o->ssfL = static_cast<QYVEL*>(m->ssfL);
  m->ssfL = nullptr;
  o->mop = InsMOV(m, o, false, 0, nullptr, nullptr);
  Incl(o->mop->ste, oprHID);
  Opener op{m, ctx, s, o, std::string_view(text, n)};
  if (op.Run(srcLen)) return true;
  Incl(o->ste, oprNIL);
  LogWyx("Warning.Open. [" + std::string(s->bod, s->szo) + "] " + std::string(PView(m->nam)));
  return false;
}
