// Record and stored-value readers of the export, and its sequential scan (see
// expsource.h).
#include "localdata/expsource.h"

#include "foundation/errtext.h"
#include "localdata/blktab.h"
#include "localdata/frames.h"

namespace {

ExportReaders g_readers;

bool IsBlockTable(const BDSK& dat) { return dat.jes && dat.jes->tpd == cldBLK && dat.jes->dbuf; }

// A block table read from its blocks.
bool InpRecOfBlocks(BDSK& dat, std::int32_t n, std::uint8_t* buf, std::int32_t& err) {
  if (InpRecBlk(n, dat, buf)) return true;
  err = kNoExportReader;
  return false;
}

// A local table keeps no text under a key: the text is empty, as the keyed
// reads of the record layer give it there; a blob cannot be read.
bool LocalKyString(BDSK&, std::int64_t, const FIPRA&, std::string& text, std::int32_t&) {
  text.clear();
  return true;
}

}  // namespace

void SetExportReaders(const ExportReaders& readers) { g_readers = readers; }

bool ExportInpRec(BDSK& dat, std::int32_t n, std::uint8_t* buf, std::int32_t& err) {
  if (g_readers.InpRec) return g_readers.InpRec(dat, n, buf, err);
  if (IsBlockTable(dat)) return InpRecOfBlocks(dat, n, buf, err);
  err = kNoExportReader;
  return false;
}

std::int32_t ExportRecordCount(BDSK& dat) { return g_readers.Count ? g_readers.Count(dat) : dat.rq; }

bool IsStoredField(const FIPRA& fld) {
  return fld.tfbs == fbtMemo || fld.tfbs == fbtBlob ||
         (fld.tfbs == fbtInt8 && (fld.logf == lbtMEMOF || fld.logf == lbtBLOBS));
}

bool ExportStoredText(BDSK& dat, const FIPRA& fld, const std::uint8_t* rec, std::string& text, std::int32_t& err) {
  const bool blob = fld.tfbs == fbtBlob || fld.logf == lbtBLOBS;
  auto reader = blob ? g_readers.ReadKyBlob : g_readers.ReadKyString;
  if (!reader && !blob && IsBlockTable(dat)) reader = LocalKyString;
  std::int32_t e = 0;
  const FISA* fis = dat.jes ? dat.jes->fids : nullptr;
  const bool ok = reader && fis && reader(dat, GetKeyValue(rec, *fis), fld, text, e);
  if (!ok) err = PubErrorCode(e ? e : kNoExportReader);
  return ok;
}

ExportScan::ExportScan(BDSK& dat, std::int32_t n) : dat_(dat) {
  if (dat_.jes) size_ = dat_.jes->rz ? dat_.jes->rz : dat_.jes->fids ? dat_.jes->fids->siz : 0;
  seam_ = g_readers.BegScan && g_readers.NextScan && g_readers.EndScan;
  if (seam_) {
    begun_ = g_readers.BegScan(dat_, n);
    if (!begun_) Failed();
    return;
  }
  count_ = ExportRecordCount(dat_);
  begun_ = count_ >= 0 && size_ > 0;
  if (begun_) rec_.assign(size_, 0);
  else Failed();
}

ExportScan::~ExportScan() {
  if (seam_ && begun_) g_readers.EndScan(dat_);
}

const std::uint8_t* ExportScan::Next() {
  if (err_ != 0) return nullptr;  // it never began, or already ended short
  if (seam_) {
    const std::uint8_t* rec = g_readers.NextScan(dat_);
    if (!rec && dat_.jes && dat_.jes->eFrame != 0) Failed();
    return rec;
  }
  if (n_ >= count_) return nullptr;
  std::int32_t err = 0;
  if (!ExportInpRec(dat_, n_ + 1, rec_.data(), err)) {
    Failed();
    return nullptr;
  }
  ++n_;
  return rec_.data();
}

// The record layer's code when it left one in the handle, else the scan's own.
void ExportScan::Failed() {
  err_ = seam_ && dat_.jes && dat_.jes->eFrame != 0 ? dat_.jes->eFrame : kScanMoveFailed;
}
