// Release of what nodes own: the walk of a module's tree by kind.
//
// Node records themselves are pool memory and go with the module; a node owns
// texts of its value lists marked velFMT, its own copy of the body (abd), the body
// itself with oprBOM, copies of header texts and the value lists of its kind part.
// Each is given back once and its field cleared, so a second walk frees nothing.
// The walk keeps its own stack of lists, so a tree of any depth is released
// without recursion.
#include "script/core/nodes.h"

#include <vector>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/forms.h"
#include "script/core/links.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"

namespace {

void FreeCopy(char*& text, std::int32_t& size, void (*give)(void*, std::size_t)) {
  if (text) give(text, static_cast<std::size_t>(size));
  text = nullptr;
  size = 0;
}

bool OwnsList(const QYOPR* n) {
  switch (n->typ) {
    case oprPRO: case oprPRT: case oprFOR: case oprIFU: case oprCAS: case oprCSA: case oprENU: case oprWTH: case oprTYP:
      return true;
    default:
      return false;
  }
}

// The part of a type that goes before its statements: its descriptors.
void FreeTypeHead(QYOPR* n) {
  if (As<QYTYP>(n)->llo && n->pam && n->pam->prg) DropQYCCL(n->pam, As<QYTYP>(n)->llo);
  FreeExportsTYP(n);
  FreeWesTYP(n);
  if (void* ext = As<QYTYP>(n)->ctr) {
    // A class's property elements belong to whoever made the descriptor.
    if (InSet(As<QYTYP>(n)->kste, typFOS)) FreeFosExt(static_cast<QYFOS*>(ext));
    else if (!InSet(As<QYTYP>(n)->kste, typCLS)) FreeRecExt(static_cast<QYREX*>(ext));
  }
}

// What the node owns besides its statement lists, given back after them.
void FreeKindPart(QYOPR* n) {
  switch (n->typ) {
    case oprPRO: case oprPRT: {
      auto* p = As<QYPRO>(n);
      for (QYPRA* a = p->frp; a; a = a->nxt) DropVELs(a->din);
      FreeCopy(p->apr, p->azp, FreeMemLst);
      delete p->nms;
      p->nms = nullptr;
      break;
    }
    case oprFOR: {
      auto* f = As<QYFOR>(n);
      if (InSet(f->kste, lopSRC) && f->dol) {
        DropVELs(f->dol->ls1);
        DropVELs(f->dol->ls2);
        DropVELs(f->dol->ls3);
      }
      break;
    }
    case oprWTH: {
      auto* w = As<QYWTH>(n);
      if (!InSet(w->kste, wthPAR) && w->ext) {
        if (InSet(w->kste, wthTRD)) {
          delete static_cast<QYTRD*>(w->ext)->nms;
          static_cast<QYTRD*>(w->ext)->nms = nullptr;
        } else if (InSet(w->kste, wthWOS)) {
          FreeQYWOS(static_cast<QYWOS*>(w->ext));
        }
      }
      delete As<QYWTH>(n)->nms;
      As<QYWTH>(n)->nms = nullptr;
      break;
    }
    case oprTYP:
      FreeCopy(As<QYTYP>(n)->apr, As<QYTYP>(n)->azp, FreeMemLst);
      delete As<QYTYP>(n)->nms;
      As<QYTYP>(n)->nms = nullptr;
      break;
    case oprCSA:
      FreeVEL(As<QYCSA>(n)->cnd);
      break;
    case oprENU:
      FreeCopy(As<QYENU>(n)->apr, As<QYENU>(n)->azp, FreeMemLst);
      delete As<QYENU>(n)->nme;
      As<QYENU>(n)->nme = nullptr;
      break;
    case oprMOV:
      DropVELs(As<QYMOV>(n)->vel);
      break;
    case oprDEC:
      DropVELs(As<QYDEC>(n)->dim);
      if (As<QYDEC>(n)->itf && !InDec(As<QYDEC>(n)->kste, decNDI)) DropVELs(As<QYDEC>(n)->itf->fod);
      DropVELs(As<QYDEC>(n)->vvc);
      break;
    case oprOPN:
      DropVELs(As<QYOPN>(n)->hni);
      DropVELs(As<QYOPN>(n)->osi);
      break;
    case oprSMP:
      if (n->vop == 1 && Osd(n).cxr) {
        auto* x = static_cast<QYTRF*>(Osd(n).cxr);
        DropVELs(x->rcd);
        DropVELs(x->cnt);
        DropVELs(x->err);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void FreeOprBase(QYOPR* node) {
  DropVELs(node->cel);
  if (node->osd) FreeCopy(node->osd->abd, node->osd->asz, FreeMemFre);
  if (InSet(node->ste, oprBOM) && node->bod) {
    FreeMemTxt(const_cast<char*>(node->bod), static_cast<std::size_t>(node->szo));
    node->bod = nullptr;
    node->szo = 0;
    Excl(node->ste, oprBOM);
  }
}

namespace {

// One list being released: its first node and the node the walk is at, whose
// statement lists are released (entered) before the node itself.
struct ListWalk {
  QYOPR* first;
  QYOPR* at;
  bool entered;
};

}  // namespace

void FreOpers(QYOPR* first) {
  std::vector<ListWalk> stack{{first, first, false}};
  while (!stack.empty()) {
    ListWalk& w = stack.back();
    QYOPR* n = w.at;
    if (!n) {
      stack.pop_back();
      continue;
    }
    try {
      if (!w.entered) {
        // A sound list starts without a previous node and its links are symmetric;
        // a ring or a crossed link would make the walk endless or free twice.
        if ((n == w.first && n->prvO) || (n->nxtO && n->nxtO->prvO != n)) throw EWyx("FreOpers: broken sibling link");
        w.entered = true;
        if (n->typ == oprTYP) FreeTypeHead(n);
        // The else list goes on the stack first, so that the main list is released first.
        if (n->typ == oprIFU || n->typ == oprWTH) stack.push_back({As<QYOWE>(n)->fer, As<QYOWE>(n)->fer, false});
        if (OwnsList(n)) stack.push_back({As<QYOWN>(n)->fir, As<QYOWN>(n)->fir, false});
        continue;
      }
      w.at = n->nxtO;
      w.entered = false;
      FreeKindPart(n);
      FreeOprBase(n);
    } catch (...) {
      // The node, then every owner whose lists were being released.
      for (std::size_t k = stack.size(); k-- > 0;) {
        const std::string text = "EXCEPTION in FreOpers typ="_w + StrInt(k + 1 == stack.size() ? n->typ : stack[k].at->typ);
        LogWyx(text);
        ErrBoxWyx(text);
      }
      throw;
    }
  }
}
