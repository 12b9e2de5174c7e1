// The system's error numbers for operating-system failures.
//
// Callers and error texts know the Windows-style numbers (2 file not found,
// 32 file in use, 183 already exists, ...), so every wrapper turns errno into
// one of them here, in one table:
//   err = SysErr(errno);                       // plain mapping
//   err = SysErrPath(errno, osPath);           // ENOENT becomes 3 when a folder is missing
//   err = SysErr(errno, ErrKind::Object);      // EEXIST becomes 183 for named objects
// An errno without a Windows number becomes 20000 + errno, so it never shows the
// text of an unrelated code. Wrappers also leave the code as the thread's last
// error (SysLastError), where routines without an err argument report it.
#pragma once

#include <cstdint>
#include <string>

// Numbers the wrappers produce themselves, not from errno.
inline constexpr std::uint32_t kErrFileNotFound = 2;
inline constexpr std::uint32_t kErrPathNotFound = 3;
inline constexpr std::uint32_t kErrAccessDenied = 5;
inline constexpr std::uint32_t kErrInvalidHandle = 6;
inline constexpr std::uint32_t kErrNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrShareViolation = 32;
inline constexpr std::uint32_t kErrLockViolation = 33;
inline constexpr std::uint32_t kErrHandleEof = 38;  // a read met the end of the file before its count
inline constexpr std::uint32_t kErrBadNetPath = 53;
inline constexpr std::uint32_t kErrFileExists = 80;
inline constexpr std::uint32_t kErrInvalidParameter = 87;
inline constexpr std::uint32_t kErrBrokenPipe = 109;
inline constexpr std::uint32_t kErrDiskFull = 112;
inline constexpr std::uint32_t kErrInvalidName = 123;
inline constexpr std::uint32_t kErrBadPathName = 161;
inline constexpr std::uint32_t kErrAlreadyExists = 183;
inline constexpr std::uint32_t kErrFileNameTooLong = 206;
inline constexpr std::uint32_t kErrPipeBusy = 231;
inline constexpr std::uint32_t kErrUnmappedBase = 20000;

// What an EEXIST refers to: a file (80) or a named object or folder (183).
enum class ErrKind { File, Object };

std::uint32_t SysErr(int errnum, ErrKind kind = ErrKind::File);
// As SysErr; ENOENT gives 3 instead of 2 when the folder holding osPath is missing.
std::uint32_t SysErrPath(int errnum, const std::string& osPath, ErrKind kind = ErrKind::File);

// The calling thread's last error, as set by the last wrapper that failed or succeeded.
std::uint32_t SysLastError();
void SetSysLastError(std::uint32_t err);
