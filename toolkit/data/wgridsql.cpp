// The cursor wrapper, the refused statement's box and the record editor's row type (see wgridsql.h). The statement and transaction wrappers meet the
// service's headers and live in wgridzuv.cpp.
#include "toolkit/data/wgridsql.h"

#include <memory>

#include "dbclient/wire/fidoma.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/fisa.h"
#include "foundation/msgbox.h"
#include "localdata/recutil.h"
#include "localdata/ubina.h"
#include "toolkit/core/wform.h"

bool SelectNyrX(TWForm* w, std::int32_t conn, const std::string& select, BDSK& dat, std::uint8_t opts) {
  if (w) return w->SelectNyr(conn, select, dat, opts);
  return SelectUbnNyr(conn, select, dat, opts);
}

// ErrorText looks up public codes, so a caller holding a raw err converts it with PubErrorCode
// first, as WriteRowX does.
void WarnStatementFailed(const std::string& sql, std::int32_t pubErr, const std::string& caption) {
  const std::string br = "          \r\n";
  MessageWarning("Ошибка выполнения запроса"_w + br + sql + br + ErrorText(pubErr), caption);
}

bool WriteRowX(TWForm* w, std::int32_t conn, const std::string& sql, const std::string& caption,
               const std::function<bool()>& ran) {
  constexpr std::int32_t kNoRow = 200000;  // "no record with that parameter"
  std::int32_t err = 0, rows = 0, ignored = 0;
  // No transaction is open when this fails, so the path returns without a rollback.
  if (BegTransX(w, conn, 0, err) == 0) {
    WarnStatementFailed(sql, PubErrorCode(err), caption);
    return false;
  }
  // Zero changed rows counts as failure even though the statement ran. In that case err can still
  // be 0, and the box below falls back to kNoRow.
  bool ok = ExecSqlX(w, conn, sql, err, rows) && rows != 0;
  // The callback runs only after a row was changed and before the commit, so a false from it can
  // still undo the write. The result is then true and no box appears.
  if (ok && ran && !ran()) {
    RollbackX(w, conn, ignored);
    return true;
  }
  if (ok) ok = CommitX(w, conn, err);
  if (!ok) {
    // Rolling back before the box keeps the transaction from staying open while the user reads it.
    // The rollback's own error goes to ignored, so err still holds the code of the real failure.
    RollbackX(w, conn, ignored);
    WarnStatementFailed(sql, err != 0 ? PubErrorCode(err) : kNoRow, caption);
  }
  return ok;
}

// ---- EDIFIELD ---------------------------------------------------------------------------

namespace {

// The field the SQL editor's type column is edited through, with its domain of types.
struct EdiField {
  FISA fisa;
  std::unique_ptr<FIDOMA> kinds;
  EdiField() {
    std::vector<std::pair<std::string, std::string>> items;
    for (int t = 0; t < kFinbatCount; ++t) {
      std::string s;
      FbtToConst(t, s);
      items.emplace_back(s, s);
    }
    kinds.reset(NewDomain("FINBAT", items));
    fisa.tit = "EDIFIELD";
    const struct {
      const char* name;
      FINBAT type;
      std::uint16_t len;
    } rows[] = {{"COL", fbtStrn, 256}, {"FLD", fbtStrn, 256}, {"VAL", fbtStrn, 256}, {"SIZ", fbtLint, 4},
                {"TPY", fbtByte, 1},   {"OFS", fbtLint, 4},   {"DAT", fbtAddr, 4},   {"SAV", fbtStrn, 256},
                {"NED", fbtBool, 1},   {"EDT", fbtBool, 1}};
    for (const auto& r : rows) {
      FIPRA f;
      f.tit = r.name;
      // Offsets count from 1 and fields are packed without gaps: siz is 0 at COL, giving offset 1,
      // then 256 at FLD, giving 257. This must run before siz grows by the field's length below.
      f.ofset = static_cast<std::uint16_t>(fisa.siz + 1);
      f.lenf = r.len;
      f.tfbs = r.type;
      f.ordn = static_cast<std::uint16_t>(fisa.paf.size() + 1);
      if (f.tit == "TPY") {
        f.logf = lbtCLASS;
        // The field keeps a bare pointer; kinds owns the domain and must live as long as fisa.
        f.doma = kinds.get();
      }
      fisa.paf.push_back(std::move(f));
      fisa.siz = static_cast<std::uint16_t>(fisa.siz + r.len);
    }
    fisa.qfl = static_cast<std::uint16_t>(fisa.paf.size());
  }
};

// Lives until the program ends: the registry keeps its address.
EdiField& Edi() {
  // Built on first use and deliberately never deleted, so no destructor runs at exit.
  static EdiField* e = new EdiField;
  return *e;
}

}  // namespace

const FISA& EdiFieldFisa() { return Edi().fisa; }

void RegisterEdiField() {
  // The static's initializer runs on the first call only, so later calls register nothing.
  static const bool once = [] {
    RegisterStructure(&Edi().fisa, "EDIFIELD", "XVCLU", "Unit.XVCLU", "Поле редактируемой записи"_w);
    return true;
  }();
  (void)once;
}
