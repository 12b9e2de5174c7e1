// Log files: the one line format of every log of the framework, and the error log.
//
//   LogToFile("TCtrMes.txt", "WaitWATIM 7 ...", 0);   // " 5.03.2026- 9:05:07.123: WaitWATIM 7 ..."
//   LogToFile(name, "text", 12);                       // "#12- 5.03.2026- 9:05:07.123: text"
//   LogError("InitSENyr: NULL");                       // to \Vontel\Zuv\SYS\errors.txt
// A line is appended in one write to a file opened for appending, so lines of
// several threads and processes never overwrite or cut each other. Logging never
// throws: a line that cannot be written is lost, and the result says so for a
// caller that tells someone. A name that
// starts with "\" lies under the log root (ospath.h); the first line makes its
// missing folders, owner-only (0700), so that a fresh home keeps every line.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/shortstr.h"

inline constexpr char kErrorLogName[] = "\\Vontel\\Zuv\\SYS\\errors.txt";

// True when the whole line reached the file.
bool LogToFile(const ShortStr& name, const std::string& text, std::int32_t number);
// The text first; the name is cut to 255 characters.
void LogToFileA(const std::string& text, const std::string& name);
// Appends text and CR LF.
bool AppendLineToFile(const std::string& name, const std::string& text);
void LogError(const std::string& text);

// Test seam: the date-time text put in front of each line; null restores the clock.
using LogStampFn = std::string (*)();
void SetLogStamp(LogStampFn stamp);
