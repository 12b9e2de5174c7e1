// The structure export: compares a program's record structures and table
// declarations with the server's catalogue and collects the statements that
// would bring the server in line (CREATE/ALTER STRUCTURE, CREATE TABLE,
// CREATE INDEX, ALTER TABLE). It collects only; running them is the caller's.
//
//   TSrvCatalogue cat(conn, "SUPPLY");             // the server's structures and tables
//   if (cat.ReadError() != 0) ...                  // the list could not be read whole (logged)
//   ExportContext ctx(conn, cat);
//   SetExportContext(&ctx);  SetExportMode(1);
//   for (const TObjCrtItem& c : SQLObjCreators()->Items()) c.creator(conn, c.module, 0, 0);
//   SetExportMode(0);  SetExportContext(nullptr);
//   ctx.structures.GetObjek("DKLSRCMD")->GetValue("alt");   // "ALTER STRUCTURE ..." or empty
//
// Each statement is a text parameter: "new" and "alt" of a structure's child
// of the structures tree (and "key", its key field), "new" and "alt" of a
// table's child of the tables tree, "new" of an index under the table's "I".
// Lines of the export's log go to "ExportObjSQL.txt" in the current folder
// and to the log-line hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbclient/nyrcat.h"
#include "foundation/fisa.h"
#include "foundation/shortstr.h"

// The server's catalogue as the export reads it: the structure names of
// _STRUCTURES, and per table asked for, whether a cursor on it opens. A table
// object made here has no table space and no index; a caller that knows them
// sets them with TTableDB before the export.
class TSrvCatalogue : public TCatalogue {
 public:
  TSrvCatalogue(std::int32_t conn, std::string_view name);
  TObjeList* MakeTableObj(std::string_view name) override;
  bool TestTable(std::string_view name) override;
  // 0 when the structure list was read whole; else the code of the failed read,
  // which the export's log also shows.
  std::int32_t ReadError() const { return error_; }

 private:
  std::int32_t conn_;
  std::int32_t error_ = 0;
};

// What a structure export needs: the connection and the catalogue.
struct ExportContext {
  ExportContext(std::int32_t conn, TCatalogue& cat) : conn(conn), cat(cat) {}
  std::int32_t conn;
  TCatalogue& cat;
  bool error = false;  // a permanent table without a table space, or a server description not read whole
  TObjeList structures{"STRUCTURES"};
  TObjeList tables{"TABLES"};
};

// The process-wide export state; all three start empty.
std::uint8_t ExportMode();
void SetExportMode(std::uint8_t mode);
ExportContext* CurrentExportContext();
void SetExportContext(ExportContext* ctx);
// Each declared table's name followed by ";".
const std::string& DeclaredTables();
void ClearDeclaredTables();

// The log-line hooks: the first receives each line (at most 255 characters),
// the second each line with the date and time in front. Empty: none.
void SetExportLogHooks(std::function<void(const std::string&)> line,
                       std::function<void(const std::string&)> stamped);

// Declares one server table of a structure for the running export: false at
// once unless the export mode is 1. keyExprs and indexNames pair up from
// element 1; element 0 is not used. The first three arguments are not used.
bool DeclareSystemTable(std::int32_t connection, std::int32_t mode, const ShortStr& module, const ShortStr& table,
                        const ShortStr& cluster, const FISA& structure, const std::vector<std::string>& keyExprs,
                        const std::vector<std::string>& indexNames, bool slave, bool temporary);

void ExportStructureSQL(ExportContext& ctx, const FISA& structure);
void ExportTableSQL(ExportContext& ctx, const std::string& table, const std::string& cluster,
                    const std::vector<std::string>& keyExprs, const std::vector<std::string>& indexNames, bool slave,
                    bool temporary, const std::string& structure);
void OutExportLine(ExportContext& ctx, const std::string& text);
// The same line for a catalogue outside an export.
void ExportLine(const TCatalogue& cat, const std::string& text);
