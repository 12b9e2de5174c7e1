// The writing library's temporary files, deflated and checked (see xlstemp.h).
#include "platform/xls/xlstemp.h"

#include <xlsxwriter/utility.h>
#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "foundation/files.h"
#include "foundation/syserr.h"
#include "foundation/sysinfo.h"
#include "platform/xls/xlsfile.h"

namespace {

constexpr char kKeyPrefix[] = "brenmoor-xls-temp:";

// The live objects by the number their key carries.
std::mutex gMu;
std::map<std::uint64_t, XlsTemp*> gLive;
std::uint64_t gNext = 0;

// One temporary file of the library: its bytes deflated into an unnamed file,
// written from the start, then read back from the start.
struct Spill {
  XlsTemp* owner = nullptr;
  std::FILE* file = nullptr;  // the library's stream over it
  FHANDLE h = kBadHandle;
  z_stream z{};
  bool reading = false, ended = false, broken = false;
  std::int64_t written = 0;   // bytes the library wrote
  std::int64_t at = 0;        // the library's position
  std::int64_t stored = 0;    // bytes in the file
  std::int64_t fileAt = 0;    // bytes read back from the file
  std::int64_t freed = 0;     // bytes at its front given back to the disk
  unsigned char buf[1 << 16];

  // The file fails, and with it the workbook's save; -1 for the stream.
  ssize_t Fail(std::uint32_t err) {
    broken = true;
    owner->Fail(err);
    errno = EIO;
    return -1;
  }
  // Writes what deflate put in buf; false when the write failed.
  bool Drain() {
    const std::size_t n = sizeof buf - z.avail_out;
    std::uint32_t err = 0;
    if (n && !FWriteAll(h, buf, n, err)) return Fail(err), false;
    stored += static_cast<std::int64_t>(n);
    PrivateTmpHeld(static_cast<std::int64_t>(n));
    z.next_out = buf;
    z.avail_out = sizeof buf;
    return true;
  }
  // Deflates n bytes (flush Z_FINISH: and ends the stream).
  bool Deflate(const char* p, std::size_t n, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
    z.avail_in = static_cast<uInt>(n);
    for (;;) {
      const int r = deflate(&z, flush);
      const bool full = z.avail_out == 0;
      if (r == Z_STREAM_ERROR || (!full && r != Z_STREAM_END && flush == Z_FINISH))
        return Fail(kXlsSaveError), false;
      if ((full || r == Z_STREAM_END) && !Drain()) return false;
      if (!full) return true;  // all taken (or the stream ended)
    }
  }
  // Ends the writing and starts reading from the first byte.
  bool Rewind() {
    if (!reading) {
      if (!Deflate(nullptr, 0, Z_FINISH)) return false;
      deflateEnd(&z);
      z = z_stream{};
      if (inflateInit(&z) != Z_OK) return Fail(kErrNotEnoughMemory), false;
      reading = true;
    } else if (freed > 0 || inflateReset(&z) != Z_OK) {  // a file read through is read once
      return Fail(kXlsSaveError), false;
    }
    if (FSeek64(h, 0) != 0) return Fail(SysLastError()), false;
    fileAt = 0;
    z.avail_in = 0;
    ended = false;
    at = 0;
    return true;
  }
  // The library reads each file once, front to back: what it has read goes
  // back to the disk, so that a file being copied into the next holds only
  // what is still to come (where the file system can; the space stays where not).
  void FreeRead() {
    if (fileAt - freed >= owner->FreeStep() && FFreeBefore(h, fileAt)) {
      PrivateTmpHeld(freed - fileAt);
      freed = fileAt;
    }
  }
  ssize_t Read(char* p, std::size_t n) {
    if (broken || !reading) return Fail(kXlsSaveError);
    z.next_out = reinterpret_cast<Bytef*>(p);
    z.avail_out = static_cast<uInt>(n);
    while (z.avail_out > 0 && !ended) {
      if (z.avail_in == 0) {
        std::uint32_t got = 0;
        if (!FRead(h, buf, sizeof buf, got)) return Fail(SysLastError());
        if (got == 0) return Fail(kErrHandleEof);  // the file ends inside the stream
        FreeRead();
        fileAt += got;
        z.next_in = buf;
        z.avail_in = got;
      }
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_STREAM_END) ended = true;
      else if (r != Z_OK) return Fail(kXlsSaveError);
    }
    const auto got = static_cast<std::int64_t>(n - z.avail_out);
    at += got;
    if (ended && at != written) return Fail(kXlsSaveError);  // not what was written
    return static_cast<ssize_t>(got);
  }
};

// A piece no larger than what one deflate or inflate call counts; the
// stream asks again for the rest.
constexpr std::size_t kPiece = std::size_t{1} << 30;

ssize_t SpillWrite(void* c, const char* p, std::size_t n) {
  auto* s = static_cast<Spill*>(c);
  n = std::min(n, kPiece);
  if (s->broken || s->reading) return s->Fail(kXlsSaveError);
  if (!s->Deflate(p, n, Z_NO_FLUSH)) return -1;
  s->written += static_cast<std::int64_t>(n);
  s->at = s->written;
  return static_cast<ssize_t>(n);
}

ssize_t SpillRead(void* c, char* p, std::size_t n) { return static_cast<Spill*>(c)->Read(p, std::min(n, kPiece)); }

int SpillSeek(void* c, off64_t* pos, int whence) {
  auto* s = static_cast<Spill*>(c);
  if (*pos == 0 && whence == SEEK_CUR) {
    *pos = s->at;
    return 0;
  }
  if (*pos == 0 && whence == SEEK_SET && !s->broken && s->Rewind()) return 0;
  if (!s->broken) s->Fail(kXlsSaveError);
  return -1;
}

int SpillClose(void* c) {
  auto* s = static_cast<Spill*>(c);
  if (s->reading) inflateEnd(&s->z);
  else deflateEnd(&s->z);
  PrivateTmpHeld(s->freed - s->stored);
  s->owner->Closed(s->file);
  const bool ok = FClose(s->h);
  if (!ok) s->owner->Fail(SysLastError());
  delete s;
  return ok ? 0 : -1;
}

}  // namespace

XlsTemp::XlsTemp(std::int64_t freeStep) : freeStep_(freeStep) {
  std::lock_guard<std::mutex> lock(gMu);
  const std::uint64_t n = ++gNext;
  gLive[n] = this;
  key_ = kKeyPrefix + std::to_string(n);
}

XlsTemp::~XlsTemp() {
  while (!open_.empty()) std::fclose(open_.back());
  std::lock_guard<std::mutex> lock(gMu);
  gLive.erase(std::strtoull(key_.c_str() + sizeof kKeyPrefix - 1, nullptr, 10));
}

XlsTemp* XlsTemp::Find(const char* key) {
  if (!key || std::strncmp(key, kKeyPrefix, sizeof kKeyPrefix - 1) != 0) return nullptr;
  std::lock_guard<std::mutex> lock(gMu);
  auto it = gLive.find(std::strtoull(key + sizeof kKeyPrefix - 1, nullptr, 10));
  return it == gLive.end() ? nullptr : it->second;
}

// In the library's place: its own definition, found next, makes an unchecked
// file in tmpdir, and serves only workbooks that are not ours.
extern "C" FILE* lxw_tmpfile(char* tmpdir) {
  XlsTemp* owner = XlsTemp::Find(tmpdir);
  if (!owner) {
    using TmpFile = FILE* (*)(char*);
    static const auto library = reinterpret_cast<TmpFile>(dlsym(RTLD_NEXT, "lxw_tmpfile"));
    return library ? library(tmpdir) : nullptr;
  }
  auto* s = new Spill;
  s->owner = owner;
  std::uint32_t err = 0;
  if (!OpenPrivateTmpFile("xlt", s->h, err)) {
    owner->Fail(err);
    delete s;
    return nullptr;
  }
  s->z.next_out = s->buf;
  s->z.avail_out = sizeof s->buf;
  FILE* f = nullptr;
  if (deflateInit(&s->z, Z_BEST_SPEED) == Z_OK) {
    f = fopencookie(s, "w+", cookie_io_functions_t{SpillRead, SpillWrite, SpillSeek, SpillClose});
    if (f) {
      s->file = f;
      owner->Opened(f);
      return f;
    }
    deflateEnd(&s->z);
  }
  owner->Fail(kErrNotEnoughMemory);
  FClose(s->h);
  delete s;
  return nullptr;
}
