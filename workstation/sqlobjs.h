// SQL-object creators: per module, a routine that declares the module's server
// tables. The list is made at start-up and modules register their creator in it;
// nothing in the workstation walks it.
//
//   InitSQLObjCreators();
//   RegSQLObjCreator(DeclareAplServTables, "APLSERV");
//   for (const TObjCrtItem& c : SQLObjCreators()->Items()) ...
//   DoneSQLObjCreators();
//
// A creator declares its tables with DeclareSystemTable (strexport.h), which
// does anything only while a structure export runs; the workstation never
// starts one.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/shortstr.h"

// Declares the server tables of one module on a connection.
using TSQLObjCreator = bool (*)(std::int32_t connection, const ShortStr& module, std::int32_t mode,
                                std::uint8_t flag);

// One creator of SQL objects with its module's name.
struct TObjCrtItem {
  TSQLObjCreator creator = nullptr;
  ShortStr module;  // at most 16 characters
};

// The creators of SQL objects, one per module, registered at start-up.
class TObjCrtList {
 public:
  // Appends the creator with the module's first 16 characters.
  void AddNewSQLObj(TSQLObjCreator creator, const ShortStr& module);
  const std::vector<TObjCrtItem>& Items() const { return items_; }

 private:
  std::vector<TObjCrtItem> items_;
};

// The process-wide list: made by the first Init, freed by the last Done.
void InitSQLObjCreators();
void DoneSQLObjCreators();
TObjCrtList* SQLObjCreators();
// Adds to the process-wide list when it exists; otherwise nothing.
void RegSQLObjCreator(TSQLObjCreator creator, const ShortStr& module);
