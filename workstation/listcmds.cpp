// The list routines of the supplier's windows; see listcmds.h.
#include "workstation/listcmds.h"

#include <algorithm>
#include <string_view>

#include "dbclient/wire/protocol.h"
#include "dbclient/wire/sqldialect.h"
#include "dbclient/zuv.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/lebytes.h"
#include "localdata/expconv.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "workstation/aplserv.h"
#include "workstation/connect.h"
#include "workstation/dblog.h"
#include "workstation/wstexts.h"

namespace {

constexpr std::int32_t kNoConnection = 9999994;
constexpr std::int32_t kRecordNotRead = 9999988;


// The columns of sSETSEL by kind, in record order within each kind.
struct BoolCol { const char* name; bool sSETSEL::*m; };
// An integer column of the selection settings.
struct IntCol { const char* name; std::int32_t sSETSEL::*m; };
// A byte column of the selection settings.
struct ByteCol { const char* name; std::uint8_t sSETSEL::*m; };
// A set column of the selection settings.
struct SetCol { const char* name; std::uint32_t sSETSEL::*m; };
// A text column of the selection settings with its length.
struct TextCol { const char* name; std::string sSETSEL::*m; std::size_t len; };

const BoolCol kBools[] = {{"ySEL", &sSETSEL::ySEL}, {"yGENWAY", &sSETSEL::yGENWAY}, {"yPRL", &sSETSEL::yPRL},
                          {"yFLS", &sSETSEL::yFLS}, {"yORD", &sSETSEL::yORD},       {"yINV", &sSETSEL::yINV},
                          {"yTWO", &sSETSEL::yTWO}, {"yREF", &sSETSEL::yREF}};
const IntCol kInts[] = {{"pSELID", &sSETSEL::pSELID}, {"SERNUM", &sSETSEL::SERNUM}};
const ByteCol kBytes[] = {{"SRCPRL", &sSETSEL::SRCPRL}, {"SETUPD", &sSETSEL::SETUPD}};
const SetCol kSets[] = {{"SetPRL", &sSETSEL::SetPRL}, {"SetCLT", &sSETSEL::SetCLT}, {"SETFLI", &sSETSEL::SETFLI},
                        {"SETFLR", &sSETSEL::SETFLR}};
const TextCol kTexts[] = {
    {"SELNamTT", &sSETSEL::SELNamTT, 128},    {"SELNamUL", &sSETSEL::SELNamUL, 128},
    {"GENWAY", &sSETSEL::GENWAY, 255},        {"WAYSRCPRL", &sSETSEL::WAYSRCPRL, 255},
    {"MSKPRL", &sSETSEL::MSKPRL, 32},         {"WAYSRCFLS", &sSETSEL::WAYSRCFLS, 255},
    {"FLNFLS", &sSETSEL::FLNFLS, 32},         {"WAYSRCFLO", &sSETSEL::WAYSRCFLO, 255},
    {"MSKFLO", &sSETSEL::MSKFLO, 32},         {"WAYSRCFLIH", &sSETSEL::WAYSRCFLIH, 255},
    {"MSKFLIH", &sSETSEL::MSKFLIH, 32},       {"WAYSRCFLIB", &sSETSEL::WAYSRCFLIB, 255},
    {"MSKFLIB", &sSETSEL::MSKFLIB, 32},       {"WAYSRCFLIE", &sSETSEL::WAYSRCFLIE, 255},
    {"WAYSRCFLID", &sSETSEL::WAYSRCFLID, 255}, {"WAYSRCFLR", &sSETSEL::WAYSRCFLR, 255},
    {"MSKFLR", &sSETSEL::MSKFLR, 32},         {"WAYSRCFLRE", &sSETSEL::WAYSRCFLRE, 255},
    {"WAYSRCFLRD", &sSETSEL::WAYSRCFLRD, 255}};
// The blobs, in the order they are read.
const TextCol kBlobs[] = {{"SETORD", &sSETSEL::SETORD, 0},       {"SETFLS", &sSETSEL::SETFLS, 0},
                          {"SETONEPRL", &sSETSEL::SETONEPRL, 0}, {"SETMULPRL", &sSETSEL::SETMULPRL, 0},
                          {"SETINVH", &sSETSEL::SETINVH, 0},     {"SETINVB", &sSETSEL::SETINVB, 0},
                          {"SETREF", &sSETSEL::SETREF, 0}};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

const FIPRA* Column(const FISA& x, std::string_view name) {
  for (const FIPRA& f : x.paf)
    if (SameName(f.tit, name)) return &f;
  return nullptr;
}

// A whole-number column of up to 8 bytes, little-endian; signed for the signed types.
std::int64_t IntAt(const std::uint8_t* row, const FIPRA* f) {
  if (!f || f->lenf == 0) return 0;
  const int n = std::min<int>(f->lenf, 8);
  std::uint64_t v = GetUN(row + f->ofset - 1, n);
  if ((f->tfbs == fbtLint || f->tfbs == fbtSint || f->tfbs == fbtIntr) && n < 8 && (v >> (8 * n - 1)) & 1)
    v |= ~std::uint64_t{0} << (8 * n);
  return static_cast<std::int64_t>(v);
}

// A string column in 1251, cut to len.
std::string TextAt(const std::uint8_t* row, const FIPRA* f, std::size_t len) {
  if (!f || f->tfbs != fbtStrn || f->lenf == 0) return {};
  const std::uint8_t* p = row + f->ofset - 1;
  const std::size_t n = std::min<std::size_t>(p[0], f->lenf - 1u);
  std::string s = Cp866ToWin1251(std::string_view(reinterpret_cast<const char*>(p + 1), n));
  if (s.size() > len) s.resize(len);
  return s;
}

void CopyRow(const std::uint8_t* row, const FISA& x, sSETSEL& rec) {
  for (const BoolCol& c : kBools) rec.*c.m = IntAt(row, Column(x, c.name)) != 0;
  for (const IntCol& c : kInts) rec.*c.m = static_cast<std::int32_t>(IntAt(row, Column(x, c.name)));
  for (const ByteCol& c : kBytes) rec.*c.m = static_cast<std::uint8_t>(IntAt(row, Column(x, c.name)));
  for (const SetCol& c : kSets) rec.*c.m = static_cast<std::uint32_t>(IntAt(row, Column(x, c.name)));
  rec.CRCFLS = IntAt(row, Column(x, "CRCFLS"));
  for (const TextCol& c : kTexts) rec.*c.m = TextAt(row, Column(x, c.name), c.len);
}

// Reads the blobs in their order; the first failure stops the reads.
bool ReadBlobs(BDSK& dat, std::int64_t key, sSETSEL& rec, std::int32_t& err) {
  for (const TextCol& c : kBlobs) {
    void* data = nullptr;
    std::int32_t size = 0, e = 0;
    if (!ReadKyBlobUbn(dat, c.name, data, size, e, key)) {
      err = e ? PubErrorCode(e) : kRecordNotRead;
      return false;
    }
    (rec.*c.m).assign(static_cast<const char*>(data), data ? static_cast<std::size_t>(size) : 0);
    FreeKyBlobUbn(data, size);
  }
  return true;
}

void LogError(std::int32_t err, std::uint8_t level, const char* where) {
  WriteDbLog("Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(err), level, where);
}

// One statement of a transaction; a step that needs a row fails when it changed none.
struct Step {
  std::string sql;
  bool needsRow;
};

// The steps in one transaction without autocommit, {ataNotLockOnRead} /
// {ataLockingTables}: committed when all succeeded, else rolled back with the
// failing step's code in err (kNoRow for a step that found no row: the record
// went meanwhile).
bool RunInTransaction(std::int32_t db, std::initializer_list<Step> steps, std::int32_t& err) {
  std::int32_t e = 0, rows = 0, ignored = 0;
  bool ok = ZuvBeginTransaction(db, false, e) != 0 &&
            ZuvSetTransaction(db, SetBit(ataNotLockOnRead), SetBit(ataLockingTables), e);
  for (auto s = steps.begin(); ok && s != steps.end(); ++s)
    ok = ZuvExecuteSQL(db, s->sql, e, rows) && (rows != 0 || !s->needsRow);
  if (ok) ok = ZuvCommitTransaction(db, e);
  if (!ok) {
    ZuvRollbackTransaction(db, ignored);
    err = e ? PubErrorCode(e) : kNoRow;
  }
  return ok;
}

std::string Lint(std::int32_t v) {
  std::string t;
  SqlFieldValue(&v, fbtLint, false, false, t);
  return t;
}

// A document command of the list windows: its parameter, group, command and the table it changes.
struct DocCommand {
  const char* param;
  const char* group;
  const char* command;
  const char* table;  // the document's head table and its status column
  const char* column;
  std::int32_t status;
  std::int32_t refused;
};

bool RunDocCommand(const DocCommand& c, std::int32_t db, std::int32_t key, std::int32_t& err) {
  if (db == 0) {
    err = kNoConnection;
    return false;
  }
  ShortStr params;
  AddCmdParam(params, 255, c.param, std::to_string(key));
  std::int32_t conn = db;
  if (SendServerCommand(conn, c.group, c.command, params, false) != cmdDone)
    err = c.refused;
  else
    RunInTransaction(db,
                     {{std::string(" Update ") + c.table + " set " + c.column + "=" + Lint(c.status) +
                           " where kyy=" + Lint(key),
                       true}},
                     err);
  return err == 0;
}

}  // namespace

bool ResendOrder(std::int32_t db, std::int32_t key, std::int32_t& err) {
  return RunDocCommand({"ORDKEY", "DUSKOCMD", "RESENDORD2", "LISTHEADORDBas", "STSORD", 5, 300004}, db, key, err);
}

bool RereadInvoice(std::int32_t db, std::int32_t key, std::int32_t& err) {
  return RunDocCommand({"INVKEY", "Qoz", "GETINV2", "LISTHEADEPDBas", "STSEPD", 1, 300005}, db, key, err);
}

bool CleanSETSEL(std::int32_t& err, sSETSEL& rec) {
  rec = sSETSEL();
  rec.SRCPRL = SRCFLN;
  rec.SETUPD = suHand;
  if (err == 0) return true;
  LogError(err, 1, "TurvUtils`CleanSETSEL");
  return false;
}

bool GETSETSEL(std::int32_t db, std::int32_t sellerId, std::int32_t& err, sSETSEL& rec) {
  if (db == 0) {
    err = kNoConnection;
  } else if (CleanSETSEL(err, rec)) {
    BDSK dat;
    if (!SelectUbnNyr(db, SqlSupplierSettings(), dat, 0)) {
      err = PubErrorCode(dat.crex);
    } else {
      if (!SetParamsUbnNyr(dat, std::to_string(sellerId))) {
        // The record would stay cleared: every switch of the supplier off.
        err = dat.jes->crex ? PubErrorCode(dat.jes->crex) : kRecordNotRead;
      } else if (!CheckSingleRow(dat.rq, err)) {
        err = err == kNoRow ? 310007 : 310008;
      } else if (BegScanUbn(dat, 1)) {
        const FISA& x = *dat.jes->fids;
        if (const std::uint8_t* row = NextScanUbn(dat)) {
          const std::vector<std::uint8_t> copy(row, row + dat.jes->rz);
          if (ReadBlobs(dat, IntAt(copy.data(), Column(x, "Kyy")), rec, err)) CopyRow(copy.data(), x, rec);
        }
        EndScanUbn(dat);
      }
      if (err == 0) err = dat.jes->eFrame;  // the row could not be read: the record stays cleared
      CloseUbnNyr(dat);
    }
  }
  if (err == 0) return true;
  LogError(err, 0, "TurvUtils`GETSETSEL");
  return false;
}

bool DeleteClientRecord(std::int32_t db, std::int32_t key, std::int32_t& err) {
  if (db == 0) {
    err = kNoConnection;
    return false;
  }
  return RunInTransaction(db,
                          {{" Delete LISTCLTPRLBas where pCLTSEL=" + Lint(key), false},
                           {" Delete LISTCLTSELBas where kyy=" + Lint(key), true}},
                          err);
}
