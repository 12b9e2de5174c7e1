// The SQL query of a data structure (project mode): the structure's «:FROM»
// statements give the query's sources, and each field declared after them one
// column. The type compiler drives it member by member:
//
//   SelcTYP(m, type, stmt);        // each plain statement of the body
//   SelcColumn(m, type, decl);     // each field, once the type has a FROM list
//   SelcFinish(m, type);           // after the walk: "Select" columns " from" sources
//
// The query is a value list (names, strings, punctuation) stored as the value
// list of the structure's select declaration (csd), its strings in code page
// 866. Faults of FROM statements are log lines ("Warning * SelcTYP.[type] ...");
// a text longer than a node block holds refuses the whole query.
#pragma once

#include "script/core/nodes.h"

// A plain statement of the body: a «:FROM ...» statement (a record section,
// which the parser has already hidden) adds to the FROM list; any other
// statement that is switched on is the expression of the pending field.
void SelcTYP(QYFRE* m, QYOPR* type, QYOPR* statement);
// True for a «:FROM ...» statement of a record body.
bool IsFromStatement(const QYOPR* statement);
// The column step: the pending field's column is written, decl becomes pending.
void SelcColumn(QYFRE* m, QYOPR* type, QYOPR* decl);
// The finishing step; a FROM list without any field gives a log line and no query.
void SelcFinish(QYFRE* m, QYOPR* type);
// Without a FROM list, in a program exporting for the web: the pending field's
// expression statement becomes its dsf, decl becomes pending.
void SelcExportLink(QYOPR* type, QYOPR* decl);
