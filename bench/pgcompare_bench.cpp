// Our client against PostgreSQL's libpq on loopback, in one run: rows per second
// of a full frame-wise fetch of a 1,000,000-row table through the flat routines
// (turvsqld in-process) against a libpq cursor fetched in frames of the same
// size, and the round trip of one small request against libpq's "SELECT 1".
// bench/pgcompare.sh installs PostgreSQL, starts a throwaway cluster and runs it:
//   pgcompare_bench "host=127.0.0.1 port=54329 dbname=bench user=bench" [rows] [frame]
// bench-deps: server dbclient pq
#include <postgresql/libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/lebytes.h"
#include "dbclient/zuv.h"
#include "dbclient/zuvscan.h"
#include "bench/goodsrows.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;
constexpr int kTrips = 2000;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool NoFields(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>&) {
  if (mode == 1) par.nStruct = ShortStr("-PGCOMPARE");
  return true;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "pgcompare: %s\n", what.c_str());
  std::exit(1);
}

// ---- our side: turvsqld in-process on 127.0.0.1, the flat routines

struct Ours {
  GoodsServer server;
  std::int32_t h = 0;

  explicit Ours(int rows) : server("pgcompare", "BENCH", rows, true, "BENCH", "bench") {
    if (server.failed) Fail(server.failed);
    ZuvNoProtocol = true;
    ZuvRegistryBlock = "VoskoBench" + std::to_string(getpid());
    if (!ZuvCreate("PGCOMPARE_cli", nullptr, false)) Fail("service");
    std::int32_t kod = 0, err = 0;
    h = ZuvConnToDB("SUPPLY", "BENCH", server.Address(), nepTcpIP, "BENCH", "bench", kod, err);
    if (!h) Fail("connect " + std::to_string(err));
  }
  ~Ours() { ZuvFree(); }

  // Opens the cursor and reads every row frame by frame; the rows seen.
  std::int64_t Scan(std::int32_t q) {
    std::int32_t err = 0;
    std::int32_t c = ZuvOpenCursor(h, err, "?select ID, NAME, PRICE from GOODS order by ID", 0, NoFields);
    FISA* f = ZuvFisaCursor(c, err);
    if (!c || !f) Fail("cursor " + std::to_string(err));
    ZuvFreeFisaCursor(f);
    std::int64_t rows = 0, sum = 0;
    const auto add = [&](const unsigned char* row) {
      ++rows;
      sum += GetI32(row);
    };
    if (!ZuvScanFrames(c, q, err, add)) Fail("frame " + std::to_string(err));
    if (sum <= 0) Fail("no rows");
    ZuvCloseCursor(c, err);
    return rows;
  }

  // Round trips of the count of a one-row cursor (command 26).
  void Trips(int k) {
    std::int32_t err = 0;
    if (!one) one = ZuvOpenCursor(h, err, "?select ID from GOODS where ID = 1", 0, NoFields);
    for (int i = 0; i < k; ++i)
      if (ZuvCountCursor(one, err) != 1) Fail("count " + std::to_string(err));
  }
  std::int32_t one = 0;
};

// ---- the peer: libpq on the cluster the script started

struct Peer {
  PGconn* pg;

  Peer(const char* conninfo, int rows) : pg(PQconnectdb(conninfo)) {
    if (PQstatus(pg) != CONNECTION_OK) Fail(PQerrorMessage(pg));
    Exec("create table goods (id integer primary key, name varchar(30), price double precision)");
    Exec("insert into goods select i, 'goods item ' || (i % 5000), i * 0.25 from generate_series(1, " +
         std::to_string(rows) + ") i");
    Exec("vacuum analyze goods");
  }
  ~Peer() { PQfinish(pg); }

  PGresult* Exec(const std::string& sql, ExecStatusType want = PGRES_COMMAND_OK) {
    PGresult* r = PQexec(pg, sql.c_str());
    if (PQresultStatus(r) != want) Fail(sql + ": " + PQerrorMessage(pg));
    if (want != PGRES_TUPLES_OK) PQclear(r);
    return want == PGRES_TUPLES_OK ? r : nullptr;
  }

  std::int64_t Scan(std::int32_t q) {
    Exec("begin");
    Exec("declare c no scroll cursor for select id, name, price from goods order by id");
    const std::string fetch = "fetch " + std::to_string(q) + " from c";
    std::int64_t rows = 0, sum = 0;
    for (;;) {
      PGresult* r = Exec(fetch, PGRES_TUPLES_OK);
      const int n = PQntuples(r);
      for (int i = 0; i < n; ++i) sum += std::atoi(PQgetvalue(r, i, 0));
      rows += n;
      PQclear(r);
      if (n < q) break;
    }
    Exec("close c");
    Exec("commit");
    if (sum <= 0) Fail("no rows");
    return rows;
  }

  void Trips(int k) {
    for (int i = 0; i < k; ++i) PQclear(Exec("select 1", PGRES_TUPLES_OK));
  }
};

// The best of kRuns: rows per second of a scan, microseconds of a round trip.
template <class Side>
std::pair<double, double> Measure(Side& s, std::int32_t q, int rows) {
  double rate = 0, trip = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    auto t0 = Clock::now();
    if (s.Scan(q) != rows) Fail("rows lost");
    rate = std::max(rate, rows / Seconds(t0));
    t0 = Clock::now();
    s.Trips(kTrips);
    trip = std::min(trip, Seconds(t0) / kTrips * 1e6);
  }
  return {rate, trip};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("usage: pgcompare_bench CONNINFO [rows] [frame]");
  const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const std::int32_t q = argc > 3 ? std::atoi(argv[3]) : 500;
  std::printf("loading %d rows into turvsqld and PostgreSQL ...\n", rows);
  Ours ours(rows);
  Peer peer(argv[1], rows);
  const auto [ourRate, ourTrip] = Measure(ours, q, rows);
  const auto [pgRate, pgTrip] = Measure(peer, q, rows);
  std::printf("\n%-44s %14s %14s %8s\n", "measure (best of 3)", "flat routines", "libpq", "ratio");
  std::printf("%-44s %14.0f %14.0f %8.2f\n", ("full fetch, frames of " + std::to_string(q) + " rows, rows/s").c_str(),
              ourRate, pgRate, ourRate / pgRate);
  std::printf("%-44s %14.1f %14.1f %8.2f\n", "small request round trip, us", ourTrip, pgTrip, pgTrip / ourTrip);
  std::printf("(ratio above 1: ours is faster)\n");
  return 0;
}
