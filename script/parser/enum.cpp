// Enumeration declarations: the header with the optional bitset type and size,
// the caption, the item lines «-E Red "Красный", Green», the fillers up to the
// bitset size, the count constant and the run-time tables of names, captions
// and the header record.
#include <cstdio>
#include <string>
#include <tuple>
#include <string_view>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/pastext.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/moduse.h"
#include "script/parser/parse.h"
#include "script/parser/utils.h"

namespace {

// The largest bitset: 32 bytes, the 256 members of a set of the target.
constexpr std::int32_t kMaxBitsetBytes = 32;
constexpr std::uint8_t kTypeBlock = 1u << 0, kCaptions = 1u << 2, kNoValues = 1u << 3, kLocal = 1u << 4;

std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }

// Parses one enumeration.
struct Enum {
  QYFRE* m;
  QYUSM* ctx;
  QYENU* e;
  QYOPR* anchor;
  TQYNam* scope;

  bool Pub() const { return InSet(e->ste, oprPBL); }
  void Warn(const QYOPR* at, const std::string& text) const {
    LogWyx("Warning * PEnumWyx. " + text);
    if (m->prg) ErrModPRG(m->prg, m, at->inl, "enum: " + text);
  }
  bool Mark(QYOPR* at, int code, const char* where) const {
    TakeOsd(at).err = code;
    ErrMarkWyx(m, at, at->bod, static_cast<std::int32_t>(where - at->bod) + 1, at->szo);
    return false;
  }
  // A header name: checked, then declared in the scope table.
  bool HeaderName(std::string_view name, std::int32_t kind, PSTR& out) {
    name = TrimView(name);
    ShortStr check(name);
    std::int32_t pos;
    if (!CheckNamPos(check, pos)) return Mark(e, 318, name.data() + (pos > 0 ? std::min<std::int32_t>(pos - 1, Len(name)) : 0));
    out = BsoText(m, name.data(), Len(name));
    QYNME* entry;
    if (!DeclName(m, scope, name.data(), Len(name), e, kind, entry, Pub())) {
      TakeOsd(e).err = 2;
      return false;
    }
    return true;
  }

  bool Header() {
    std::string_view t(e->bod, e->szo);
    if (!t.empty() && t[0] == '!') {
      e->kste |= kLocal;
      t.remove_prefix(1);
    }
    if (!t.empty() && t[0] == '#') {
      SetOprPBL(e);
      t.remove_prefix(1);
    }
    int state = 0;
    std::size_t mark = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      if (c != '`' && c != '[' && c != ']') continue;
      const std::string_view part = t.substr(mark, i - mark);
      if (c == '`' && state == 0) {
        if (!HeaderName(part, PNMT_Enum, e->nam)) return false;
      } else if (c == '[' && state == 1) {
        if (!HeaderName(part, PNMT_Bits, e->bts)) return false;
      } else if (c == ']' && state == 2) {
        e->btz = BslTrim(m, part.data(), Len(part));
      } else {
        return false;
      }
      ++state;
      mark = i + 1;
    }
    const std::string_view rest = t.substr(mark);
    switch (state) {
      case 0: return HeaderName(rest, PNMT_Enum, e->nam);
      case 1: return HeaderName(rest, PNMT_Bits, e->bts);
      case 2: return false;
      default: return true;
    }
  }

  // One value name of an item line, declared in the scope and own tables.
  bool ValueName(QYOPR* line, QYDEC* d, std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '_')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '_')) name.remove_suffix(1);
    ShortStr check(name);
    std::int32_t pos;
    if (!CheckNamPos(check, pos)) return Mark(line, 318, name.data() + (pos > 0 ? std::min<std::int32_t>(pos - 1, Len(name)) : 0));
    d->nam = BslTrimU(m, name.data(), Len(name));
    if (!e->nme) e->nme = new TQYNam;
    QYNME* entry = nullptr;
    for (TQYNam* table : {(e->kste & kLocal) ? nullptr : scope, e->nme}) {
      if (!table) continue;
      if (!DeclName(m, table, name.data(), Len(name), d, PNMT_Elet, entry, Pub())) {
        TakeOsd(line).err = 2;
        Warn(line, "повторно встретилось имя ["_w + std::string(name) + "]");
        return false;
      }
    }
    SetOwoDEC(d, e, entry);
    return true;
  }

  bool ItemLine(QYOPR* line) {
    Incl(line->ste, oprNIL);
    const std::string_view t(line->bod, line->szo);
    if (t.empty()) return true;
    if (t.size() <= 2 || t.substr(0, 2) != "-E") {
      TakeOsd(line).err = 6;
      return false;
    }
    struct Value {
      std::string_view name, caption;
      bool named = false, captioned = false;
    };
    std::vector<Value> values;
    Value* cur = nullptr;
    std::size_t nameAt = std::string_view::npos, quoteAt = std::string_view::npos;
    for (std::size_t i = 2; i <= t.size(); ++i) {
      const char c = i < t.size() ? t[i] : ',';
      if (quoteAt != std::string_view::npos) {  // inside a caption
        if (i == t.size()) {
          cur->caption = t.substr(quoteAt + 1);  // an open caption takes the rest
          cur->captioned = true;
        } else if (c == '"') {
          cur->caption = t.substr(quoteAt + 1, i - quoteAt - 1);
          cur->captioned = true;
          quoteAt = std::string_view::npos;
          continue;
        } else {
          continue;
        }
      }
      if (nameAt != std::string_view::npos && (c == '"' || c == ',')) {
        cur->name = t.substr(nameAt, i - nameAt);
        cur->named = true;
        nameAt = std::string_view::npos;
      }
      if (c == ',') {
        cur = nullptr;
        continue;
      }
      if (c == ' ') continue;
      if (c == '"') {
        if (!cur) {
          TakeOsd(line).err = 3;
          return false;
        }
        if (cur->captioned) {
          TakeOsd(line).err = 5;
          return false;
        }
        quoteAt = i;
        continue;
      }
      if (!cur) {
        values.push_back({});
        cur = &values.back();
        nameAt = i;
      } else if (nameAt == std::string_view::npos) {
        TakeOsd(line).err = 4;
        return false;
      }
    }
    if (values.empty()) return false;
    QYOPR* after = line;
    for (const Value& v : values) {
      auto* d = As<QYDEC>(NOprDCL(m, after));
      after = d;
      d->ktyp = pvtELE;
      d->inl = line->inl;
      SetOwoDEC(d, e, nullptr);
      ++e->qel;
      if (!ValueName(line, d, v.name)) return false;
      if (v.captioned) {
        d->kom = BslTrimU(m, v.caption.data(), Len(v.caption));
        if (d->kom) e->kste |= kCaptions;
      }
    }
    return true;
  }

  bool Bitset() {
    if (!e->btz) return true;
    const std::string_view size = PView(e->btz);
    std::int32_t len, pos;
    if (const QYSTT* std = StdTypEntry(size, len)) {
      e->bsz = RtvPropSize(std->fbt);
    } else if (IsDigitsText(size, pos) && size.size() <= 4) {
      e->bsz = std::stoi(std::string(size));
    } else {
      TakeOsd(e).err = 7;
      return false;
    }
    if (e->bsz <= 0 || e->bsz > kMaxBitsetBytes) {
      TakeOsd(e).err = 7;
      return false;
    }
    if (e->bsz * 8 < e->qel) {
      TakeOsd(e).err = 8;
      return false;
    }
    const std::string base(PView(e->nam));
    while (e->qel < e->bsz * 8) {
      char num[16];
      std::snprintf(num, sizeof num, "%03d", static_cast<int>(e->qel + 1));
      const std::string name = (base + num).substr(0, 64);
      auto* d = As<QYDEC>(AddDEC(m, e, false));
      d->ktyp = pvtELE;
      d->kste |= std::uint64_t{1} << decENS | std::uint64_t{1} << decNRN;
      d->nam = BsoStr(m, name);
      SetOwoDEC(d, e, nullptr);
      ++e->qel;
    }
    return true;
  }

  // A generated declaration right after `after`, its name declared in the scope.
  QYDEC* Generated(std::string_view name, std::int32_t kind, QYOPR* after) {
    QYNME* entry;
    if (!DeclName(m, scope, name.data(), Len(name), nullptr, kind, entry, Pub())) {
      LogWyx("Warning * PEnumWyx. Повтор имени ["_w + std::string(name) + "]");
      return nullptr;
    }
    auto* d = As<QYDEC>(NOprDCL(m, after));
    d->nam = BsoStr(m, name);
    d->inl = e->inl;
    if (Pub()) Incl(d->ste, oprPBL);
    SetOwoDEC(d, anchor->own, entry);
    entry->adx = d;
    return d;
  }

  static QYVEL* Text(QYVEL* v, QYTYV kind, std::string_view s) {
    v->typ = kind;
    v->txt = s.data();
    v->szt = Len(s);
    return v;
  }
  // «; field:» after v. The field's colon is the record-constant colon (tyvODT):
  // tyvDCC is Wyx's ":" operator, which the target text writes as "div".
  static QYVEL* Field(QYVEL* v, std::int32_t code) {
    return Text(AppVEL(AppVELSkp(Text(AppVEL(v, tyvDTZ), tyvDTZ, ";"), code), tyvODT), tyvODT, ":");
  }
  // «Addr(name)» after v.
  static QYVEL* Address(QYVEL* v, std::string_view name) {
    QYVEL* g = Text(AppVEL(AppVELStf(v, 1), tyvCPC), tyvCPC, "(");
    SubVELNam(g, name);
    return g;
  }

  // A group of string constants: the value names or their captions.
  QYVEL* Names(const std::vector<const QYDEC*>& values, bool captions) const {
    QYVEL* g = Text(NewVEL(m), tyvCPC, "(");
    QYVEL* v = nullptr;
    for (const QYDEC* d : values) {
      const std::string_view text =
          captions ? (d->kom ? PView(d->kom) : std::string_view("Unknown")) : PView(BsoStr(m, DropUnder(PView(d->nam))));
      v = v ? Text(AppVEL(Text(AppVEL(v, tyvZAP), tyvZAP, ","), tyvSTR), tyvSTR, text) : Text(SubVEL(g, tyvSTR), tyvSTR, text);
    }
    return g;
  }

  // The tables of names (Items), captions (Capts) and the header record (Hdr).
  bool Tables() {
    std::vector<const QYDEC*> values;
    for (const QYOPR* c = e->fir; c; c = c->nxtO) {
      if (c->typ != oprDEC || As<QYDEC>(c)->ktyp != pvtELE) continue;
      if (InDec(As<QYDEC>(c)->kste, decENS)) break;
      values.push_back(As<QYDEC>(c));
    }
    if (values.empty()) {
      e->kste |= kNoValues;
      return true;
    }
    const std::string name(PView(e->nam));
    const std::string capts = "Capts" + name, items = "Items" + name, hdr = "Hdr" + name;
    QYDEC* dc = Generated(capts, PNMT_Var, anchor);
    QYDEC* di = dc ? Generated(items, PNMT_Var, dc) : nullptr;
    QYDEC* dh = di ? Generated(hdr, PNMT_Var, di) : nullptr;
    if (!dh) return false;
    e->dca = dc;
    e->dit = di;
    e->dhd = dh;
    QYUSM* xt;
    if (!UseModWyx(m, ctx, "XTYPES", xt, Pub())) return false;
    if (xt) ++xt->qus;
    dh->tps = BslStr(m, "HENUM");
    QYVEL* hd = Text(NewVEL(m), tyvCPC, "(");
    QYVEL* v = AppVELStf(Text(AppVEL(SubVELSkp(hd, 20023), tyvODT), tyvODT, ":"), 7);
    v = AppVELCopy(Field(v, 20024), As<QYDEC>(e->dqc)->vvc);
    v = Address(Field(v, 20025), PView(di->nam));
    v = Address(Field(v, 20026), PView(dc->nam));
    v = Text(AppVEL(Field(v, 20027), tyvSTR), tyvSTR, PView(e->nam));
    Text(AppVEL(Field(v, 20028), tyvSTR), tyvSTR, e->bts ? PView(e->bts) : std::string_view(""));
    const std::tuple<QYDEC*, std::int32_t, QYVEL*> tables[] = {
        {dh, 1, hd}, {di, 2, Names(values, false)}, {dc, 3, Names(values, true)}};
    for (const auto& [d, kind, list] : tables) {
      SetRobDEC(d, e, kind);
      d->ktyp = pvtVAR;
      auto* mov = As<QYMOV>(InsMOV(m, d, false, 0, nullptr, d->nam));
      mov->kste |= 1u << mvoCNS;
      mov->cel = list;
      d->mvo = mov;
      if (d == dh) continue;
      d->fbt = fbtLStr;
      d->dim = NewVELNam(m, PView(values.front()->nam));
      AppVELNam(Text(AppVEL(d->dim, tyvDTP), tyvDTP, ".."), PView(values.back()->nam));
    }
    return true;
  }

  bool Run() {
    QYOPR* own = e->own;
    if (own && own->typ == oprWTH && (As<QYWTH>(own)->kste & (1u << 2))) {
      e->kste |= kTypeBlock;
      anchor = own;
    }
    for (QYOPR* o = own; o; o = o->own)
      if (o->typ == oprPRO) {
        scope = As<QYPRO>(o)->nms;
        break;
      }
    if (!Header()) return false;
    if (e->spr && e->zpr > 0) {
      std::string_view rest(e->spr, e->zpr);
      if (rest[0] == '"') {
        const std::size_t close = rest.find('"', 1);
        const std::size_t end = close == std::string_view::npos ? rest.size() : close;
        e->cap = BsoText(m, rest.data() + 1, static_cast<std::int32_t>(end - 1));
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
      }
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      const char* at;  // a heading joined from continued lines is the enum's own buffer
      if (!Lasting(m, rest, at)) return false;
      if (at) InsFirSMP(e, at, Len(rest));
    }
    bool ok = true;
    for (QYOPR* c = e->fir; c;) {
      QYOPR* next = c->nxtO;
      if (IsOprOff(c) || c->typ == oprSEC || c->typ == oprDEC) {
      } else if (c->typ == oprSMP) {
        ok = ItemLine(c) && ok;
      } else {
        TakeOsd(e).err = 1;
        ok = false;
      }
      c = next;
    }
    e->qen = e->qel;
    if (!ok || !Bitset()) return false;
    const std::string count = "q" + std::string(PView(e->nam));
    QYNME* entry;
    if (!DeclName(m, scope, count.data(), Len(count), nullptr, PNMT_Const, entry, Pub())) {
      LogWyx("Warning * PEnumWyx. Повтор имени ["_w + count + "]");
      return false;
    }
    auto* q = As<QYDEC>(NOprDCL(m, anchor));
    q->ktyp = pvtCNS;
    q->kste |= std::uint64_t{1} << decCOP;
    q->nam = BsoStr(m, count);
    q->inl = e->inl;
    if (Pub()) Incl(q->ste, oprPBL);
    SetOwoDEC(q, anchor->own, entry);
    entry->adx = q;
    q->vvc = NewVEL(m);
    q->vvc->typ = tyvCNN;
    SetVELText(q->vvc, BslInt(m, e->qen));
    e->dqc = q;
    HoistTypeNode(e, e->dqc);
    return Tables();
  }
};

}  // namespace

bool PEnumWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, QYOPR*& next) {
  next = node->nxtO;
  Enum en{m, ctx, As<QYENU>(node), node, m->nms};
  return en.Run();
}
