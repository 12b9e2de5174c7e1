// The system's paths at the operating-system boundary.
//
// The system writes paths Windows-style, in code page 1251: "\" or "/" as
// separators, and "\Vontel\Zuv\SYS\errors.txt" for a file at the root of the
// current drive. OsPath turns such a path into the UTF-8 path handed to the
// system call:
//   std::string os; uint32_t err;
//   if (!OsPath(path, os, err)) return fail(err);   // err 161: leaves the log root
// A path rooted at the current drive lands under the log root
// ($BRENMOOR_ROOT, else ${XDG_STATE_HOME:-$HOME/.local/state}/brenmoor) and may
// not climb out of it with "..". Names that come back from the system
// (GetCurDir) are turned into 1251 again by the caller.
#pragma once

#include <cstdint>
#include <string>

// The folder that stands for the root of the current drive (UTF-8, no trailing "/").
std::string LogRoot();

// Converts a system path; false with err 161 when a drive-rooted path leaves
// the log root, 53 for a "\\computer\..." path (no network shares here).
bool OsPath(const std::string& path, std::string& os, std::uint32_t& err);

// A per-user folder for sockets and lock files, created with mode 0700:
// $XDG_RUNTIME_DIR/brenmoor-LEAF, else ${TMPDIR:-/tmp}/brenmoor-LEAF-UID. A folder
// that is not ours or that others may enter is refused with err 5.
bool PrivateDir(const std::string& leaf, std::string& dir, std::uint32_t& err);

// Creates the folder dir (UTF-8) with mode 0700 unless it exists, and accepts
// it only when it is a real folder of this user that no one else may enter
// (err 5 otherwise).
bool OwnerOnlyDir(const std::string& dir, std::uint32_t& err);
