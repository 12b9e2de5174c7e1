// Machine facts, special folders, libraries and the monotonic counter.
#include "foundation/sysinfo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "foundation/ospath.h"
#include "foundation/syserr.h"

// Numbers the known version pairs: 5.0 to 5.2 give 1 to 3, 6.0 to 6.4 give 4 to 8, and major 10
// gives 8 as well. Other versions give 0.
std::uint8_t VersionKind(std::int32_t major, std::uint32_t minor) {
  if (major == 10) return 8;
  if (major == 5 && minor <= 2) return static_cast<std::uint8_t>(1 + minor);
  if (major == 6 && minor <= 4) return static_cast<std::uint8_t>(4 + minor);
  return 0;
}

bool GetOSVers(OSVERS& v) {
  v = {};
  utsname u{};
  if (uname(&u) != 0) return false;
  // "6.1.0-18-amd64": major, minor and build from the leading numbers.
  std::uint32_t parts[3] = {0, 0, 0};
  const char* p = u.release;
  const char* end = u.release + std::strlen(u.release);
  for (int i = 0; i < 3 && p < end; ++i) {
    // from_chars stops at the first non-digit and leaves the part at 0 when it finds no number.
    // "6.1.0-18-amd64" gives 6, 1 and 0, and so kind 5.
    p = std::from_chars(p, end, parts[i]).ptr;
    if (p == end || *p != '.') break;
    ++p;
  }
  v.major = static_cast<std::int32_t>(parts[0]);
  v.minor = parts[1];
  v.build = parts[2];
  v.versionKind = VersionKind(v.major, v.minor);
  v.servicePack = std::string_view(cp1251::Utf8To1251(u.version)).substr(0, 128);
  return true;
}

const OSVERS& OsVers() {
  static const OSVERS v = [] {
    OSVERS r;
    GetOSVers(r);
    return r;
  }();
  return v;
}

int CPUCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure, so the result is at least 1.
  return n > 0 ? static_cast<int>(n) : 1;
}

bool GetCompName(int& err, ShortStr& name) {
  char buf[256] = {};
  name = ShortStr();
  // One byte is held back, so the zeroed buffer stays terminated even when the name fills it.
  if (gethostname(buf, sizeof buf - 1) != 0) {
    err = static_cast<int>(SysErr(errno));
    return false;
  }
  err = 0;
  name = std::string_view(cp1251::Utf8To1251(buf)).substr(0, 15);
  return true;
}

namespace {

ShortStr NoLang() { return ShortStr("  "); }
bool NoCapsLock() { return false; }

std::atomic<ShortStr (*)()> gKbdLang{NoLang};
std::atomic<bool (*)()> gCapsLock{NoCapsLock};

}  // namespace

ShortStr KbdLang() { return gKbdLang.load()(); }
bool CapsLockOn() { return gCapsLock.load()(); }

void SetKbdProvider(ShortStr (*lang)(), bool (*capsLock)()) {
  // A null pointer brings the default back, so the stored pointers are never null and KbdLang and
  // CapsLockOn call them unchecked.
  gKbdLang = lang ? lang : NoLang;
  gCapsLock = capsLock ? capsLock : NoCapsLock;
}

// Ends the process at once, so atexit handlers and static destructors do not run.
void KExitProcess(int code) { std::_Exit(code); }

ShortStr VerBuild() { return ShortStr("1"); }

// RTLD_NOW resolves the library's symbols here, so a missing one fails the load instead of a later
// call.
HLIB KLoadLib(std::string_view name) { return dlopen(cp1251::Cp1251ToUtf8(name).c_str(), RTLD_NOW); }
bool KFreeLib(HLIB lib) { return lib && dlclose(lib) == 0; }
void* KGetProc(HLIB lib, std::string_view name) {
  // On Linux dlsym takes a null handle as RTLD_DEFAULT and would search the whole process.
  return lib ? dlsym(lib, cp1251::Cp1251ToUtf8(name).c_str()) : nullptr;
}

namespace {

// An environment folder in UTF-8; unset, empty or relative values do not count.
std::string EnvDir(const char* var) {
  const char* v = std::getenv(var);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

bool HomeDir(std::string& home, int& err) {
  home = EnvDir("HOME");
  if (!home.empty()) return true;
  std::vector<char> buf(16384);
  passwd pw{}, *found = nullptr;
  const int rc = getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found);
  if (rc != 0 || !found || !pw.pw_dir || pw.pw_dir[0] != '/') {
    // getpwuid_r returns 0 with found null when the user has no entry, so ENOENT stands in for the
    // missing errno.
    err = static_cast<int>(SysErr(rc ? rc : ENOENT));
    return false;
  }
  home = pw.pw_dir;
  return true;
}

// The folder of a kind in UTF-8, or a fixed one.
bool SpecDirUtf8(int kind, std::string& dir, int& err) {
  static const char* const kFixed[] = {"/", "/usr/lib", "/opt", "/usr/local/lib", "/usr/local/share", "/usr/sbin"};
  if (kind >= 4 && kind <= 9) {
    dir = kFixed[kind - 4];
    return true;
  }
  // Kind 3 has a variable of its own; without it, it shares XDG_DATA_HOME and the home fallback
  // with kind 2. Kind 10 has no variable and goes straight to the home folder.
  if (kind == 3 && !(dir = EnvDir("BRENMOOR_COMMON")).empty()) return true;
  const char* var = kind == 0 ? "XDG_DOCUMENTS_DIR" : kind == 1 ? "XDG_CONFIG_HOME" : kind == 10 ? nullptr : "XDG_DATA_HOME";
  if (var && !(dir = EnvDir(var)).empty()) return true;
  std::string home;
  if (!HomeDir(home, err)) return false;
  dir = home + (kind == 0 ? "/Documents" : kind == 1 ? "/.config" : kind == 10 ? "/.local/bin" : "/.local/share");
  return true;
}

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string TmpDirUtf8() {
  const std::string dir = EnvDir("TMPDIR");
  return WithSlash(dir.empty() ? "/tmp" : dir);
}

}  // namespace

bool GetTmpDir(std::string& path, int& err) {
  path = cp1251::Utf8To1251(TmpDirUtf8());
  err = 0;
  return true;
}

namespace {
// Creates a unique empty file from a mkstemps pattern whose last sfx bytes stay.
bool MakeUnique(std::string templ, int sfx, std::string& name, int& err) {
  name.clear();
  // mkstemps writes the chosen name over the X's, so templ has to be a private copy. The file
  // stays on disk, and whoever gets name has to delete it.
  const int fd = mkstemps(templ.data(), sfx);
  if (fd < 0) {
    err = static_cast<int>(SysErrPath(errno, templ));
    return false;
  }
  close(fd);
  err = 0;
  name = cp1251::Utf8To1251(templ);
  return true;
}
}  // namespace

bool GetTmpFile(std::string& name, int& err) { return MakeUnique(TmpDirUtf8() + "XXXXXX", 0, name, err); }

bool OpenPrivateTmpFile(std::string_view ext, FHANDLE& h, std::uint32_t& err) {
  h = kBadHandle;
  // The folder's name goes to the system as it came, whatever its characters;
  // the file's own name lives only until the layer holds it.
  const std::string sfx = ext.empty() ? std::string() : "." + std::string(ext);
  std::string name = TmpDirUtf8() + "brenmoor-XXXXXX" + sfx;
  const int fd = mkostemps(name.data(), static_cast<int>(sfx.size()), O_CLOEXEC);
  if (fd < 0) return err = SysErrPath(errno, name), false;
  // FOpen must come before unlink and close, while the descriptor it is given is still open. Both
  // run whether or not it succeeded, so a failed open leaves no file name behind.
  const bool ok = FOpen(h, FHandleName(static_cast<FHANDLE>(fd)), err);
  unlink(name.c_str());
  close(fd);
  return ok;
}

namespace {
std::atomic<std::int64_t> gTmpHeld{0}, gTmpPeak{0};
}  // namespace

// A negative bytes lowers the held count and leaves the peak. A failed exchange reloads peak, so
// the loop ends once this thread has stored now or another has stored at least as much.
void PrivateTmpHeld(std::int64_t bytes) {
  const std::int64_t now = gTmpHeld += bytes;
  for (std::int64_t peak = gTmpPeak; now > peak && !gTmpPeak.compare_exchange_weak(peak, now);) {
  }
}

// A reset starts the new peak at what is held now, not at 0: with 30 held after a peak of 150 it
// returns 150 and leaves 30.
std::int64_t PrivateTmpPeak(bool reset) { return reset ? gTmpPeak.exchange(gTmpHeld) : gTmpPeak.load(); }

bool GetSpecDir(int kind, std::string& path, int& err) {
  path.clear();
  if (kind < 0 || kind > 10) {
    err = -1;
    return false;
  }
  std::string dir;
  if (!SpecDirUtf8(kind, dir, err)) return false;
  err = 0;
  path = cp1251::Utf8To1251(WithSlash(dir));
  return true;
}

bool GetLocAppDir(std::string& path) {
  int err;
  return GetSpecDir(2, path, err);
}

bool GetComAppDir(std::string& path) {
  int err;
  return GetSpecDir(3, path, err);
}

namespace {
std::atomic<std::int64_t> gFreq{0};
}  // namespace

std::int64_t QPFreq() { return 1000000000; }
void InitQPFreq() { gFreq = QPFreq(); }
// Gives 0 until InitQPFreq has run.
std::int64_t QPFreqCopy() { return gFreq; }

std::int64_t QPCNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// stamp goes in as a QPCNow reading and comes out as the time passed, so it needs a new reading
// before the next measurement.
std::int64_t QPCElapsed(std::int64_t& stamp) { return stamp = QPCNow() - stamp; }

std::int64_t QPCElapsedNs(std::int64_t& stamp) {
  const std::int64_t ticks = QPCNow() - stamp;
  return stamp = TicksToNs(ticks, QPFreq());
}

std::int64_t TicksToNs(std::int64_t ticks, std::int64_t freq) {
  if (freq <= 0) return 0;
  // 128 bits so that a counter faster than 9.2 GHz cannot overflow the product.
  if (ticks <= freq) return static_cast<std::int64_t>(static_cast<__int128>(ticks) * 1000000000 / freq);
  // Above one second the result is rounded in floating point; up to it the integer division cuts,
  // as 1 tick at 3 Hz gives 333333333.
  return std::llround(static_cast<long double>(ticks) / freq * 1e9L);
}

ShortStr NsToStr(std::int64_t ns) {
  if (ns < 0) {
    // The magnitude after the sign; the lowest value has no positive twin and
    // shows one nanosecond less.
    ShortStr r("-");
    r += NsToStr(ns == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -ns);
    return r;
  }
  // Each unit is cut, not rounded, and the first zero from below picks the format. 1234567 has us
  // 1234, ms 1 and s 0, so it shows 1 and 234 as ms and drops the last 567 ns.
  const std::int64_t us = ns / 1000, ms = us / 1000, s = ms / 1000, m = s / 60, h = m / 60;
  std::string t;
  if (ns == 0) t = "0";
  else if (us == 0) t = StrInt64(ns) + std::string("нс"_w);
  else if (ms == 0) t = StrInt64(us) + "." + StrInt64W(-3, ns % 1000) + "mks";
  else if (s == 0) t = StrInt64(ms) + "." + StrInt64W(-3, us % 1000) + "ms";
  else if (m == 0) t = StrInt64(s) + "." + StrInt64W(-3, ms % 1000) + "s";
  else if (h == 0) t = StrInt64(m) + "m" + StrInt64W(-2, s % 60) + "s";
  else t = StrInt64(h) + "h" + StrInt64W(-2, m % 60) + "m" + StrInt64W(-2, s % 60) + "s";
  return ShortStr(t);
}

ShortStr DurToStr(std::int64_t ns) { return NsToStr(ns); }
