// Statement nodes made during the scan (see scanopr.h).
#include "script/core/scanopr.h"

#include <cstring>
#include <string_view>

#include "script/core/names.h"

namespace {

// Placement codes: top level, main list, main list unless a procedure header is
// open, by if, by if only with frcARPI, by with, refused.
enum Place : char { T = 'T', M = 'M', H = 'H', I = 'I', A = 'A', W = 'W', N = 'N' };

// Columns: no current node, procedure, loop, if, case, branch, enum, with, type.
constexpr std::string_view kPlace[] = {
    /* SMP */ "TMMIMMMWM", /* SEC */ "TMMIMMMWM", /* PRO */ "THNANNNWM", /* FOR */ "NHMINMNWN",
    /* IFU */ "THMINMNWN", /* CAS */ "NHMINMNWM", /* CSA */ "NHMNMMNWN", /* ENU */ "THMINMNWN",
    /* WTH */ "TMMIMMMWM", /* TYP */ "THMINMNWN"};

// Maps a kind to its row in kPlace. Kind 3 has no row of its own, so later kinds move up by one:
// kind 4 reads row 3, the FOR row.
int Row(int kind) { return kind <= oprPRO ? kind : kind - 1; }  // kinds 0, 1, 2, 4..10

// The result indexes a row string of kPlace, so the case order here must match the column order
// there. A current node of a kind that takes no children gives -1, which Placed turns into a
// refusal.
int Column(const QYOPR* cur) {
  if (!cur) return 0;
  switch (cur->typ) {
    case oprPRO: case oprPRT: return 1;
    case oprFOR: return 2;
    case oprIFU: return 3;
    case oprCAS: return 4;
    case oprCSA: return 5;
    case oprENU: return 6;
    case oprWTH: return 7;
    case oprTYP: return 8;
    default: return -1;
  }
}

// A new node of the kind under the current node, or nil where it may not stand.
QYOPR* Placed(QYFRE* m, int kind) {
  const int col = Column(m->cur);
  if (col < 0) return nullptr;
  QYOPR* cur = m->cur;
  const char rule = kPlace[Row(kind)][static_cast<std::size_t>(col)];
  // H depends on m->ste, so a FOR directly under a procedure is refused while ste is 1 and goes to
  // the main list once it is 0. A occurs once, for a procedure under an if.
  if (rule == N || (rule == H && m->ste == 1) || (rule == A && !InSet(m->frc, frcARPI))) return nullptr;
  if (!cur) return AddOPR(m, kind, &m->fir, false, &m->lst);
  auto* o = As<QYOWE>(cur);
  // A procedure allowed under an if follows the if's branch like any statement.
  if ((rule == I || rule == A) && InSet(As<QYIFU>(cur)->kste, ifsELSE)) return AddOPR(m, kind, &o->fer, true, &o->lse);
  // Under a with, the else list is chosen by wthELS. The flag argument stays false here, unlike
  // for an if, and the tests expect oprELS to be unset on such a node.
  if (rule == W && InSet(As<QYWTH>(cur)->kste, wthELS)) return AddOPR(m, kind, &o->fer, false, &o->lse);
  return AddOPR(m, kind, &o->fir, false, &o->lst);
}

// The node becomes current only after it is placed, so it hangs under the old current node and
// later statements go inside it. On refusal the current node stays, and the pieces are still
// dropped so that they cannot leak into the next statement.
QYOPR* Opened(QYFRE* m, int kind, std::int32_t n) {
  QYOPR* node = Placed(m, kind);
  if (node) {
    SetBodyScan(node, n, m);
    m->cur = node;
  }
  m->zbo = -1;
  return node;
}

// Buffer pieces followed by the text, in fresh storage of the given kind.
char* Joined(QYFRE* m, const char* text, std::int32_t n, void* (*get)(std::size_t), std::int32_t& size) {
  // Needs zbo above zero, since zbo is used as the length of the first copy. The size goes out by
  // reference, so callers pass the field that records the length of their copy.
  size = m->zbo + n;
  auto* copy = static_cast<char*>(get(static_cast<std::size_t>(size)));
  std::memcpy(copy, m->bop, static_cast<std::size_t>(m->zbo));
  if (n > 0) std::memcpy(copy + m->zbo, text, static_cast<std::size_t>(n));
  return copy;
}

void SetHead(QYFRE* m, const char*& spr, std::int32_t& zpr, char*& apr, std::int32_t& azp, const char* text,
             std::int32_t n) {
  if (m->zbo > 0) {
    // The old copy must be freed before Joined runs, because Joined overwrites azp, the size the
    // free needs.
    if (apr) FreeMemLst(apr, static_cast<std::size_t>(azp));
    apr = Joined(m, text, n, GetMemLst, azp);
    spr = apr;
    zpr = azp;
  } else {
    spr = text;
    zpr = n;
  }
  m->zbo = -1;
}

// Own copies and null pointers lie outside the range and stay put. With old text at 1000, length
// 38 and new text at 5000, delta is 4000 and a pointer 1027 becomes 5027. The unsigned addition
// wraps, so a negative delta works too.
void Shift(const char*& p, std::uintptr_t from, std::uintptr_t to, std::intptr_t delta) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  if (p && a >= from && a < to) p = reinterpret_cast<const char*>(a + static_cast<std::uintptr_t>(delta));
}

// Siblings are walked by the loop and only children by recursion, so stack depth follows block
// nesting, not the number of statements. A with keeps its head in bod, so it needs no case in the
// switch.
void RebaseList(QYOPR* n, std::uintptr_t from, std::uintptr_t to, std::intptr_t delta) {
  for (; n; n = n->nxtO) {
    Shift(n->bod, from, to, delta);
    switch (n->typ) {
      case oprPRO: case oprPRT: Shift(As<QYPRO>(n)->spr, from, to, delta); break;
      case oprENU: Shift(As<QYENU>(n)->spr, from, to, delta); break;
      case oprTYP: Shift(As<QYTYP>(n)->spr, from, to, delta); break;
      default: break;
    }
    QYOPR **fir, **lst;
    if (ChildAnchors(n, true, fir, lst)) RebaseList(*fir, from, to, delta);
    // Only if and with nodes have a second child list, the else list, which the first call does
    // not reach.
    if ((n->typ == oprIFU || n->typ == oprWTH) && ChildAnchors(n, false, fir, lst))
      RebaseList(*fir, from, to, delta);
  }
}

}  // namespace

void SetBodyScan(QYOPR* node, std::int32_t n, QYFRE* m) {
  if (m->zbo > 0) {
    SetBodyText(node, m->tex + m->scp, n, m);
    return;
  }
  node->bod = m->tex + m->scp;
  node->szo = n;
  // Kept only when the body lies wholly in the module text. It is an offset, so a rebase need not
  // touch it. A body joined from pieces leaves it alone: "XY" plus "def" gives size 5 and the
  // tests expect oif -1.
  node->oif = m->scp;
  m->zbo = -1;
}

void SetBodyText(QYOPR* node, const char* text, std::int32_t n, QYFRE* m) {
  if (m->zbo > 0) {
    QYOSD& own = TakeOsd(node);
    own.abd = Joined(m, text, n, GetMemFre, own.asz);
    node->bod = own.abd;
    node->szo = own.asz;
  } else {
    // Without pieces the node only borrows the text, so that text must outlive the node or be
    // moved through RebaseFRE.
    node->bod = text;
    node->szo = n;
  }
  m->zbo = -1;
}

QYOPR* OpenSMP(QYFRE* m, std::int32_t n) {
  QYOPR* node = Placed(m, oprSMP);
  if (node) SetBodyScan(node, n, m);
  m->zbo = -1;
  return node;
}

QYOPR* OpenSMPText(QYFRE* m, const char* text, std::int32_t n) {
  while (n > 0 && *text == ' ') ++text, --n;
  QYOPR* node = Placed(m, oprSMP);
  if (node) SetBodyText(node, text, n, m);
  m->zbo = -1;
  return node;
}

QYOPR* OpenSEC(QYFRE* m, std::int32_t n) {
  // The node is placed as an SMP and retagged afterwards, so the SMP row decides where a section
  // may stand. The SEC row holds the same codes.
  QYOPR* node = OpenSMP(m, n);
  if (!node) return nullptr;
  node->typ = oprSEC;
  constexpr std::string_view kUsing = "USING _.";
  // Compares the finished body, pieces included. The length must match exactly: "using _." is
  // hidden and sets frcNONU, while the nine bytes "USING _.x" stay an ordinary section.
  if (static_cast<std::size_t>(node->szo) == kUsing.size() && SameKW(node->bod, kUsing.size(), kUsing)) {
    Incl(node->ste, oprHID);
    Incl(m->frc, frcNONU);
  }
  return node;
}

QYOPR* OpenPRO(QYFRE* m, std::int32_t n) {
  QYOPR* node = Opened(m, oprPRO, n);
  if (node) As<QYPRO>(node)->nms = new TQYNam;
  return node;
}

QYOPR* OpenFOR(QYFRE* m, std::int32_t n, QYLTY loop) {
  QYOPR* node = Opened(m, oprFOR, n);
  if (node) As<QYFOR>(node)->ktyp = loop;
  return node;
}

QYOPR* OpenIFU(QYFRE* m, std::int32_t n, bool tryBlock) {
  QYOPR* node = Opened(m, oprIFU, n);
  if (node && tryBlock) Incl(As<QYIFU>(node)->kste, ifsTRY);
  return node;
}

QYOPR* OpenCAS(QYFRE* m, std::int32_t n) { return Opened(m, oprCAS, n); }
QYOPR* OpenCSA(QYFRE* m, std::int32_t n) { return Opened(m, oprCSA, n); }

QYOPR* OpenENU(QYFRE* m, std::int32_t n) {
  QYOPR* node = Opened(m, oprENU, n);
  if (node) As<QYENU>(node)->nme = new TQYNam;
  return node;
}

QYOPR* OpenWTH(QYFRE* m) {
  QYOPR* node = Placed(m, oprWTH);
  if (node) m->cur = node;
  // No body is set here, so pieces meant for the head must be added after this call, before
  // SetWthHead.
  m->zbo = -1;
  return node;
}

QYOPR* OpenTYP(QYFRE* m, std::int32_t n) {
  QYOPR* node = Opened(m, oprTYP, n);
  if (node) {
    As<QYTYP>(node)->nms = new TQYNam;
    As<QYTYP>(node)->lso = node;
  }
  return node;
}

bool SetWthHead(QYFRE* m, std::int32_t n, bool starred) {
  if (!m->cur || m->cur->typ != oprWTH) {
    m->zbo = -1;
    return false;
  }
  SetBodyScan(m->cur, n, m);
  if (starred) As<QYWTH>(m->cur)->kste |= 1u << 15;
  return true;
}

bool SetProHead(QYFRE* m, const char* text, std::int32_t n) {
  if (!m->cur || (m->cur->typ != oprPRO && m->cur->typ != oprPRT)) {
    m->zbo = -1;
    return false;
  }
  auto* p = As<QYPRO>(m->cur);
  SetHead(m, p->spr, p->zpr, p->apr, p->azp, text, n);
  return true;
}

bool SetEnuHead(QYFRE* m, const char* text, std::int32_t n, bool flag) {
  if (!m->cur || m->cur->typ != oprENU) {
    m->zbo = -1;
    return false;
  }
  auto* e = As<QYENU>(m->cur);
  SetHead(m, e->spr, e->zpr, e->apr, e->azp, text, n);
  if (flag) e->kste |= 2u;
  return true;
}

bool SetTypHead(QYFRE* m, const char* text, std::int32_t n, bool starred) {
  if (!m->cur || m->cur->typ != oprTYP) {
    m->zbo = -1;
    return false;
  }
  auto* t = As<QYTYP>(m->cur);
  SetHead(m, t->spr, t->zpr, t->apr, t->azp, text, n);
  if (starred) Incl(t->kste, typZVZ);
  return true;
}

void CloseHidOPR(QYFRE* m) {
  // The node must be marked first, because CloseOPR changes m->cur.
  if (m->cur) Incl(m->cur->ste, oprHID);
  CloseOPR(m);
  m->ste = 0;
}

// Reads the old start and length from m, so it must run before m->tex is replaced. It moves only
// the nodes' pointers; the caller copies the bytes and installs the new buffer.
void RebaseFRE(QYFRE* m, const char* text) {
  const auto from = reinterpret_cast<std::uintptr_t>(m->tex);
  const auto delta = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(text) - from);
  RebaseList(m->fir, from, from + static_cast<std::uintptr_t>(m->ztx), delta);
}
