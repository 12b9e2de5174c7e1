// Syntax nodes: the common header QYOPR, the node kinds with their records, and
// the primitives that insert, move and unlink nodes.
//
// Nodes come zeroed from their module's node pool. Owner kinds keep their main
// list right behind the header (fir, lst); if and with nodes keep an else list
// behind it (fer, lse). A kind record's own flags and kind are named kste and
// ktyp, so that they never hide the header's ste and typ. A module keeps its top-level list in QYFRE.fir/lst.
// Siblings are chained by prvO/nxtO and each child's own is its owner.
//
//   QYOPR* n = ConstrOPR(m, 11, owner, true);   // nil after a box for a bad kind
//   if (n) AftOPR(m, n, 0);
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "script/core/module.h"
#include "script/core/values.h"

struct QYDEI;
struct TVMEN;
struct QYWOS;
struct QYTRD;
struct QYDDA;
struct QYDIX;
struct QYDTB;
struct QYDFK;
struct QYLPL;
struct QYCCL;

// An internal inconsistency of the tree, raised with the system's text.
struct EWyx : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Node kinds: the kind of every statement node (QYOPR.typ), set when the node is
// made; it names the node's record (the number stands beside each record).
enum QYOPT : std::int16_t {
  oprSMP = 0, oprSEC = 1, oprPRO = 2, oprPRT = 3, oprFOR = 4, oprIFU = 5, oprCAS = 6,
  oprCSA = 7, oprENU = 8, oprWTH = 9, oprTYP = 10, oprMOV = 11, oprDEC = 12, oprJMP = 13,
  oprBRK = 14, oprDIR = 15, oprK16 = 16, oprOPN = 17, oprPOC = 18, oprREF = 19,
  oprOPX = 20, oprCNL = 21, oprMAC = 22
};
inline constexpr int kOprKinds = 23;

// Node state flags (QYOPR.ste), set by the parser and the compiler on every
// statement node: hidden, public, compiled, switched off and the like.
enum QYOPC : std::uint8_t {
  oprNIL, oprHID, oprZVZ, oprPBL, oprFRS, oprLST, oprCMP, oprPRR, oprFTY, oprELS,
  oprCMW, oprTRW, oprKOF, oprBOM, oprLSO, oprCAN, oprSTP, oprSIP
};

// What the parser and the compiler set on few nodes, kept out of the header that
// every node carries: the node referred to (owx, a reference node's), the node's
// copy during a clone (clo), the compiled extension by vop (cxr), the error text
// and code (ser, err) and the body's own copy of asz bytes (abd).
struct QYOSD {
  QYOPR* owx;  // the node a reference node refers to
  QYOPR* clo;  // during a clone: the copy made of this node
  void* cxr;  // compiled extension chosen by vop
  PSTR ser;  // error text of the node
  char* abd;  // the node's own copy of its body, when assembled from pieces
  std::int32_t asz;  // size of that copy
  std::int32_t err;  // error code of the node (0 none)
};

// Fields are ordered by width, so that the record has no holes: the header is
// in every node, and a large settings text makes hundreds of thousands of them.
// osd is nil until one of its fields is set (TakeOsd).
struct QYOPR {
  std::int16_t typ;  // node kind (QYOPT)
  std::int16_t zip;  // size of the node's record in bytes, set when the node is made
  std::int32_t szo;  // body length
  const char* bod;  // body text: the statement's text without its opener
  QYOPR *prvO, *nxtO;  // previous and next sibling in the owner's list
  QYOPR* own;  // owner (nil for a top-level node of the module)
  QYOSD* osd;  // the side record of rarely set fields; nil until one is set
  QYVEL* cel;  // the node's value list (tokens and expression tree)
  QYFRE* pam;  // the module that owns the node
  std::int32_t oif;  // offset of the body in the module text; -1 when the body does not lie in it
  std::int32_t inl;  // source line of the statement (copied to nodes made in its place)
  std::int32_t uro;  // nesting level: the owner's level + 1; 0 at the top
  std::uint32_t ste;  // state flags, set QYOPB of QYOPC
  std::int32_t vop;  // operation code of a plain statement, set by the parser
  bool rys;  // stored compile result (Boolean)
};

// The side record of a node for reading: all zero for a node that has none.
inline const QYOSD& Osd(const QYOPR* n) {
  static constexpr QYOSD kNone{};
  return n->osd ? *n->osd : kNone;
}
// The side record for writing, taken zeroed from the node's module (pam) when
// the node has none yet; it goes with the module's node blocks.
QYOSD& TakeOsd(QYOPR* n);

// Owner kinds: the main list, and for if and with the else list.
// The layout of the backslash that closed the block, as the scanner met it: its
// offset in the module text (oic, -1 until then), its line's start (loi), the
// blanks that start the line (loq), whether only blanks stand before it on its
// line (scc) and whether it was the first character of a statement's text (dtc).
struct QYOWN : QYOPR {
  QYOPR *fir, *lst;  // first and last entries of the list
  // offset of the closing backslash (-1 until met), its line's start and leading blanks
  std::int32_t oic, loi, loq;
  bool scc, dtc;  // only blanks before the backslash on its line; it began a statement's text
};
// The header with a main and an else list: if and with nodes.
struct QYOWE : QYOWN {
  QYOPR *fer, *lse;  // first and last node of the else list
};

// A parameter of a procedure (not a node).
struct QYPRA {
  QYPRA *prv, *nxt;  // previous and next entries of the list
  PSTR nam;  // name
  PSTR typ;  // type name
  std::uint8_t fbt;  // base type
  std::int32_t zsv;  // size
  QYOPR* abt;  // type node
  QYNME* anm;  // name entry
  QYVEL* din;  // default value list
  // parameter flags QYPAC (pabVAR, pabWHT, pabPNT, pabDES, pabARO, pabCNS, pabOUT, pabKBE, pabGEN,
  // pabMSG)
  std::uint32_t ste;
  QYOPR* pro;  // owning procedure
  QYVEL* fak;  // value list
  std::int32_t err;  // error code of the parameter's declaration (0 none)
  PSTR ser;  // its error text
  bool apo;  // kept in the record; nothing reads it
  std::int32_t ofs, zbt, stv;  // kept in the record; nothing reads them
};
// Flags of a procedure parameter.
enum QYPAC : std::uint8_t { pabVAR, pabWHT, pabPNT, pabDES, pabARO, pabCNS, pabOUT, pabKBE, pabGEN, pabMSG };

// Procedure flags, bit numbers of QYPRO.kste.
enum QYPRC : std::uint8_t {
  proFUN = 0, proMET = 1, proMEF = 2, proAVL = 3, proWEI = 5, proWEE = 6, proOVR = 8, proVRT = 9,
  proDYN = 10, proSTC = 11, proSAC = 12, proEXP = 13, proOFO = 14, proCLS = 15, proABS = 16,
  proOVL = 17, proRIN = 18, proLCK = 19, proCON = 20, proDES = 21, proITY = 23, proPRF = 24,
  proASM = 26, proMSG = 28, proMOVI = 30
};
// Flags the compiler and the expression parser set: a SAY statement in the body,
// a thread procedure named by a CTHREAD call; proMIP marks the program's main
// procedure.
inline constexpr QYPRC proSAY{4}, proTHR{7}, proMIP{22};
// A procedure node, or a procedure heading: its header, parameters, result and own names.
struct QYPRO : QYOWN {  // kinds 2 and 3
  const char* spr;  // header text
  std::int32_t zpr;  // header text
  char* apr;  // own copy of the header and its size
  std::int32_t azp;  // own copy of the header and its size
  std::uint32_t kste;  // procedure flags (QYPRC)
  QYOPR* prv;  // procedure
  PSTR nam;  // name
  PSTR tyr;  // result type name
  std::uint8_t fbr;  // result base type (FINBAT)
  std::int32_t zsv;  // result size
  QYOPR* abt;  // result type node
  QYNME* anm;  // its name entry
  QYOPR* dru;  // declaration
  QYPRA *frp, *lsp;  // first and last parameter (QYPRA)
  QYOPR* cls;  // class type node of a method
  TQYNam* nms;  // the procedure's own name table
  // foq: the deepest loop level whose variables are declared; osq: open statements numbered so far
  std::int32_t foq, osq;
  PSTR wsf;  // the form named after FORM in the heading
  QYOPR* ovp;  // procedure
  QYLPL* ovl;  // cross-module link
  QYOPR* ffo;  // type
  TVMEN* men;  // the procedure's own menu root
  // cql: how often the compiler was asked for it (only the first call compiles); the rest unused
  std::int32_t cql, zpb, zrs, ors;
  bool aro;  // kept in the record; nothing reads it
  std::int32_t stc, pic, pex, lec;  // kept in the record; nothing reads them
  void* exd;  // kept in the record; nothing reads it
  std::int32_t rfq, per, pxr;  // kept in the record; nothing reads them
};

// The kind of a loop: for, while, repeat, plain loop or menu.
enum QYLTY : std::uint8_t { lopFOR, lopWHL, lopRPU, lopLOP, lopMEN };
// Flags of a loop node, set by the parser in its state word.
enum QYLPC : std::uint8_t { lopFAR, lopDWT, lopSRC, lopSRD, lopSRO };
// The data-loop part of a loop over a handle's records: its lists, variables and open node.
struct QYFDL {  // data-loop part of a loop
  QYVEL *ls1, *ls2, *ls3;  // handle, structure and frame argument lists
  PSTR rvn, cvn;           // record and copy variable names
  QYOPR* opn;              // the open node of the handle, nil for none
  QYOPR* rvd;              // record variable declaration and its entry
  QYNME* rve;  // its name entry
  QYOPR* cvd;              // copy variable declaration and its entry
  QYNME* cve;  // its name entry
};
// A loop node: for, while, repeat, plain loop or menu, with its variable and data-loop part.
struct QYFOR : QYOWN {  // kind 4
  std::uint8_t ktyp;  // loop kind (QYLTY)
  std::uint32_t kste;  // loop flags (QYLPC)
  QYVEL *tsr, *lsr;  // value lists
  QYOPR* pro;  // procedure
  QYVEL* elf;  // value list
  PSTR fvr;  // loop variable name
  QYOPR* fvd;  // its declaration
  std::int32_t sti;  // kept in the record; nothing reads it
  QYFDL* dol;  // data-loop part (three value lists, present when lopSRC is set)
  QYOPR* dcs;  // declaration
};

// Flags of an if or try node.
enum QYIFC : std::uint8_t { ifsTRY, ifsELSE, ifsNOPN, ifsInit, ifsELSC };
// An if or try node: its then and else lists and the open node it guards.
struct QYIFU : QYOWE {  // kind 5
  std::uint32_t kste;  // if flags (QYIFC)
  QYOPR* opn;  // open node
  void* aoc;  // during a clone: the copy of the open node it belongs to
  QYVEL* sma;  // value list
};

// A case node: its branches.
struct QYCAS : QYOWN {  // kind 6
  std::uint8_t kste;  // flags byte
};

// A case branch: its statements, and the condition and menu item of a menu branch.
struct QYCSA : QYOWN {  // kind 7
  std::uint8_t kste;  // flags byte
  QYVEL* cnd;  // condition of a menu branch
  TVMEN* men;  // the branch's menu item
};

// An enumeration node: its value declarations, bit set, caption and generated declarations.
struct QYENU : QYOWN {  // kind 8
  std::uint8_t kste;  // flags byte
  const char* spr;  // header text
  std::int32_t zpr;  // its length
  char* apr;  // own copy of the header
  std::int32_t azp;  // its size
  PSTR nam;  // the enumeration's name
  PSTR bts, btz;  // the bitset type name and its size as written
  std::int32_t bsz;  // size of the bitset in bytes
  std::uint8_t fbt;  // a size written as a standard type name: its base type
  std::int32_t zsv;  // and length (EnumCmp)
  PSTR cap;  // the enumeration's caption
  std::int32_t qen, qel;  // qen: number of values; qel: values counted while they are read
  // generated declarations: the count constant, Items…, Capts… and Hdr… variables
  QYOPR *dqc, *dit, *dca, *dhd;
  TQYNam* nme;  // the enumeration's own name table (destroyed with the node)
};

// With state word bits (QYWTH.kste), set by the parser: what a with node holds
// and how it applies.
enum QYWTC : std::uint8_t {
  wthUSL = 0, wthELS = 1, wthWRP = 4, wthUEL = 5, wthSRC = 6, wthPAR = 7, wthPOS = 8,
  wthTRD = 9, wthWOS = 10, wthNOP = 11, wthSCR = 14, wthREQ = 15
};
// A with node: its lists, state word, own names and extension.
struct QYWTH : QYOWE {  // kind 9
  std::uint16_t kste;  // state word (QYWTC)
  TQYNam* nms;  // the block's own name table (destroyed with the node)
  std::int32_t wd1, wd2;  // kept in the record; a clone copies them, nothing else reads them
  void* ext;  // QYTRD, QYWOS, a pair or position part, by the state word
  TQYNam* hnm;  // the record behind the header: its member table (not owned)
  QYOPR* hty;   // and its type
};

// Flags of a record, class or form type (typSQR: the structure's SQL query was
// refused, a text of it too long for a node block).
enum QYTYC : std::uint8_t {
  typCLS, typITF, typFOS, typFST, typCLF, typNPC, typIAD, typITY, typDFO, typDEF, typZVZ,
  typBDS, typSSU, typFIN, typNRC, typLPS, typFPS, typKEQ, typFSS, typFSA, typPRI, typPRS,
  typVDS, typExportTblSelf, typExportHideWefSelf, typExportHideWegSelf, typSQR
};
struct QYWEFI;
struct QYWLFI { QYWEFI* fir; QYWEFI* lst; };  // A list of export fields with items: first and last.
// A record, class or form type node: members, data descriptions, keys, export lists and extension.
struct QYTYP : QYOWN {  // kind 10
  QYOPR* loo;  // last statement inserted by AddTxtTYP
  std::uint32_t kste;  // type flags (QYTYC)
  const char* spr;  // header text
  std::int32_t zpr;  // header text
  char* apr;  // own copy of the header
  std::int32_t azp;  // own copy of the header
  QYDIX* idxL;  // index list
  QYDTB* tabL;  // table list
  QYDDA* aliL;  // alias list
  PSTR nam, namO;  // name and upper-case name
  // npt, npp: the names of the record's transaction and pointer types; kom: comment
  PSTR npt, npp, kom;
  void* ctr;  // class descriptor, form-settings or record extension
  TQYNam* nms;  // member names
  TQYNam* nmi;  // second name table
  QYOPR *liv, *pmk;  // declarations
  PSTR pkn, pkp;  // primary-key texts
  QYVEL* epk;  // value list
  QYOPR* pme;  // declaration
  QYDFK* dfl;  // foreign-key tree
  QYOPR* lso;  // node (the type itself when made by the scanner)
  QYOPR* lcs;  // declaration
  QYWET *ExportTblFir, *ExportTblLst;  // export lists
  // export lists
  QYWLF ExportHideWef, ExportHideWeg, ExportFindWef, ExportFindGky, ExportAutoWef, ExportReonWef,
      ExportRequWef;
  QYWLFI ExportItemWef;  // export lists
  QYCCL* llo;  // class list entry of the program
  QYOPR* csd;  // declaration
  QYVEL *css, *csf, *csv;  // value lists
  QYOPR* csp;  // declaration
  QYVEL* csx;  // value list
  QYOPR* cso;  // the CASE node of the data structure's query
  std::int32_t zbt;  // kept in the record; nothing reads it
};

// Flags of an assignment node, set by the parser and the compiler in its state word.
enum QYMOC : std::uint8_t { mvoCNS, mvoPRR, mvoPDC, mvoPRC, mvoAPR };
// An assignment node: its target and the value list assigned.
struct QYMOV : QYOPR {  // kind 11
  QYOPR** amc;  // the slot of an open node's copy that receives this node's copy
  PSTR vrn;  // target name
  QYNME* vra;  // target name entry
  QYVEL* vel;  // target value list (made when no target name is given)
  std::uint32_t kste;  // assignment flags (QYMOC)
  void* pro;  // the procedure that owns a target parameter
  PSTR pre;  // kept in the record; nothing reads it
};

// The kind of a declaration: constant, type, variable, label and the rest.
enum QYPVT : std::uint8_t { pvtCNS, pvtTYP, pvtVAR, pvtLAB, pvtFCS, pvtFRC, pvtELE, pvtVCP };
// Flags of a declaration node, set by the parser and the compiler in its state
// word: what the declared item is and how it may be used.
enum QYDCC : std::uint8_t {
  decITY, decPNT, decARO, decINT, decDPT, decAND, decDIV, decSQT, decVRT, decENS, decCOP, decNMT,
  decCIN, decLNK, decPMK, decPKK, decSRD, decSDA, decNRN, decPRR, decFGK, decLBT, decNON, decLOP,
  decVSR, decVSX, decCNS, decOWE, decAPS, decNDI, decRDV, decWSR, decWTB, decPCO, decDIF, decWAF,
  decWUF
};
// A run-time object a declaration refers to, with its kind.
struct QYDRE {
  void* adr;  // the object's address
  std::int32_t typ;  // its kind
};
// A declaration node: a constant, type, variable, label or field, with its type and interface info.
struct QYDEC : QYOPR {  // kind 12
  QYOPR* owo;  // owning operator
  std::uint8_t ktyp;  // declaration kind (QYPVT)
  std::uint64_t kste;  // 37 flags
  PSTR nam, namO;  // nam: name; namO: upper-case name
  std::uint8_t fbt;  // base type
  std::uint8_t lbt;  // logical type (LOGBAT)
  std::int32_t zsv;  // size
  PSTR tps;  // type name
  void* mts;  // the used-module entry whose type it names
  QYOPR* abt;  // type node
  QYNME* anm;  // type name entry
  QYVEL* dim;  // dimension value list
  PSTR kom;  // comment
  QYDEI* itf;  // interface info QYDEI
  QYOPR* piv;  // declaration
  QYOPR* mvo;  // initialising assignment
  void* mvx;  // kept in the record; nothing reads it
  QYOPR* dsp;  // declaration
  QYOPR* pro;  // procedure owning it
  PSTR ncs;  // kept in the record; nothing reads it
  bool iad;  // kept in the record; nothing reads it
  QYDRE rob;  // run-time object reference QYDRE {adr, typ}
  QYVEL* vvc;  // value list
  QYOPR *dvf, *dvl;  // first and last sub-declaration
  void* fos;  // the visual object a control declaration describes (QYWOS)
  QYOPR* fop;  // procedure
  void* oba;  // the method a declaration's events call
  QYOPR* dsf;  // the CASE node of a select field
  PSTR WebColumnSets;  // the column sets of a web table
  std::int32_t ofs, zbt, udc, ofsL;  // 32-bit (ofs starts at -1)
};
inline bool InDec(std::uint64_t set, QYDCC bit) { return (set >> bit) & 1u; }

// A jump or break node: the label it goes to.
struct QYJMP : QYOPR {  // kinds 13 and 14
  QYOPR* tgt;  // the label node the jump goes to
};

// The mode of an open statement.
enum QYCOP : std::uint8_t { opvNIL, opvLOK, opvTMP, opvCRE, opvOPN, opvNIM, opvVIR, opvLCE };
// One parameter of an open statement.
struct QYOPP {
  QYOPP *prv, *nxt;  // previous and next entries of the list
  std::uint8_t typ;  // base type
  QYVEL* vlp;  // value list
  std::int32_t rln, rdc;  // length and decimals given after the type; -1 when not given
};
struct QYOPX;
// An open node: the data source opened, its handle, parameters, mode and the declarations it makes.
struct QYOPN : QYOPR {  // kind 17
  std::uint32_t kste;  // open flags (QYONC); bit 8 when the closing node exists
  std::uint8_t tag;  // the open's number in its procedure
  PSTR src;  // source text
  QYOPP *frp, *lsp;  // first and last parameter
  std::uint8_t opv;  // mode QYCOP (opvNIL, opvLOK, opvTMP, opvCRE, opvOPN, opvNIM, opvVIR, opvLCE)
  PSTR hnd;  // handle name
  QYOPR* dch;  // declaration
  QYVEL *hni, *osi, *nhd;  // value lists
  QYOPR* rct;  // record type
  QYDDA* dda;  // data alias
  QYOPX* cls;  // closing node (QYOPX)
  QYIFU* ifo;  // if node
  QYUSM *opm, *opp, *ops;  // used-module entries
  QYOPR *dco, *dcp;  // declarations
  QYOPR *mop, *mpp;  // assignments
  QYVEL *zub, *ssfL;  // value lists
  QYOPR* dse;  // declaration
  PSTR vso;  // the name of the SELECT a form's copy handle uses
};

// The close of an open node.
struct QYOPX : QYOPR {  // kind 20
  void* aoc;  // during a clone: the copy of the open node this one closes
  QYOPN* opn;  // open nodes (aoc is the open node it closes)
};

// Flags of a property node (QYPOC.kste), set by the parser and the compiler:
// default, published, inherited, hidden and the like.
enum QYPCC : std::uint8_t { pccDFU, pccPSH, pccINH, pccHID, pccLST, pccNAM, pccCMP, pccNTS, pccNOB, pccLRV };
// One parameter of a property.
struct QYPPA {
  QYPPA *prv, *nxt;  // previous and next entries of the list
  PSTR nam, typ;  // name and type name
  std::uint8_t fbt;  // base type
  std::int32_t zsv;  // size
  QYOPR* abt;  // type node
  QYNME* anm;  // its name entry
};
// A property node: name, parameters, type and the texts of its clauses.
struct QYPOC : QYOPR {  // kind 18; also the property record of registered classes
  std::uint32_t kste;  // property flags (QYPCC)
  PSTR nam, nao;  // nam: name; nao: upper-case name
  QYPPA *frp, *lsp;  // first and last parameter
  // the type name and the texts of INDEX, READ, WRITE, DEFAULT, AFTER, FOR, READNAME, READFIRST,
  // READNEXT, WITH
  PSTR ktyp, ixn, mgt, mst, dfu, aft, ffr, mrn, mrf, mrx, wth;
  QYPOC *prv, *nxt;  // property
  std::uint8_t fbt;  // base type
  std::int32_t zsv;  // size
  QYOPR* abt;  // type node
  QYNME* anm;  // type name entry
  QYPOC* tpr;  // property. The same record describes the properties of registered run-time classes
};

// Flags of a channel node (QYCNL.kste), set by the parser: constant, public.
enum QYCNC : std::uint8_t { ecnConst, ecnPublic };
// A channel node: an identifier, a name and its declaration.
struct QYCNL : QYOPR {  // kind 21
  PSTR ide, nam;  // ide: identifier; nam: name
  std::uint32_t kste;  // flags (QYCNC)
  QYOPR* dco;  // declaration
  QYVEL* dce;  // value list
};

// Size of a kind's record; 0 for a number that is no kind.
std::size_t OprSize(int kind);

// A zeroed, unlinked node of the kind; zip := its size, oif := -1 (and an owner's
// oic := -1).
QYOPR* NewOPR(QYFRE* m, int kind);
// Appends a new node to the list of the two anchors, under the current node.
QYOPR* AddOPR(QYFRE* m, int kind, QYOPR** fir, bool els, QYOPR** lst);
// A new node after / before node, same owner and nesting level.
QYOPR* AftOPR(QYFRE* m, QYOPR* node, int kind);
QYOPR* ForOpr(QYFRE* m, QYOPR* node, int kind);
// The constructor of generated nodes; nil after a box for a kind or owner it
// refuses.
QYOPR* ConstrOPR(QYFRE* m, int kind, QYOPR* owner, bool then);
// The anchors of the owner's main list (then) or else list; false for a kind
// without lists.
bool ChildAnchors(QYOPR* owner, bool then, QYOPR**& fir, QYOPR**& lst);
// Moves node to the end of the owner's main (newThen) or else list, or in front
// of before. The list it leaves is found by membership, so the old-list flag
// only documents the caller's intent.
void MoveOPR(QYOPR* node, QYOPR* owner, bool oldThen, bool newThen);
void MoveOPRBef(QYOPR* node, QYOPR* owner, QYOPR* before, bool newThen, bool oldThen);
void MoveOprFor(QYOPR* anchor, QYOPR* node);
QYWTH* WrapWTH(QYOPR* node, const char* text, std::int32_t n);
void DroUslWTH(QYFRE* m);
bool CloseOPR(QYFRE* m);
void DropOPR(QYFRE* m, QYOPR*& node);
bool IsOprOff(const QYOPR* node);
void SetOprPBL(QYOPR* node);

// Release of what nodes own (their pool records stay until the module goes).
void FreOpers(QYOPR* first);
void FreeOprBase(QYOPR* node);

template <class T> T* As(QYOPR* n) { return static_cast<T*>(n); }
template <class T> const T* As(const QYOPR* n) { return static_cast<const T*>(n); }
