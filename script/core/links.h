// Cross-module links and export lists of the project mode.
//
// A link records that a name in one module (the calling module) was bound to a
// declaration of another module (the owning module), so that the binding can be
// found and redone when the owner is reloaded. Links sit on the program's list;
// resetting a module (FreeQYFRE) drops the links it made as calling module.
// Export lists collect texts of the web-export directives on modules, types and
// the program. All records are list storage, taken and given back one by one.
//
//   if (QYLPL* l = LipsNME(m, owner, &e->nmd, "why", decl)) ...;
#pragma once

#include <string>
#include <string_view>

#include "script/core/nodes.h"

struct QYPRG;

enum QYLPS : std::uint8_t { lplNoComp, lplSearch };  // Flags of a cross-module link.

// A link from a node to its counterpart in another module.
struct QYLPL {
  QYLPL *prv, *nxt;  // previous and next entries of the list
  std::uint32_t ste;  // with lplNoComp (bit 0)
  PSTR nam;  // the bound name, upper case, in the calling module's pool
  QYFRE* cam;  // the calling module
  QYFRE* sre;  // the owning module
  PSTR cln;  // the class name of a class member, upper case
  QYNME** adr;  // the name-entry slot that holds the binding
  void* adx;  // the bound value
  std::string sDbg;  // a text for diagnostics
};

// One export table name of a module's export links, in the list the parser
// builds from an export statement (links.cpp).
struct QYWET {
  QYWET *prv, *nxt;  // previous and next entries of the list
  PSTR txt;  // the table name
};
enum QYWEFC : std::uint8_t { wefCPQ };  // Flags of an export field.
// One export field with its caption.
struct QYWEF {
  QYWEF *prv, *nxt;  // previous and next entries of the list
  PSTR txt;  // the field name, upper case
  std::uint32_t ste;  // flags (QYWEFC)
  PSTR cap;  // the caption, or nil
};
// One item of an export field's item list.
struct QYWEFE {
  QYWEFE *prv, *nxt;  // previous and next entries of the list
  PSTR itm;  // the action's name
  bool dis;  // DISABLE was written (ENABLE otherwise)
  QYVEL* rig;  // the string constant that follows
};
// An export field with its item list.
struct QYWEFI {
  QYWEFI *prv, *nxt;  // previous and next entries of the list
  PSTR fld;  // the field name
  QYWEFE *fir, *lst;  // first and last entries of the list
};
// A web data section by name.
struct QYWSC {
  QYWSC *prv, *nxt;  // previous and next entries of the list
  PSTR Name;  // the section's name
  void *WebDataF, *WebDataL;  // kept in the record; nothing fills them
  void* OutputWebSources;  // kept in the record; nothing fills it
};
// One web text of the program.
struct QYUWE {
  QYUWE *prv, *nxt;  // previous and next entries of the list
  PSTR txt;  // the text
};
// One web application text of the program.
struct QYWAP {
  QYWAP *prv, *nxt;  // previous and next entries of the list
  PSTR txt;  // the text
};

// Each gives the new link appended to the program's list, or nil when the
// calling and the owning module are the same (or the caller has no program).
QYLPL* LipsNME(QYFRE* caller, QYFRE* owner, QYNME** slot, std::string_view dbg, void* value);
QYLPL* LipsTYP(QYFRE* caller, QYOPR* type, std::string_view dbg);
QYLPL* LipsCLS(QYFRE* caller, QYOPR* classType, PSTR member, std::string_view dbg, void* value);
// Unlinks and gives back the link; returns the one that followed it.
QYLPL* DropLPL(QYPRG* p, QYLPL* link);
// Drops every link the module made as calling module; returns their number.
std::int32_t DropLinksOf(QYPRG* p, QYFRE* caller);

QYWET* AddExpTblFRE(QYFRE* m, PSTR text);
QYWET* AddExpTblTYP(QYOPR* type, PSTR text);
void FreeExpTblFRE(QYFRE* m);
void FreeExpTblTYP(QYOPR* type);
QYWEF* AddWEF(QYWLF& list, PSTR text);
// After a record holding the list was copied byte by byte: the copy gets items
// of its own with the same texts (flags and captions are not carried over).
void DupWLF(QYWLF& list);
void FreeWLF(QYWLF& list);
// Releases the export lists a type owns (its flags say which).
void FreeExportsTYP(QYOPR* type);
