// turvsqld's sessions whole: one client's requests in sequence against a
// session over a store of a few tables, each request answered before the next.
// An input is a list of 16-byte steps: the first byte picks a command, the
// others its numbers and texts, each number either the sane value (a handle
// the session gave, a length that fits the bytes sent), one of the extremes
// -2^63, -2^31, -1, 0, 2^31-1, 2^63-1, a value near the sane one, or raw bits.
// Every request must be answered with its own command (or, for a length that
// decides what bytes follow, end the session); a session that neither answers
// nor ends stops the run. The store is copied afresh for every input, and
// handles count from 1, so an input means the same every time.
// fuzz-deps: server
// fuzz-runs: 400
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/wire/huffman.h"
#include "dbclient/wire/protocol.h"
#include "server/catalog.h"
#include "server/netio.h"
#include "server/server.h"
#include "server/session.h"
#include "server/access.h"
#include "server/users.h"
#include "fuzz/entropic.h"

namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kMaxPayload = 1 << 16;
constexpr std::int64_t kExtremes[] = {INT64_MIN, INT32_MIN, -1, 0, INT32_MAX, INT64_MAX};

const char* const kSelects[] = {
    "select * from STOCK",
    "select ID, NAME, NOTE from STOCK where ID > ? order by NAME",
    "select S.*, G.NAME from STOCK as S, GOODS as G where S.ID = G.ID",
    "select * from GOODS order by PRICE",
    "select count(*) from STOCK",
    "select ID, 1 / (ID - 3) from STOCK",
    "delete from STOCK",
};
// Structures with their record sizes (0: the server's columns).
const struct {
  const char* text;
  std::int32_t size;
} kStructures[] = {
    {"{SUPPLY,ANY,0,0,0,[]}", 0},
    {"{SUPPLY,STOCK,4,272,1,[{ID,76,1,4,7,1,1}{NAME,67,5,256,9,0,2}{DD,68,261,4,26,0,3}{NOTE,87,265,8,31,0,4}]}", 272},
    {"{SUPPLY,GOODS,3,23,1,[{ID,76,1,4,7,1,1}{NAME,67,5,11,9,0,2}{PRICE,82,16,8,12,0,3}]}", 23},
    {"{SUPPLY,STOCK,2,25,1,[{ID,76,1,4,7,1,1}{NAME,67,5,21,9,0,2}]}", 25},
};
const char* const kTables[] = {"STOCK", "GOODS", "NOSUCH", "_COLUMNS"};
const char* const kSql[] = {
    "update STOCK set NAME = 'changed' where ID = 1",
    "insert into STOCK (ID, NAME, DD) values (99, 'new', '01.02.2024')",
    "update STOCK set NAME = 'elevenchars' where ID = 2",
    "delete from GOODS where ID = 3",
    "select 1",
    "update GOODS set PRICE = 9223372036854775807 * 2",
};
const char* const kParams[] = {"2", "'a'", "", "NULL, 2", "9223372036854775807", "#00FF"};
const char* const kFields[] = {"NOTE", "NAME", "ID", "NOSUCH"};
const char* const kTexts[] = {"IT", "", "\x8E\xAE"};

// The store and the server every input's session runs against.
struct World {
  std::string dir, data, pristine;
  TTurvServer srv;

  World() {
    char tmpl[] = "/dev/shm/turvsqld_session_fuzz_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    data = dir + "/data.db";
    pristine = dir + "/pristine.db";
    std::int32_t err = 0;
    {
      TSqlStore st;
      TUserStore users(st, 1);
      bool ok = st.Open(data, err) && users.AddUser("IVANOV", "secret", err) &&
                users.SetRole("IVANOV", kRoleAdmin, err) &&
                CreateDialectTable(st, "STOCK", "ID LONGINT PRIMARY KEY, NAME STRING(10), DD DATE, NOTE MEMO", err) &&
                st.Run("create table GOODS (ID integer primary key, NAME text, PRICE real)", {}, err);
      for (int i = 1; ok && i <= 5; ++i)
        ok = st.Run("insert into STOCK values (?, 'item' || ?, '2024-01-0' || ?, 'note')",
                    {TSqlValue::MakeInt(i), TSqlValue::MakeInt(i), TSqlValue::MakeInt(i)}, err) &&
             st.Run("insert into GOODS values (?, 'goods', ?)", {TSqlValue::MakeInt(i), TSqlValue::MakeReal(i * 1.5)},
                    err);
      if (!ok) std::abort();
    }
    TServerOptions o;
    o.dataFile = data;
    o.handleBase = 1;
    o.maxPayload = kMaxPayload;
    o.stopWaitMs = 0;
    o.hashIterations = 1;
    if (!srv.Start(o, err)) std::abort();
    std::filesystem::copy_file(data, pristine);
  }
  ~World() {
    srv.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // The store as it was before any input.
  void Reset() const {
    std::error_code ec;
    std::filesystem::remove(data + "-wal", ec);
    std::filesystem::remove(data + "-shm", ec);
    std::filesystem::copy_file(pristine, data, std::filesystem::copy_options::overwrite_existing);
  }
};

// One step's bytes; past its end every byte is 0xFF, the sane value.
class TStep {
 public:
  TStep(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  std::uint8_t Byte() { return at_ < n_ ? p_[at_++] : 0xFF; }
  // One of n choices; 0xFF is the first.
  std::size_t Pick(std::size_t n) {
    const std::uint8_t b = Byte();
    return b == 0xFF ? 0 : b % n;
  }
  std::int64_t Num(std::int64_t sane) {
    const std::uint8_t b = Byte();
    if (b < 6) return kExtremes[b];
    if (b < 12) return sane + (b - 8);  // sane - 2 .. sane + 3
    if (b == 12) return Byte();
    if (b == 13) {
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= std::uint32_t{Byte()} << (8 * k);
      return static_cast<std::int32_t>(v);
    }
    return sane;
  }
  std::int32_t Num32(std::int64_t sane) { return static_cast<std::int32_t>(Num(sane)); }

 private:
  const std::uint8_t* p_;
  std::size_t n_, at_ = 0;
};

// The client: builds each step's request, sends it, reads its whole reply and
// keeps the handles the replies give.
class TClient {
 public:
  explicit TClient(int fd) : fd_(fd) {}
  // One request; false when the session has ended.
  bool Step(TStep& s);

 private:
  struct Cursor {
    std::int32_t h, size;
  };
  template <typename T>
  static T Last(const std::vector<T>& v, T none) { return v.empty() ? none : v.back(); }
  std::int32_t Db(TStep& s) { return s.Num32(Last(dbs_, 0)); }
  std::int32_t Cur(TStep& s) { return s.Num32(curs_.empty() ? 0 : curs_.back().h); }
  std::int32_t Size() const { return curs_.empty() ? 0 : curs_.back().size; }
  std::int32_t Tab(TStep& s) { return s.Num32(tabs_.empty() ? 0 : tabs_.back().h); }
  std::int32_t TabSize() const { return tabs_.empty() ? 0 : tabs_.back().size; }
  std::int64_t Trans(TStep& s) { return s.Num(Last(trans_, std::int64_t{0})); }
  // A length for bytes: the session reads exactly what it announces, so the
  // bytes follow the length whenever the session can take them.
  static void Fit(std::int32_t len, std::string& bytes) {
    if (len >= 0 && static_cast<std::size_t>(len) <= kMaxPayload) bytes.resize(static_cast<std::size_t>(len), 'r');
  }
  // Sends rq and payload and reads the reply; false when the session ended.
  bool Ask(const RSVHDR& rq, const std::string& payload);

  int fd_;
  std::vector<std::int32_t> dbs_;
  std::vector<Cursor> curs_, tabs_;
  std::vector<std::int64_t> trans_;
  std::string state_;  // the last frame state the session saved
  RSVHDR rep_;
  std::string tail_;
};

bool TClient::Ask(const RSVHDR& rq, const std::string& payload) {
  std::string bytes = HeaderBytes(rq) + payload;
  std::int32_t err = 0;
  if (!WriteAll(fd_, bytes.data(), bytes.size(), err)) return false;
  if (rq.cmd == rcmAnswerDiscon) return false;
  if (rq.cmd == rcmClientLife || rq.cmd == rcmDisconnect) return true;
  const auto read = [&](std::int64_t n) {
    if (n < 0 || static_cast<std::uint64_t>(n) > kMaxPayload) return false;
    tail_.resize(static_cast<std::size_t>(n));
    if (n == 0 || ReadExact(fd_, tail_.data(), tail_.size(), err)) return true;
    if (err == SockErrCode(EAGAIN)) __builtin_trap();  // neither answered nor ended
    return false;
  };
  if (rq.cmd == rcmReadTab) return read(std::int64_t{rq.RecSize()} + 4);
  unsigned char h[kRsvHdrSize];
  if (!ReadExact(fd_, h, sizeof h, err)) {
    if (err == SockErrCode(EAGAIN)) __builtin_trap();
    return false;
  }
  if (!RsvDecode(h, sizeof h, rep_, err) || rep_.cmd != rq.cmd) __builtin_trap();  // a reply to another request
  std::int64_t n = 0;
  if (rq.cmd == rcmFetchCursor) n = rq.Length();
  if (rq.cmd == rcmSaveCursor) n = rq.DataLength();
  if (rq.cmd == rcmFisaCursor || rq.cmd == rcmReadKyBlob) n = rep_.Length();
  if (rq.cmd == rcmFrameCursor && (rep_.HasBlock() & 0xFF)) n = rep_.BlockLength();
  if (!read(n)) __builtin_trap();  // the session announced bytes it did not send
  return true;
}

bool TClient::Step(TStep& s) {
  RSVHDR rq;
  std::string p;
  std::int32_t len = 0;
  switch (s.Pick(30)) {
    case 0:
      // One database at a time: a second connection of the same session
      // would wait for the first one's locks as long as SQLite's busy time.
      if (!dbs_.empty()) return true;
      rq.cmd = rcmConnToDB;
      p = "v1,0,0,SUPPLY,IVANOV," + std::string(s.Pick(2) ? "wrong" : "secret") + ",";
      rq.Length() = len = s.Num32(static_cast<std::int64_t>(p.size()));
      Fit(len, p);
      if (!Ask(rq, p)) return false;
      if (rep_.hnd) dbs_.push_back(rep_.hnd);
      return true;
    case 1:
      rq.cmd = rcmDisConnDB, rq.hnd = Db(s);
      if (!Ask(rq, p)) return false;
      if (rep_.hnd == 0 && rep_.err == 0) std::erase(dbs_, rq.hnd);
      return true;
    case 2: {
      rq.cmd = rcmOpenCursor;
      const auto& st = kStructures[s.Pick(std::size(kStructures))];
      const std::string db = std::to_string(Db(s)), hw = std::to_string(s.Num(0));
      p = "v1," + db + ",?,\"" + kSelects[s.Pick(std::size(kSelects))] + "\"," + hw + "," + st.text;
      rq.Length() = len = s.Num32(static_cast<std::int64_t>(p.size()));
      Fit(len, p);
      if (!Ask(rq, p)) return false;
      if (rep_.hnd) curs_.push_back({rep_.hnd, st.size});
      return true;
    }
    case 3: rq.cmd = rcmCloseCursor, rq.CursorArg() = Cur(s); break;
    case 4:
      rq.cmd = rcmFetchCursor, rq.Cursor() = Cur(s), rq.FetchMode() = s.Num32(fetRel), rq.key = s.Num(1);
      rq.Length() = s.Num32(Size());
      break;
    case 5: rq.cmd = rcmCountCursor, rq.Cursor() = Cur(s); break;
    case 6: rq.cmd = rcmPosKeyCursor, rq.Cursor() = Cur(s), rq.key = s.Num(2); break;
    case 7:
      rq.cmd = rcmSearchOrderCursor, rq.Cursor() = Cur(s), rq.txt = kTexts[s.Pick(std::size(kTexts))];
      rq.SearchMode() = s.Num32(seacTopAll);
      break;
    case 8:
      rq.cmd = rcmParamsCursor, rq.Cursor() = Cur(s), p = kParams[s.Pick(std::size(kParams))];
      rq.Length() = len = s.Num32(static_cast<std::int64_t>(p.size()));
      Fit(len, p);
      break;
    case 9: rq.cmd = rcmRentgenCursor, rq.hnd = Cur(s); break;
    case 10: {
      rq.cmd = rcmFisaCursor, rq.CursorArg() = Cur(s);
      if (!Ask(rq, p)) return false;
      // The structure the session tells: its record size after "{db,name,fields,".
      std::size_t at = tail_.find('{');
      for (int k = 0; k < 3 && at != std::string::npos; ++k) at = tail_.find(',', at + 1);
      for (auto& c : curs_)
        if (c.h == rq.CursorArg() && at != std::string::npos) c.size = std::atoi(tail_.c_str() + at + 1);
      return true;
    }
    case 11: {
      rq.cmd = rcmSaveCursor, rq.Cursor() = Cur(s), rq.SaveKind() = s.Num32(s.Pick(2) ? cutNEW : cutUPD);
      std::string key(1, static_cast<char>(s.Byte()));
      std::string rec(static_cast<std::size_t>(Size()), '\0');
      if (!rec.empty()) rec[0] = static_cast<char>(s.Byte() % 8);  // the key
      if (rec.size() > 16) rec[4] = static_cast<char>(s.Byte());  // a name's length, maybe past its field
      rq.KeyLength() = s.Num32(0);
      Fit(rq.KeyLength(), key);
      rq.DataLength() = s.Num32(static_cast<std::int64_t>(rec.size()));
      Fit(rq.DataLength(), rec);
      rq.key = s.Num(0);
      p = (rq.KeyLength() >= 0 && static_cast<std::size_t>(rq.KeyLength()) <= kMaxPayload ? key : "") + rec;
      break;
    }
    case 12:
      rq.cmd = rcmReadKyBlob, rq.Cursor() = Cur(s), rq.txt = kFields[s.Pick(std::size(kFields))], rq.key = s.Num(1);
      break;
    case 13:
      rq.cmd = rcmUpdateKyBlob, rq.Cursor() = Cur(s), rq.txt = kFields[s.Pick(std::size(kFields))], rq.key = s.Num(1);
      p = std::string(s.Byte() % 40, 'b');
      rq.DataLength() = len = s.Num32(static_cast<std::int64_t>(p.size()));
      Fit(len, p);
      break;
    case 14: {
      rq.cmd = rcmOpenTableName;
      const auto& st = kStructures[s.Pick(std::size(kStructures))];
      const std::string db = std::to_string(Db(s));
      const std::string table = kTables[s.Pick(std::size(kTables))];
      const std::string hw = std::to_string(s.Num(0));
      p = "v1," + db + "," + table + "," + hw + "," + st.text;
      rq.Length() = len = s.Num32(static_cast<std::int64_t>(p.size()));
      Fit(len, p);
      if (!Ask(rq, p)) return false;
      if (rep_.hnd) tabs_.push_back({rep_.hnd, rep_.RecSize()});
      return true;
    }
    case 15: rq.cmd = rcmCloseTab, rq.hnd = Tab(s); break;
    case 16: rq.cmd = rcmCountTab, rq.hnd = Tab(s); break;
    case 17: rq.cmd = rcmReadTab, rq.hnd = Tab(s), rq.RecSize() = s.Num32(TabSize()), rq.RecNo() = s.Num32(1); break;
    case 18:
      rq.cmd = rcmAddRecTab, rq.hnd = Tab(s), p = std::string(static_cast<std::size_t>(TabSize()), '\0');
      rq.RecSize() = len = s.Num32(static_cast<std::int64_t>(p.size()));
      Fit(len, p);
      break;
    case 19: {
      rq.cmd = rcmAddBlockTab, rq.hnd = Tab(s), rq.RecSize() = s.Num32(TabSize());
      const std::string plain(static_cast<std::size_t>(TabSize()) * (s.Byte() % 4), '\0');
      if (!HuffCodeAppend(plain.data(), static_cast<std::int32_t>(plain.size()), p)) p.clear();
      rq.PlainLength() = s.Num32(static_cast<std::int64_t>(plain.size()));
      rq.BlockLength() = len = s.Num32(static_cast<std::int64_t>(p.size()));
      Fit(len, p);
      break;
    }
    case 20:
      rq.cmd = rcmBeginTransaction, rq.hnd = Db(s), rq.Anew() = s.Num32(0), rq.Window() = s.Num32(0);
      if (!Ask(rq, p)) return false;
      if (rep_.key) trans_.push_back(rep_.key);
      return true;
    case 21:
    case 22: {
      const bool commit = s.Pick(2) == 0;
      rq.cmd = commit ? rcmCommitTransaction : rcmRollbackTransaction, rq.hnd = Db(s), rq.key = Trans(s);
      rq.LowTrans() = static_cast<std::int32_t>(rq.key);
      break;
    }
    case 23:
      rq.cmd = rcmExecuteSQL, rq.hnd = Db(s), rq.key = Trans(s), p = kSql[s.Pick(std::size(kSql))];
      rq.DataLength() = len = s.Num32(static_cast<std::int64_t>(p.size()));
      Fit(len, p);
      break;
    case 24:
      rq.cmd = rcmSetTransaction, rq.hnd = Db(s), rq.key = Trans(s), rq.Apl() = s.Num32(1), rq.Dpl() = s.Num32(0);
      break;
    case 25: rq.cmd = rcmLastInsertKey, rq.hnd = Db(s), rq.key = Trans(s); break;
    case 26: {
      static constexpr std::int32_t kKinds[] = {frmcInit, frmcFill, frmcMove, frmcFram, frmcFrRs, frmcInor,
                                                frmcDone, frmcData, frmcHead, frmcFrdd, frmcFrRC, 11};
      rq.cmd = rcmFrameCursor, rq.Cursor() = Cur(s), rq.FrameOp() = s.Num32(kKinds[s.Pick(std::size(kKinds))]);
      rq.FrameRows() = s.Num32(3), rq.RowAccess() = s.Num32(1), rq.enm = s.Byte() % 11, rq.hnd = s.Num32(0);
      if (rq.FrameOp() == frmcFrRs) {
        p = state_;
        if (s.Pick(2) || p.empty()) {
          p.assign(24, '\0');
          const std::int32_t v[] = {s.Num32(1), s.Num32(3), s.Num32(0), s.Num32(Size())};
          for (int k = 0; k < 4; ++k)
            for (int b = 0; b < 4; ++b) p[4 * k + b] = static_cast<char>(static_cast<std::uint32_t>(v[k]) >> (8 * b));
          const std::int64_t pos = s.Num(1);
          for (int b = 0; b < 8; ++b) p[16 + b] = static_cast<char>(static_cast<std::uint64_t>(pos) >> (8 * b));
        }
        len = s.Num32(static_cast<std::int64_t>(p.size()));
        Fit(len, p);
        rq.SetFrame(s.Num32(1), len);  // +94 is the state's length
      } else {
        const std::int32_t n = s.Num32(1);
        rq.SetFrame(n, s.Num32(0));
      }
      if (!Ask(rq, p)) return false;
      if (rq.FrameOp() == frmcFram && !tail_.empty() && rep_.Length() == 24) {
        std::string plain(24, '\0');
        std::int32_t n = 24;
        if (HuffDecode(tail_.data(), static_cast<std::int32_t>(tail_.size()), plain.data(), n) && n == 24)
          state_ = plain;
      }
      return true;
    }
    case 27: rq.cmd = rcmClientLife; break;
    case 28: rq.cmd = rcmDisconnect; break;
    default: rq.cmd = s.Pick(2) ? rcmAnswerDiscon : s.Num32(rcmRegister); break;  // the end, or a command it does not know
  }
  return Ask(rq, p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return LowerRareFeatureThreshold(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  world.Reset();
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
  timeval wait{20, 0};  // far past any answer: a session that neither answers nor ends is a fault
  setsockopt(sv[1], SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  auto reg = std::make_shared<TRegistration>();
  reg->id = 1;
  reg->mainFd = sv[0];
  std::thread session([&] {
    TSession s(world.srv, reg);
    s.Run();
    shutdown(sv[0], SHUT_RDWR);
  });
  TClient client(sv[1]);
  for (std::size_t at = 0; at < size; at += kStep) {
    TStep step(data + at, std::min(kStep, size - at));
    if (!client.Step(step)) break;
  }
  shutdown(sv[1], SHUT_RDWR);
  session.join();
  close(sv[0]);
  close(sv[1]);
  return 0;
}
