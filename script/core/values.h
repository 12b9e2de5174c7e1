// Value elements QYVEL: tokens, expression trees and compiled value lists.
//
// Elements come from the node pool of their module (ufr) and are never freed one
// by one. A list is reached from its first element; its elements share one top
// (nil at the top of a list, else the element they hang under, whose bot is the
// first of them). Texts are not copied: txt points into the module text, a pool,
// a constant or, with velFMT, a buffer of the text storage kind that the element
// owns. A text handed to a builder must therefore live as long as the module.
//
//   QYVEL* a = NewVELNam(m, "WIDTH");  QYVEL* b = AppVEL(a, tyvMOV);  SubVELNam(b, "1");
#pragma once

#include <cstdint>
#include <string_view>

#include "script/core/module.h"

// The kind of a value element: name, string, number, operator and the rest.
enum QYTYV : std::uint8_t {
  tyvNIL, tyvNAM, tyvSTR, tyvSTA, tyvCNN, tyvCNH, tyvCRD, tyvCRE, tyvBLT, tyvBLF,
  tyvADD, tyvSUB, tyvMUL, tyvDIV, tyvDCC, tyvMOD, tyvAND, tyvORR, tyvXOR, tyvNOT,
  tyvSHL, tyvSHR, tyvEQU, tyvNEQ, tyvMEN, tyvBOL, tyvMNQ, tyvBLQ, tyvPNT, tyvFLD,
  tyvZAP, tyvOPC, tyvCPC, tyvOPQ, tyvCPQ, tyvDTP, tyvDSL, tyvNOA, tyvWIN, tyvWIS,
  tyvWAS, tyvINH, tyvCAS, tyvRAI, tyvCON, tyv133, tyvQRT, tyv140, tyvVOS, tyvDTX,
  tyv146, tyvSTF, tyvSKP, tyvODT, tyvDTZ, tyvCRL, tyvBAP, tyvMOV, tyvFIS, tyvNOP,
  tyvKWC, tyvEQUE, tyvNEQE, tyvSTRA, tyvSTRP, tyvPHPC, tyvANDD, tyvADDE, tyvPERC
};

// Flags of a value element.
enum QYVLC : std::uint8_t {
  velOBR, velBIF, velFMT, velSAY, velUSM, velUMP, velPRR, velSIB, velSIE, velPDC, velNAD,
  velKOF, velELF, velTSR, velLSR, velCAP, velPRT, velTPR, velCVS, velCOM, velERR
};

// A value element: one token of a statement, or a node of its expression tree.
struct QYVEL {
  QYVEL *prv, *nxt;  // previous and next element of the same list
  QYVEL* top;  // the element this one hangs under (nil at the top of a list)
  QYVEL* bot;  // first element of the sub-list
  QYFRE* ufr;  // module from whose pool the element was taken
  std::uint8_t typ;  // kind, QYTYV
  // the element's text (not copied: it points into the module text, a pool, a constant or an owned
  // buffer)
  const char* txt;
  std::int32_t szt;  // text length
  std::int32_t oif;  // offset of the text in the module text; -1 when it does not lie there
  std::int32_t zif;  // kept for the parser
  std::uint32_t ste;  // flags, set QYVLB of QYVLC
  std::uint8_t fbt;  // base type found by the compiler
  std::int32_t zsv;  // size
  QYUSM* mds;  // used-module entry QYUSM the element's name was found through
  QYFRE* mdu;  // module the name belongs to
  QYUSM* mdp;  // second used-module entry
  QYNME* nmd;  // name entry QYNME the element is bound to
  QYFRE* nmo;  // module that owns that name entry
  std::int32_t tst;  // code carried by tyvSTF and tyvSKP elements
  PSTR vac;  // the type name of a typed constant
  QYOPR* pro;  // procedure node
  PSTR pre;  // kept; a copy of an element takes it along
  QYOPR* lsd;  // loop node
};
static_assert(std::is_trivially_destructible_v<QYVEL>);

std::string_view VText(const QYVEL* e);

QYVEL* NewVEL(QYFRE* m);
QYVEL* NewVELNam(QYFRE* m, std::string_view s);
QYVEL* NewVELTxt(QYFRE* m, const char* buf, std::int32_t n);
// Gives e the kind and its own copy of text in module storage: the string pool
// for a short string, the node pool for a longer text. False, e left with an
// empty text, for a text longer than a node block holds (kNodeTextMax); the
// caller reports it in its own log style.
bool PutTextVEL(QYFRE* m, QYVEL* e, QYTYV kind, std::string_view text);

// Appends after e; whatever followed e is no longer linked.
QYVEL* AppVEL(QYVEL* e, QYTYV kind);
// Inserts between e and its next.
QYVEL* InsVEL(QYVEL* e, QYTYV kind);
QYVEL* AppVELNam(QYVEL* e, std::string_view s);
QYVEL* AppVELTxt(QYVEL* e, const char* buf, std::int32_t n);
QYVEL* AppVELCnn(QYVEL* e, std::string_view s);
QYVEL* AppVELSkp(QYVEL* e, std::int32_t code);
QYVEL* AppVELStf(QYVEL* e, std::int32_t code);
QYVEL* AppVELStfB(QYVEL* e, std::int32_t code);
QYVEL* AppVELCopy(QYVEL* e, const QYVEL* source);
// Appends a comma after the last element of the list e is in and links tail
// (nil: nothing) after it, as one more item of a comma-separated list; returns the comma.
QYVEL* AppVELComma(QYVEL* e, QYVEL* tail);

// Makes a new element e's first sub-element; a sub-list e had is dropped.
QYVEL* SubVEL(QYVEL* e, QYTYV kind);
QYVEL* SubVELNam(QYVEL* e, std::string_view s);
QYVEL* SubVELSkp(QYVEL* e, std::int32_t code);
QYVEL* SubVELCopy(QYVEL* e, const QYVEL* source);

void AddVELOPR(QYOPR* node, QYVEL* e);

// Copies the content of an element, never its links; the text is shared and
// never owned by the copy.
void CopyVEL(const QYVEL* source, QYVEL* target);
// Deep copy of a list and its sub-lists into the module's pool; nil for nil.
QYVEL* CopyVELs(QYFRE* m, const QYVEL* list);
// The same deep copy from another module: every module an element refers to is
// counted as used by m, and texts of other modules are copied into m.
QYVEL* CopyVELsU(QYFRE* m, const QYVEL* list);
// Deep copy of a non-empty list made e's sub-list / e's followers; each returns
// the copy's last element. AppVELsPart copies up to and including last.
QYVEL* SubVELsCopy(QYVEL* e, const QYVEL* list);
QYVEL* AppVELsCopy(QYVEL* e, const QYVEL* list);
QYVEL* AppVELsPart(QYVEL* e, const QYVEL* list, const QYVEL* last);

// Gives back an owned text (velFMT) and sets the variable to nil.
void DropVEL(QYVEL*& e);
// Every element of the list: its sub-list first, then the element.
void FreeVELs(QYVEL* list);
// The element's sub-list, then the element; its siblings are left alone.
void FreeVEL(QYVEL* e);
inline void DropVELs(QYVEL* list) { FreeVELs(list); }

// The colour named by the element's text; an unknown name sets velERR, gives 0.
std::uint32_t ColorVEL(QYVEL* e);
