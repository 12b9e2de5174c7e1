// The parser's second pass over a scanned Wyx module, and the parsers of the
// node kinds that a window's settings text and plain statement blocks use.
//
//   QYFRE* m = NewQYFRE("ORDERS", "");  SetTextFRE(m, text, err);  ScanWyx(m);
//   QYUSM ctx{};
//   bool ok = ParsWyx(m, &ctx);            // false when any statement failed
//   bool top;  QYNME* f = wyxFindU(m, "ORDERS", nullptr, top, true, true);
//
// Every parser answers a Boolean; a failed statement keeps its error code (and
// for name and expression faults a marked copy of its text) on its node, nothing
// built is undone, and the walk goes on with the next node. The walk nests at
// most kWyxMaxNest node levels deep, the scanner's limit: block levels that the
// parse adds (headers split into nested blocks, WITH parameters) count against
// the same limit, so that every tree the parse leaves can be walked. A load
// whose expansion budget is spent (SpendExpansion of scan.h) is refused: the
// walk stops where it ran out, ParsWyx answers false and the module keeps
// frcBADS, so that its tree is not used.
#pragma once

#include <string_view>

#include "script/core/program.h"

struct QYCLD;

bool ParsWyx(QYFRE* m, QYUSM* ctx);

// The post-pass over the top-level nodes of a program's module: every record
// with SQL table descriptions gets its registration procedure, and so does
// every enumeration marked kEnuSQL in a module with a connection handle (nhd)
// (nothing for a settings text).
void PostParsWyx(QYFRE* m, QYUSM* ctx);
// The enumeration flag (QYENU.kste) of an enumeration whose domain is created
// on the server.
inline constexpr std::uint8_t kEnuSQL = 1u << 5;
// Adds the relation registrations of a compiled record type's data aliases
// to the type's registration procedure; the type compiler calls it.
void LinkStruTYP(QYOPR* type);
// True when levels more block levels fit under the node being parsed; false
// after the log line of too deep a nesting.
bool NestRoom(QYFRE* m, std::size_t levels);
// Parses one node by its kind; next := the node the caller visits next.
bool POperWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, QYOPR*& next);
// A use line «-USE[_...][.COND] A, B» of a module of a program.
bool Usep(QYFRE* m, QYUSM* ctx, QYOPR* node);

bool PSimpWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);
// Logs "Warning * PSimpWyx. " + text; in a program also a program error.
void PSimpWarn(QYFRE* m, QYOPR* node, std::string_view text);

// Where a statement's declarations go: the table, a second table that also
// receives the name, and the node the declaration is put in front of.
struct QYDCX {
  TQYNam* table;
  TQYNam* second;
  QYOPR* before;
};
QYDCX DeclContext(QYFRE* m, QYOPR* node);

bool PIfWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);
bool PCaseWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);
bool PWithWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);
// The header of a transaction block «Transaction[(attributes)]» inside a
// procedure; on failure the block is switched off (oprHID).
bool TransactionWyx(QYFRE* m, QYUSM* ctx, QYOPR* w);
bool PTypeWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, QYOPR*& next);
// Generates the descriptor declarations of a structure once (typFSA marks it
// done) when it is marked typIAD or typFIN (genfisa.h). Nothing in a module
// without a program: false then.
bool GenFisaOnce(QYFRE* m, QYOPR* type);
// A class ancestor «Base.FORM[.Source]» or «Base.GUIDER[.Source]» of a
// program's module: uses (or first makes) the form module «Base.FORM», binds
// the class to its settings type Base and gives the class its form-class part.
// False for any other text, without a program, and when Base is no public
// settings type or already has a class.
bool FormClassAncestor(QYFRE* m, QYUSM* ctx, QYTYP* type, QYCLD* cls, std::string_view ancestor);
// Binds a settings transaction to the settings type of the window it names.
void MakFST(QYFRE* m, QYOPR* transaction, std::string_view formName);

// How a block reports a child that failed: the prefix, then by the child's kind
// " in procedure [name]", " in with [text]" (if and with blocks), " in record
// [name]", " in [text]" (plain statements of records) or " in kind [text]".
enum class ChildLog { Driver, If, With, Record };
void LogChildFail(std::string_view prefix, const QYOPR* child, ChildLog style);
// Every open statement of a list (last first) gets its closing node after anchor.
void CloseOpens(QYFRE* m, QYOPR* last, QYOPR*& anchor);
// A loop (kind 4): header, FOR counter and bounds, data loops rewritten.
bool PLForWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);
// An enumeration (kind 8); next := the node the caller visits next.
bool PEnumWyx(QYFRE* m, QYUSM* ctx, QYOPR* node, QYOPR*& next);
// A case branch (kind 7): labels, whole-branch condition, key and menu items.
bool PCsArWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);
// A procedure (kind 2) or procedure heading (kind 3) with its body.
bool PProcWyx(QYFRE* m, QYUSM* ctx, QYOPR* node);
// Parses the list from first through POperWyx; false when any child failed.
bool ParseList(QYFRE* m, QYUSM* ctx, QYOPR* first, std::string_view prefix, ChildLog style);
