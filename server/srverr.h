// The server's error codes, as replies carry them at +98 (0 = none). The client
// shows them shifted by 1000000 with the texts of its error table.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kErrUnknownUser = 101;    // unknown (unregistered) user
inline constexpr std::int32_t kErrWrongPassword = 102;  // wrong password
inline constexpr std::int32_t kErrNoDbHandle = 104;     // no open database for the handle
inline constexpr std::int32_t kErrNoHandle = 126;       // no open cursor or table for the handle
inline constexpr std::int32_t kErrRolledBack = 153;     // the transaction was rolled back (SQLite ended it)
inline constexpr std::int32_t kErrNotOpen = 127;        // the cursor's data are not open (for changes)
inline constexpr std::int32_t kErrRecordSize = 131;     // record size differs from the structure's
inline constexpr std::int32_t kErrTooLong = 114;        // a value does not fit its column as the catalogue declares it
inline constexpr std::int32_t kErrMemoName = 202;       // no such memo or blob field
inline constexpr std::int32_t kErrMemoType = 203;       // the field is no memo or blob
inline constexpr std::int32_t kErrMemoSource = 206;     // the memo field's table is not at hand
inline constexpr std::int32_t kErrMemoRead = 207;       // the memo or blob could not be read
inline constexpr std::int32_t kErrMemoWrite = 209;      // the memo or blob could not be stored
inline constexpr std::int32_t kErrConnRetry = 262;      // connect again later
inline constexpr std::int32_t kErrStore = 300;          // the store failed ("unknown error")
inline constexpr std::int32_t kErrSyntax = 335;         // syntax error
inline constexpr std::int32_t kErrNoRecord = 336;       // no record with that number or key
inline constexpr std::int32_t kErrUnknownDb = 561;      // unknown database
inline constexpr std::int32_t kErrNoPrimaryKey = 572;   // no primary key
// A request past one of the server's bounds answers with the system's number
// for it (foundation/syserr.h), shown shifted like every server code.
inline constexpr std::int32_t kErrServerStopping = 2;   // the server stops: "the server does not work"
inline constexpr std::int32_t kErrTooManyOpen = 4;      // EMFILE: the client's cursors or databases are at the cap
inline constexpr std::int32_t kErrNoMemory = 8;         // ENOMEM: a value or a cursor's rows past the memory bound
inline constexpr std::int32_t kErrClientGone = 10054;   // ECONNRESET: the client went away mid-statement
inline constexpr std::int32_t kErrTimedOut = 10060;     // ETIMEDOUT: the request ran past its time bound
// A sync of the log that failed: the commits it should have put on disk are
// told so with the number of a write fault, and from then on every write is
// refused before it runs with the number of a medium that takes no writes,
// until the server starts again (server/commitsync.h).
inline constexpr std::int32_t kErrLogNotOnDisk = 29;    // the commit's log could not be put on disk
inline constexpr std::int32_t kErrWritesStopped = 19;   // a sync of the log failed: no write until a restart
// A write the disk had no room for: the statement fails with it, and a
// transaction it was in ends with it in place of 153 (server/sessionsql.cpp).
inline constexpr std::int32_t kErrStoreFull = 39;       // the store's disk is full
inline constexpr std::int32_t kErrUserExists = 105;     // a user of that login exists already
inline constexpr std::int32_t kErrNoSuchUser = 200;     // ALTER USER of a login that has no user
