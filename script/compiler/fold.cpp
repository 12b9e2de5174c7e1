// Folding of settings transactions and their source edits (see fold.h).
#include "script/compiler/fold.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "script/compiler/fos.h"
#include "script/core/cis.h"
#include "script/core/pastext.h"
#include "script/core/scanopr.h"
#include "script/core/wyxlog.h"

namespace {

TFoldClock gClock = nullptr;

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kLineMax = 90;

std::string S(PSTR s) { return std::string(PView(s)); }
std::string PropName(const TQYPVCL* v) { return v->puc && v->puc->poc ? S(v->puc->poc->nam) : std::string(); }
std::string_view UpName(const TQYPVCL* v) { return v->puc && v->puc->poc ? PView(v->puc->poc->nao) : std::string_view(); }


std::string DateLine() {
  const BZDATIM now = gClock ? gClock() : NowDaTi();
  return "Добавление от "_w + std::string(DaTiStrS(now).view()) + "." + std::string(kCrLf);
}

bool Known(const QYVEL* key) { return key && key->oif >= 0; }

// The destination of a fold: a value set, where its text begins, what it is.
struct Dst {
  TQYAVCL* set;
  QYVEL* header;
  std::string name, cls;
  const void* holder;
};

// ".. Tuk." lines of integers, strings and Booleans: name, new and old value.
void LogTuk(const TQYPVCL* to, const TQYPVCL* v) {
  const char* tag = v->puc->fbt == fbtLint ? "  -NN " : v->puc->fbt == fbtLStr ? "  -S  " : v->puc->fbt == fbtBool ? "  -L  " : nullptr;
  if (!tag) return;
  const auto text = [](const TQYPVCL* x) { return x->puc->fbt == fbtLint ? StrInt(x->vin) : FosValueText(x); };
  LogWyx(".. Tuk. " + std::string(tag) + PropName(v) + "=" + text(v) + " взамен "_w + text(to));
}

// A form's object list by naming value (chain order, newest first) and by
// object, kept up to date as elements join it.
struct ListIndex {
  std::unordered_map<std::string, std::vector<const TQYVCLItem*>> byId;
  std::unordered_set<const TQYAVCL*> objects;
};

// Folds the settings transactions of one form into its values.
class Folder {
 public:
  Folder(QYTYP* form) : m_(form->pam), form_(form), ext_(static_cast<QYFOS*>(form->ctr)) {}
  void Muk(QYTYP* transaction);
  void Tuz(QYTYP* later, QYTYP* earlier);
  void Close();

 private:
  void Additions();
  std::string AddedText(std::size_t i, int level, const std::vector<std::vector<std::size_t>>& children) const;
  void Object(const TQYAVCL* src, const Dst& d, int depth);
  void Values(const TQYAVCL* src, const Dst& d);
  void SubObjects(const TQYAVCL* src, const Dst& d, int depth);
  void ListElement(const TQYVCLItem* item, TQYPVCL* to, const QYCLP* ident, ListIndex& index, const Dst& d, int depth);
  void Added(const Dst& d, const TQYPVCL* to, const TQYPVCL* v);
  QYVEL* TextVel(std::string_view text);
  QYVEL* HeaderOf(QYWOS* obj);
  Dst ItemDst(const TQYVCLItem* item, const std::string& prop);
  QYCIS* Table() { return NewCIS(m_); }

  QYFRE* m_;
  QYTYP* form_;
  QYFOS* ext_;
  std::map<const void*, std::int32_t> entries_;  // "Добавление от" entries by holder, to be closed
  std::set<std::pair<const void*, const void*>> folded_;
  bool between_ = false;  // folding a transaction into an earlier one: logged, no edits
  std::vector<QYWOS*> adds_;  // objects the form lacks, in the order met
  std::unordered_map<const QYWOS*, QYVEL*> headers_;  // HeaderOf by first block
};

// The header after which assignments added to an object go: the first of its
// blocks marked TECHNO, else its first block. Found once per first block: all
// the blocks of one name (a grid's columns) share it.
QYVEL* Folder::HeaderOf(QYWOS* obj) {
  QYWOS* root = RootWOS(obj);
  auto [it, fresh] = headers_.try_emplace(root, root->vio);
  if (fresh)
    for (QYWOS* b = root; b; b = b->nxt)
      if (InSet(b->ste, wosTEH)) {
        it->second = b->vio;
        break;
      }
  return it->second;
}

Dst Folder::ItemDst(const TQYVCLItem* item, const std::string& prop) {
  QYWOS* w = item->wos;
  return {item->obj, w ? HeaderOf(w) : nullptr, w ? S(w->nam) : prop,
          item->obj && item->obj->tyc ? S(item->obj->tyc->nam) : std::string(), item};
}

QYVEL* Folder::TextVel(std::string_view text) {
  QYVEL* e = NewVEL(m_);
  e->typ = tyvSTR;
  e->oif = PutCISText(Table(), text);
  e->szt = e->zif = static_cast<std::int32_t>(text.size());
  return e;
}

void Folder::Object(const TQYAVCL* src, const Dst& d, int depth) {
  if (!src || !d.set || !folded_.insert({src, d.set}).second) return;  // shared chains fold once
  Values(src, d);
  if (depth < kFosMaxNesting) SubObjects(src, d, depth + 1);
}

// Each value a statement of the transaction assigned replaces the form's value.
void Folder::Values(const TQYAVCL* src, const Dst& d) {
  for (const TQYPVCL* v = src->fir; v; v = v->nxt) {
    if (!v->ves || !v->yvx || !v->puc || v->puc->fbt == fbtObjc) continue;
    TQYPVCL* to = FindPVCL(d.set, UpName(v));
    if (!to) {
      FostWarn(form_, "AAll. Нет свойства ["_w + std::string(UpName(v)) + "] ?!");
      continue;
    }
    if (to->puc->fbt != v->puc->fbt || to->puc->siz != v->puc->siz) {
      FostWarn(form_, "AAll. Свойство ["_w + std::string(UpName(v)) + "] объекта ["_w + d.name + "] другого типа"_w);
      continue;
    }
    if (between_) LogTuk(to, v);
    to->vin = v->vin;
    if (InSet(v->ste, cpvclString)) SetPVCLString(to, std::string_view(v->vax ? v->vax : "", static_cast<std::size_t>(v->vaz)));
    else if (v->vty == vtySet && to->vax && v->vax) std::copy(v->vax, v->vax + std::min(v->vaz, to->vaz), to->vax);
    to->yvx = true;
    if (between_) to->ves = v->ves;
    else if (to->ves) SetCIS(Table(), to->ves, v->ves);
    else Added(d, to, v);
  }
}

// An assignment the form's text lacks: after the block's header, or under an
// entry of its own when the block has no place in the text.
void Folder::Added(const Dst& d, const TQYPVCL* to, const TQYPVCL* v) {
  const std::string piece = PropName(v) + "=" + FosValueText(v);
  if (Known(d.header)) {
    AddCISEdit(Table(), d.header, TextVel("; " + piece), to);
    return;
  }
  auto [it, fresh] = entries_.try_emplace(d.holder, -1);
  if (fresh) {
    QYVEL* key = NewVEL(m_);
    key->oif = form_->loi;
    it->second = PushCIS(Table(), key);
    Table()->ent[it->second].wrd = 4;
    AddCISEditAt(Table(), it->second, TextVel(DateLine()));
    AddCISEditAt(Table(), it->second, TextVel("  + " + d.name + "<" + d.cls + ">; Techno=T;" + std::string(kCrLf)));
  }
  AddCISEditAt(Table(), it->second, TextVel("    " + piece + ";" + std::string(kCrLf)));
}

std::string_view IdentOf(const TQYAVCL* set, const QYCLP* ident) {
  const TQYPVCL* v = set && ident->poc ? FindPVCL(set, PView(ident->poc->nao)) : nullptr;
  return v && v->yvx && v->vax ? std::string_view(v->vax, static_cast<std::size_t>(v->vaz)) : std::string_view();
}


void Folder::SubObjects(const TQYAVCL* src, const Dst& d, int depth) {
  for (const TQYPVCL* v = src->fir; v; v = v->nxt) {
    if (!v->yvx || !v->vch || !v->puc || v->puc->fbt != fbtObjc) continue;
    const std::string up(UpName(v));
    TQYPVCL* to = FindPVCL(d.set, up);
    if (!to || to->puc->fbt != fbtObjc) {
      FostWarn(form_, "Muk. Нет подобъекта ["_w + up + "] ?!");
      continue;
    }
    const QYPOC* poc = v->puc->poc;
    const bool list = poc && InSet(poc->kste, pccLST) && poc->abt;
    const QYCLD* cd = list ? static_cast<const QYCLD*>(As<QYTYP>(poc->abt)->ctr) : nullptr;
    if (list && !(cd && cd->nam)) {
      FostWarn(form_, "нет идентификационного свойства у класса ["_w + S(As<QYTYP>(poc->abt)->nam) + "]");
      FostWarn(form_, "нет идентификационного свойства у ["_w + up + "]");
      continue;
    }
    if (!to->vch) {  // the form had none: it takes the transaction's objects
      TQYVCLItem** tail = &to->vch;
      for (const TQYVCLItem* it = v->vch; it; it = it->nxt) {
        auto* copy = NewRec<TQYVCLItem>(m_);
        copy->obj = it->obj;
        copy->wos = it->wos;
        *tail = copy;
        tail = &copy->nxt;
      }
      to->vty = vtyChain;
      Incl(to->ste, cpvclFAVCL);
      to->yvx = true;
      continue;
    }
    if (!list) {  // a single object: the newest of each
      Object(v->vch->obj, ItemDst(to->vch, up), depth);
      continue;
    }
    std::vector<const TQYVCLItem*> items;
    for (const TQYVCLItem* it = v->vch; it; it = it->nxt) items.push_back(it);
    std::reverse(items.begin(), items.end());  // declaration order
    ListIndex index;
    for (const TQYVCLItem* f = to->vch; f; f = f->nxt) {
      index.byId[std::string(IdentOf(f->obj, cd->nam))].push_back(f);
      index.objects.insert(f->obj);
    }
    for (const TQYVCLItem* it : items) ListElement(it, to, cd->nam, index, d, depth);
  }
}

// A list element goes to the form's element with the same naming value, or
// joins the form's list as a new element.
void Folder::ListElement(const TQYVCLItem* item, TQYPVCL* to, const QYCLP* ident, ListIndex& index, const Dst& d,
                         int depth) {
  const std::string_view id = IdentOf(item->obj, ident);
  const std::string idName = ident->poc ? S(ident->poc->nam) : std::string();
  if (id.empty()) {
    FostWarn(form_, "Не найдено значение id-свойства ["_w + idName + "]");
    return;
  }
  std::vector<const TQYVCLItem*>& same = index.byId[std::string(id)];
  for (const TQYVCLItem* f : same)
    if (f->obj != item->obj) {
      Object(item->obj, ItemDst(f, std::string(UpName(to))), depth);
      return;
    }
  if (index.objects.count(item->obj)) return;  // already the form's
  if (between_) {
  } else if (!Known(d.header)) {
    FostWarn(form_, "Не определено место добавления для id-свойства ["_w + idName + "]");
  } else if (!m_->rtv && m_->prg) {
    const std::string name = item->wos ? S(item->wos->nam) : std::string(UpName(to));
    const std::string cls = item->obj->tyc ? S(item->obj->tyc->nam) : std::string();
    AddCISEdit(Table(), d.header, TextVel(";" + std::string(kCrLf) + FosObjectText(item->obj, name, cls, 1)), item);
  }
  auto* copy = NewRec<TQYVCLItem>(m_);
  copy->obj = item->obj;
  copy->wos = item->wos;
  copy->nxt = to->vch;
  to->vch = copy;
  same.insert(same.begin(), copy);
  index.objects.insert(copy->obj);
}

void Folder::Muk(QYTYP* transaction) {
  auto* tx = static_cast<QYFOS*>(transaction->ctr);
  if (!tx) return;
  const Dst form{ValueSetOf(&ext_->fvi), ext_->fve, S(form_->nam), S(ext_->fan), ext_};
  Object(ValueSetOf(&tx->fvi), form, 0);
  for (QYOPR* s = transaction->fir; s; s = s->nxtO) {
    if (IsOprOff(s) || s->typ != oprWTH || !InSet(As<QYWTH>(s)->kste, wthWOS) || !As<QYWTH>(s)->ext) continue;
    QYWOS* w = RootWOS(static_cast<QYWOS*>(As<QYWTH>(s)->ext));
    QYNME* e = form_->nms && w->nam ? form_->nms->GetNameO(w->nam) : nullptr;
    if (e && e->typ == PNMT_FOS && e->adx) {
      QYWOS* to = RootWOS(static_cast<QYWOS*>(e->adx));
      Object(ValueSetOf(&w->vis), {ValueSetOf(&to->vis), HeaderOf(to), S(to->nam), S(to->prn), to}, 0);
    } else if (!m_->rtv && m_->prg && ValueSetOf(&w->vis) && folded_.insert({w, nullptr}).second) {
      adds_.push_back(w);
    }
  }
}

// A later transaction into an earlier one (project mode): its values and its
// blocks of objects the earlier one has; those blocks are marked for hiding.
void Folder::Tuz(QYTYP* later, QYTYP* earlier) {
  auto* lx = static_cast<QYFOS*>(later->ctr);
  auto* ex = static_cast<QYFOS*>(earlier->ctr);
  if (!lx || !ex) return;
  between_ = true;
  Object(ValueSetOf(&lx->fvi), {ValueSetOf(&ex->fvi), nullptr, S(earlier->nam), S(ex->fan), ex}, 0);
  for (QYOPR* s = later->fir; s; s = s->nxtO) {
    if (IsOprOff(s) || s->typ != oprWTH || !InSet(As<QYWTH>(s)->kste, wthWOS) || !As<QYWTH>(s)->ext) continue;
    QYWOS* w = RootWOS(static_cast<QYWOS*>(As<QYWTH>(s)->ext));
    QYNME* e = earlier->nms && w->nam ? earlier->nms->GetNameO(w->nam) : nullptr;
    if (!e || e->typ != PNMT_FOS || !e->adx) continue;
    QYWOS* to = RootWOS(static_cast<QYWOS*>(e->adx));
    LogWyx(".. Tuk. объект ["_w + S(w->nam) + "] транзакции, call Tuz:"_w);
    Object(ValueSetOf(&w->vis), {ValueSetOf(&to->vis), nullptr, S(to->nam), S(to->prn), to}, 0);
    Incl(s->ste, oprTRW);
  }
  between_ = false;
}

// The INCLUDEIN value of an added object, upper case; "" for none.
std::string IncludeIn(const QYWOS* w) {
  const TQYPVCL* v = FindPVCL(ValueSetOf(&w->vis), "INCLUDEIN");
  if (!v || !v->yvx || !v->vax || v->vaz <= 0) return {};
  return UpStr(std::string_view(v->vax, static_cast<std::size_t>(v->vaz)));
}

// The text of an addition at a level (0 at the top) with the additions nested
// in it: as many blocks nest as the scanner reads back (kWyxMaxNest), and an
// addition that would go deeper is left out with a warning.
std::string Folder::AddedText(std::size_t i, int level, const std::vector<std::vector<std::size_t>>& children) const {
  std::string inner;
  for (std::size_t c : children[i]) {
    if (level + 1 < kWyxMaxNest) inner += AddedText(c, level + 1, children);
    else FostWarn(form_, "Вложенность больше "_w + StrInt(kWyxMaxNest) + " [" + S(adds_[c]->nam) + "]");
  }
  QYWOS* w = adds_[i];
  return FosObjectText(ValueSetOf(&w->vis), S(w->nam), S(w->prn), level, inner);
}

// Objects the form lacks, as text added in front of the first transaction. One
// whose INCLUDEIN names an object of the form also gets a block inside that
// object's block; one that names an earlier addition is nested in it.
void Folder::Additions() {
  std::vector<std::vector<std::size_t>> children(adds_.size());
  std::vector<bool> nested(adds_.size(), false);
  for (std::size_t i = 0; i < adds_.size(); ++i) {
    const std::string in = IncludeIn(adds_[i]);
    if (in.empty()) continue;
    QYNME* e = form_->nms ? form_->nms->GetName(in) : nullptr;
    if (e && e->typ == PNMT_FOS && e->adx) {
      QYWOS* to = RootWOS(static_cast<QYWOS*>(e->adx));
      AddCISEdit(Table(), HeaderOf(to),
                 TextVel(";" + std::string(kCrLf) + FosObjectText(nullptr, S(adds_[i]->nam), S(adds_[i]->prn), 1)), to);
      continue;
    }
    std::size_t j = 0;
    while (j < i && UpStr(S(adds_[j]->nam)) != in) ++j;
    if (j < i) {
      children[j].push_back(i);
      nested[i] = true;
    } else {
      WarnBoxWyx("Не найден IncludeIn-объект ["_w + in + "]", S(m_->nam));
    }
  }
  for (std::size_t i = 0; i < adds_.size(); ++i) {
    if (nested[i]) continue;
    QYVEL* key = NewVEL(m_);
    key->oif = Table()->ins;
    AddCISEdit(Table(), key, TextVel(DateLine() + AddedText(i, 0, children)), adds_[i]);
  }
}

void Folder::Close() {
  Additions();
  for (const auto& [holder, index] : entries_) AddCISEditAt(Table(), index, TextVel("    \\;" + std::string(kCrLf)));
}

bool IsColorName(std::string_view up) { return up == "COLOR" || up == "BACKGROUNDCOLOR"; }

std::string EnumValue(const QYCLP* p, std::int32_t k) {
  if (!p->abt || p->abt->typ != oprENU) return {};
  for (const QYOPR* d = As<QYENU>(p->abt)->fir; d; d = d->nxtO, --k)
    if (k == 0) return S(As<QYDEC>(d)->namO);
  return {};
}

}  // namespace

TFoldClock SetFoldClock(TFoldClock clock) {
  const TFoldClock old = gClock;
  gClock = clock;
  return old;
}

void MarkTransactionStart(QYFRE* m, QYOPR* transaction) {
  if (!transaction || transaction->oif < 0) return;
  QYCIS* t = NewCIS(m);
  const std::int32_t at = std::max(transaction->oif - 1, 0);
  if (!t->ins || at < t->ins) t->ins = at;
}

void FoldTransactions(QYTYP* form) {
  auto* ext = static_cast<QYFOS*>(form->ctr);
  if (!ext || !ext->ftf) return;
  Folder f(form);
  std::vector<QYTYP*> trs;
  for (QYFTR* t = ext->ftf; t; t = t->nxt) {
    f.Muk(As<QYTYP>(t->typ));
    trs.push_back(As<QYTYP>(t->typ));
  }
  if (form->pam->prg && !form->pam->rtv)
    for (std::size_t k = trs.size(); k-- > 1;) {
      for (std::size_t j = k; j-- > 0;) f.Tuz(trs[k], trs[j]);
      for (QYOPR* s = trs[k]->fir; s; s = s->nxtO)
        if (InSet(s->ste, oprTRW)) Incl(s->ste, oprHID);
    }
  f.Close();
}

std::string FosValueText(const TQYPVCL* v) {
  const QYCLP* p = v->puc;
  switch (p ? p->fbt : 0) {
    case fbtChar: return WyxQuoted(std::string(1, static_cast<char>(v->vin)));
    case fbtLint: {
      if (!IsColorName(UpName(v))) return StrInt(v->vin);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", static_cast<std::uint32_t>(v->vin));
      return (hex[0] > '9' ? "0" : "") + std::string(hex) + "H";
    }
    case fbtBool: return v->vin ? "T" : "F";
    case fbtLStr: return WyxQuoted(v->vax ? std::string_view(v->vax, static_cast<std::size_t>(v->vaz)) : "");
    case fbtNums: return EnumValue(p, v->vin);
    case fbtBits: {
      std::string t = "[";
      for (std::int32_t k = 0; v->vax && k < 8 * v->vaz; ++k)
        if (v->vax[k / 8] >> (k % 8) & 1) t += (t.size() > 1 ? "," : "") + EnumValue(p, k);
      return t + "]";
    }
    default: return {};
  }
}

std::string FosObjectText(const TQYAVCL* set, std::string_view name, std::string_view className, int level,
                          std::string_view inner) {
  const std::string ind(static_cast<std::size_t>(2 * level), ' ');
  std::string out = ind + "+ " + std::string(name) + "<" + std::string(className) + ">;" + std::string(kCrLf);
  std::string line;
  const auto flush = [&] {
    if (!line.empty()) out += line + std::string(kCrLf);
    line.clear();
  };
  std::vector<const TQYPVCL*> nested;
  for (const TQYPVCL* v = set ? set->fir : nullptr; v; v = v->nxt) {
    if (!v->yvx || UpName(v) == "INCLUDEIN") continue;
    if (v->puc->fbt == fbtObjc) {
      nested.push_back(v);
      continue;
    }
    const std::string piece = PropName(v) + "=" + FosValueText(v) + ";";
    if (!line.empty() && line.size() + 1 + piece.size() > kLineMax) flush();
    line += line.empty() ? ind + "  " + piece : " " + piece;
  }
  flush();
  for (const TQYPVCL* v : nested) {
    std::vector<const TQYVCLItem*> items;
    for (const TQYVCLItem* it = v->vch; it; it = it->nxt) items.push_back(it);
    std::reverse(items.begin(), items.end());
    for (const TQYVCLItem* it : items) {
      const std::string sub = it->wos ? S(it->wos->nam) : PropName(v);
      if (level + 1 >= kWyxMaxNest) {
        LogWyx("Warning * FostCmp. Вложенность больше "_w + StrInt(kWyxMaxNest) + " [" + std::string(name) + "." + sub + "]");
        continue;
      }
      out += FosObjectText(it->obj, sub, it->obj && it->obj->tyc ? S(it->obj->tyc->nam) : std::string(), level + 1);
    }
  }
  out += inner;
  out += ind + "  \\;" + std::string(kCrLf);
  if (level == 0) out += std::string(kCrLf);
  return out;
}

std::string_view CisText(const QYFRE* m, const QYVEL* edit) {
  if (!m->cis || !edit || edit->oif < 0 || edit->oif + edit->szt > m->cis->bln) return {};
  return {m->cis->buf + edit->oif, static_cast<std::size_t>(edit->szt)};
}
