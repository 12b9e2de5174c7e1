// The table file of a data handle: open, create, size, seek, read, write,
// truncate, delete and whole-file locks on fiws and fiwa of its JXDAT, through
// the framework's file layer.
//
//   SetFileBDSK(dat, path);  uint32_t err;
//   if (OpenFileBDSK(dat, err)) { SeekBDSK(dat, 16); ReadFileBDSK(dat, buf, n, done); CloseFileBDSK(dat); }
#pragma once

#include <cstdint>
#include <string_view>

#include "localdata/bdsk.h"

void SetFileBDSK(BDSK& dat, std::string_view name);
// Shared read-write open of an existing file; fider gets its last-write time (DOS form).
bool OpenFileBDSK(BDSK& dat, std::uint32_t& err);
bool CreateFileBDSK(BDSK& dat, std::uint32_t& err);
std::int64_t SizeFileBDSK(BDSK& dat);
bool CloseFileBDSK(BDSK& dat);
std::int64_t SeekBDSK(BDSK& dat, std::int64_t pos);
bool TruncBDSK(BDSK& dat);
bool ReadFileBDSK(BDSK& dat, void* buf, std::uint32_t n, std::uint32_t& done);
bool WriteFileBDSK(BDSK& dat, const void* buf, std::uint32_t n, std::uint32_t& done);
bool DeleteFileBDSK(BDSK& dat);
bool LockFileBDSK(BDSK& dat);
bool UnlockFileBDSK(BDSK& dat);
