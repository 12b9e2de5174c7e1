// The window's data handles: opens and close through the record-access layer,
// tagged with the window number; a cursor that does not open is reported.
#include <string>

#include "foundation/cp1251.h"
#include "localdata/ubina.h"
#include "toolkit/core/wform.h"

bool TWForm::SelectNyr(std::int32_t conn, const std::string& select, BDSK& dat, DSOPEL opts) {
  if (SelectUbnNyrEx(conn, select, FHandleNyr, opts, dat)) return true;
  if (!FNoErrorSourcesOpen && !InSet(opts, doplNoErrMess)) {
    const std::string tail = std::string(10, ' ') + "\r\n";
    MassWarningX("Не открыть курсор ["_w + select + "]" + tail + "Ошибка "_w + std::to_string(dat.crex) + tail,
                 "SelectNyr");
  }
  return false;
}

bool TWForm::TempTableNyr(std::int32_t conn, const std::string& name, const FISA& fis, BDSK& dat, DSOPEL opts) {
  return TempTableUbnNyrEx(conn, name, FHandleNyr, opts, dat, &fis);
}

void TWForm::CloseNyr(BDSK& dat) { CloseUbnNyr(dat); }

void TWForm::CloseSourcesNyr() {
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::Grid) c->CloseSourceNyr();
}
