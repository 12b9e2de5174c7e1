// Connecting the workstation to its database: the sign-in record REBOK, the
// routine that connects with it (with its field checks and the optional sign-in
// dialog), the closing of a connection, the one-row check, and the globals of
// the one connection every window works on.
//
//   REBOK r{};  r.dan.assign("TurvSQL");  r.sen.assign("TurvSQL(TCPIP)");  r.nen.assign("10.0.0.5:555");
//   r.tag.assign("Turv");  r.log.assign(login);  r.psw.assign(password);
//   std::int32_t h = 0, err = 0;
//   if (RegisterInDatabase(r, false, h, err)) ... DisconnectDatabase(h, err);
//
// Texts of the record are in code page 1251, as typed. The dialog is a seam
// (SetEnterDialog) that the window layer fills; without one a dialog counts as
// cancelled (9999993).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/fisa.h"
#include "foundation/pipes.h"
#include "workstation/rowtypes.h"

#pragma pack(push, 1)
// The sign-in record: login, password, database, server entry and computer, as
// the sign-in window fills it and the connection to the database uses it.
struct REBOK {
  char ws;
  RecStr<64> log, psw;
  RecStr<78> dan, sen, nen, tag;  // database, server entry, network name, clusters
  std::int32_t kod, err, hnd;
};
#pragma pack(pop)
static_assert(sizeof(REBOK) == 459);

// The connection every window works on (0 when none), and whether the sign-in
// opened it. Atomic: the database client's read loop reads them.
extern std::atomic<std::int32_t> CurrentConnection;
extern std::atomic<bool> Connected;

// Registers the REBOK descriptor (unit "OSETR", cluster "ZUV") on the first call.
void InitConnectTypes();
void DoneConnectTypes();
const FISA* RebokType();

// The dialog that edits the record before a connect; true when accepted.
using TEnterDialog = std::function<bool(REBOK&)>;
void SetEnterDialog(TEnterDialog dialog);
bool RunEnterDialog(REBOK& rec);
bool AskRebok(REBOK& rec);

// Field checks, in the order psw 200010, log 200009, nen 200008, sen 200007,
// dan 200006 (the last failing one wins); err is not cleared first.
bool CheckRebok(const REBOK& rec, std::int32_t& err);
// Connects with the record; with ask, the dialog edits it first (its password
// emptied): a cancelled dialog is 9999993, and with refuseReserved a reserved
// login it returns is 9999987, both before anything is sent. True when err is 0.
bool RegisterInDatabase(REBOK& rec, bool ask, std::int32_t& handle, std::int32_t& err, bool refuseReserved = false);
void RegHandleInClusters(std::string_view cluster, std::string_view database, std::int32_t handle);
// False at once for handle 0; on success handle 0 and err 0.
bool DisconnectDatabase(std::int32_t& handle, std::int32_t& err);
// A statement that had to meet one row met none (the row went meanwhile), or more than one.
inline constexpr std::int32_t kNoRow = 200000, kManyRows = 200001;
// 0 rows: kNoRow; more than one: kManyRows; exactly one clears err. True when err is 0.
bool CheckSingleRow(std::int32_t rows, std::int32_t& err);
// "name(transport)" gives the name and PronipOfName(transport); any other entry
// is a pipe name as a whole.
void SplitServerEntry(std::string_view entry, TPRONIP& transport, std::string& name);

// The remembered logins of the dialog: one a line, most recent first.
inline constexpr char kLogsListFile[] = "cmbLogin.txt";
// False with the system's code in err when the file exists but cannot be read
// whole; a missing file is an empty list.
bool LoadLogsList(const std::string& file, std::vector<std::string>& logins, std::uint32_t& err);
// The same for a list that is only shown: empty when it cannot be read.
std::vector<std::string> LoadLogsList(const std::string& file);
// Puts login first (dropping an equal entry) and rewrites the whole file
// through a temporary file; false with the system's code in err when the list
// could not be read or written (the file then stays as it was).
bool RememberLogin(const std::string& file, const std::string& login, std::uint32_t& err);
