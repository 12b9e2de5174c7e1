// Node builders of the parser and the compiler, and the small records that hang
// off nodes.
//
// The Constr builders append a generated node to an owner's list (ConstrOPR:
// oprCMP and a first value element); the For, Aft and Ins builders put a node
// before or after a given node, keeping the anchors of the list that node lies in;
// the Add builders insert into an owner's list directly. Texts passed as pooled
// strings are referenced, not copied. Every record comes from the node pool of
// the module given, or of the node given (pam).
//
//   QYOPR* s = ConstrSMP(m, proc, true, BslStr(m, "Exit"));   // nil when refused
//   QYOPR* d = AOprDCL(m, s);                                 // a declaration before s
#pragma once

#include <cstdint>

#include "script/core/nodes.h"

struct QYUSM;

// Open-node flags (QYOPN.kste); the core reads opnIFU and opnCLX. opnCOR: the
// source is a structure type (the compiler sets it).
enum QYONC : std::uint8_t {
  opnMDZ, opnADH, opnCDO, opnKEY, opnGDR, opnVIP, opnMPS, opnIFU, opnCLX, opnNCU, opnNDH, opnSOF, opnCOR
};

// A name item of a transaction's plus and minus lists.
struct QYTRN {
  QYTRN *prv, *nxt;  // previous and next entries of the list
  PSTR nam;  // the name
};
// A list of transaction names.
struct QYTRL {
  QYTRN *fir, *lst;  // first and last entries of the list
};

// The transaction descriptor of a transaction block (with state bit 9).
enum QYTRC : std::uint8_t { trdEXT = 1, trdINC = 2, trdGEN = 4 };
// A transaction header: its flags, its plus and minus lists and the declarations it uses.
struct QYTRD {
  std::uint8_t flg;  // 1 external, 2 include, 4 generate
  QYTRL pls, mns;  // the names marked with plus and with minus
  QYOPR *der, *drc, *dcn, *dst, *dbl;  // errors, return code, count, string, break label
  QYVEL* src;                          // the connection the transaction runs on
  TQYNam* nms;  // the block's own name table
  QYOPR* pro;  // the procedure that contains the block
  QYUSM* vos;  // used-module entry of the module VOSKO
  PSTR wpn;                            // window-parameter name of the procedure
  QYTRD* clo;                          // during a clone: the copy
};

// Compiled extensions of plain statements, by vop: 1 SQL (transaction reference),
// 10 transaction header, 11 SORT.
struct QYTRF {
  QYTRD* trd;  // the transaction descriptor
  // name elements of the descriptor's return-code, count and errors variables
  QYVEL *rcd, *cnt, *err;
};
// The compiled extension of a transaction statement.
struct QYTRX {
  QYTRD* trd;  // the transaction descriptor
  QYTRL pls, mns;  // copies of its plus and minus lists
  QYVEL* err;  // name element of its errors variable
};
// One sort key: a field number.
struct QYSRK {
  QYSRK *prv, *nxt;  // previous and next entries of the list
  std::int32_t fld;  // the field's number, 1-based, in the structure's flattened field list
};
// The aggregate a SORT statement computes for a field.
enum QYSRF : std::uint8_t { srfQNT = 1, srfSUM = 2, srfMAX = 3, srfMIN = 4 };
// One aggregate of a SORT statement.
struct QYSRA {
  QYSRA* nxt;  // the next entry of the list
  std::uint8_t fnc;  // the aggregate (QYSRF)
  std::int32_t fld;  // the field's number
};
// The compiled extension of a SORT statement.
struct QYSRX {
  QYOPR* sta;  // the statement node
  QYUSM* usm;  // used-module entry of the module SORTX
  std::uint8_t flg;  // 1 the handle is a pointer ("^" written), 2 GROUP written
  QYNME* hnd;  // name entry of the handle
  QYOPR* rst;  // type node of the record structure
  QYSRK *kfr, *klr;  // first and last key
  QYSRA* agf;  // the aggregates, newest first
};

// With extensions: a pair of value lists split at a comma, or one flag byte.
struct QYWPR {
  // the expressions before and after the comma: address and size of the memory block
  QYVEL *ls1, *ls2;
  std::uint8_t flg;  // 1 once the block was framed by the compiler
};
// The flags of a web statement.
struct QYWBY {
  std::uint8_t flg;  // the flags byte
};

// Generated declarations held by a caller (first and last, chained by siblings).
struct QYGDL {
  QYOPR *fir, *lst;  // first and last entries of the list
};

QYOPR* ConstrSMP(QYFRE* m, QYOPR* owner, bool then, PSTR text);
QYOPR* ConstrMOV(QYFRE* m, QYOPR* owner, bool then, QYTYV kind, PSTR target);
QYOPR* ConstrMOVNam(QYFRE* m, QYOPR* owner, bool then, PSTR value, PSTR target);
QYOPR* ConstrMOVNN(QYFRE* m, QYOPR* owner, bool then, PSTR value, PSTR target);
QYOPR* ConstrBRK(QYFRE* m, QYOPR* owner, bool then);
QYOPR* ConstrFOR(QYFRE* m, QYOPR* owner, bool then, PSTR text, QYLTY loop);
QYOPR* ConstrIFU(QYFRE* m, QYOPR* owner, bool then, PSTR condition);
QYOPR* ConstrCAS(QYFRE* m, QYOPR* owner, bool then, PSTR selector);
QYOPR* ConstrCSA(QYFRE* m, QYOPR* owner, bool then, PSTR branch);
QYOPR* ConstrWTH(QYFRE* m, QYOPR* owner, bool then, PSTR header);

QYOPR* InsMOV(QYFRE* m, QYOPR* node, bool before, std::int32_t n, const char* body, PSTR target);
QYOPR* ForMOV(QYFRE* m, QYOPR* node, PSTR target, PSTR value);
QYOPR* ForSMP(QYFRE* m, QYOPR* node, PSTR text);
QYOPR* AftSMP(QYFRE* m, QYOPR* node, PSTR text);
QYOPR* AftPRO(QYFRE* m, QYOPR* node, PSTR name);
QYOPR* ForPRO(QYFRE* m, QYOPR* node, PSTR name);
QYOPR* ForPOC(QYFRE* m, QYOPR* node);
QYOPR* ForOPN(QYFRE* m, QYOPR* node);
QYOPR* AOprDCL(QYFRE* m, QYOPR* node);
QYOPR* NOprDCL(QYFRE* m, QYOPR* node);
QYOPR* ForENU(QYFRE* m, QYOPR* node, TQYNam*& table);

QYOPR* AddDEC(QYFRE* m, QYOPR* owner, bool first);
QYOPR* AddVarDEC(QYFRE* m, QYOPR* owner, bool first, std::uint8_t baseType, PSTR name);
QYOPR* NewDEC(QYFRE* m);
QYOPR* AddGenDEC(QYFRE* m, QYGDL& list);
QYOPR* InsTxtOPR(QYOPR* owner, const char* text, std::int32_t n, bool flag);
QYOPR* InsFirSMP(QYOPR* owner, const char* text, std::int32_t n);
QYOPR* AddTxtTYP(QYOPR* type, const char* text, std::int32_t n);
QYOPR* AddCNL(QYFRE* m, PSTR identifier);
QYOPR* FindCNL(QYFRE* m, PSTR identifier);

QYPRA* AddPRA(QYOPR* procedure);
QYPPA* AddQYPPA(QYOPR* property);
QYOPP* AddQYOPP(QYOPR* open);
QYOPR* GetOpenOPX(QYFRE* m, QYOPR*& last, QYOPR* open);
QYFDL* NewForDol(QYFRE* m);
QYWPR* NewWthPair(QYFRE* m);
QYWBY* NewWthByte(QYFRE* m);
QYTRD* NewTrnDesc(QYFRE* m);
QYTRN* AddTrnNam(QYFRE* m, QYTRL& list, PSTR name);
void CopyTrnNams(QYFRE* m, const QYTRL& source, QYTRL& target);
QYTRX* NewTrnCxr(QYFRE* m);
QYTRF* NewTrnRef(QYFRE* m);
QYSRX* NewSortCxr(QYOPR* statement);
QYSRK* AddSortKey(QYSRX* ext, std::int32_t field);
QYSRA* AddSortAgg(QYSRX* ext, std::int32_t field, std::uint8_t function);
void SetOwoDEC(QYOPR* decl, QYOPR* owner, QYNME* entry);
void CopyTypDEC(QYFRE* m, const QYOPR* source, QYOPR* target);

// Parameters and string constants of the parser (name services that build nodes).
QYPRA* AddParPRO(QYFRE* m, QYOPR* procedure, PSTR name, std::uint8_t baseType, PSTR typeName);
QYOPR* DeclStrCns(QYFRE* m, QYOPR* node, bool pub, PSTR text, PSTR name);

// The element's text is the pooled string's characters (nil: no text).
void SetVELText(QYVEL* e, PSTR s);
