// Keyed additive byte scrambler.
//
// CodeGronsfeld adds (mode 1) or subtracts (mode 2) the bytes of a repeating key
// to the bytes of a buffer, modulo 256; mode 2 with the same key undoes mode 1.
// It hides bytes from a casual look at a file, nothing more: a run of zero bytes
// shows the key. Source and destination may be the same buffer.
//
//   CodeGronsfeld(key, n, rec, 1, rec);   // scramble in place
//   CodeGronsfeld(key, n, rec, 2, rec);   // and back
//
// No key is built into the program: files read back only by the process that
// wrote them (temporary tables) use ProcessScrambleKey, which is random per
// process; any other key comes from the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Any mode other than 1 and 2, n <= 0 or an empty key leave dst untouched.
void CodeGronsfeld(std::string_view key, std::int32_t n, const void* src, std::uint8_t mode, void* dst);

// 4096 random bytes, made on first use and the same for the rest of the process.
const std::string& ProcessScrambleKey();
