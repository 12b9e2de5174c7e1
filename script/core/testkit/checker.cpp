// Tree-invariant checker (see checker.h).
#include "script/core/testkit/checker.h"

#include <cstdint>
#include <unordered_set>

#include "script/core/nodes.h"

namespace {

// Walks a module's two root lists depth first: List visits the siblings, Node checks one of them
// and calls List again for its children, and Body and Vels check its text and value elements. A
// broken rule goes through Fail, whose false result ends the walk of that root list. The visited
// sets span both root lists, so a shared or circular link ends in a message, not an endless loop.
std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The end is inclusive: with base 100 and size 50, p = 140 passes for n = 10 and fails for n = 11.
// A null base holds nothing.
bool Inside(const void* p, std::int64_t n, const void* base, std::int64_t size) {
  return base && n >= 0 && Addr(p) >= Addr(base) && Addr(p) + static_cast<std::uintptr_t>(n) <= Addr(base) + static_cast<std::uintptr_t>(size);
}

// Walks a module and checks its links.
class Checker {
 public:
  Checker(const QYFRE* m, WyxCheck opt) : m_(m), opt_(opt) {}

  std::string Run() {
    List(m_->fir, m_->lst, nullptr, false, 0);
    // This runs even after a failure in the first list; Fail then keeps the earlier message.
    List(m_->fch, m_->lch, nullptr, false, 0);
    return err_;
  }

 private:
  // Returns false so that a check can be written as a condition or Fail; a null n is reported as
  // kind -1.
  bool Fail(const std::string& what, const QYOPR* n) {
    if (err_.empty()) err_ = what + " (node kind " + std::to_string(n ? n->typ : -1) + ")";
    return false;
  }

  bool InNodeBlocks(const void* p, std::int64_t n) const {
    for (const QYBSD* b = m_->bsd; b; b = b->prv)
      if (Inside(p, n, b->rec, kNodePayload)) return true;
    return false;
  }

  bool InStorage(const void* p, std::int64_t n) const {
    if (InNodeBlocks(p, n)) return true;
    for (const QYBSL* pool : {&m_->bsm, &m_->bsl, &m_->bso})
      for (const QYBST* b = pool->bst; b; b = b->prv)
        if (Inside(p, n, b->str, kPoolPayload)) return true;
    return false;
  }

  bool Body(const QYOPR* n) {
    if (!n->bod) return n->szo == 0 || Fail("body length without body", n);
    // A set offset demands the exact address, so an equal text stored elsewhere fails.
    if (n->oif >= 0)
      return (n->bod == m_->tex + n->oif && Inside(n->bod, n->szo, m_->tex, m_->ztx)) ||
             Fail("body not at its text offset", n);
    if (Inside(n->bod, n->szo, m_->tex, m_->ztx) || Inside(n->bod, n->szo, Osd(n).abd, Osd(n).asz) ||
        InStorage(n->bod, n->szo) || InSet(n->ste, oprBOM))
      return true;
    return Fail("body outside the module's text and storage", n);
  }

  bool Vels(const QYVEL* e, const QYVEL* top, const QYOPR* n) {
    for (const QYVEL* prev = nullptr; e; prev = e, e = e->nxt) {
      // Inserting before descending is what stops a circular nxt or bot chain.
      if (!vels_.insert(e).second) return Fail("value element reached twice", n);
      if (e->prv != prev) return Fail("value list links not symmetric", n);
      if (e->top != top) return Fail("value element under the wrong top", n);
      if (!e->ufr) return Fail("value element from no module", n);
      // a string's offset is its opening quote; its text starts behind it
      const std::int32_t at = e->oif + ((e->typ == tyvSTR || e->typ == tyvSTA) ? 1 : 0);
      // With oif 10 the text must start at tex + 10, or at tex + 11 for tyvSTR and tyvSTA; a
      // negative oif skips this check.
      if (e->oif >= 0 && !(e->txt == m_->tex + at && Inside(e->txt, e->szt, m_->tex, m_->ztx)))
        return Fail("value text not at its text offset", n);
      if (e->bot && !Vels(e->bot, e, n)) return false;
    }
    return true;
  }

  bool Node(const QYOPR* n, const QYOPR* owner, bool inIfElse, int depth) {
    // The range test comes first, so OprSize and the later steps that depend on the kind get a
    // known one.
    if (n->typ < 0 || n->typ >= kOprKinds || static_cast<std::size_t>(n->zip) != OprSize(n->typ))
      return Fail("kind and size disagree", n);
    if (n->own != owner) return Fail("own is not the owner of its list", n);
    if (n->pam != m_) return Fail("node of another module", n);
    if (InSet(n->ste, oprELS) != inIfElse) return Fail("oprELS disagrees with the list", n);
    if (opt_.strictLevels && n->uro != depth) return Fail("nesting level is not the depth", n);
    if (n->osd && !InNodeBlocks(n->osd, sizeof(QYOSD))) return Fail("side record outside the module's node blocks", n);
    if (n->osd && !osds_.insert(n->osd).second) return Fail("side record of two nodes", n);
    if (!Body(n) || !Vels(n->cel, nullptr, n)) return false;
    QYOPR **fir, **lst;
    // ChildAnchors takes a non-const node; the anchors it hands back are only read here.
    auto* o = const_cast<QYOPR*>(n);
    if (ChildAnchors(o, true, fir, lst) && !List(*fir, *lst, n, false, depth + 1)) return false;
    // Only the second list of an oprIFU expects oprELS; that of an oprWTH must not carry it.
    if ((n->typ == oprIFU || n->typ == oprWTH) && ChildAnchors(o, false, fir, lst) &&
        !List(*fir, *lst, n, n->typ == oprIFU, depth + 1))
      return false;
    return true;
  }

  bool List(const QYOPR* fir, const QYOPR* lst, const QYOPR* owner, bool inIfElse, int depth) {
    if (!fir) return !lst || Fail("last anchor without first", owner);
    if (fir->prvO) return Fail("first node has a previous node", fir);
    const QYOPR* n = fir;
    for (;; n = n->nxtO) {
      if (!nodes_.insert(n).second) return Fail("node reached twice", n);
      if (!Node(n, owner, inIfElse, depth)) return false;
      if (!n->nxtO) break;
      if (n->nxtO->prvO != n) return Fail("sibling links not symmetric", n);
    }
    // The loop leaves n on the node without a successor, which must be the one the anchor names.
    return n == lst || Fail("last anchor is not the last node", owner ? owner : n);
  }

  const QYFRE* m_;
  WyxCheck opt_;
  std::string err_;
  std::unordered_set<const QYOPR*> nodes_;
  std::unordered_set<const QYVEL*> vels_;
  std::unordered_set<const QYOSD*> osds_;
};

}  // namespace

std::string CheckTree(const QYFRE* m, WyxCheck opt) { return Checker(m, opt).Run(); }
