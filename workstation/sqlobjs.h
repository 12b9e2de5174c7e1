// SQL-object creators: per module, a routine that declares the module's server
// tables. The list is made at start-up and modules register their creator in it;
// nothing in the workstation walks it.
//
//   InitSQLObjCreators();
//   RegSQLObjCreator(DeclareAplServTables, "APLSERV");
//   for (const TObjCrtItem& c : SQLObjCreators()->Items()) ...
//   DoneSQLObjCreators();
//
// A table is declared only while the structure export runs (export mode 1);
// the workstation never switches it on, so DeclareSystemTable declines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "foundation/shortstr.h"

using TSQLObjCreator = bool (*)(std::int32_t connection, const ShortStr& module, std::int32_t mode,
                                std::uint8_t flag);

struct TObjCrtItem {
  TSQLObjCreator creator = nullptr;
  ShortStr module;  // at most 16 characters
};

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

// The export mode; tables are declared only when it is 1.
std::uint8_t ExportMode();
// Declares one server table of a structure for the running export: false at
// once unless the export mode is 1. keyExprs and indexNames pair up from
// element 1; element 0 is not used.
bool DeclareSystemTable(std::int32_t connection, std::int32_t mode, const ShortStr& module, const ShortStr& table,
                        const ShortStr& cluster, const FISA& structure, const std::vector<std::string>& keyExprs,
                        const std::vector<std::string>& indexNames, bool slave, bool temporary);
