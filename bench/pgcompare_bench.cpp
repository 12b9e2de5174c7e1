// Our client against PostgreSQL's libpq on loopback, in one run, the sides
// taking turns: the time to open a cursor over a 1,000,000-row table and fetch
// its first frame of 40 rows (against DECLARE CURSOR and FETCH 40), the same
// with the cursor's count first, as a list window opens (against SELECT
// count(*) before them), the same while another such cursor is open and read
// no further than its first frame (against a second cursor of the
// transaction), rows per
// second of a full frame-wise fetch through the flat routines (turvsqld
// in-process) against a libpq cursor fetched in frames of the same size, and
// the round trip of one small request against libpq's "SELECT 1".
// bench/pgcompare.sh installs PostgreSQL, starts a throwaway cluster and runs it:
//   pgcompare_bench "host=127.0.0.1 port=54329 dbname=bench user=bench" [rows] [frame]
// bench-deps: server dbclient pq
#include <postgresql/libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/lebytes.h"
#include "dbclient/zuv.h"
#include "dbclient/zuvscan.h"
#include "bench/goodsrows.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr int kTrips = 2000;
constexpr int kFirstPage = 40;
constexpr const char* kSelect = "select ID, NAME, PRICE from GOODS order by ID";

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

  std::int32_t Open() {
    std::int32_t err = 0;
    std::int32_t c = ZuvOpenCursor(h, err, std::string("?") + kSelect, 0, NoFields);
    FISA* f = ZuvFisaCursor(c, err);
    if (!c || !f) Fail("cursor " + std::to_string(err));
    ZuvFreeFisaCursor(f);
    return c;
  }

  // Opens the cursor, counts it when asked (a list window does, for its
  // scroll bar) and reads its first frame of kFirstPage rows; the cursor stays open.
  std::int32_t FirstFrame(int counted) {
    std::int32_t c = Open(), err = 0, n = 0;
    if (counted && ZuvCountCursor(c, err) != counted) Fail("count " + std::to_string(err));
    if (!ZuvFrameInit(c, err, kFirstPage, n) || !ZuvFrameFill(c, err, 1)) Fail("frame " + std::to_string(err));
    const auto* head = static_cast<const unsigned char*>(ZuvFrameHead(c, err));
    if (!head || GetI32(head) != kFirstPage) Fail("first page");
    for (std::int32_t r = 1; r <= kFirstPage; ++r)
      if (GetI32(static_cast<const unsigned char*>(ZuvFrameData(c, err, r))) != r) Fail("first page row");
    ZuvFrameDone(c, err);
    return c;
  }
  void FirstPage(int counted = 0) {
    std::int32_t c = FirstFrame(counted), err = 0;
    ZuvCloseCursor(c, err);
  }
  // Seconds to the first page of a cursor opened while another over the
  // whole table is open and read no further than its first page.
  double PageBeside() {
    std::int32_t err = 0;
    std::int32_t half = FirstFrame(0);
    const auto t0 = Clock::now();
    FirstPage();
    const double s = Seconds(t0);
    ZuvCloseCursor(half, err);
    return s;
  }

  // Opens the cursor and reads every row frame by frame; the rows seen.
  std::int64_t Scan(std::int32_t q) {
    std::int32_t err = 0;
    std::int32_t c = Open();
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

  void FirstPage(int counted = 0) {
    if (counted) {
      PGresult* r = Exec("select count(*) from goods", PGRES_TUPLES_OK);
      if (std::atoi(PQgetvalue(r, 0, 0)) != counted) Fail("count");
      PQclear(r);
    }
    Exec("begin");
    Exec(std::string("declare c no scroll cursor for ") + kSelect);
    PGresult* r = Exec("fetch " + std::to_string(kFirstPage) + " from c", PGRES_TUPLES_OK);
    if (PQntuples(r) != kFirstPage || std::atoi(PQgetvalue(r, kFirstPage - 1, 0)) != kFirstPage) Fail("first page");
    PQclear(r);
    Exec("close c");
    Exec("commit");
  }

  double PageBeside() {
    Exec("begin");
    Exec(std::string("declare h no scroll cursor for ") + kSelect);
    PQclear(Exec("fetch " + std::to_string(kFirstPage) + " from h", PGRES_TUPLES_OK));
    const auto t0 = Clock::now();
    Exec(std::string("declare c no scroll cursor for ") + kSelect);
    PGresult* r = Exec("fetch " + std::to_string(kFirstPage) + " from c", PGRES_TUPLES_OK);
    if (PQntuples(r) != kFirstPage) Fail("first page beside");
    PQclear(r);
    Exec("close c");
    const double s = Seconds(t0);
    Exec("close h");
    Exec("commit");
    return s;
  }

  std::int64_t Scan(std::int32_t q) {
    Exec("begin");
    Exec(std::string("declare c no scroll cursor for ") + kSelect);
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

// Each measure of each side over kRuns runs, the sides taking turns so that a
// change of the machine's load falls on both: seconds to the first page, rows
// per second of a scan, microseconds of a round trip. They are told as the
// median and the spread (the least and the most), as the other figures are.
struct Figures {
  double firstOpen = 0;
  std::vector<double> page, counted, beside, rate, trip;
};

template <class Side>
void MeasureRun(Side& s, std::int32_t q, int rows, Figures& f) {
  auto t0 = Clock::now();
  s.FirstPage();
  f.page.push_back(Seconds(t0) * 1e3);
  t0 = Clock::now();
  s.FirstPage(rows);
  f.counted.push_back(Seconds(t0) * 1e3);
  f.beside.push_back(s.PageBeside() * 1e3);
  t0 = Clock::now();
  if (s.Scan(q) != rows) Fail("rows lost");
  f.rate.push_back(rows / Seconds(t0));
  t0 = Clock::now();
  s.Trips(kTrips);
  f.trip.push_back(Seconds(t0) / kTrips * 1e6);
}

// The median of the samples and their spread, as "median (least-most)".
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
std::string Told(const std::vector<double>& v, int decimals) {
  const auto [least, most] = std::minmax_element(v.begin(), v.end());
  char text[80];
  std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, Median(v), decimals, *least, decimals, *most);
  return text;
}
// One line of the table: the figures of both sides and the ratio of their
// medians, above 1 when ours is faster (more is faster when higher is).
void Line(const std::string& what, const std::vector<double>& ours, const std::vector<double>& peer, int decimals,
          bool higher = false) {
  const double ratio = higher ? Median(ours) / Median(peer) : Median(peer) / Median(ours);
  std::printf("%-44s %28s %28s %6.2f\n", what.c_str(), Told(ours, decimals).c_str(), Told(peer, decimals).c_str(),
              ratio);
}

// Resident memory of this process (with the in-process turvsqld) in MB.
double ResidentMB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("usage: pgcompare_bench CONNINFO [rows] [frame]");
  const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const std::int32_t q = argc > 3 ? std::atoi(argv[3]) : 500;
  std::printf("loading %d rows into turvsqld and PostgreSQL ...\n", rows);
  Ours ours(rows);
  Peer peer(argv[1], rows);
  // The first page of each side before anything else, and the memory ours
  // costs before any scan has grown the heap.
  Figures o, p;
  const double before = ResidentMB();
  auto t0 = Clock::now();
  ours.FirstPage();
  o.firstOpen = Seconds(t0);
  const double pageMB = ResidentMB() - before;
  t0 = Clock::now();
  peer.FirstPage();
  p.firstOpen = Seconds(t0);
  for (int run = 0; run < kRuns; ++run) {
    MeasureRun(ours, q, rows, o);
    MeasureRun(peer, q, rows, p);
  }
  std::printf("\n%-44s %28s %28s %6s\n", ("measure (median of " + std::to_string(kRuns) + ", least-most)").c_str(),
              "flat routines", "libpq", "ratio");
  Line("open and first frame of 40 rows, ms", o.page, p.page, 2);
  Line("  the same, first time in the process, ms", {o.firstOpen * 1e3}, {p.firstOpen * 1e3}, 2);
  Line("open, count and first frame of 40 rows, ms", o.counted, p.counted, 2);
  Line("the same beside a cursor read in part, ms", o.beside, p.beside, 2);
  Line("full fetch, frames of " + std::to_string(q) + " rows, rows/s", o.rate, p.rate, 0, true);
  Line("small request round trip, us", o.trip, p.trip, 1);
  std::printf("(ratio above 1: ours is faster)\n");
  std::printf("resident memory added by the first open and frame (turvsqld in this process): %.1f MB\n", pageMB);
  return 0;
}
