// The window database wrappers every window of the programs reaches the
// database with and the record type of the record editor's rows (the tool bar's image lists are
// filled by AddImageBmp of toolkit/core/namedbmp.h).
//
// Each wrapper takes an optional window: with one, the call goes through the
// window's own wrappers (tagged with its engine window number; a cursor that
// does not open shows the window's warning); without, straight to the
// service or the record access, silently.
//
//   if (!SelectNyrX(form, conn, "select ID, NAME from GOODS", dat, 0)) return;
//   std::int32_t err = 0, rows = 0;
//   if (BegTransX(form, conn, 0, err) && ExecSqlX(form, conn, sql, err, rows)) CommitX(form, conn, err);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct BDSK;
struct FISA;
class TWForm;

bool SelectNyrX(TWForm* w, std::int32_t conn, const std::string& select, BDSK& dat, std::uint8_t opts);
// The transaction's number; 0 when it did not begin.
std::int64_t BegTransX(TWForm* w, std::int32_t conn, std::uint8_t autoCommit, std::int32_t& err);
bool CommitX(TWForm* w, std::int32_t conn, std::int32_t& err);
void RollbackX(TWForm* w, std::int32_t conn, std::int32_t& err);
bool SetTransX(TWForm* w, std::int32_t conn, std::uint32_t apl, std::uint32_t dpl, std::int32_t& err);
bool ExecSqlX(TWForm* w, std::int32_t conn, const std::string& sql, std::int32_t& err, std::int32_t& rows);
std::int64_t LastInsKeyX(TWForm* w, std::int32_t conn, std::int32_t& err);
// The box of a statement the server refused (or that changed no row): the
// statement and the text of the public error code, under caption.
void WarnStatementFailed(const std::string& sql, std::int32_t pubErr, const std::string& caption);
// One write the user asked for (an editor's UPDATE or INSERT, a grid's DELETE)
// in a transaction of its own. The statement must run and change a row; `ran`,
// when given, then runs inside the transaction and may ask for a roll-back
// (false), which is no failure. A refused statement, one that changed no row
// (another session deleted or changed the record meanwhile), and a failed
// begin or commit are rolled back and shown with the statement under caption;
// false then.
bool WriteRowX(TWForm* w, std::int32_t conn, const std::string& sql, const std::string& caption,
               const std::function<bool()>& ran = {});

// One row of the record editor: a field of the edited record ("EDIFIELD",
// 1039 bytes). DAT holds the pointer registry's id of the grid's column.
const FISA& EdiFieldFisa();
// Registers EDIFIELD with the structure registry, once.
void RegisterEdiField();
