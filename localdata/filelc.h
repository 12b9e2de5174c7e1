// Local file access of the record layer: byte transfers of a handle's table file
// with retries, transfers of file variables that ask the user, the open that
// waits while another process holds a file, the file-error dialog, the
// data-error log \Vontel\Zuv\SYS\err_data.txt, file names, and the layer's
// date and time stamps.
//
//   if (!ReadAnBDSK(dat, buf, n)) ...             // 20 tries, each failure logged
//   uint32_t err; if (!FOpen(...err) && !OpenWithLockRetry(dat, err, lfResetH)) ...
//   ShowFileError(true, 3, name);                 // "Ошибка чтения из файла: ..."
//
// Waits go through the retry clock, boxes through the message-box provider and
// failures of opens, reads and writes can be injected with SetFileFault, so
// every retry path runs in a test without waiting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "foundation/shortstr.h"
#include "localdata/bdsk.h"
#include "localdata/typedfile.h"

inline constexpr char kErrDataLog[] = "\\Vontel\\Zuv\\SYS\\err_data.txt";

// ---- Records ---------------------------------------------------------------------

// A time and a date, as they lie in a file-lock record.
struct DATIM {
  BZTIMEL TM;  // spare, second, minute, hour
  BZDATEL DT;  // day, month, year
};
static_assert(sizeof(DATIM) == 8);

// How a locked file is opened: read, rewritten, shared or a second open.
enum LOCKFM : std::uint8_t { lfReset, lfReWrite, lfResetH, lfReWriteH, lfSecund };
// Caption of the kind ("открытие//через File", ...).
std::string_view LockfmCaption(LOCKFM kind);

// The state of one open with lock retry.
struct LALOCK {
  std::uint8_t WS = 0;  // a leading byte, always 0
  ShortStr TIT;            // the file name, at most 78 characters
  LOCKFM MD = lfReset;  // how the file is opened
  std::int32_t ERL = 0;    // error of the last attempt
  BZTIMEL TMR;  // kept 0
  std::int32_t QLC = 0;    // attempts made
  BZTIMEL TMB;  // kept 0
  bool YL = false;         // the last attempt succeeded
  void* PFL = nullptr;     // the file variable or the data handle
};

// A structure entry of the kernel's structure file; no routine of the system fills one.
struct STRUKS {
  std::uint8_t WS = 0;  // a leading byte, always 0
  std::int32_t KYY = 0;  // the key
  ShortStr NAM;            // at most 32 characters
  std::int32_t LAK = 0;  // kept in the record; nothing reads it
};

// Registers DATIM, LALOCK and STRUKS with their stored layouts.
void RegisterFileLcStructures();

// ---- Transfers -------------------------------------------------------------------

// n bytes at the file's position, in up to 20 attempts, each failure logged.
// A read that ends early at the end of the file is whole; a write the file
// takes only in part (a full disk) is a failed attempt, and the next one goes
// on where it stopped.
bool ReadAnBDSK(BDSK& dat, void* buf, std::uint32_t n);
bool WriteAnBDSK(BDSK& dat, const void* buf, std::uint32_t n);
bool RewriteAnBDSK(BDSK& dat, bool messages, std::uint32_t& err);

bool RdDsn(TFileVar& f, void* buf, std::uint16_t n);
bool WrDsn(TFileVar& f, const void* buf, std::uint16_t n);
// Bytes moved by the last RdDsn or WrDsn.
std::uint16_t DsnCount();

// "Данные недоступны. Попытаться еще ?"; true for Yes.
bool LoopAn();
bool ShowFileError(bool show, std::uint8_t code, const ShortStr& name);

// After an open that failed with err: waits while the file is held elsewhere (32).
bool OpenWithLockRetry(TFileVar& f, std::uint32_t& err, LOCKFM kind);
bool OpenWithLockRetry(BDSK& dat, std::uint32_t& err, LOCKFM kind);
// The state record of the calling thread's last open with lock retry.
const LALOCK& LastLockRetry();

// ---- Data-error log --------------------------------------------------------------

void LogErrData(const std::string& text);
// Bytes 1 become blanks first.
void LogErrDataS(const ShortStr& text);
void InitErrDataLock();
void DoneErrDataLock();
void InitStruksLock();
void DoneStruksLock();

// ---- File names ------------------------------------------------------------------

void HandleName(const BDSK& dat, ShortStr& name);
void HandleNameExt(const BDSK& dat, std::string_view ext, ShortStr& name);
// The extension of the local-file table ("blk", "bli", ... "xls"), 1-based;
// empty outside the table. kExtBls is the companion file of a block table.
std::string_view LocalFileExt(int index);
inline constexpr int kExtBls = 5;
inline constexpr int kExtSpill = 10;  // "btp": the spill file of a memory-only table
void HandleNameIdx(const BDSK& dat, int index, ShortStr& name);
void FileVarName(const TFileVar& f, std::string_view ext, ShortStr& name);
// Replaces what follows the last "." of the file name (not of a folder) by ext.
std::string ReplaceExt(std::string_view name, std::string_view ext);
// Creates every folder level of the path's folder part, top down.
void MakeDirs(std::string_view path);

// ---- Stamps ----------------------------------------------------------------------

void TodayDatel(BZDATEL& d);
void NowTimelK(BZTIMEL& t);
void NowMoment(BZDATIM& m);
void DosToDatim(std::int32_t dos, DATIM& rec);
std::int32_t DatimToDos(const DATIM& rec);
BZDATIM DosToDaTi(std::int32_t dos);
std::int32_t DaTiToDos(BZDATIM m);
