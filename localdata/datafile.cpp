// The export front (see datafile.h).
#include "localdata/datafile.h"

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "localdata/expdbf.h"
#include "localdata/expxls.h"

TDATAFILE::TDATAFILE(TEnumModeOutProt mode, const std::string& protErrorFile) : FProt{mode, protErrorFile, true, 20} {
  FProt.Created("TDATAFILE.Create");
}

TDATAFILE::~TDATAFILE() { FProt.Destroyed("TDATAFILE.Destroy"); }

// The writer's own return value is not used: success is judged by FError, which each branch sets,
// so a code from an earlier export cannot survive.
bool TDATAFILE::ExportToFile(BDSK* pDat, const FISA* pFis, const std::string& destination, bool reWrite) {
  const std::size_t dot = destination.rfind('.');
  // The unknown-kind branch sets only the code, so without this a second call could return the
  // detail of the first.
  FErrorDetail.clear();
  // "C:\out\grid.xlsx" gives ".XLSX"; a name without a dot gives an empty text and ends as
  // kExportUnknownKind.
  const std::string ext = dot == std::string::npos ? std::string() : UpStr(destination.substr(dot));
  if (ext == ".DBF") {
    FProt.Line("TDATAFILE.ExportToDBF", "Экпорт данных в ["_w + destination + "] тип [DBF]", false);
    TDBF w(FProt.FMode, FProt.FProtErrorFile);
    w.ExportToFile(pDat, pFis, destination, reWrite);
    // The writer lives only in this branch, so its code and detail are copied out here.
    FError = w.Error();
    FErrorDetail = w.ErrorDetail();
  } else if (ext == ".XLS" || ext == ".XLSX") {
    TEXCEL w(FProt.FMode, FProt.FProtErrorFile);
    w.ExportToFile(pDat, pFis, reWrite, destination);
    FError = w.Error();
    FErrorDetail = w.ErrorDetail();
  } else {
    FError = kExportUnknownKind;
  }
  return FError == 0;
}
