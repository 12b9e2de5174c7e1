// Facts about the machine and the user, special folders, libraries by name, and
// timing with the monotonic counter.
//
//   std::int64_t t = QPCNow();  ...work...;  QPCElapsedNs(t);   // t is now nanoseconds
//   log << NsToStr(t);                                         // "12.345ms"
//   std::string dir; int err;
//   GetLocAppDir(dir);                                         // "/home/u/.local/share/"
//
// Folders come back in code page 1251 and end with "/"; none is created here.
// Kinds of GetSpecDir:
//   0 documents      ${XDG_DOCUMENTS_DIR:-$HOME/Documents}
//   1 roaming data   ${XDG_CONFIG_HOME:-$HOME/.config}
//   2 local data     ${XDG_DATA_HOME:-$HOME/.local/share}
//   3 common data    $BRENMOOR_COMMON, else the local data folder
//   4 "/"   5 "/usr/lib"   6 "/opt"   7 "/usr/local/lib"   8 "/usr/local/share"
//   9 "/usr/sbin"   10 "$HOME/.local/bin"
// The temporary folder is ${TMPDIR:-/tmp}.
//
// The keyboard's language and Caps Lock belong to the display; the GUI layer
// installs a provider with SetKbdProvider. Without one (no display) KbdLang is
// two blanks and CapsLockOn false.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files.h"
#include "foundation/shortstr.h"

// The platform's version: the kernel's release numbers here, with the version
// kind taken from them by VersionKind; platform id and kind stay 0.
struct OSVERS {
  std::int32_t major = 0;
  std::uint32_t minor = 0, build = 0, platformId = 0;
  std::uint8_t platformKind = 0, versionKind = 0;
  ShortStr servicePack;  // at most 128 characters
};

// 5.0 -> 1, 5.1 -> 2, 5.2 -> 3, 6.0 -> 4, 6.1 -> 5, 6.2 -> 6, 6.3 -> 7, 6.4 and 10.x -> 8, else 0.
std::uint8_t VersionKind(std::int32_t major, std::uint32_t minor);
// False (and an all-zero record) when the query fails.
bool GetOSVers(OSVERS& v);
// The process-wide record, filled on first use.
const OSVERS& OsVers();

int CPUCount();
// At most 15 characters; false with err and an empty name on failure.
bool GetCompName(int& err, ShortStr& name);
ShortStr KbdLang();
bool CapsLockOn();
void SetKbdProvider(ShortStr (*lang)(), bool (*capsLock)());
[[noreturn]] void KExitProcess(int code);
ShortStr VerBuild();

using HLIB = void*;  // The handle of a loaded shared library.
// A library by file name (1251); null on failure.
HLIB KLoadLib(std::string_view name);
bool KFreeLib(HLIB lib);
void* KGetProc(HLIB lib, std::string_view name);

bool GetTmpDir(std::string& path, int& err);
// Creates a new empty file with a unique name in the temporary folder (mode
// 0600, exclusive) and gives its full name; the caller deletes it.
bool GetTmpFile(std::string& name, int& err);
// A work file of the program's own in the temporary folder, open for reading
// and writing, that no one else can reach: made with a unique name (mode 0600,
// exclusive, never through a link; brenmoor-XXXXXX.ext) and opened again through
// its descriptor, then unnamed, so that nothing at any name in the folder,
// another user's included, can stand in its way or in its place, and it goes
// with its last handle however the process ends. FHandleName(h) opens it again
// while h is open. False with the system's code (3: no such folder).
bool OpenPrivateTmpFile(std::string_view ext, FHANDLE& h, std::uint32_t& err);
// What the work files of the whole process hold on the disk, as their users
// tell it (bytes stored, less bytes given back), and the most they held at one
// time since the last reset (a reset starts it at what they hold): for the
// benchmarks, what a job needs of the temporary folder.
void PrivateTmpHeld(std::int64_t bytes);
std::int64_t PrivateTmpPeak(bool reset = false);
// A kind outside 0-10 gives false, an empty path and err -1.
bool GetSpecDir(int kind, std::string& path, int& err);
bool GetLocAppDir(std::string& path);
bool GetComAppDir(std::string& path);

// Ticks per second of the counter (nanoseconds here), queried afresh.
std::int64_t QPFreq();
// Stores QPFreq in the process-wide copy that QPFreqCopy reads.
void InitQPFreq();
std::int64_t QPFreqCopy();
std::int64_t QPCNow();
// stamp becomes now - stamp in ticks, and is returned.
std::int64_t QPCElapsed(std::int64_t& stamp);
// stamp becomes the nanoseconds since stamp, and is returned.
std::int64_t QPCElapsedNs(std::int64_t& stamp);
// Ticks at a frequency as nanoseconds: exact integers up to one second,
// extended floating point rounded to the nearest beyond; 0 for a frequency <= 0.
std::int64_t TicksToNs(std::int64_t ticks, std::int64_t freq);
// "0", "999нс", "1.000mks", "12.345ms", "5.007s", "5m07s", "1h05m07s".
ShortStr NsToStr(std::int64_t ns);
ShortStr DurToStr(std::int64_t ns);
