// Catalogue objects: a database's tables, structures and indexes as an object tree.
//
// A catalogue is an object tree with the children "TABLES" and "STRUCTURES",
// one object per table or structure under them and, per table, a child
// "INDEXES" with one object per index. Tree nodes are plain TObjeList objects,
// so the typed classes here are views over a node: they add accessors, no state.
// A catalogue class (TCatalogue) supplies the two operations the look-ups fall
// back to: make a table object by name, and tell whether the database has a table.
//   TTableDB t(TableCat(cat, "ORDERS"));  t.SetTassa("MAIN");
//   SLNELES lc; for (TObjeList* i = t.GFirstIndex(lc); i; i = t.GNextIndex(lc)) TIndexeDB(i).KeyExpr();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/otree.h"

// The catalogue of a database: its tables, indexes and users as an object tree.
class TCatalogue : public TObjeList {
 public:
  explicit TCatalogue(std::string_view name) : TObjeList(name) {}
  // Makes (and returns) a table object for name.
  virtual TObjeList* MakeTableObj(std::string_view name) = 0;
  // Whether the database has a table of that name.
  virtual bool TestTable(std::string_view name) = 0;
};

// A table entry of the catalogue, read through its object.
class TTableDB {
 public:
  explicit TTableDB(TObjeList* o) : obj(o) {}
  std::string Tassa() { return obj->GetValue("TSP"); }
  void SetTassa(std::string_view v) { obj->SetValue("TSP", v); }
  TObjeList* Indexes() { return obj->GetObjek("INDEXES"); }
  bool EsGibtIndex(std::string_view s) { return Indexes()->EsGibtObjek(s); }
  TObjeList* GFirstIndex(SLNELES& lc) { return Indexes()->GFirstObjekL(lc); }
  TObjeList* GNextIndex(SLNELES& lc) { return Indexes()->GNextObjekL(lc); }
  TObjeList* obj;
};

// An index entry of the catalogue, read through its object.
class TIndexeDB {
 public:
  explicit TIndexeDB(TObjeList* o) : obj(o) {}
  std::string KeyExpr() { return obj->GetValue("KEYEXPR"); }
  void SetKeyExpr(std::string_view v) { obj->SetValue("KEYEXPR", v); }
  TObjeList* obj;
};

// A user entry of the catalogue, read through its object.
class TUserDB {
 public:
  explicit TUserDB(TObjeList* o) : obj(o) {}
  std::uint8_t PriorTra() { return obj->GetValuen("pri"); }
  void SetPriorTra(std::uint8_t v) { obj->SetValuen("pri", v); }
  TObjeList* obj;
};

TObjeList* TablesCat(TObjeList& cat);
TObjeList* StructuresCat(TObjeList& cat);
// The table object name under "TABLES", made when missing.
TObjeList* TableCat(TObjeList& cat, std::string_view name);
bool EsGibtStruCat(TObjeList& cat, std::string_view name);
bool EsGibtTabInCat(TObjeList& cat, std::string_view name);
// The table object when "TABLES" has it, else null.
TObjeList* FindTableCat(TObjeList& cat, std::string_view name);
// FindTableCat, else the catalogue's own making of a table object.
TObjeList* GetTableCat(TCatalogue& cat, std::string_view name);
// EsGibtTabInCat, else the catalogue's own test.
bool EsGibtTableCat(TCatalogue& cat, std::string_view name);
