// The run-time class registry of a module and the compiled settings values.
//
// Before a settings module is compiled, each control class of the window
// toolkit registers itself with its numbered, typed properties and its
// enumerations; the form-settings compiler looks classes and properties up here
// and leaves compiled values (TQYAVCL objects of TQYPVCL values) for the
// toolkit to apply. Classes and enumerations share one list and one name space.
// Registry records are list storage released with the module (FreeQYRTV);
// compiled values live in the node pool and die with the module, so the toolkit
// copies what it keeps.
//
//   QYRTC* c = RegRtvClass(m, "TWForm");          // nil: registered already
//   QYCLP* p = AddRtvProp(m, c, "BorderStyle", fbtNums, 7);
//   AddRtvEnum(m, p, "TBorderStyle", 2, {"bsNone", "bsSingle", "bsDialog"});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "foundation/fisa.h"
#include "script/core/names.h"

// Base type codes of property values are the field base types (FINBAT):
// fbtChar 2, fbtLint 7, fbtBool 10, fbtLStr 18, fbtNums 29, fbtBits 30, fbtObjc 33.

struct QYRTC;
// One property element of a registered class.
struct QYCLP {
  QYCLP *prv, *nxt;  // previous and next entries of the list
  QYPOC* poc;  // the property node: its name, upper-case name and type name
  std::uint32_t ste;  // property flags, for the compiler
  std::uint8_t fbt;  // base type code (FINBAT)
  QYOPR* abt;  // the type node of the value (the enumeration after AddRtvEnum)
  QYNME* anm;  // the name entry of that type
  QYOPR *dvf, *dvl;  // the first and last enumeration value the property takes (nil: all)
  std::int32_t nup;  // the property's number in the property byte stream
  std::int32_t siz;  // byte size of the value
  PSTR nsm;  // the name of the generated settings routine of a bit-set property
  QYOPR* dil;  // the generated element variable of a list property
  PSTR wth;  // the property's WITH text
  QYNME* anr;  // the name entry made by AddRtvEnum
};

// The class descriptor, also the class type node's extension ctr.
struct QYFCP;
// The descriptor of a registered class: its properties and type.
struct QYCLD {
  QYCLP *fir, *lst;  // first and last entries of the list
  QYCLP* nam;  // the naming property
  QYOPR* typ;   // the class's own type node (LinkSubTYP)
  QYCLD* nxc;   // the next extension of a chain of class types
  QYTYP* prd;   // the ancestor class type, nil for none
  TQYNam* nm2;  // the class's second name table
  QYFCP* fcp;   // the form-class part of a form class, nil for other classes
  QYPOC *ppf, *ppl;  // the published properties with a type (chained by prv, nxt)
  QYPOC* dfp;        // the default property
  PSTR anc, anq;     // the ancestor's name as written and its qualifying module text
  QYNME* ane;        // the ancestor's name entry once found (a form class: its settings type)
};

// The run-time class registry of a module.
struct QYRTV {
  QYRTC *fir, *lst;  // first and last entries of the list
  QYFRE* fre;  // the module the registry belongs to
};

inline constexpr std::size_t kRtvNameMax = 63;
// One registered class of a module's registry.
struct QYRTC {
  QYRTV* rtv;  // the registry
  QYRTC *prv, *nxt;  // previous and next entries of the list
  QYCLD* dsc;  // the class descriptor, also the class type node's extension
  QYTYP* tyc;  // the class type node of a class; nil for an enumeration
  QYENU* enu;  // the enumeration node of an enumeration; nil for a class
  std::uint8_t nam[kRtvNameMax + 1];  // short string, upper case
  std::int32_t cnt;  // the number of properties registered
};

// Byte size of a property value by base type code (a string is one reference).
std::int32_t RtvPropSize(std::int32_t code);
std::int32_t BitSetSize(const QYENU* e);

QYRTC* RegRtvClass(QYFRE* m, std::string_view name);
// Property numbers are those of the property byte stream, where 255 ends a
// stream: a number outside 0..kRtvPropMax is refused (logged, nil). The
// operations that take a property element do nothing for nil.
inline constexpr std::int32_t kRtvPropMax = 254;
QYCLP* AddRtvProp(QYFRE* m, QYRTC* cls, std::string_view name, std::int32_t code, std::int32_t number);
// The enumeration of the property; its first registration's values are kept. An
// enumeration name that is a registered class leaves the property untyped (logged).
void AddRtvEnum(QYFRE* m, QYCLP* prop, std::string_view name, std::int32_t last,
                std::initializer_list<std::string_view> values);
// The same with the value names of a table.
void AddRtvEnum(QYFRE* m, QYCLP* prop, std::string_view name, std::int32_t last,
                std::span<const std::string_view> values);
void SetRtvPropClass(QYCLP* prop, QYRTC* item);
void SetRtvNameProp(QYRTC* cls, QYCLP* prop);
QYRTC* FindRtv(const QYFRE* m, std::string_view name);
// Frees an entry with its property elements, descriptor and nodes (not its place
// in the registry's list); FreeQYRTV frees every entry and the registry.
void FreeQYRTC(QYRTC* e);
void FreeQYRTV(QYRTV*& rtv);

// Flags of a compiled property value (TQYPVCL), set by the compiler: an owned
// string, a chain of sub-objects. A value is typed by vty: a number (vin), bytes of a set or a
// long string at vax (vaz bytes; a string is owned storage with cpvclString), or
// a chain of sub-objects (vch; cpvclFAVCL).
enum QYPVC : std::uint8_t { cpvclString, cpvclFAVCL };
// The kind of a compiled property value.
enum QYVTY : std::uint8_t { vtyNone, vtyInt, vtyByte, vtySet, vtyString, vtyChain };
// A chain starts at the newest sub-object, each item leading to the one declared
// before it; wos is the with-block object of a settings text that holds the
// sub-object (nil for other sources).
struct TQYAVCL;
struct TQYPVCL;
struct QYWOS;
// One item of a list of compiled objects.
struct TQYVCLItem {
  TQYAVCL* obj;  // the compiled object
  TQYVCLItem* nxt;  // the next entry of the list
  bool own;  // the item owns it
  QYWOS* wos;  // the with-block object that holds it in a settings text; nil for other sources
};
// The compiled settings of one object: its type and property values.
struct TQYAVCL {
  QYTYP* tyc;  // the class type node
  TQYPVCL *fir, *lst;  // first and last entries of the list
  PSTR vap;  // the name of the constant its property stream is written to
};
// One compiled property value of a value set, made by the form-settings compiler
// (fos.cpp) and by the parser's generated forms (genaxf.cpp).
struct TQYPVCL {
  TQYPVCL *prv, *nxt;  // previous and next values of the set
  QYCLP* puc;  // the property element QYCLP
  std::uint8_t vty;  // the value's kind (QYVTY)
  std::int32_t vin;  // a number's value
  char* vax;  // pointer to the value bytes
  std::int32_t vaz;  // their size (integer)
  TQYVCLItem* vch;  // the chain of sub-objects
  bool yvx;  // Boolean "assigned"
  QYVEL *ves, *von;  // the value list of the assigning statement; von kept, nothing reads it
  // set of cpvclString (the value bytes hold a reference-counted string) and cpvclFAVCL
  std::uint32_t ste;
  // source line of the assigning statement; order of first assignment (1-based; 0 never assigned)
  std::int32_t inl, ord;
};
// Keeps a copy of the text as the value's long string.
void SetPVCLString(TQYPVCL* v, std::string_view text);
void FreeAVCL(TQYAVCL* obj);
void FreePVCL(TQYPVCL* v);
