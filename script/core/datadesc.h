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
  QYDTI *nxt, *prv;  // previous and next items of the table
  PSTR nam;  // the index name
  QYVEL* kex;  // a copy of the key expression
};
// A table description of a record type: its name, path, index items and comment.
struct QYDTB {  // table description (QYDDT)
  QYDTB *nxt, *prv;  // next and previous entries of the list
  std::uint32_t flg;  // flags (QYDCTC)
  PSTR nam;  // the table name
  QYVEL* pth;  // the path, as a value list
  QYDTI *fri, *lsi;  // first and last item
  QYVEL* kom;  // the comment string element
  PSTR wem;  // kept in the record; nothing reads it
};
using QYDDT = QYDTB;  // Another name of the table description.
// An index of a record type: its name and key expression.
struct QYDIX {  // index entry (QYDDI)
  QYDIX *nxt, *prv;  // next and previous entries of the list
  PSTR nam;  // the index name
  QYVEL* vel;  // its key expression
};
using QYDDI = QYDIX;  // Another name of the index entry.

// One block of a data alias's web part.
struct QYDDAWB {
  QYDDAWB *nxt, *prv;  // next and previous entries of the list
  // blob field, file-name field, file-name text and reference field, as written
  PSTR blb, ffl, fcs, ref;
};
// Flags of a web handler of a data alias.
enum QYDDAWHS : std::uint8_t { dawAJAX, dawFJAX, dawAJLO };
// One web handler of a data alias: its field, procedure and parameters.
struct QYDDAWH {
  QYDDAWH *nxt, *prv;  // next and previous entries of the list
  PSTR fld, srn, pro;  // link field, source procedure and procedure
  QYVEL *mpr, *par, *pah;  // module path, source parameters and header parameters
  std::uint32_t ste;  // flags (QYDDAWHS)
  QYDDA* src;  // the alias; nothing sets it
};
// The web part of a data alias: its statements, caption and lists.
struct QYDDAW {
  PSTR ins, upd, del, asc;  // the INSERT, UPDATE, DELETE and INHERIT texts
  QYUSM* ascm;  // the module of the inherited name
  PSTR xls, cap, fil;  // the XLS, CAPTION and FILL texts
  QYDDAWB *firBl, *lstBl;  // the BLOBS blocks
  QYDDAWH *firHr, *lstHr;  // the HREFS handlers
  QYVEL *firAP, *firAI;  // the AJAXPARAMS and AJAXINIT lists
  PSTR fld, sel;  // the field and source of WEB.PARAMS
  QYVEL *paf, *ipf;  // the actual parameters of WEB.PARAMS, and PARAMS
};

// One element of a counted declaration list.
struct QYDCE {
  QYDCE *prv, *nxt;  // previous and next entries of the list
  QYOPR* dec;  // the field's declaration
  PSTR dop;  // the text after the field's "."
};
// A counted list of declarations.
struct QYDCL {
  QYDCE *fir, *lst;  // first and last element
  std::int32_t qel;  // the number of elements
};

enum QYDFC : std::uint8_t { dfcAUN, dfcTBL };  // Flags of a foreign key.
// A foreign key of a record type, a node of the type's foreign-key tree.
struct QYDFK {
  QYDFK *lft, *rgh;  // subtrees
  std::uint32_t ste;  // flags {dfcAUN (entered automatically), dfcTBL}
  QYOPR* dec;  // the key's declaration
  PSTR ali;  // alias name
  QYDDA* ald;  // alias
  QYDCL prm;  // the parameter list: the fields and their texts
};
// The head of a foreign-key tree (QYDFL of the data statements; the name QYDFL
// is the module's define list here).
struct QYDFKL {
  QYDFK* hed;  // the root of the tree
};

struct QYDSL;
// One entry of a FROM list.
struct QYDSE {
  QYDSE *prv, *nxt;  // previous and next entries of the list
  std::uint32_t ste;  // flags
  PSTR nam;  // the entry's name
  QYDDA* tbl;  // the alias it joins
  std::int32_t num;  // its number in the FROM clause
  QYDSL* lnk;  // the entry's own FROM list of further joins
};
// A FROM list of a data alias.
struct QYDSL {
  QYDSE *fir, *lst;  // first and last entries of the list
  std::uint32_t ste;  // flags
  QYDSL* pkf;  // the key-join list
};
// One field of a select-field list.
struct QYDSF {
  QYDSF *prv, *nxt;  // previous and next entries of the list
  PSTR nam;  // the field's name
  PSTR ali;  // alias name
  std::int32_t num;  // field number
  QYOPR* abt;  // the field's type node
  QYOPR* dex;  // the field's declaration
  QYOPR* neo;  // the CASE node of that declaration
};
// The select-field list of a data alias.
struct QYDSH {
  QYDSF *fir, *lst;  // first and last field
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
  const char* wes;  // WHERE text (of a cursor: its SELECT), a place in the module text
  std::int32_t wez;  // its length
  const char* uis;  // the name of the cursor joined by UNION, a place in the module text
  std::int32_t uiz;  // its length
  QYDDA* uic;  // the alias of that cursor
  QYDTB* tbl;  // table description
  QYDDA* par;  // parent alias
  QYOPR* dec;  // the source constant's declaration
  QYOPR* dep;  // the source procedure
  QYOPR* rct;  // the record type that owns the alias
  QYDFKL* dfl;  // foreign-key tree
  QYOPR* ccn;  // a constant whose name the alias took over
  QYDSH* sel;  // select-field list
  QYDSL* fro;  // FROM list
  PSTR scn;  // the name of the generated SELECT constant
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
