// Release of what nodes own: the walk of a module's tree by kind.
//
// Node records themselves are pool memory and go with the module; a node owns
// texts of its value lists marked velFMT, its own copy of the body (abd), the body
// itself with oprBOM, copies of header texts and the value lists of its kind part.
// Each is given back once and its field cleared, so a second walk frees nothing.
#include "script/core/nodes.h"

#include "foundation/cp1251.h"
#include "script/core/builders.h"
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

void FreeLists(QYOPR* owner) {
  FreOpers(As<QYOWN>(owner)->fir);
  if (owner->typ == oprIFU || owner->typ == oprWTH) FreOpers(As<QYOWE>(owner)->fer);
}

void FreeKindPart(QYOPR* n) {
  switch (n->typ) {
    case oprPRO: case oprPRT: {
      auto* p = As<QYPRO>(n);
      FreeLists(n);
      for (QYPRA* a = p->frp; a; a = a->nxt) DropVELs(a->din);
      FreeCopy(p->apr, p->azp, FreeMemLst);
      delete p->nms;
      p->nms = nullptr;
      break;
    }
    case oprFOR: {
      auto* f = As<QYFOR>(n);
      FreeLists(n);
      if (InSet(f->kste, lopSRC) && f->dol) {
        DropVELs(f->dol->ls1);
        DropVELs(f->dol->ls2);
        DropVELs(f->dol->ls3);
      }
      break;
    }
    case oprIFU: case oprCAS:
      FreeLists(n);
      break;
    case oprWTH: {
      auto* w = As<QYWTH>(n);
      FreeLists(n);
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
      if (As<QYTYP>(n)->llo && n->pam && n->pam->prg) DropQYCCL(n->pam, As<QYTYP>(n)->llo);
      FreeExportsTYP(n);
      if (void* ext = As<QYTYP>(n)->ctr) {
        // A class's property elements belong to whoever made the descriptor.
        if (InSet(As<QYTYP>(n)->kste, typFOS)) FreeFosExt(static_cast<QYFOS*>(ext));
        else if (!InSet(As<QYTYP>(n)->kste, typCLS)) FreeRecExt(static_cast<QYREX*>(ext));
      }
      FreeLists(n);
      FreeCopy(As<QYTYP>(n)->apr, As<QYTYP>(n)->azp, FreeMemLst);
      delete As<QYTYP>(n)->nms;
      As<QYTYP>(n)->nms = nullptr;
      break;
    case oprCSA:
      FreeLists(n);
      FreeVEL(As<QYCSA>(n)->cnd);
      break;
    case oprENU:
      FreeLists(n);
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
      if (n->vop == 1 && n->cxr) {
        auto* x = static_cast<QYTRF*>(n->cxr);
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
  FreeCopy(node->abd, node->asz, FreeMemFre);
  if (InSet(node->ste, oprBOM) && node->bod) {
    FreeMemTxt(const_cast<char*>(node->bod), static_cast<std::size_t>(node->szo));
    node->bod = nullptr;
    node->szo = 0;
    Excl(node->ste, oprBOM);
  }
}

void FreOpers(QYOPR* first) {
  for (QYOPR* n = first; n;) {
    QYOPR* next = n->nxtO;
    try {
      // A sound list starts without a previous node and its links are symmetric;
      // a ring or a crossed link would make the walk endless or free twice.
      if ((n == first && n->prvO) || (next && next->prvO != n)) throw EWyx("FreOpers: broken sibling link");
      FreeKindPart(n);
      FreeOprBase(n);
    } catch (...) {
      const std::string text = "EXCEPTION in FreOpers typ="_w + StrInt(n->typ);
      LogWyx(text);
      ErrBoxWyx(text);
      throw;
    }
    n = next;
  }
}
