// The application side's stand-in: command rows carried out against the demo data.
#include "server/aplside.h"

#include <charconv>

#include "server/sqlfold.h"
#include "server/writequeue.h"

namespace {

// Status ordinals the commands leave (domains STSORD, STSEPD, STSPRL).
constexpr int kOrderExported = 1;
constexpr int kInvoiceProcessed = 2;
constexpr int kPriceListSent = 2;

// The whole value must be a decimal number: "12" gives 12, while "12x", " 12", an overflow, an
// empty or a missing value give 0, which then goes into the where clause as the key.
std::int64_t KeyParam(std::string_view params, std::string_view name) {
  std::string v = CommandParam(params, name);
  std::int64_t k = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), k);
  return r.ec == std::errc() && r.ptr == v.data() + v.size() ? k : 0;
}

bool Carry(TSqlStore& store, const std::string& tag, const std::string& params, std::int32_t& err) {
  std::string t = FoldUpperUtf8(tag);
  if (t == "RESENDORD2")
    return store.Run("update LISTHEADORDBas set STSORD = ?, mEXPORD = datetime('now', 'localtime') where Kyy = ?",
                     {TSqlValue::MakeInt(kOrderExported), TSqlValue::MakeInt(KeyParam(params, "ORDKEY"))}, err);
  if (t == "GETINV2")
    return store.Run("update LISTHEADEPDBas set STSEPD = ? where Kyy = ?",
                     {TSqlValue::MakeInt(kInvoiceProcessed), TSqlValue::MakeInt(KeyParam(params, "INVKEY"))}, err);
  if (t == "GETPLLIST2" || t == "GETKLIENTS2")
    return store.Run(
        "update LISTHEADPRLBas set STSPRL = ?, mSND = datetime('now', 'localtime') where Kyy in "
        "(select SETPRL.pHEADPRL from LISTPRLBas as PRL join LISTSETPRLBas as SETPRL on PRL.pSETPRL = SETPRL.Kyy "
        "where PRL.pSELID = ?)",
        {TSqlValue::MakeInt(kPriceListSent), TSqlValue::MakeInt(KeyParam(params, "SELKEY"))}, err);
  return true;  // a command the stand-in does not know is only marked done
}

}  // namespace

// The "=" is part of what is compared, so ORDKEY does not match ORDKEY2=5. In "A=1;ordkey=12;" the
// second item gives "12". The first of two equal names wins, and a value cannot hold a semicolon.
std::string CommandParam(std::string_view params, std::string_view name) {
  std::string want = FoldUpperUtf8(name) + "=";
  std::size_t at = 0;
  while (at < params.size()) {
    std::size_t end = params.find(';', at);
    if (end == std::string_view::npos) end = params.size();
    std::string_view item = params.substr(at, end - at);
    if (FoldUpperUtf8(item.substr(0, want.size())) == want) return std::string(item.substr(want.size()));
    at = end + 1;
  }
  return {};
}

// Each row has its own transaction, so when one fails, those before it stay done and counted; the
// failed row stays unmarked and the rows after it are not reached.
bool RunApplicationCommands(TSqlStore& store, int& done, std::int32_t& err) {
  done = 0;
  std::vector<TSqlRow> rows;
  // A null WS counts as not done; without coalesce the comparison would be null and skip the row.
  if (!store.Run("select KYY, TAG, PARAM from DKLSRCMDd where coalesce(WS, '') <> '*' order by KYY", {}, err, &rows))
    return false;
  for (const TSqlRow& r : rows) {
    if (!store.Run("begin immediate", {}, err)) return false;  // waits its turn beside the sessions' writes
    bool ok = Carry(store, r[1].s, r[2].s, err) &&
              store.Run("update DKLSRCMDd set WS = '*' where KYY = ?", {r[0]}, err);
    // A separate code keeps a rollback from overwriting the err of the statement that failed.
    std::int32_t e = 0;
    store.Run(ok ? "commit" : "rollback", {}, e);
    if (!ok) return false;
    ++done;
  }
  return true;
}

bool RunApplicationRound(TSqlStore& store, TWriteQueue& writers, const void* owner, TRequestBound& bound, int& done,
                         std::int32_t& err) {
  // Set here too, since a refused turn returns before RunApplicationCommands can clear it.
  done = 0;
  if (!writers.Take(owner, bound, err)) return false;
  const bool ok = RunApplicationCommands(store, done, err);
  writers.Give(owner);
  return ok;
}
