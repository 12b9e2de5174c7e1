// Writing a file that replaces another: the new content goes to a temporary file
// in the destination's folder and is renamed over the destination only when
// complete, so that a failure never destroys the old file or leaves half a file.
//
//   std::string tmp = TempBeside(dest);
//   ... write tmp; on failure DropTemp(tmp) ...
//   if (!ReplaceWith(tmp, dest, err)) ...   // the temporary file is gone either way
#pragma once

#include <cstdint>
#include <string>

// A name in the folder of dest that no other writer of this process uses.
std::string TempBeside(const std::string& dest);
// Renames tmp over dest (system paths, "\" or "/"); on failure removes tmp and
// sets err to the system's code.
bool ReplaceWith(const std::string& tmp, const std::string& dest, std::uint32_t& err);
// Removes a temporary file that will not be used.
void DropTemp(const std::string& tmp);
