// Writing a file that replaces another: the new content goes to a temporary file
// in the destination's folder and is renamed over the destination only when
// complete, so that a failure never destroys the old file or leaves half a file.
//
//   std::string tmp = TempBeside(dest);
//   ... write tmp; on failure DropTemp(tmp) ...
//   if (!ReplaceWith(tmp, dest, err)) ...   // the temporary file is gone either way
//
// The new file takes the mode of the file it replaces, so that a file the user
// closed to others stays closed; a destination that did not exist yet gets the
// mode the temporary file was made with, or owner-only for files that hold
// names and settings (NewFile::kOwnerOnly; CreateOwnerOnly makes such a
// temporary file closed from its first byte).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files.h"

// A name in the folder of dest that no other writer of this process uses, and
// that the system accepts whenever it accepts dest: a long name is shortened
// so that the temporary name is no longer than the name it stands for.
std::string TempBeside(const std::string& dest);

// Creates the temporary file tmp with mode 0600.
bool CreateOwnerOnly(FHANDLE& h, const std::string& tmp, std::uint32_t& err);

enum class NewFile { kAsMade, kOwnerOnly };  // The mode a new file is given: as made, or owner-only.
// Renames tmp over dest (system paths, "\" or "/") once tmp's bytes are on the
// disk (flushed) and it has dest's mode (or, for a new dest, the mode fresh
// asks for); on failure removes tmp and sets err to the system's code. The
// writer closes tmp first.
bool ReplaceWith(const std::string& tmp, const std::string& dest, std::uint32_t& err,
                 NewFile fresh = NewFile::kAsMade);
// The whole of text as dest's new content, written to a temporary file and
// renamed over dest by ReplaceWith; false with the system's code in err, and
// dest as it was. With NewFile::kOwnerOnly the temporary file is owner-only
// from its first byte.
bool ReplaceFileText(const std::string& dest, std::string_view text, std::uint32_t& err,
                     NewFile fresh = NewFile::kAsMade);
// Removes a temporary file that will not be used.
void DropTemp(const std::string& tmp);
