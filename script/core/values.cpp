// Value elements: builders, copies, release and colour names (see values.h).
#include "script/core/values.h"

#include <array>
#include <cstring>

#include "foundation/shortstr.h"
#include "script/core/nodes.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"

// Builds, links, copies and releases value elements, and looks up colour names. The App, Ins and
// Sub builders make an element in the pool of their neighbour's module and set its links, while
// CopyRun does the work of nearly all deep copies. Copies share the source's text and never its
// ownership; CopyVELsU also brings foreign texts into the target module and counts the modules
// referred to. Release gives back only texts marked velFMT, and the elements themselves stay in
// the pool.
std::string_view VText(const QYVEL* e) {
  return e->txt && e->szt > 0 ? std::string_view(e->txt, static_cast<std::size_t>(e->szt)) : std::string_view();
}

namespace {

void SetText(QYVEL* e, std::string_view s) {
  // An empty text is stored as nil with length 0. Otherwise only the address is kept, so the
  // characters must outlive the element.
  e->txt = s.empty() ? nullptr : s.data();
  e->szt = static_cast<std::int32_t>(s.size());
}

QYVEL* Made(QYFRE* m, std::uint8_t kind) {
  QYVEL* e = NewVEL(m);
  e->typ = kind;
  return e;
}

QYVEL* WithText(QYVEL* e, std::string_view s) {
  SetText(e, s);
  return e;
}

QYVEL* WithCode(QYVEL* e, std::int32_t code) {
  e->tst = code;
  return e;
}

// Copies the run from first up to and including last (the whole list for nil),
// with sub-trees, hanging under top; returns the first copy, the last in *tail.
using EachCopy = void (*)(QYFRE* m, const QYVEL* source, QYVEL* copy);

// Walks one level of the list and calls itself for each sub-list. The bound last applies to the
// outer level alone: sub-lists are passed nil and are copied whole. If last is not in the list,
// the copy runs to its end.
QYVEL* CopyRun(QYFRE* m, const QYVEL* first, const QYVEL* last, QYVEL* top, QYVEL** tail, EachCopy each = nullptr) {
  QYVEL *head = nullptr, *prev = nullptr;
  for (const QYVEL* s = first; s; s = s->nxt) {
    QYVEL* c = Made(m, s->typ);
    CopyVEL(s, c);
    // Runs after CopyVEL, so the callback can replace the shared text and set flags that CopyVEL
    // has cleared.
    if (each) each(m, s, c);
    c->top = top;
    c->prv = prev;
    if (prev) prev->nxt = c;
    else head = c;
    prev = c;
    if (s->bot) c->bot = CopyRun(m, s->bot, nullptr, c, nullptr, each);
    if (s == last) break;
  }
  if (tail) *tail = prev;
  return head;
}

}  // namespace

QYVEL* NewVEL(QYFRE* m) {
  auto* e = NewRec<QYVEL>(m);
  e->ufr = m;
  // Builders take texts from anywhere, so an element starts as not lying in the module text.
  e->oif = -1;
  return e;
}

QYVEL* NewVELNam(QYFRE* m, std::string_view s) { return WithText(Made(m, tyvNAM), s); }
QYVEL* NewVELTxt(QYFRE* m, const char* buf, std::int32_t n) {
  // A negative length counts as 0 and gives an empty text.
  return WithText(Made(m, tyvNAM), std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}

bool PutTextVEL(QYFRE* m, QYVEL* e, QYTYV kind, std::string_view text) {
  e->typ = kind;
  e->txt = text.size() <= ShortStr::kMax ? PView(BslText(m, text.data(), static_cast<std::int32_t>(text.size()))).data()
                                         : CopyTextQYFRE(m, text);
  // A nil address for a non-empty text means that the storage refused it; the length is then set
  // to 0 to agree with it. An empty text always succeeds.
  const bool kept = e->txt || text.empty();
  e->szt = kept ? static_cast<std::int32_t>(text.size()) : 0;
  return kept;
}

QYVEL* AppVEL(QYVEL* e, QYTYV kind) {
  QYVEL* n = Made(e->ufr, kind);
  n->prv = e;
  n->top = e->top;
  // Only e's forward link changes. Former followers keep their own links, and their prv may still
  // point at e.
  e->nxt = n;
  return n;
}

// The walk to the end comes first, so e may be any element of the list: for P Q, a call on P still
// puts the comma after Q.
QYVEL* AppVELComma(QYVEL* e, QYVEL* tail) {
  while (e->nxt) e = e->nxt;
  QYVEL* comma = AppVEL(e, tyvZAP);
  comma->txt = ",";
  comma->szt = 1;
  comma->nxt = tail;
  if (tail) tail->prv = comma;
  return comma;
}

QYVEL* InsVEL(QYVEL* e, QYTYV kind) {
  // Must be read before AppVEL, which overwrites e->nxt.
  QYVEL* after = e->nxt;
  QYVEL* n = AppVEL(e, kind);
  n->nxt = after;
  if (after) after->prv = n;
  return n;
}

QYVEL* AppVELNam(QYVEL* e, std::string_view s) { return WithText(AppVEL(e, tyvNAM), s); }
QYVEL* AppVELTxt(QYVEL* e, const char* buf, std::int32_t n) {
  return WithText(AppVEL(e, tyvNAM), std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}
QYVEL* AppVELCnn(QYVEL* e, std::string_view s) { return WithText(AppVEL(e, tyvCNN), s); }
QYVEL* AppVELSkp(QYVEL* e, std::int32_t code) { return WithCode(AppVEL(e, tyvSKP), code); }
QYVEL* AppVELStf(QYVEL* e, std::int32_t code) { return WithCode(AppVEL(e, tyvSTF), code); }
QYVEL* AppVELStfB(QYVEL* e, std::int32_t code) { return AppVELStf(e, code); }

QYVEL* AppVELCopy(QYVEL* e, const QYVEL* source) {
  QYVEL* n = AppVEL(e, static_cast<QYTYV>(source->typ));
  CopyVEL(source, n);
  if (const QYVEL* s = source->bot) {
    // SubVELCopy takes the content only, so the first sub-element arrives without its own
    // sub-list, while the later ones go through AppVELCopy with theirs. From f(x(1) y(2)) this
    // makes f(x y(2)). CopyRun is the way to a full copy.
    QYVEL* last = SubVELCopy(n, s);
    for (s = s->nxt; s; s = s->nxt) last = AppVELCopy(last, s);
  }
  return n;
}

QYVEL* SubVEL(QYVEL* e, QYTYV kind) {
  QYVEL* n = Made(e->ufr, kind);
  n->top = e;
  // The old sub-list is unlinked, not released: texts it owns must be given back by whoever still
  // holds it.
  e->bot = n;
  return n;
}

QYVEL* SubVELNam(QYVEL* e, std::string_view s) { return WithText(SubVEL(e, tyvNAM), s); }
QYVEL* SubVELSkp(QYVEL* e, std::int32_t code) { return WithCode(SubVEL(e, tyvSKP), code); }
QYVEL* SubVELCopy(QYVEL* e, const QYVEL* source) {
  QYVEL* n = SubVEL(e, static_cast<QYTYV>(source->typ));
  CopyVEL(source, n);
  return n;
}

void AddVELOPR(QYOPR* node, QYVEL* e) {
  if (!e) return;
  if (!node->cel) {
    // The first element becomes the list as it is; a later one takes over the top of the element
    // before it.
    node->cel = e;
    return;
  }
  QYVEL* last = node->cel;
  while (last->nxt) last = last->nxt;
  last->nxt = e;
  e->prv = last;
  e->top = last->top;
}

void CopyVEL(const QYVEL* source, QYVEL* target) {
  target->txt = source->txt;
  target->szt = source->szt;
  target->ste = source->ste;
  // Two owners of one buffer would free it twice, so the flag stays with the source.
  Excl(target->ste, velFMT);
  target->pro = source->pro;
  target->pre = source->pre;
  target->lsd = source->lsd;
  target->tst = source->tst;
  target->fbt = source->fbt;
  target->mds = source->mds;
  target->mdu = source->mdu;
  target->mdp = source->mdp;
  // The links, ufr, oif, zif, zsv, nmo and vac are not taken along. A copy made by CopyRun
  // therefore has oif -1, even when its text lies in the module text.
  target->nmd = source->nmd;
}

QYVEL* CopyVELs(QYFRE* m, const QYVEL* list) { return CopyRun(m, list, nullptr, nullptr, nullptr); }

namespace {

// Counts one use of the module other (named upName) by m: its entry in ulp or
// uli, else a new uli entry; a use of m itself is not counted.
void CountUse(QYFRE* m, std::string_view upName, QYFRE* other) {
  // The name is looked up in ulp first, then in uli, so a module in both lists is counted in ulp.
  // A new entry needs a module other than m.
  QYUSM* e = upName.empty() ? nullptr : FindUsm(m->ulp, upName);
  if (!e && !upName.empty()) e = FindUsm(m->uli, upName);
  if (!e && other && other != m) e = GetUsmFor(m, m->uli, other);
  if (e) ++e->qus;
}

QYFRE* SystemOf(const QYFRE* m) { return m->sym ? m->sym->sre : nullptr; }

// Per copied element: the module it refers to is counted, and a text of another
// module is copied into this one, so that the copy outlives its source.
void CopyAcross(QYFRE* m, const QYVEL* s, QYVEL* c) {
  // The first reference that is set decides, in the order mds, mdp, nmo, so an element counts at
  // most one use. The source is read here because CopyVEL leaves nmo out.
  if (s->mds) {
    // Reports a reference to the SYSTEM module that stands in neither use list; the use is counted
    // all the same.
    if (s->mds->sre && s->mds->sre == SystemOf(m) && !FindUsm(m->ulp, PView(s->mds->namO)) &&
        !FindUsm(m->uli, PView(s->mds->namO)))
      InfoBoxWyx("CopyVELsU: SYSTEM !", PView(m->nam));
    CountUse(m, PView(s->mds->namO), s->mds->sre);
  } else if (s->mdp) {
    CountUse(m, PView(s->mdp->namO), s->mdp->sre);
  } else if (s->nmo && s->nmo != SystemOf(m) && s->nmo != m) {
    CountUse(m, PView(s->nmo->namO), s->nmo);
  }
  // A text of an element from m's own pool stays shared. A foreign one goes into a node block if
  // it fits into kNodePayload, else into text storage, which needs an owner to free it.
  if (s->ufr != m && s->txt && s->szt > 0) {
    auto* t = static_cast<char*>(s->szt <= kNodePayload ? GetMemQYFRE(m, s->szt) : GetMemTxt(static_cast<std::size_t>(s->szt)));
    std::memcpy(t, s->txt, static_cast<std::size_t>(s->szt));
    c->txt = t;
    if (s->szt > kNodePayload) Incl(c->ste, velFMT);  // the copy owns a text too long for the pool
  }
}

}  // namespace

QYVEL* CopyVELsU(QYFRE* m, const QYVEL* list) { return CopyRun(m, list, nullptr, nullptr, nullptr, CopyAcross); }

QYVEL* SubVELsCopy(QYVEL* e, const QYVEL* list) {
  QYVEL* last = nullptr;
  // CopyRun sets last to the final element of the outer level; an empty list leaves e without a
  // sub-list and gives nil.
  e->bot = CopyRun(e->ufr, list, nullptr, e, &last);
  return last;
}

QYVEL* AppVELsPart(QYVEL* e, const QYVEL* list, const QYVEL* last) {
  QYVEL* tail = nullptr;
  QYVEL* head = CopyRun(e->ufr, list, last, e->top, &tail);
  // The former followers of e are cut off. A caller that wants them must save e->nxt beforehand
  // and link it behind the returned tail.
  e->nxt = head;
  if (head) head->prv = e;
  return tail;
}

QYVEL* AppVELsCopy(QYVEL* e, const QYVEL* list) { return AppVELsPart(e, list, nullptr); }

void DropVEL(QYVEL*& e) {
  // Texts without velFMT belong to a module, a pool or a constant and are left alone.
  if (e && InSet(e->ste, velFMT) && e->txt) {
    FreeMemTxt(const_cast<char*>(e->txt), static_cast<std::size_t>(e->szt));
    Excl(e->ste, velFMT);  // the element stays in the pool: never give the text back twice
    e->txt = nullptr;
    e->szt = 0;
  }
  e = nullptr;
}

void FreeVELs(QYVEL* list) {
  while (list) {
    QYVEL* e = list;
    // The next element is taken first, because DropVEL sets e to nil.
    list = list->nxt;
    FreeVELs(e->bot);
    DropVEL(e);
  }
}

void FreeVEL(QYVEL* e) {
  if (!e) return;
  FreeVELs(e->bot);
  DropVEL(e);
}

namespace {

// A colour name and its value.
struct ColorName {
  std::string_view name;
  std::uint32_t value;
};

// Names are in upper case, and plain colours keep red in the lowest byte: CLRED is 0x000000FF and
// CLBLUE 0x00FF0000. The array size must equal the number of entries, since a larger one would add
// entries with an empty name.
constexpr std::array<ColorName, 52> kColors{{
    {"CLSCROLLBAR", 0xFF000000}, {"CLBACKGROUND", 0xFF000001}, {"CLACTIVECAPTION", 0xFF000002},
    {"CLINACTIVECAPTION", 0xFF000003}, {"CLMENU", 0xFF000004}, {"CLWINDOW", 0xFF000005},
    {"CLWINDOWFRAME", 0xFF000006}, {"CLMENUTEXT", 0xFF000007}, {"CLWINDOWTEXT", 0xFF000008},
    {"CLCAPTIONTEXT", 0xFF000009}, {"CLACTIVEBORDER", 0xFF00000A}, {"CLINACTIVEBORDER", 0xFF00000B},
    {"CLAPPWORKSPACE", 0xFF00000C}, {"CLHIGHLIGHT", 0xFF00000D}, {"CLHIGHLIGHTTEXT", 0xFF00000E},
    {"CLBTNFACE", 0xFF00000F}, {"CLBTNSHADOW", 0xFF000010}, {"CLGRAYTEXT", 0xFF000011},
    {"CLBTNTEXT", 0xFF000012}, {"CLINACTIVECAPTIONTEXT", 0xFF000013}, {"CLBTNHIGHLIGHT", 0xFF000014},
    {"CL3DDKSHADOW", 0xFF000015}, {"CL3DLIGHT", 0xFF000016}, {"CLINFOTEXT", 0xFF000017},
    {"CLINFOBK", 0xFF000018}, {"CLHOTLIGHT", 0xFF00001A}, {"CLGRADIENTACTIVECAPTION", 0xFF00001B},
    {"CLGRADIENTINACTIVECAPTION", 0xFF00001C}, {"CLBLACK", 0x00000000}, {"CLMAROON", 0x00000080},
    {"CLGREEN", 0x00008000}, {"CLOLIVE", 0x00008080}, {"CLNAVY", 0x00800000},
    {"CLPURPLE", 0x00800080}, {"CLTEAL", 0x00808000}, {"CLGRAY", 0x00808080},
    {"CLSILVER", 0x00C0C0C0}, {"CLRED", 0x000000FF}, {"CLLIME", 0x0000FF00},
    {"CLYELLOW", 0x0000FFFF}, {"CLBLUE", 0x00FF0000}, {"CLFUCHSIA", 0x00FF00FF},
    {"CLAQUA", 0x00FFFF00}, {"CLLTGRAY", 0x00C0C0C0}, {"CLDKGRAY", 0x00808080},
    {"CLWHITE", 0x00FFFFFF}, {"CLMONEYGREEN", 0x00C0DCC0}, {"CLSKYBLUE", 0x00F0CAA6},
    {"CLCREAM", 0x00F0FBFF}, {"CLMEDGRAY", 0x00A4A0A0}, {"CLNONE", 0x1FFFFFFF},
    {"CLDEFAULT", 0x20000000},
}};

}  // namespace

std::uint32_t ColorVEL(QYVEL* e) {
  const std::string_view text = VText(e);
  for (const ColorName& c : kColors)
    if (SameKWS(text, c.name)) return c.value;
  // 0 is also the value of CLBLACK, so only velERR tells an unknown name from black.
  Incl(e->ste, velERR);
  return 0;
}
