// Case branches: the labels and the optional whole-branch condition of a
// branch, key branches, the menu items of form methods and menu loops, and the
// branch's statements.
#include <string>
#include <string_view>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/forms.h"
#include "script/core/registry.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"
#include "script/parser/keyname.h"
#include "script/parser/parse.h"
#include "script/parser/utils.h"

namespace {

// Bits of a branch's kste. kMenuItem marks branches that can add a menu item and is set together
// with kMenuBranch, which alone marks the branches of a menu loop.
constexpr std::uint8_t kRecordCase = 1u << 1, kMenuBranch = 1u << 2, kMenuItem = 1u << 3;

// Parses one case branch.
struct Branch {
  QYFRE* m;
  QYUSM* ctx;
  QYCSA* b;
  // Set by Owner. While it is null, Run adds no menu item.
  TVMEN* parent = nullptr;

  std::string Text() const { return std::string(b->bod ? std::string_view(b->bod, b->szo) : ""); }
  // Silences some warnings; the checks that ask it still return false.
  bool ExPars() const { return m->prg && InSet(m->prg->fpr, fprExPars); }
  // Returns false so that a failing check can report and return in one expression.
  bool Warn(const std::string& text) const {
    LogWyx("Warning * PCsArWyx.[" + OperPathWyx(m, b) + "] строка "_w + std::to_string(b->inl) + ". " + text);
    if (m->prg) ErrModPRG(m->prg, m, b->inl, text);
    return false;
  }
  std::string RecordName() const {
    const QYOPR* t = b->own ? b->own->own : nullptr;
    return t && t->typ == oprTYP ? std::string(PView(As<QYTYP>(t)->nam)) : "";
  }

  TVMEN* Root() const {
    TVMEN* root = NewMEN(m);
    root->nam = NewVName(m);
    return root;
  }

  // Owner context: the branch's bits and the menu item it hangs under.
  void Owner() {
    QYOPR* own = b->own;
    if (!own) return;
    if (own->typ == oprPRO && InSet(As<QYPRO>(own)->kste, proMEF)) {
      auto* p = As<QYPRO>(own);
      b->kste |= kMenuBranch | kMenuItem;
      QYFCP* fcp = nullptr;
      if (p->ffo && As<QYTYP>(p->ffo)->ctr) fcp = static_cast<QYCLD*>(As<QYTYP>(p->ffo)->ctr)->fcp;
      // The MENU method fills one menu for the whole form. Its first branch creates the root,
      // hides the method and drops its name from the type's table; later branches find fmr set and
      // hang under the same root.
      if (fcp && SameKWS(PView(p->nam), "MENU")) {
        if (!fcp->fmr) {
          fcp->fmr = Root();
          fcp->fmp = own;
          Incl(own->ste, oprHID);
          if (TQYNam* t = As<QYTYP>(p->ffo)->nms) t->DropName(BslTextUp(m, "MENU", 4));
        }
        parent = fcp->fmr;
      } else {
        if (!p->men) p->men = Root();
        parent = p->men;
      }
    } else if (own->typ == oprFOR && As<QYFOR>(own)->ktyp == lopMEN) {
      b->kste |= kMenuBranch;
    } else if (own->typ == oprCAS && (As<QYCAS>(own)->kste & 1u)) {
      b->kste |= kRecordCase;
    } else if (own->typ == oprCSA && (As<QYCSA>(own)->kste & kMenuItem)) {
      b->kste |= kMenuBranch | kMenuItem;
      // Run stores the outer branch's item before it parses that branch's statements, so a nested
      // branch finds it here.
      parent = As<QYCSA>(own)->men;
    }
  }

  // The branch's statements under a new if node of the condition.
  bool Conditioned(std::string_view cond) {
    const char* at;
    if (!Lasting(m, cond, at)) return false;
    QYOPR* first = b->fir;
    QYOPR* last = b->lst;
    // The old chain is detached first, so that the new if node becomes the branch's sole child and
    // can take the chain over.
    b->fir = b->lst = nullptr;
    QYOPR* saved = m->cur;
    m->cur = b;
    auto* f = As<QYIFU>(AddOPR(m, oprIFU, &b->fir, false, &b->lst));
    m->cur = saved;
    f->bod = at;
    f->szo = static_cast<std::int32_t>(cond.size());
    // cond must still point into b->bod for this difference to be an offset; the text kept in at
    // need not.
    f->oif = b->oif >= 0 ? b->oif + static_cast<std::int32_t>(cond.data() - b->bod) : -1;
    f->inl = b->inl;
    f->fir = first;
    f->lst = last;
    for (QYOPR* c = first; c; c = c->nxtO) {
      c->own = f;
      ++c->uro;
    }
    return true;
  }

  // The prefixes are taken in a fixed order: ":^ALT+X" sets ctrl and alt, leaves X to be parsed
  // and makes at 6, so offsets still refer to the whole header.
  bool Labels(std::string_view labels) {
    bool key = false, ctrl = false, alt = false;
    if (!labels.empty() && labels[0] == ':') {
      key = true;
      labels.remove_prefix(1);
      if (labels.empty()) return Warn("После : ничего нет ?!"_w);
      if (labels[0] == '^') {
        ctrl = true;
        labels.remove_prefix(1);
        if (labels.empty()) return Warn("После :^ ничего нет ?!"_w);
      }
      if (labels.size() >= 4 && CmpSSI(labels.substr(0, 4), "ALT+") == 0) {
        alt = true;
        labels.remove_prefix(4);
        if (labels.empty()) return Warn("После :Alt ничего нет ?!"_w);
      }
    }
    const std::int32_t at = static_cast<std::int32_t>(labels.data() - b->bod);
    if (!PCalcWyx(m, ctx, labels.data(), b, b->cel, b->oif >= 0 ? b->oif + at : -1,
                  static_cast<std::int32_t>(labels.size())))
      return false;
    if (!key) return true;
    QYVEL* e = b->cel;
    if (!e || e->nxt) return Warn("Есть дополнительные определения после : ?!"_w);
    // PCalcWyx reads the single letters T and F as booleans, so the keys T and F arrive as BLT and
    // BLF.
    if (e->typ != tyvNAM && e->typ != tyvBLT && e->typ != tyvBLF)
      return Warn("Вместо имени дано "_w + std::to_string(e->typ) + " после : ?!"_w);
    if (KeyNameVEL(m, e, ctrl, alt, false)) return true;
    if (!ExPars()) Warn("Ошибка KlaC для ["_w + std::string(VText(e)) + "]");
    return false;
  }

  // Steps 2 to 5: the backward scan of the header, condition and labels.
  bool Header() {
    if (b->szo <= 0) return true;
    const std::string_view t(b->bod, b->szo);
    int paren = 0, square = 0;
    bool quoted = false;
    std::size_t blank = std::string_view::npos, condEnd = std::string_view::npos, condStart = std::string_view::npos;
    // Read from the right, "1,2 -(x>0)" sets condEnd to 9, condStart to 5 and blank to 3, which
    // gives the condition "(x>0)" and the labels "1,2". The first blank outside brackets ends the
    // scan, so "1 -a > b" is refused and "1 -(a > b)" is not.
    for (std::size_t k = t.size(); k-- > 0;) {
      const char c = t[k];
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == ')' || c == ']') {
        int& depth = c == ')' ? paren : square;
        if (++depth == 1 && condEnd == std::string_view::npos) condEnd = k;
        continue;
      }
      if (c == '(' || c == '[') {
        int& depth = c == '(' ? paren : square;
        // The depth stays at -1, so the checks after the loop report the unmatched bracket.
        if (--depth < 0) break;
        continue;
      }
      if (paren || square) continue;
      if (c == ' ') {
        blank = k;
        break;
      }
      // A bare minus cannot be part of the condition: in "1 -a-b" the last one starts it and the
      // scan then refuses at a.
      if (c == '-' && condEnd != std::string_view::npos && condStart == std::string_view::npos) {
        condStart = k + 1;
      } else if (condEnd == std::string_view::npos) {
        condEnd = k;
      } else if (condStart != std::string_view::npos) {
        return Warn("Второе условие на ветке ["_w + Text() + "] ?!");
      }
    }
    if (paren) return Warn("нарушена вложенность ()-скобок"_w);
    if (square) return Warn("нарушена вложенность []-скобок"_w);
    if (quoted) return Warn("незакрытая строка"_w);
    // In "1,2 " the blank comes first, both marks stay unset and there is no condition. "1,2"
    // without the blank sets condEnd alone and is refused.
    if (condEnd != std::string_view::npos || condStart != std::string_view::npos) {
      if (condEnd == std::string_view::npos || condStart == std::string_view::npos) {
        if (!ExPars()) Warn("нет левой части case-ветки ["_w + Text() + "]");
        return false;
      }
      const std::string_view cond = t.substr(condStart, condEnd + 1 - condStart);
      if (b->kste & kRecordCase) {
        Incl(b->ste, oprHID);
        return Warn("Условие на всю ветку для record-типа недопустимо ["_w + RecordName() + "]");
      }
      // A menu branch keeps its condition as a value list in cnd and its statements stay where
      // they are; other branches get an if node around them.
      if (b->kste & kMenuBranch) {
        const std::int32_t at = static_cast<std::int32_t>(condStart);
        if (!PCalcWyx(m, ctx, cond.data(), b, b->cnd, b->oif >= 0 ? b->oif + at : -1,
                      static_cast<std::int32_t>(cond.size())))
          return Warn("условия на всю ветку меню задано с ошибками"_w);
      } else if (!Conditioned(cond)) {
        return false;
      }
    }
    // Without a blank there are no labels: this is an else branch, whose condition, if it had one,
    // is already handled.
    if (blank == std::string_view::npos) {
      if (b->kste & kRecordCase) {
        Incl(b->ste, oprHID);
        return Warn("else-ветка для record-типа недопустима ["_w + RecordName() + "]");
      }
      return true;
    }
    return Labels(t.substr(0, blank));
  }

  // Owner comes first because Header reads the bits it sets. A bad header does not end the run; ok
  // carries the failure to the result.
  bool Run() {
    Owner();
    bool ok = Header();
    if ((b->kste & kMenuItem) && parent && b->szo > 0) {  // an else branch is no item
      TVMEN* item = AddMEN(m, parent);
      item->nam = NewVName(m);
      item->csa = b;
      b->men = item;
    }
    // ParseList stands left of the && so that the statements are parsed after a bad header too.
    ok = ParseList(m, ctx, b->fir, ".. parser-error [" + std::string(PView(m->nam)) + "]", ChildLog::With) && ok;
    CloseOpens(m, b->lst, b->lst);
    return ok;
  }
};

}  // namespace

bool PCsArWyx(QYFRE* m, QYUSM* ctx, QYOPR* node) {
  Branch br{m, ctx, As<QYCSA>(node)};
  return br.Run();
}
