// What the generators of the control protocol share (protsyn.h): the class in
// hand with its loader and fixer members, and the builders of the generated
// nodes. Statement texts are written in Wyx notation and cut into value lists
// by the language's own expression parser, so a generated statement is the
// list the parser would make of the same text.
//
//   TProtGen g{m, type};
//   QYPRO* p = g.Method(g.loaderAt, false, "LoadPropsIn");
//   g.Param(p, "PropsLoader", "TWForm");
//   QYOPR* w = g.While(p, "PropsLoader.GetCmdLops(Cmd)");
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/core/nodes.h"
#include "script/core/registry.h"

// Generates the control protocol of one Wyx class type.
struct TProtGen {
  TProtGen(QYFRE* m, QYOPR* type);

  QYFRE* m;
  QYTYP* t;
  QYCLD* x;
  std::string cls;           // the class name as written
  QYOPR* loaderAt = nullptr; // the "PropsLoader" property, else the "PropsLoaderStub" procedure
  QYPOC* loader = nullptr;   // the "PropsLoader" property itself
  QYOPR* fixerAt = nullptr;  // the "PropsFixer" property, else the "PropsFixerStub" member
  QYPOC* fixer = nullptr;
  bool dvFrm = false;        // the program's fprDvFrm

  // Generated nodes, marked compiled; texts are Wyx statement texts.
  QYVEL* List(QYOPR* node, std::string_view text);
  QYOPR* Call(QYOPR* owner, std::string_view text, bool then = true);
  QYOPR* Let(QYOPR* owner, std::string_view target, std::string_view value, bool then = true);
  QYOPR* While(QYOPR* owner, std::string_view condition);
  QYOPR* Case(QYOPR* owner, std::string_view selector);
  QYOPR* Branch(QYOPR* caseNode, std::string_view label);
  QYOPR* If(QYOPR* owner, std::string_view condition, bool then = true);
  QYOPR* With(QYOPR* owner, std::string_view header);
  QYOPR* Break(QYOPR* owner);
  // The loop over the bits of a set stored as bytes, each read by reader:
  // «e := 0; q := reader; while q>0 (b := reader; i := 0; while i<8 (if test;
  // Inc(i); Inc(e)); Dec(q))»; returns the if of a bit (e its number).
  QYOPR* SetBits(QYOPR* owner, const std::string& reader, const std::string& test);
  // A local variable of the procedure, after its other declarations.
  QYDEC* Var(QYOPR* proc, std::string_view name, std::string_view type, std::uint8_t fbt);
  std::string VName();
  // A method of the class beside at; an existing entry of the name (a reserved
  // one) is taken over.
  QYPRO* Method(QYOPR* at, bool before, std::string_view name, std::initializer_list<QYPRC> flags = {});
  void Param(QYPRO* p, std::string_view name, std::string_view type, std::uint32_t flags = 0);
  void Returns(QYPRO* p);  // a Boolean result
  // A field of the class after the first section line of one of the codes; nil
  // when the class has no such line.
  QYDEC* Field(std::initializer_list<std::int32_t> sections, std::string_view name, std::string_view type,
               std::uint8_t fbt);
  QYOPR* SectionLine(std::initializer_list<std::int32_t> sections) const;
  // Binds a loader or fixer routine against the toolkit's window class (once a name).
  void Bind(std::string_view routine);

  // The numbered properties, in numbering order, that code is made for.
  std::vector<QYCLP*> Numbered(bool settings) const;
  // Names used in generated text.
  static std::string Name(const QYCLP* p);           // the property as written
  static std::string Upper(const QYCLP* p);          // its upper-case name
  std::string TypeName(const QYCLP* p, bool bare) const;  // type name, module-qualified unless bare
  static const QYENU* Enum(const QYCLP* p);          // the enumeration of a 29 or 30 property
  static std::string Element(const QYCLP* p);        // its element type: the enumeration, else the property
  static std::vector<std::string> Values(const QYCLP* p);  // its value names (of the sub-range)
  static QYTYP* ObjClass(const QYCLP* p);            // the class of a 33 property
  static bool Loads(const QYCLP* p);                 // a 33 property whose class has a loader

 private:
  QYOPR* Node(int kind, QYOPR* owner, bool then, std::string_view text);
  std::set<std::string> bound_;
};

// Generators (protload.cpp, protsett.cpp).
void LoaderMethods(TProtGen& g);
void NameMethods(TProtGen& g);
void SettingsMethods(TProtGen& g);
