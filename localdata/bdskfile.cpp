// The table file of a data handle; see bdskfile.h.
#include "localdata/bdskfile.h"

#include <string>

namespace {
// Reads through dat.jes, so routines that need the name require a live state record.
std::string Name(const BDSK& dat) { return std::string(PstrView(dat.jes->fiwa)); }
}  // namespace

void SetFileBDSK(BDSK& dat, std::string_view name) { SetPstrng(dat.jes->fiwa, name); }

bool OpenFileBDSK(BDSK& dat, std::uint32_t& err) {
  if (!FOpen(dat.jes->fiws, Name(dat), err)) return false;
  // Read only after a successful open; a failed one leaves the former fider. An unreadable time
  // does not fail the open.
  dat.jes->fider = FileDosTime(Name(dat));
  return true;
}

bool CreateFileBDSK(BDSK& dat, std::uint32_t& err) { return FCreate(dat.jes->fiws, Name(dat), err); }
std::int64_t SizeFileBDSK(BDSK& dat) { return FSize64(dat.jes->fiws); }

bool CloseFileBDSK(BDSK& dat) {
  const bool ok = FClose(dat.jes->fiws);
  // Dropped even when the close fails, so that later calls cannot use a handle number the system
  // may have given to another file.
  dat.jes->fiws = kBadHandle;
  return ok;
}

std::int64_t SeekBDSK(BDSK& dat, std::int64_t pos) { return FSeek64(dat.jes->fiws, pos); }
// Cuts at the current file position, so callers seek first.
bool TruncBDSK(BDSK& dat) { return FTrunc(dat.jes->fiws); }
bool ReadFileBDSK(BDSK& dat, void* buf, std::uint32_t n, std::uint32_t& done) {
  return FRead(dat.jes->fiws, buf, n, done);
}
bool WriteFileBDSK(BDSK& dat, const void* buf, std::uint32_t n, std::uint32_t& done) {
  return FWrite(dat.jes->fiws, buf, n, done);
}
bool DeleteFileBDSK(BDSK& dat) { return FDelete(Name(dat)); }
bool LockFileBDSK(BDSK& dat) { return FLock(dat.jes->fiws); }
bool UnlockFileBDSK(BDSK& dat) { return FUnLock(dat.jes->fiws); }
