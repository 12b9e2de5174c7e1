// Data-description records of a data type: tables, indexes, data aliases with
// their web parts, foreign-key trees, FROM lists and select fields.
//
// The parser fills them from the data statements of a type; the compiler and the
// SELECT generator read them. Every record comes zeroed from the module's node
// pool; the index, table and alias lists of a type point at their newest record
// (prv leads to older ones). Foreign-key trees are plain binary trees walked
// without recursion, so a long sorted run of keys cannot exhaust the stack.
//
//   QYDDA* a = AddQYDDA(type);  a->nam = name;  InheritDDA(a);
#pragma once

#include <cstdint>

#include "script/core/nodes.h"

struct QYUSM;

// The kind of a table description: temporary, SQL, own or other.
enum QYDCTC : std::uint8_t { dctTMP, dctSQL, dctSLF, dctORE };
// One item of a table description: a name and its key list.
struct QYDTI {
  QYDTI *nxt, *prv;  // value list
  PSTR nam;  // value list
  QYVEL* kex;  // value list
};
struct QYDTB {  // table description (QYDDT)
  QYDTB *nxt, *prv;  // next and previous entries of the list
  std::uint32_t flg;
  PSTR nam;
  QYVEL* pth;
  QYDTI *fri, *lsi;
  QYVEL* kom;
  PSTR wem;
};
using QYDDT = QYDTB;  // Another name of the table description.
struct QYDIX {  // index entry (QYDDI)
  QYDIX *nxt, *prv;  // next and previous entries of the list
  PSTR nam;
  QYVEL* vel;
};
using QYDDI = QYDIX;  // Another name of the index entry.

// One block of a data alias's web part.
struct QYDDAWB {
  QYDDAWB *nxt, *prv;  // next and previous entries of the list
  PSTR blb, ffl, fcs, ref;
};
// Flags of a web handler of a data alias.
enum QYDDAWHS : std::uint8_t { dawAJAX, dawFJAX, dawAJLO };
// One web handler of a data alias: its field, procedure and parameters.
struct QYDDAWH {
  QYDDAWH *nxt, *prv;  // next and previous entries of the list
  PSTR fld, srn, pro;
  QYVEL *mpr, *par, *pah;
  std::uint32_t ste;
  QYDDA* src;
};
// The web part of a data alias: its statements, caption and lists.
struct QYDDAW {
  PSTR ins, upd, del, asc;
  QYUSM* ascm;  // used-module entry
  PSTR xls, cap, fil;
  QYDDAWB *firBl, *lstBl;  // items QYDDAWB (nxt, prv, blb, ffl, fcs, ref)
  // items QYDDAWH (nxt, prv, fld, srn, pro pooled texts, mpr, par, pah value lists, ste flags
  // {dawAJAX, dawFJAX, dawAJLO}, src alias)
  QYDDAWH *firHr, *lstHr;
  QYVEL *firAP, *firAI;  // value lists
  PSTR fld, sel;
  QYVEL *paf, *ipf;  // value lists
};

// One element of a counted declaration list.
struct QYDCE {
  QYDCE *prv, *nxt;  // previous and next entries of the list
  QYOPR* dec;
  PSTR dop;
};
// A counted list of declarations.
struct QYDCL {
  QYDCE *fir, *lst;
  std::int32_t qel;
};

enum QYDFC : std::uint8_t { dfcAUN, dfcTBL };  // Flags of a foreign key.
// A foreign key of a record type, a node of the type's foreign-key tree.
struct QYDFK {
  QYDFK *lft, *rgh;  // subtrees
  std::uint32_t ste;  // flags {dfcAUN (entered automatically), dfcTBL}
  QYOPR* dec;  // the key's declaration
  PSTR ali;  // alias name
  QYDDA* ald;  // alias
  QYDCL prm;
};
// The head of a foreign-key tree (QYDFL of the data statements; the name QYDFL
// is the module's define list here).
struct QYDFKL {
  QYDFK* hed;
};

struct QYDSL;
// One entry of a FROM list.
struct QYDSE {
  QYDSE *prv, *nxt;  // previous and next entries of the list
  std::uint32_t ste;
  PSTR nam;
  QYDDA* tbl;
  std::int32_t num;
  QYDSL* lnk;
};
// A FROM list of a data alias.
struct QYDSL {
  QYDSE *fir, *lst;  // first and last entries of the list
  std::uint32_t ste;
  QYDSL* pkf;
};
// One field of a select-field list.
struct QYDSF {
  QYDSF *prv, *nxt;  // previous and next entries of the list
  PSTR nam;
  PSTR ali;
  std::int32_t num;
  QYOPR* abt;
  QYOPR* dex;
  QYOPR* neo;
};
// The select-field list of a data alias.
struct QYDSH {
  QYDSF *fir, *lst;  // QYDSF, select field (32 bytes): prv, nxt
};

// Flags of a data alias.
enum QYDCAC : std::uint8_t { dcaSQL, dcaTBL, dcaWEM, dcaBDS, dcaCUR, dcaWAF, dcaWUF };
// A data alias: a named source of a record type (table, SQL text or cursor) with its where-text and
// links.
struct QYDDA {
  QYDDA *nxt, *prv;  // next and previous entries of the list
  // flags {dcaSQL, dcaTBL, dcaWEM (the where-text belongs to the alias, text storage kind), dcaBDS,
  // dcaCUR, dcaWAF, dcaWUF}
  std::uint32_t flg;
  PSTR nam;  // alias name
  PSTR src;  // the source name as written
  PSTR ord;  // the ORDER BY text
  const char* wes;  // where-text and its length
  std::int32_t wez;  // where-text and its length
  const char* uis;  // second text and length
  std::int32_t uiz;  // second text and length
  QYDDA* uic;  // alias
  QYDTB* tbl;  // table description
  QYDDA* par;  // parent alias
  QYOPR* dec;  // declaration
  QYOPR* dep;  // procedure
  QYOPR* rct;  // the record type that owns the alias
  QYDFKL* dfl;  // foreign-key tree
  QYOPR* ccn;  // declaration
  QYDSH* sel;  // select-field list
  QYDSL* fro;  // FROM list
  PSTR scn;
  QYDDAW* wed;  // web part
};

QYDIX* AddQYDDI(QYOPR* type);
QYDTB* AddQYDDT(QYOPR* type);
QYDDA* AddQYDDA(QYOPR* type);
void DropQYDDT(QYOPR* type);
void DropQYDDA(QYOPR* type);
QYDTI* AddQYDTI(QYOPR* type, QYDTB* table);
void InheritDDA(QYDDA* alias);
// Gives the alias a where-text of its own (text storage, marked dcaWEM).
void SetWesDDA(QYDDA* alias, std::string_view text);
// Gives back the owned where-texts of a type's aliases.
void FreeWesTYP(QYOPR* type);

QYDCE* AddQYDCE(QYFRE* m, QYDCL& list, QYOPR* decl, PSTR text);

QYDFKL* NewQYDFL(QYFRE* m);
QYDFK* InsQYDFK(QYFRE* m, QYDFK*& root, QYOPR* decl);
QYDFK* RegQYDFK(QYFRE* m, QYDFK*& root, QYOPR* decl);
QYDFK* FindQYDFK(const QYDFKL* head, QYOPR* decl);
QYDFKL* CopyQYDFL(QYFRE* m, const QYDFKL* head);

QYDSL* NewQYDSL(QYFRE* m);
QYDSE* AddQYDSE(QYFRE* m, QYDSL* list, PSTR name, QYDDA* alias);
QYDSE* RegQYDSEN(QYFRE* m, QYDSE* entry, PSTR name, bool& added, QYDDA* alias);
QYDSE* RegQYDSET(QYFRE* m, QYDSL* list, QYDDA* alias, bool& added);

QYDSH* NewQYDSH(QYFRE* m);
QYDSF* AddQYDSF(QYFRE* m, QYDSH* list, PSTR name, std::int32_t number, PSTR aliasName);
