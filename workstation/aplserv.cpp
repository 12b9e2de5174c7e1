// Command rows for the application side; see aplserv.h.
#include "workstation/aplserv.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dbclient/wire/protocol.h"
#include "dbclient/wire/sqldialect.h"
#include "dbclient/zuv.h"
#include "foundation/cp1251.h"
#include "foundation/retryclock.h"
#include "foundation/strings.h"
#include "localdata/blktab.h"
#include "localdata/filelc.h"
#include "localdata/recutil.h"
#include "localdata/ubina.h"
#include "workstation/sqlobjs.h"
#include "workstation/strexport.h"
#include "workstation/wstexts.h"

namespace {

// Sends commands to the application side as rows of a shared table and, on request, polls a row
// until its first byte is '*' or the reads run out; then the row is deleted. Inserts and deletes
// each run in a transaction opened by BeginAplTransaction, while every poll opens its own cursor.
// The code also describes four record types field by field. InitAplServ builds and registers them
// and must run before AplServType or the table creator can find one; gMu guards the descriptor map
// and the user count.
constexpr char kSetTransaction[] = " CALL SET_TRANSACTION(NoSQLTime+)";
constexpr std::uint32_t kReadPauseMs = 500;

// A field of an application-server record type: name, type, length and kind.
struct TypeField {
  const char* name;
  FINBAT type;
  // Bytes taken in the packed row; a string includes its length byte, so RecStr<16> is 17.
  std::uint16_t len;
  LOGBAT kind;
};

// The head every table of the application side starts with.
#define APL_HEAD {"WS", fbtChar, 1, lbtNONE}, {"KYY", fbtLint, 4, lbtKEY}, {"QRL", fbtLint, 4, lbtREL}

// Order and lengths must follow the packed struct DKLSRCMD: 1 + 4 + 4 + 17 + 17 + 256 + 1 + 4 =
// 304 bytes.
const TypeField kCmd[] = {APL_HEAD,
                          {"SRV", fbtStrn, 17, lbtNONE},
                          {"TAG", fbtStrn, 17, lbtNONE},
                          {"PARAM", fbtStrn, 256, lbtNONE},
                          {"WAIT", fbtBool, 1, lbtNONE},
                          {"MOM", fbtDaTi, 4, lbtNONE}};
const TypeField kMsg[] = {APL_HEAD, {"NUM", fbtLint, 4, lbtNONE}, {"MES", fbtStrn, 256, lbtNONE}};
const TypeField kThr[] = {
    APL_HEAD, {"IDE", fbtLint, 4, lbtNONE}, {"CAP", fbtStrn, 33, lbtNONE}, {"MOM", fbtDaTi, 4, lbtNONE}};
const TypeField kSig[] = {
    APL_HEAD, {"TAG", fbtStrn, 17, lbtNONE}, {"CNT", fbtLint, 4, lbtNONE}, {"PARAM", fbtStrn, 256, lbtNONE}};

#undef APL_HEAD

// A record type of the application server with its fields and caption.
struct TypeReg {
  const char* name;
  const TypeField* fields;
  std::size_t count;
  std::string_view caption;
};

const TypeReg kTypes[] = {
    {"DKLSRCMD", kCmd, std::size(kCmd), cp1251::kText<"Таблица для передачи команд">},
    {"DKLSRMSG", kMsg, std::size(kMsg), cp1251::kText<"Таблица для обмена сообщениями">},
    {"KLTHRLST", kThr, std::size(kThr), cp1251::kText<"Список потоков прикладного сервера">},
    {"DKLSRSIG", kSig, std::size(kSig), cp1251::kText<"Таблица для передачи сигналов">},
};

std::mutex gMu;
// Entries are never erased, so a descriptor's address outlives the lock; std::less<> allows lookup
// by string_view.
std::map<std::string, std::unique_ptr<FISA>, std::less<>> gTypes;
int gUsers = 0;

// Dereferences what AplServType returns, so the types must be built first. That lookup locks gMu,
// so the creator must not be called with gMu held.
bool DeclareAplServTables(std::int32_t connection, const ShortStr& module, std::int32_t mode, std::uint8_t) {
  struct Decl {
    const char* table;
    const char* type;
    // Parallel lists: the n-th key expression goes with the n-th name, as "srv+kyy" with "SKY".
    std::vector<std::string> keys, names;
    const char* cluster;
    bool temporary;
  };
  const Decl decls[] = {
      {"KLTHRLSTd", "KLTHRLST", {""}, {""}, "[SYSTEM2]", false},
      {"DKLSRMSGd", "DKLSRMSG", {"", "num"}, {"", "NUM"}, "[SYSTEM2]", false},
      {"DKLSRMSGt", "DKLSRMSG", {""}, {""}, "[]", true},
      {"DKLSRCMDd", "DKLSRCMD", {"", "srv", "srv+kyy"}, {"", "SRV", "SKY"}, "[SYSTEM2]", false},
      {"DKLSRSIGd", "DKLSRSIG", {""}, {""}, "[SYSTEM2]", false},
  };
  bool ok = false;
  for (const Decl& d : decls)
    ok = DeclareSystemTable(connection, mode, module, d.table, d.cluster, *AplServType(d.type), d.keys, d.names,
                            false, d.temporary);
  return ok;
}

void Literal(const void* value, FINBAT type, std::string& out) {
  std::string t;
  SqlFieldValue(value, type, false, false, t);
  out += t;
}

// Reads the command row as the server holds it now: a cursor of its own each
// time, so that no kept copy answers. 0 when it could not be read.
char CommandState(std::int32_t db, const std::string& key, bool& opened) {
  BDSK dat;
  char ws = 0;
  opened = SelectUbnNyr(db, SqlCommandRow(), dat, 0);
  if (!opened) return ws;
  std::vector<std::uint8_t> row(dat.jes->rz);
  opened = SetParamsUbnNyr(dat, key);
  // WS is the first byte of the row. When no row is read ws stays 0 but opened stays true, so the
  // caller goes on polling; only a failed open or bind ends the loop.
  if (opened && InpRecBlk(1, dat, row.data())) ws = static_cast<char>(row[0]);
  CloseUbnNyr(dat);
  return ws;
}

// Reads the command row up to 2 x timeout times until it is marked done.
std::uint8_t WaitForCommand(std::int32_t& db, std::int32_t key, std::int32_t timeout) {
  std::uint8_t result = cmdTimedOut;
  const std::string param = std::to_string(key);
  bool opened = true;
  // A timeout of 4 gives at most 8 reads, each followed by a 500 ms pause: about 4 seconds.
  for (std::int32_t i = 0; i < 2 * timeout && opened; ++i) {
    if (CommandState(db, param, opened) == '*') {
      DeleteServerCommand(db, key);
      result = cmdDone;
      break;
    }
    if (opened) GetRetryClock()->SleepMs(kReadPauseMs);
  }
  // A failed read also leaves the loop with cmdTimedOut, so the row is withdrawn then too.
  if (result == cmdTimedOut) DeleteServerCommand(db, key);
  return result;
}

}  // namespace

void InitAplServ() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gUsers++ > 0) return;
  // The map survives DoneAplServ, so a later first user registers the same descriptors again
  // instead of building new ones.
  if (gTypes.empty()) {
    for (const TypeReg& r : kTypes) {
      auto x = std::make_unique<FISA>();
      x->tit = r.name;
      for (std::size_t i = 0; i < r.count; ++i)
        AppendRecordField(*x, r.fields[i].name, r.fields[i].type, r.fields[i].len, r.fields[i].kind);
      FixRecordKey(*x);
      gTypes.emplace(r.name, std::move(x));
    }
  }
  for (const TypeReg& r : kTypes) RegisterStructure(gTypes.at(r.name).get(), r.name, "AplServ", "SYS2", r.caption);
  RegSQLObjCreator(DeclareAplServTables, "APLSERV");
}

// The descriptors stay: the registry keeps their addresses.
void DoneAplServ() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gUsers > 0) --gUsers;
}

const FISA* AplServType(std::string_view name) {
  std::lock_guard<std::mutex> lock(gMu);
  auto it = gTypes.find(name);
  return it == gTypes.end() ? nullptr : it->second.get();
}

void AddCmdParam(ShortStr& params, std::int32_t maxLen, const ShortStr& name, const ShortStr& value) {
  params += UpStrS(name.view()).view();
  params += '=';
  params += value.view();
  params += ';';
  // The cut may fall inside the new parameter: "A=1;" plus bb=xyz at maxLen 6 leaves "A=1;BB". A
  // negative maxLen means no cut.
  if (maxLen >= 0) params.resize(static_cast<std::size_t>(maxLen));
}

bool BeginAplTransaction(std::int32_t db, std::int32_t& err) {
  std::int32_t rows = 0, ignored = 0;
  if (ZuvBeginTransaction(db, true, err) == 0) return false;
  if (ZuvSetTransaction(db, SetBit(ataNoReplic), 0, err) && ZuvExecuteSQL(db, kSetTransaction, err, rows)) return true;
  // The rollback's own code goes to ignored, so err still tells which step failed.
  ZuvRollbackTransaction(db, ignored);
  return false;
}

std::uint8_t PutServerCommand(std::int32_t& db, const ShortStr& group, const ShortStr& command,
                              const ShortStr& params, std::int32_t timeout) {
  std::uint8_t result = cmdNotInserted;
  std::int64_t key = 0;
  const bool wait = timeout > 0;
  std::int32_t err = 0, rows = 0, ignored = 0;
  if (!BeginAplTransaction(db, err)) return result;
  // The fixed lengths cut the texts here: 16 characters for command and group, 255 for the
  // parameters.
  RecStr<16> tag{}, srv{};
  RecStr<255> param{};
  tag.assign(command.view());
  srv.assign(group.view());
  param.assign(params.view());
  const RecBool waitFlag = wait;
  BZDATIM mom = 0;
  NowMoment(mom);
  std::string sql = " INSERT INTO DKLSRCMDd (tag,param,wait,mom,srv) VALUES (";
  Literal(&tag, fbtStrn, sql);
  sql += ',';
  Literal(&param, fbtStrn, sql);
  sql += ',';
  Literal(&waitFlag, fbtBool, sql);
  sql += ',';
  Literal(&mom, fbtDaTi, sql);
  sql += ',';
  Literal(&srv, fbtStrn, sql);
  sql += ')';
  if (!ZuvExecuteSQL(db, sql, err, rows)) {
    ZuvRollbackTransaction(db, ignored);
    return result;
  }
  key = ZuvLastInsertKey(db, err);
  // Unless exactly one row was reported the result stays cmdNotInserted, which also skips the wait
  // below.
  if (rows == 1) result = cmdDone;
  ZuvCommitTransaction(db, err);
  // Waiting comes after the commit: the application side works on the row from outside this
  // transaction, and the delete that ends the wait begins a transaction of its own.
  if (result == cmdDone && wait) result = WaitForCommand(db, static_cast<std::int32_t>(key), timeout);
  return result;
}

std::uint8_t SendServerCommand(std::int32_t& db, const ShortStr& group, const ShortStr& command,
                               const ShortStr& params, bool wait) {
  // 30 allows up to 60 reads, about 30 seconds of pauses.
  return PutServerCommand(db, group, command, params, wait ? 30 : 0);
}

void DeleteServerCommand(std::int32_t& db, std::int32_t key) {
  std::int32_t err = 0, rows = 0;
  if (!BeginAplTransaction(db, err)) return;
  std::string sql = " DELETE DKLSRCMDd where kyy=";
  Literal(&key, fbtLint, sql);
  // Both branches close the transaction, so the connection is free for the next begin.
  if (ZuvExecuteSQL(db, sql, err, rows))
    ZuvCommitTransaction(db, err);
  else
    ZuvRollbackTransaction(db, err);
}
