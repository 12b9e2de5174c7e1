// Value-list building for the generated members of form classes (project
// mode): statements and arguments appended element by element, dotted names,
// Addr(...) and groups, so the form-body, menu and event generators write
// their calls in one way.
//
//   GenList s = GenStatement(m, proc, "ED.SetDataPointer");   // «ED.SetDataPointer»
//   GenList a = s.Group();  a.Name("fbt\x96Lint");  a.Comma();  a.Addr("FRec.A");
//   GenList v = GenAssign(m, proc, "ED.Parent");  v.Name("PN");   // «ED.Parent := PN»
#pragma once

#include <string_view>

#include <string>

#include "script/compiler/formcno.h"
#include "script/core/nodes.h"
#include "script/core/values.h"

// Appends to a value list: into an empty slot element, a group's sub-list, or
// after the last element.
struct GenList {
  QYFRE* m;
  QYVEL* slot = nullptr;   // an element still to be filled (a statement's cel)
  QYVEL* group = nullptr;  // the group whose sub-list is built
  QYVEL* last = nullptr;

  QYVEL* Add(QYTYV kind, std::string_view text);
  QYVEL* Name(std::string_view text) { return Add(tyvNAM, text); }
  QYVEL* Str(std::string_view text) { return Add(tyvSTR, text); }
  QYVEL* Num(long long n);
  QYVEL* Comma() { return Add(tyvZAP, ","); }
  // Names joined with "." (a dotted path).
  QYVEL* Path(std::string_view dotted);
  // A standard function (Addr 1, SizeOf 5) followed by its group.
  GenList Std(std::int32_t code);
  // A group «(...)» or «[...]»; the builder of its sub-list.
  GenList Group(QYTYV kind = tyvCPC);
  // «Addr(path)».
  void Addr(std::string_view dotted) { Std(1).Path(dotted); }
};

// A plain statement appended to owner, starting with the dotted path.
GenList GenStatement(QYFRE* m, QYOPR* owner, std::string_view dotted);
// An assignment appended to owner: target is the dotted path; the builder
// returned fills the value.
GenList GenAssign(QYFRE* m, QYOPR* owner, std::string_view target, QYOPR** made = nullptr);
// Caption of the boxes of a form class: module "." class.
std::string FormCaption(const QYFRE* m, const QYTYP* cls);
// A method of the form class right after its destructor: flags proMET and
// proMEF, a name table of its own, entered in the class's table; with sender,
// the one parameter «Sender: TObject».
QYPRO* GenMethod(QYFRE* m, QYFRM& f, std::string_view name, bool sender);
// A variable of the class at the insertion point of generated declarations
// (which moves to it), entered in the class's table; nil when the name is taken.
QYDEC* GenField(QYFRE* m, QYFRM& f, std::string_view name, std::string_view type);
// The type error of a form step: logged as TypyTYP's and added to the program's
// error text.
void GenTypyError(QYFRE* m, QYFRM& f, const std::string& text);
