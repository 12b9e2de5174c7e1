// The window's data handles: opens and close through the record-access layer,
// tagged with the window number; a cursor that does not open is reported.
#include "toolkit/core/wformdb.h"

#include <string>

#include "foundation/cp1251.h"
#include "toolkit/core/wform.h"

namespace {

TWFormDbSeams gDb;

// An absent record-access layer answers like a failed open.
constexpr std::int32_t kNoLayer = 1;

}  // namespace

void SetWFormDbSeams(const TWFormDbSeams& seams) { gDb = seams; }

bool TWForm::SelectNyr(std::int32_t conn, const std::string& select, BDSK& dat, DSOPEL opts) {
  if (gDb.selectUbn && gDb.selectUbn(conn, select, FHandleNyr, dat, opts)) return true;
  if (!gDb.selectUbn) dat.crex = kNoLayer;
  if (!FNoErrorSourcesOpen && !InSet(opts, doplNoErrMess)) {
    const std::string tail = std::string(10, ' ') + "\r\n";
    MassWarningX("Не открыть курсор ["_w + select + "]" + tail + "Ошибка "_w + std::to_string(dat.crex) + tail,
                 "SelectNyr");
  }
  return false;
}

bool TWForm::TempTableNyr(std::int32_t conn, const std::string& name, const FISA& fis, BDSK& dat, DSOPEL opts) {
  if (!gDb.tempTableUbn) {
    dat.crex = kNoLayer;
    return false;
  }
  return gDb.tempTableUbn(conn, name, FHandleNyr, fis, dat, opts);
}

void TWForm::CloseNyr(BDSK& dat) {
  if (gDb.closeUbn) gDb.closeUbn(dat);
}

void TWForm::CloseSourcesNyr() {
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::Grid) c->CloseSourceNyr();
}

