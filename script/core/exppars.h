// The export-parser generator of the project mode: for a module that publishes
// record types with data aliases, a generated Wyx module (its export parser) is
// written from a text template, "parser.alias." + sub-name + module name +
// ".wyx" in the PARSER folder beside the sources' Wyx folder.
//
//   ExportPars(m);      // after the module was parsed, in a program with fprExPali
//
// The template is one file per program, kTemplateName in the current folder,
// written there from the built-in default when it is missing. Its tags (letter
// case free): «<@FIELD name>» a value; «<@RECORD name>» ... «</@RECORD>» items
// repeated per element; «<@IF name>» ... «</@IF>» items kept when the test
// answers; «<@COMMENT» ... «</@COMMENT>» dropped, nesting. A CR LF right after
// the ">" of a record, condition, closing or comment-closing tag is dropped.
//
// The unit also owns the buffered writer of a module's output file (the
// program's 4096-byte buffer and the module's second file handle fhe).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/core/datadesc.h"
#include "script/core/program.h"

inline constexpr std::string_view kTemplateName = "export.parser.call_alias.pattern.wyx";
inline constexpr std::size_t kBufOut = 4096;
// Record and condition tags nest at most this deep: the template is a file
// anyone may edit, and its output is made recursively.
inline constexpr std::size_t kMaxTemplateNest = 64;
// The largest template read.
inline constexpr std::int64_t kTemplateMax = 16 * 1024 * 1024;

// One item of a template: text (a slice of the template, no name), a field
// (kind 0 with a name), or a record (1) or condition (2) with its own items.
struct QYXIT {
  std::int32_t kind = 0;  // 0 text or field, 1 record, 2 condition
  std::int32_t start = 0, len = 0;  // the slice of the template a text item is
  std::string nam;  // the field, record or condition name
  std::vector<QYXIT> items;  // the items of a record or condition
};
// A block: plain (0), record (1) or condition (2), with its items.
struct QYXBL {
  std::int32_t kind = 0;  // 0 plain, 1 record, 2 condition
  std::string nam;  // the record or condition name
  std::vector<QYXIT> items;  // its items
};
// A text with its blocks, as the expression writer cuts it.
struct QYXTM {
  std::string text;  // the template's text
  std::vector<QYXBL> blocks;  // its blocks, in order
};

// The state of one generation.
struct TExportPars {
  std::string nam;  // output module name
  std::string way;  // output path
  QYFRE* sre = nullptr;  // the module being generated for
  std::string lop;  // the running record
  QYOPR* sru = nullptr;  // the structure type of the running record
  QYDDA* ali = nullptr;  // its SQL alias
};

// The source of a template's values: request 0 starts a record, 1 moves to its
// next element, 2 tests a condition, 3 gives a field's value; an empty answer
// means no element / false / nothing.
using ExportSource = std::function<void(std::int32_t request, std::string_view name, std::string& answer)>;

void ExportPars(QYFRE* m);
// Parses and keeps the program's template (hePars), writing the default file first
// when it is missing; a template that fails leaves the program without one.
void LoadExportTemplate(QYFRE* m);
bool ParseExportTemplate(QYXTM& t, const std::string& path);
bool ParseExportText(QYXTM& t, std::string text);
bool GenFromTemplate(const QYXTM& t, const std::string& path, const ExportSource& source);
void ExportParsField(TExportPars& s, std::int32_t request, std::string_view name, std::string& answer);
// The built-in template, CR LF after every line.
std::string DefaultExportTemplate();
// Frees the program's template and output buffer.
void DoneExportPRG(QYPRG* p);

// Buffered writer of the module's file fhe through the program's buffer.
void BufReset(QYFRE* m);
bool BufLine(QYFRE* m, std::string_view text);
bool BufFlush(QYFRE* m);
