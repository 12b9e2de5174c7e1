// Record and stored-value readers of the export (see expsource.h).
#include "localdata/expsource.h"

#include "foundation/errtext.h"

namespace {
ExportReaders g_readers;
}

void SetExportReaders(const ExportReaders& readers) { g_readers = readers; }

bool ExportInpRec(BDSK& dat, std::int32_t n, std::uint8_t* buf, std::int32_t& err) {
  if (!g_readers.InpRec) {
    err = kNoExportReader;
    return false;
  }
  return g_readers.InpRec(dat, n, buf, err);
}

bool IsStoredField(const FIPRA& fld) {
  return fld.tfbs == fbtMemo || fld.tfbs == fbtBlob ||
         (fld.tfbs == fbtInt8 && (fld.logf == lbtMEMOF || fld.logf == lbtBLOBS));
}

bool ExportStoredText(BDSK& dat, const FIPRA& fld, const std::uint8_t* rec, std::string& text, std::int32_t& err) {
  const bool blob = fld.tfbs == fbtBlob || fld.logf == lbtBLOBS;
  auto reader = blob ? g_readers.ReadKyBlob : g_readers.ReadKyString;
  std::int32_t e = 0;
  const FISA* fis = dat.jes ? dat.jes->fids : nullptr;
  const bool ok = reader && fis && reader(dat, GetKeyValue(rec, *fis), fld, text, e);
  if (!ok) err = PubErrorCode(e ? e : kNoExportReader);
  return ok;
}
