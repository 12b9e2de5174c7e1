// File variables over the framework's file layer; see typedfile.h.
#include "localdata/typedfile.h"

#include <unistd.h>

#include <mutex>

#include "foundation/syserr.h"

namespace {
// Wraps the framework's file calls in file variables that remember their handle, record size and
// last result. Opens go through Open and block transfers through Transfer, while seeks and
// positions convert between records and bytes by recsize. A call on a closed file reports
// kIoNotOpen or a neutral value instead of touching the handle.
std::recursive_mutex gGate;  // the one gate of opens, closes, seeks and erasures

// The current byte position (a file handle of the layer is its descriptor).
std::int64_t BytePos(FHANDLE h) { return lseek(static_cast<int>(h), 0, SEEK_CUR); }

void Open(TFileVar& f, std::uint32_t& err, std::uint32_t recsize, bool create) {
  std::lock_guard lock(gGate);
  // A variable reused while open gives up its old handle first, which would otherwise leak.
  if (f.h != kBadHandle) FClose(f.h);
  // Zero becomes 1, since Transfer and FilePosK divide by recsize.
  f.recsize = recsize ? recsize : 1;
  if (create) FCreate(f.h, f.name, err);
  else FOpen(f.h, f.name, err);
  f.ioerr = err;
}

// n records through io (FRead or FWrite); done: the whole records moved.
template <class Buf>
void Transfer(TFileVar& f, bool (*io)(FHANDLE, Buf, std::uint32_t, std::uint32_t&), Buf buf, std::uint32_t n,
              std::uint32_t& done) {
  done = 0;
  if (f.h == kBadHandle) {
    f.ioerr = kIoNotOpen;
    return;
  }
  std::uint32_t moved = 0;
  f.ioerr = io(f.h, buf, n * f.recsize, moved) ? 0 : SysLastError();
  // A partial record is not counted: 250 bytes moved at recsize 100 give done = 2.
  done = moved / f.recsize;
}
}  // namespace

void ResetRecK(TFileVar& f, std::uint32_t& err, std::uint32_t recsize) { Open(f, err, recsize, false); }
void ResetK(TFileVar& f, std::uint32_t& err) { Open(f, err, 1, false); }
bool ResetOKK(TFileVar& f) {
  std::uint32_t err = 0;
  ResetK(f, err);
  return err == 0;
}
void RewriteK(TFileVar& f, std::uint32_t& err) { Open(f, err, 1, true); }

void CloseK(TFileVar& f) {
  std::lock_guard lock(gGate);
  f.ioerr = f.h == kBadHandle ? kIoNotOpen : 0;
  if (f.h != kBadHandle && !FClose(f.h)) f.ioerr = SysLastError();
  // Cleared even when the close failed, so the handle is not used or closed again.
  f.h = kBadHandle;
}

void SeekK(TFileVar& f, std::int64_t n) {
  std::lock_guard lock(gGate);
  if (f.h == kBadHandle) {
    f.ioerr = kIoNotOpen;
    return;
  }
  // Record 3 at recsize 100 is byte 300; at recsize 1, n is itself the byte offset.
  f.ioerr = FSeek64(f.h, n * f.recsize) < 0 ? SysLastError() : 0;
}

bool EraseK(TFileVar& f) {
  std::lock_guard lock(gGate);
  f.ioerr = FDelete(f.name) ? 0 : SysLastError();
  return f.ioerr == 0;
}

void BlockReadK(TFileVar& f, void* buf, std::uint32_t n, std::uint32_t& done) { Transfer(f, FRead, buf, n, done); }

void BlockWriteK(TFileVar& f, const void* buf, std::uint32_t n, std::uint32_t& done) {
  Transfer(f, FWrite, buf, n, done);
}

std::int64_t FilePosK(TFileVar& f) {
  if (f.h == kBadHandle) return 0;
  // Rounds down to whole records.
  return BytePos(f.h) / f.recsize;
}

bool EofK(TFileVar& f) {
  if (f.h == kBadHandle) return true;
  return BytePos(f.h) >= FSize64(f.h);
}
