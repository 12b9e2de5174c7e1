// Visual-element kinds and form records (see forms.h).
#include "script/core/forms.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/chain.h"
#include "script/core/registry.h"

namespace {

// Indexed by descriptor kind, 1 to 16; slot 0 is an empty placeholder, so a kind needs no
// shifting. The order must follow the TVFINT constants.
constexpr std::string_view kTevcl[] = {"",          "TWEdit",      "TWDateEdit",     "TWProgressBar",
                                       "TWTimer",   "TWButton",    "TWComboBox",     "TWRadioGroup",
                                       "TWCheckBox", "TWGuider",   "TWGrid",         "TWCheckListBox",
                                       "TWTabSheet", "TWPageControl", "TWBevel",     "TWMemo",
                                       "TWText"};
constexpr std::string_view kVct[] = {"vctEdit", "vctButt", "vctCmbB", "vctGuid", "vctKind", "vctChkL", "vctMemo"};

// Constant pooled class names, so descriptors can refer to them like pooled texts.
struct ClassNames {
  // Each row is a length byte followed by the characters, without a terminator. The longest name,
  // TWCheckListBox, takes 1 + 14 of the 16 bytes; a name over 15 characters would not fit.
  std::uint8_t s[17][16];
  constexpr ClassNames() : s{} {
    // Row 0 stays all zero, which reads as a text of length 0.
    for (int k = 1; k < 17; ++k) {
      s[k][0] = static_cast<std::uint8_t>(kTevcl[k].size());
      for (std::size_t i = 0; i < kTevcl[k].size(); ++i) s[k][i + 1] = static_cast<std::uint8_t>(kTevcl[k][i]);
    }
  }
};
constexpr ClassNames kClassNames;


constexpr TQYAset kAsetOn{0, 0, 0, 0, 0, true, false, true, false, 0};
// Bytes of a TVFIN that come before its generator words; SizeOf adds the words a kind uses.
constexpr std::size_t kTvfinSmall = offsetof(TVFIN, wrd);

}  // namespace

// Copies the text into memory of module m, so the caller's buffer may go away afterwards. Text
// beyond kNodePayload bytes is cut without notice, and an empty text is stored as a null pointer
// with length 0.
void SetLTX(QYFRE* m, QYLTX& field, std::string_view text) {
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), kNodePayload));
  char* p = n ? static_cast<char*>(GetMemQYFRE(m, n)) : nullptr;
  if (n) std::memcpy(p, text.data(), static_cast<std::size_t>(n));
  field = {p, n};
}

std::string_view TevclClass(int kind) { return kind >= 1 && kind <= 16 ? kTevcl[kind] : std::string_view(); }

std::string MvcText(int kind) {
  // Indexed directly by the mvc value, so the table needs an entry for every value up to mvcComt,
  // in the order of the enumeration.
  static const std::string kTexts[] = {
      "не определено"_w, "AVCL", "TWForm", "TFont", "TWLabel", "TWEdit", "TWMemo", "TWGuider", "TWButton",
      "TWGrid", "TWGrid.Column", "TWBevel", "TWCheckBox", "TWCheckListBox", "TWComboBox", "TWPageControl",
      "TWTabSheet", "TWText"};
  return kind >= 0 && kind <= mvcComt ? kTexts[kind] : "?QYMVC";
}

std::string VctText(int kind) {
  // A kind outside the table comes back as its number rather than as an error text.
  return kind >= 0 && kind < static_cast<int>(std::size(kVct)) ? std::string(kVct[kind]) : StrInt(kind);
}

// Finds the common header inside the kind-specific record. vis.dat is untyped, so vis.typ alone
// picks the cast and the two must be set together. The answer points into that record, and is null
// for kinds not listed here, so a new kind with a header needs its own case.
const TQYAset* AsetQYWOS(const QYWOS* obj) {
  if (!obj || !obj->vis.dat) return nullptr;
  const void* d = obj->vis.dat;
  switch (obj->vis.typ) {
    case mvcEdit:
    case mvcGuid: return &static_cast<const TQYEdit*>(d)->hdr;
    case mvcButt: return &static_cast<const TQYButt*>(d)->hdr;
    case mvcGrid: return &static_cast<const TQYGrid*>(d)->hdr;
    case mvcChkb:
    case mvcCmbx:
    case mvcMemo:
    case mvcComt: return &static_cast<const TQYChkb*>(d)->hdr;
    case mvcLChk: return &static_cast<const TQYLChk*>(d)->hdr;
    case mvcBevl:
    case mvcPags: return &static_cast<const TQYBevl*>(d)->hdr;
    case mvcTbsh: return &static_cast<const TQYTbsh*>(d)->hdr;
    default: return nullptr;
  }
}

const TQYComm kDefComm{};
const TQYAset kDefAset{};
// The border style is a length-prefixed text: 8 counts the letters of bsSingle and must change
// with them.
const TQYEdit kDefEdit{kAsetOn, {}, {8, 'b', 's', 'S', 'i', 'n', 'g', 'l', 'e'}, false, 0, 0, false, false, false,
                       nullptr, 0, false, 0};
const TQYButt kDefButt{kAsetOn, {}, 0, nullptr, bucYES, false};
const TQYGrcl kDefGrcl{nullptr, nullptr, nullptr, nullptr, true, 0, 50, 0, 0, 0};
const TQYGrid kDefGrid{kAsetOn, {}, 0, 0, nullptr, nullptr, false, 0, false, nullptr, nullptr, nullptr, false};
const TQYChkb kDefChkb{kAsetOn, {}};
const TQYForm kDefForm{0, 0, 0, 0, 600, 400, 0, 0, 0, false, {}, 0, {}, false};

// Appends a descriptor to the caller's list and ties it to info in both directions. A second
// descriptor for the same info takes over info->tvf, while the first stays in the list. The size
// is only recorded in siz; a whole TVFIN is allocated whatever its value.
TVFIN* NewTVFIN(QYFRE* m, TVFIN*& fir, TVFIN*& lst, int kind, QYDEI* info, std::int32_t size) {
  auto* d = NewRec<TVFIN>(m);
  d->siz = size;
  Append(fir, lst, d);
  d->par = info;
  if (info) info->tvf = d;
  d->tpy = static_cast<std::uint8_t>(kind);
  if (kind >= 1 && kind <= 16) d->typ = kClassNames.s[kind];
  return d;
}

namespace {

// The record sizes of the three descriptor classes (the larger ones keep words
// for the generator).
std::int32_t SizeOf(int kind) {
  // A grid counts three words, so its size is kTvfinSmall + 12; the three list-like kinds count
  // one, giving kTvfinSmall + 4; the rest count none.
  const std::size_t words = kind == TVFINTGrid ? 3 : kind == TVFINTComboBox || kind == TVFINTRadioGroup ||
                                                         kind == TVFINTCheckListBox
                                                     ? 1
                                                     : 0;
  return static_cast<std::int32_t>(kTvfinSmall + words * sizeof(std::int32_t));
}

TVFIN* Kind(QYFRE* m, TVFIN*& fir, TVFIN*& lst, int kind, QYDEI* info) {
  return NewTVFIN(m, fir, lst, kind, info, SizeOf(kind));
}

}  // namespace

TVFIN* NewTVFINTEdit(QYFRE* m, TVFIN*& f, TVFIN*& l, QYDEI* i) { return Kind(m, f, l, TVFINTEdit, i); }
TVFIN* NewTVFINTDateEdit(QYFRE* m, TVFIN*& f, TVFIN*& l, QYDEI* i) { return Kind(m, f, l, TVFINTDateEdit, i); }
TVFIN* NewTVFINTCheckBox(QYFRE* m, TVFIN*& f, TVFIN*& l, QYDEI* i) { return Kind(m, f, l, TVFINTCheckBox, i); }
TVFIN* NewTVFINTGuider(QYFRE* m, TVFIN*& f, TVFIN*& l, QYDEI* i) { return Kind(m, f, l, TVFINTGuider, i); }
TVFIN* NewTVFINTComboBox(QYFRE* m, TVFIN*& f, TVFIN*& l, QYDEI* i) { return Kind(m, f, l, TVFINTComboBox, i); }
TVFIN* NewTVFINTRadioGroup(QYFRE* m, TVFIN*& f, TVFIN*& l, QYDEI* i) {
  return Kind(m, f, l, TVFINTRadioGroup, i);
}
TVFIN* NewTVFINTCheckListBox(QYFRE* m, TVFIN*& f, TVFIN*& l, QYDEI* i) {
  return Kind(m, f, l, TVFINTCheckListBox, i);
}
TVFIN* NewTVFINTGrid(QYFRE* m, TVFIN*& f, TVFIN*& l, QYDEI* i) { return Kind(m, f, l, TVFINTGrid, i); }

TVFIN* NewTVFINAVCL(QYFRE* m, TVFIN*& fir, TVFIN*& lst, QYOPR* classType, QYDEI* info) {
  TVFIN* d = Kind(m, fir, lst, TVFINAVCL, info);
  d->tyc = classType;
  // The class's own name replaces whatever NewTVFIN chose from the fixed table.
  if (classType) d->typ = As<QYTYP>(classType)->nam;
  return d;
}

QYSYC* AddQYSYC(QYFRE* m, QYSYC*& fir, QYSYC*& lst, TVFIN* descriptor) {
  auto* s = NewRec<QYSYC>(m);
  s->vin = descriptor;
  Append(fir, lst, s);
  return s;
}

QYWOS* NewQYWOS(QYFRE* m, QYOPR* with) {
  auto* w = NewRec<QYWOS>(m);
  w->opr = with;
  w->nin = w->thn = -1;
  return w;
}

QYWOS* RootWOS(QYWOS* obj) {
  // A recorded root answers at once; otherwise the prv links are climbed to the object that has
  // none. The result is not stored in rot, so later calls climb again.
  if (obj->rot) return obj->rot;
  while (obj->prv) obj = obj->prv;
  return obj;
}

TQYGrcl* AddGrcl(TQYGrid* grid) {
  // Columns come from GetMemLst, not from module memory, so they must be released one by one.
  // FreeQYGrid does that only when grid->ycl is set, which is not done here.
  auto* c = static_cast<TQYGrcl*>(GetMemLst(sizeof(TQYGrcl)));
  *c = kDefGrcl;
  Append(grid->fir, grid->lst, c);
  ++grid->qfl;
  return c;
}

// Replaces any itf the declaration already has; NewLIDDEC therefore checks for one first.
QYDEI* NewDEI(QYOPR* decl) {
  auto* i = NewRec<QYDEI>(decl->pam);
  i->decl = decl;
  As<QYDEC>(decl)->itf = i;
  return i;
}

// Creates the missing links on the way and returns the existing record on later calls, so it can
// be called repeatedly for one declaration.
QYLID* NewLIDDEC(QYOPR* decl) {
  QYDEI* i = As<QYDEC>(decl)->itf;
  if (!i) i = NewDEI(decl);
  if (!i->lid) i->lid = NewRec<QYLID>(decl->pam);
  return i->lid;
}

// The item must be the last of its chain, since its nxt is overwritten and the new record gets no
// successor.
QYLID* AddLID(QYFRE* m, QYLID* item) {
  auto* l = NewRec<QYLID>(m);
  l->prv = item;
  item->nxt = l;
  return l;
}

void SetRobDEC(QYOPR* decl, void* address, std::int32_t kind) { As<QYDEC>(decl)->rob = {address, kind}; }

TVMEN* NewMEN(QYFRE* m) { return NewRec<TVMEN>(m); }

TVMEN* AddMEN(QYFRE* m, TVMEN* parent) {
  TVMEN* i = NewMEN(m);
  Append(parent->fir, parent->lst, i);
  return i;
}

QYFOS* NewFosExt(QYFRE* m) { return NewRec<QYFOS>(m); }

QYREX* NewRecExt(QYFRE* m) {
  auto* r = NewRec<QYREX>(m);
  // Allocated with new, hence the delete in FreeRecExt.
  r->nms = new TQYNam;
  return r;
}

// The record is taken from GetMemLst and released by FreeFosExt with the same size.
QYFTR* AddFormTrn(QYFOS* ext, QYOPR* transaction) {
  auto* t = static_cast<QYFTR*>(GetMemLst(sizeof(QYFTR)));
  t->typ = transaction;
  Append(ext->ftf, ext->ftl, t);
  return t;
}

void LinkSubTYP(QYOPR* classType, QYOPR* subType) {
  auto* head = static_cast<QYCLD*>(As<QYTYP>(classType)->ctr);
  auto* sub = static_cast<QYCLD*>(As<QYTYP>(subType)->ctr);
  // Types without a class record are skipped, and linking a class to itself would close the chain
  // into a loop.
  if (!head || !sub || head == sub) return;
  sub->typ = subType;
  // Inserted right after the head, so the newest comes first: linking A and then B gives head, B,
  // A.
  sub->nxc = head->nxc;
  head->nxc = sub;
}

// Releases what the object holds, not the object itself. The flags ykm and yfn mark kom and fnt as
// its own; without them the pointers are merely dropped, as something else may still use those
// objects. Clearing pointers and flags keeps a second call from freeing them twice.
void FreeQYWOS(QYWOS* obj) {
  if (!obj) return;
  if (obj->ykm) FreeQYWOS(obj->kom);
  if (obj->yfn) FreeQYWOS(obj->fnt);
  obj->kom = obj->fnt = nullptr;
  obj->ykm = obj->yfn = false;
  // This must run before vis.dat is cleared, as the AVCL object and the grid's parts are reached
  // only through it here.
  if (obj->vis.typ == mvcAVCL) FreeAVCL(static_cast<TQYAVCL*>(obj->vis.dat));
  else if (obj->vis.typ == mvcGrid && obj->vis.dat) FreeQYGrid(static_cast<TQYGrid*>(obj->vis.dat));
  obj->vis.dat = nullptr;
  DropVEL(obj->vio);
}

void FreeQYGrid(TQYGrid* grid) {
  // Columns are released only when ycl says the grid owns them; otherwise the list and its count
  // stay untouched.
  if (grid->ycl) {
    for (TQYGrcl* c = grid->fir; c;) {
      // The link is read before the column holding it is freed.
      TQYGrcl* next = c->nxt;
      FreeMemLst(c, sizeof(TQYGrcl));
      c = next;
    }
    grid->fir = grid->lst = nullptr;
    grid->qfl = 0;
  }
  if (grid->yft) {
    // Walks the addresses of the three fields, so that each field itself can be set to null after
    // its object's contents are released.
    for (QYWOS** o : {&grid->ttlB, &grid->smpB, &grid->smpC}) {
      FreeQYWOS(*o);
      *o = nullptr;
    }
  }
}

// Empties the form extension but leaves the record itself; the list of transactions from
// AddFormTrn is given back here.
void FreeFosExt(QYFOS* ext) {
  if (ext->fvi.dat) {
    if (ext->fvi.typ == mvcAVCL) FreeAVCL(static_cast<TQYAVCL*>(ext->fvi.dat));
    else if (ext->fvi.typ == mvcForm) static_cast<TQYForm*>(ext->fvi.dat)->cap = {};  // a module text
    ext->fvi.dat = nullptr;
  }
  for (QYFTR* t = ext->ftf; t;) {
    QYFTR* next = t->nxt;
    FreeMemLst(t, sizeof(QYFTR));
    t = next;
  }
  ext->ftf = ext->ftl = nullptr;
}

// Frees the operator list and the name table from NewRecExt, then clears the pointers; the record
// itself is not freed.
void FreeRecExt(QYREX* ext) {
  FreOpers(ext->gdf);
  ext->gdf = ext->gdl = nullptr;
  delete ext->nms;
  ext->nms = nullptr;
}
