// Memory and position blocks (see special.h). A memory block «M(P, N)» takes
// its memory when it starts and gives it back when it ends: its statements are
// framed by GetMem(P, N); FillChar(P^, N, 0) and FreeMem(P, N). The pointer and
// size expressions are copied, so the block's pair record keeps its own lists.
#include "script/compiler/special.h"

namespace {

// Set in the pair record once the block's statements are made.
constexpr std::uint8_t kFramed = 1;

// «routine(P[^], N[, 0])» as the value list of statement s.
void Frame(QYOPR* s, const QYWPR* pair, bool fill) {
  QYVEL* group = AppVEL(s->cel, tyvCPC);
  QYVEL* at = SubVELsCopy(group, pair->ls1);
  if (fill) at = AppVEL(at, tyvPNT);
  at = AppVELsCopy(AppVEL(at, tyvZAP), pair->ls2);
  if (fill) AppVELCnn(AppVEL(at, tyvZAP), "0");
}

}  // namespace

bool MemBlockCmp(QYFRE* m, QYOPR* w) {
  auto* block = As<QYWTH>(w);
  auto* pair = static_cast<QYWPR*>(block->ext);
  if (!pair || !pair->ls1 || !pair->ls2 || (pair->flg & kFramed)) return true;
  pair->flg |= kFramed;
  QYOPR *get, *fill, *free;
  if (QYOPR* first = block->fir) {
    QYOPR* last = block->lst;
    get = ForSMP(m, first, BslStr(m, "GetMem"));
    fill = AftSMP(m, get, BslStr(m, "FillChar"));
    free = AftSMP(m, last, BslStr(m, "FreeMem"));
  } else {
    // nothing to anchor on: the three statements are the block's whole body
    get = ConstrSMP(m, w, true, BslStr(m, "GetMem"));
    fill = ConstrSMP(m, w, true, BslStr(m, "FillChar"));
    free = ConstrSMP(m, w, true, BslStr(m, "FreeMem"));
  }
  Frame(get, pair, false);
  Frame(fill, pair, true);
  Frame(free, pair, false);
  return true;
}

bool PosBlockCmp(QYFRE*, QYOPR*) { return true; }
