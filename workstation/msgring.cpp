// The message ring; see msgring.h.
#include "workstation/msgring.h"

#include <string>

#include "dbclient/wire/sqldialect.h"
#include "dbclient/zuv.h"
#include "foundation/dates.h"
#include "foundation/retryclock.h"
#include "localdata/ubina.h"
#include "workstation/aplserv.h"

namespace {

// Keeps a fixed set of database rows as a ring of recent messages. WriteRingMessage and
// WriteRingMarker take the ring's lock, turn their text into an SQL literal and hand it to
// WriteSlot, which updates one row in a transaction of its own and moves the slot on. The owner
// sets db and n and stores the result of RebuildMessageRing in enabled beforehand; while enabled
// is false both writers return at once.
constexpr std::int32_t kRebuildAfter = 100000;
constexpr std::uint32_t kRebuildPauseMs = 2000;

std::string Lint(std::int32_t v) {
  std::string t;
  SqlFieldValue(&v, fbtLint, false, false, t);
  return t;
}

// Writes num and the literal mes into the current slot; on exactly one row
// the slot moves on (1 after n). True when the slot moved.
bool WriteSlot(MessageRingState& ring, std::int32_t num, const std::string& mes) {
  std::int32_t& db = *ring.db;
  std::int32_t err = 0, rows = 0;
  if (!BeginAplTransaction(db, err)) return false;
  const std::string sql =
      " UPDATE DKLSRMSGd set num=" + Lint(num) + ",mes=" + mes + " where kyy=" + Lint(ring.slot);
  if (!ZuvExecuteSQL(db, sql, err, rows)) {
    ZuvRollbackTransaction(db, err);
    return false;
  }
  const bool moved = rows == 1;
  if (moved) {
    // With n = 3, slot 2 gives 3 % 4 = 3, and slot 3 gives 4 % 4 = 0, which becomes 1 because the
    // keys start at 1.
    ring.slot = (ring.slot + 1) % (ring.n + 1);
    if (ring.slot == 0) ring.slot = 1;
  }
  ZuvCommitTransaction(db, err);
  return moved;
}

void Marker(MessageRingState& ring) {
  const std::string time = std::to_string(NowTimel().times());
  std::string mes;
  SqlFieldValue(&time, fbtLStr, false, false, mes);
  if (WriteSlot(ring, -1, mes)) ring.counter = 1;
}

}  // namespace

bool RebuildMessageRing(std::int32_t& db, std::int32_t n) {
  std::int32_t err = 0, rows = 0;
  if (!BeginAplTransaction(db, err)) return false;
  if (!ZuvExecuteSQL(db, " DELETE DKLSRMSGd", err, rows)) {
    ZuvRollbackTransaction(db, err);
    return false;
  }
  // The table's own warning would wait on the user inside the transaction,
  // which holds every other writer: it is shown once the transaction is over.
  const FISA* type = AplServType("DKLSRMSG");
  BDSK tmp;
  if (!TempTableUbnNyr(db, "DKLSRMSGt", type, static_cast<DSOPEL>(1u << doplNoErrMess), tmp)) {
    ZuvCommitTransaction(db, err);
    if (type) WarnTableNotOpen("DKLSRMSGt");
    return false;
  }
  if (BatchAddNyr(tmp, 0, 1000)) {
    DKLSRMSG blank{};
    blank.MES.assign(std::string(255, ' '));
    for (std::int32_t i = 1; i <= n; ++i) {
      blank.KYY = i;
      AddNyr(tmp, &blank);
    }
    BatchAddNyr(tmp, 1, 0);
  }
  const bool ok = ZuvExecuteSQL(db, " INSERT INTO DKLSRMSGd (kyy,num,mes) SELECT kyy,num,mes FROM DKLSRMSGt", err, rows);
  CloseUbnNyr(tmp);
  if (!ok) {
    ZuvRollbackTransaction(db, err);
    return false;
  }
  ZuvCommitTransaction(db, err);
  // A short count is committed as well, but the false result makes WriteRingMessage switch the
  // ring off.
  return rows == n;
}

void WriteRingMarker(MessageRingState& ring) {
  if (!ring.enabled) return;
  std::lock_guard<std::mutex> lock(ring.lock);
  Marker(ring);
}

void WriteRingMessage(MessageRingState& ring, const ShortStr& text) {
  if (!ring.enabled) return;
  std::lock_guard<std::mutex> lock(ring.lock);
  RecStr<255> mes{};
  mes.assign(text.view());
  std::string literal;
  SqlFieldValue(&mes, fbtStrn, false, false, literal);
  // A failed write keeps both the slot and the number, so the next message uses them again.
  if (WriteSlot(ring, ring.counter, literal)) ++ring.counter;
  // The counter starts at 1, so 99999 successful messages bring it to 100000. The lock stays held
  // through the pause and the rebuild, and other writers wait that long.
  if (ring.counter >= kRebuildAfter) {
    GetRetryClock()->SleepMs(kRebuildPauseMs);
    ring.enabled = RebuildMessageRing(*ring.db, ring.n);
    if (ring.enabled) Marker(ring);
    ring.counter = 1;
  }
}
