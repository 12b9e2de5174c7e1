// Local file access, retries, the file-error dialog and the data-error log; see filelc.h.
#include "localdata/filelc.h"

#include <algorithm>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/dosdate.h"
#include "foundation/files.h"
#include "foundation/fisa.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/syserr.h"
#include "foundation/threads.h"
#include "localdata/bdskfile.h"
#include "localdata/recutil.h"
#include "localdata/valtext.h"

namespace {

// A lasting failure pauses after each of the 20 attempts, the last one included, so the caller
// waits about 20 x 100 ms = 2 s for its false.
constexpr int kTransferTries = 20;
constexpr std::uint32_t kTransferPauseMs = 100;
// Up to 40 x 500 ms = 20 s of pauses while another process keeps the file.
constexpr int kLockTries = 40;
constexpr std::uint32_t kLockPauseMs = 500;
// Error boxes of one RdDsn before it gives up on a lasting I/O error.
constexpr int kRdDsnIoErrors = 3;
constexpr char kPad[] = "          \r\n";

// One counter for all threads and for both directions: the next RdDsn or WrDsn sets it back to 0,
// so DsnCount must be read before that.
std::uint16_t gDsnCount = 0;
// One record per thread. LastLockRetry hands out a reference to it, so the next open with retry on
// the same thread overwrites what the caller sees.
thread_local LALOCK tLock;

std::string NameOf(const BDSK& dat) { return std::string(PstrView(dat.jes->fiwa)); }

// The code in three digits with zero fill, as the boxes show it.
std::string Code3(char letter, std::int32_t code) {
  // The letter has to match the width of the value pointed to: 'b' gets a one-byte copy, which
  // keeps only the low byte of the code, while other letters get the full 32-bit code. Code 3
  // under 'l' gives "003".
  ShortStr s;
  std::uint8_t b = static_cast<std::uint8_t>(code);
  TextOfTyp(letter, 3, 4, s, letter == 'b' ? static_cast<const void*>(&b) : &code);
  return std::string(s.view());
}

std::string ErrBoxText(std::string_view name, std::string code) {
  return "Файл: "_w + std::string(name) + kPad + "ошибка: "_w + code;
}

// Up to 20 attempts to move the rest of n bytes, each failure logged and
// followed by a pause. A read that stops short at the end of the file is whole
// (a block's spare byte after the last block). A write that stops short is a
// failed attempt: the bytes it did not place would read back later as zeros.
// The next attempt goes on from where the short one stopped.
template <class Byte, class Op>
bool Transfer(BDSK& dat, Byte* buf, std::uint32_t n, std::string_view what, bool shortIsWhole, Op op) {
  // Nothing to move is a success before the handle is touched, so a null buffer or a file not yet
  // open does no harm here.
  if (n == 0) return true;
  for (int i = 0; i < kTransferTries; ++i) {
    std::uint32_t done = 0;
    const bool moved = op(buf, n, done);
    // A short read returns true without telling the caller the count: 20 bytes asked for at offset
    // 8 of a 10-byte file move 2.
    if (moved && (done == n || shortIsWhole)) return true;
    // Only a write comes here having moved bytes: a short one.
    const std::uint32_t err = WriteErr(moved, n, done);
    // With 10 bytes to write and room for 4, buf advances by 4 and n drops to 6, so the next
    // attempt sends only the missing 6. A failed call leaves both as they are and the whole rest
    // is tried again.
    if (moved) {
      buf += done;
      n -= done;
    }
    std::string line(what);
    if (dat.jes->fiwa && dat.jes->fiwa[0]) line += " " + NameOf(dat);
    line += " | err=" + std::to_string(err);
    LogErrDataS(line);
    SleepK(kTransferPauseMs);
  }
  return false;
}

// Passes the thread's number, unlike LogErrData, so the lines of threads that wait at the same
// time can be told apart.
void LockLog(const std::string& text) { LogToFile(kErrDataLog, text, static_cast<std::int32_t>(CurThreadID())); }

// The common loop of both OpenWithLockRetry forms. The caller has already tried to open once and
// passes that error in err; attempt opens again, returns success and puts its code in its
// argument.
template <class Attempt>
bool LockRetry(void* obj, const std::string& name, std::uint32_t& err, LOCKFM kind, Attempt attempt) {
  LALOCK& l = tLock;
  // Clears what an earlier retry on this thread left, so QLC is 0 when the error is not a sharing
  // violation and no attempt is made.
  l = LALOCK{};
  l.TIT = std::string_view(name).substr(0, 78);
  l.MD = kind;
  l.PFL = obj;
  l.ERL = static_cast<std::int32_t>(err);
  const std::string held = "Ошибка захвата файла "_w + name;
  // Only a file held elsewhere is worth waiting for. Any other first error, such as 5, gets one
  // log line and leaves err unchanged.
  if (err != kErrShareViolation) {
    LockLog("Ошибка открытия файла "_w + name + " | err=" + std::to_string(err));
    return false;
  }
  // This line stands for the caller's own failed open, so the log has one line more than there are
  // failed attempts: 2 failures and then a success give 3 lines.
  LockLog(held);
  for (int i = 0; i < kLockTries; ++i) {
    ++l.QLC;
    std::uint32_t e = 0;
    // Success is what attempt returns, not a zero code. Within the loop a failure is retried
    // whatever its code; only the first err was tested against the sharing violation.
    l.YL = attempt(e);
    l.ERL = static_cast<std::int32_t>(e);
    if (l.YL) break;
    LockLog(held);
    SleepK(kLockPauseMs);
  }
  // Set on success too, and it need not be 0 then: creating over an existing file succeeds with
  // 183. Callers must go by the returned value.
  err = static_cast<std::uint32_t>(l.ERL);
  // An lfSecund attempt opens nothing, so the result is false even though YL is true and err is 0.
  return kind != lfSecund && l.YL;
}

}  // namespace

// ---- Records ---------------------------------------------------------------------

std::string_view LockfmCaption(LOCKFM kind) {
  // The captions are static because the function returns views, which must outlive the call.
  static constexpr auto k0 = "открытие//через File"_w;
  static constexpr auto k1 = "создание//через File"_w;
  static constexpr auto k2 = "открытие//через THandle"_w;
  static constexpr auto k3 = "создание//через THandle"_w;
  static constexpr auto k4 = "попытка"_w;
  switch (kind) {
    case lfReset: return k0;
    case lfReWrite: return k1;
    case lfResetH: return k2;
    case lfReWriteH: return k3;
    default: return k4;
  }
}

// The sizes describe the stored records, not the C++ structs: PFL takes 4 bytes and a string takes
// its length byte plus its text. LALOCK adds up to 1+79+1+4+4+4+4+0+1+4 = 102 bytes and STRUKS to
// 1+4+33+4 = 42. The static pointers keep each description from being built again on a later call.
void RegisterFileLcStructures() {
  static FISA* datim = MakeFisa("DATIM", {{"TM", 'T', 4, fbtTime}, {"DT", 'D', 4, fbtDate}}, 0);
  static FISA* lalock = MakeFisa("LALOCK",
                                 {{"WS", 'b', 1, fbtByte}, {"TIT", 's', 79, fbtStrn}, {"MD", 'b', 1, fbtByte},
                                  {"ERL", 'l', 4, fbtLint}, {"TMR", 'T', 4, fbtTime}, {"QLC", 'l', 4, fbtLint},
                                  {"TMB", 'T', 4, fbtTime}, {"KBR", 'c', 0, fbtNone}, {"YL", 'b', 1, fbtBool},
                                  {"PFL", 'l', 4, fbtAddr}},
                                 0);
  static FISA* struks = MakeFisa("STRUKS",
                                 {{"WS", 'b', 1, fbtByte}, {"KYY", 'l', 4, fbtLint}, {"NAM", 's', 33, fbtStrn},
                                  {"LAK", 'l', 4, fbtLint}},
                                 2);
  RegisterStructure(datim, "DATIM", "stas", "Unit.stas", "момент - используется еще и для сортировки"_w);
  RegisterStructure(lalock, "LALOCK", "FILELC", "SYS", "отображение процесса захвата файла при открытии"_w);
  RegisterStructure(struks, "STRUKS", "SYNAS", "SYS", "ключи для структур"_w);
}

// ---- Transfers -------------------------------------------------------------------

bool ReadAnBDSK(BDSK& dat, void* buf, std::uint32_t n) {
  return Transfer(dat, static_cast<std::uint8_t*>(buf), n, "Ошибка чтения из файла"_w, true,
                  [&](std::uint8_t* p, std::uint32_t k, std::uint32_t& done) { return ReadFileBDSK(dat, p, k, done); });
}

bool WriteAnBDSK(BDSK& dat, const void* buf, std::uint32_t n) {
  return Transfer(dat, static_cast<const std::uint8_t*>(buf), n, "Ошибка записи в файл"_w, false,
                  [&](const std::uint8_t* p, std::uint32_t k, std::uint32_t& done) {
                    return WriteFileBDSK(dat, p, k, done);
                  });
}

// Tries a plain create first; its err then decides whether the retry waits (32) or returns at
// once. A missing folder therefore gives one log line and, if messages is set, one box with code
// 003.
bool RewriteAnBDSK(BDSK& dat, bool messages, std::uint32_t& err) {
  if (CreateFileBDSK(dat, err)) return true;
  if (OpenWithLockRetry(dat, err, lfReWriteH)) return true;
  if (messages) MessageError(ErrBoxText(NameOf(dat), Code3('l', static_cast<std::int32_t>(err))), "RewriteAnBDSK");
  return false;
}

// Reads until n bytes are in, the file ends, the third I/O error comes or the user declines. The
// end of the file counts as success: after 4 bytes of a 6-byte file, a request for 8 returns true
// with DsnCount 2, so callers that need all n must check the count.
bool RdDsn(TFileVar& f, void* buf, std::uint16_t n) {
  gDsnCount = 0;
  if (n == 0) return true;
  auto* p = static_cast<std::uint8_t*>(buf);
  std::uint32_t rest = n;
  int ioErrors = 0;
  ShortStr name;
  FileVarName(f, "", name);
  for (;;) {
    std::uint32_t got = 0;
    BlockReadK(f, p, rest, got);
    gDsnCount = static_cast<std::uint16_t>(gDsnCount + got);
    if (got == rest) return true;
    // Moves on before the error check, so bytes that came along with an error are kept and not
    // read twice.
    p += got;
    rest -= got;
    if (f.ioerr != 0) {
      MessageError(ErrBoxText(name.view(), Code3('b', static_cast<std::int32_t>(f.ioerr))), "RdDsn");
      // Errors add up over the whole call; a good partial read between them does not reset the
      // count. The third one shows its own box and then the file error.
      if (++ioErrors >= kRdDsnIoErrors) return ShowFileError(true, 3, name), false;
      continue;
    }
    if (EofK(f)) return true;
    // The user is asked only when a read without an error brings nothing before the end of the
    // file; a partial read simply goes on.
    if (got == 0 && !LoopAn()) return ShowFileError(true, 3, name), false;
  }
}

// Has no limit on attempts: a partial write continues silently, and one that places nothing goes
// on for as long as the user answers Yes.
bool WrDsn(TFileVar& f, const void* buf, std::uint16_t n) {
  gDsnCount = 0;
  if (n == 0) return true;
  const auto* p = static_cast<const std::uint8_t*>(buf);
  std::uint32_t rest = n;
  for (;;) {
    std::uint32_t put = 0;
    BlockWriteK(f, p, rest, put);
    gDsnCount = static_cast<std::uint16_t>(gDsnCount + put);
    if (put == rest) return true;
    p += put;
    rest -= put;
    if (put == 0 && !LoopAn()) {
      ShortStr name;
      FileVarName(f, "", name);
      ShowFileError(true, 2, name);
      return false;
    }
  }
}

std::uint16_t DsnCount() { return gDsnCount; }

bool LoopAn() { return MessageErrorOK("Данные недоступны. Попытаться еще ?"_w, "LoopAn"); }

// The result is an answer only for code 6, where true means try again. The other codes return true
// after their box, and show = false returns true with neither box nor log line.
bool ShowFileError(bool show, std::uint8_t code, const ShortStr& name) {
  if (!show) return true;
  const std::string n(name.view());
  std::string first;
  switch (code) {
    case 0: first = "Файл испорчен: "_w + n; break;
    case 1: first = "Файл наделен другой структурой: "_w + n; break;
    case 2: first = "Ошибка записи в файл: "_w + n; break;
    case 3: first = "Ошибка чтения из файла: "_w + n; break;
    case 4: first = "Ошибка чтения заголовка файла: "_w + n; break;
    case 5: first = "Не определено имя файла или каталог БД"_w; break;
    case 6: first = "Данные блокированы: "_w + n; break;
    default: first = "Неизвестная ошибка"_w; break;
  }
  LogErrDataS(ShortStr(first));
  // A short string holds 255 characters, so a very long name pushes out the padding and the
  // closing sentence.
  ShortStr text(first + kPad);
  text += code == 6 ? "Попытаться еще ?"_w.view() : "Сообщите программисту."_w.view();
  text += kPad;
  const std::string t(text.view());
  if (code == 6) return MessageErrorOK(t, "Ошибка БД"_w);
  MessageError(t, "Ошибка БД"_w);
  return true;
}

bool OpenWithLockRetry(TFileVar& f, std::uint32_t& err, LOCKFM kind) {
  ShortStr name;
  FileVarName(f, "", name);
  return LockRetry(&f, std::string(name.view()), err, kind, [&](std::uint32_t& e) {
    // Ends the loop at its first attempt without opening anything; LockRetry then returns false.
    if (kind == lfSecund) return e = 0, true;
    if (kind == lfReWrite) RewriteK(f, e);
    else ResetK(f, e);
    return e == 0;
  });
}

bool OpenWithLockRetry(BDSK& dat, std::uint32_t& err, LOCKFM kind) {
  return LockRetry(&dat, NameOf(dat), err, kind, [&](std::uint32_t& e) {
    if (kind == lfSecund) return e = 0, true;
    // Passes on the result of the create itself, as e can be 183 after a create that succeeded.
    return kind == lfReWriteH ? CreateFileBDSK(dat, e) : OpenFileBDSK(dat, e);
  });
}

const LALOCK& LastLockRetry() { return tLock; }

// ---- Data-error log --------------------------------------------------------------

void LogErrData(const std::string& text) {
  // Lets one thread at a time write its line through this function.
  CSLock lock(NamedCS("ThesAddErrData"));
  LogToFile(kErrDataLog, text, 0);
}

void LogErrDataS(const ShortStr& text) {
  std::string s(text.view());
  std::replace(s.begin(), s.end(), '\x01', ' ');
  LogErrData(s);
}

void InitErrDataLock() { NamedCS("ThesAddErrData"); }
// Frees the section LogErrData enters, so no thread may still be logging through it.
void DoneErrDataLock() { FreeNamedCS("ThesAddErrData"); }
void InitStruksLock() { NamedCS("CreNWyKeysSTRUKS"); }
void DoneStruksLock() { FreeNamedCS("CreNWyKeysSTRUKS"); }

// ---- File names ------------------------------------------------------------------

void HandleName(const BDSK& dat, ShortStr& name) { name = PstrView(dat.jes->fiwa); }

void HandleNameExt(const BDSK& dat, std::string_view ext, ShortStr& name) {
  HandleName(dat, name);
  if (!ext.empty()) name = ReplaceExt(name.view(), ext);
}

std::string_view LocalFileExt(int index) {
  static constexpr std::string_view kExt[] = {"blk", "bli", "bbs", "der", "bls", "bak", "$$$", "bl0", "blt",
                                              "btp", "ini", "sru", "srf", "sfl", "dbf", "ntx", "cdx", "xls"};
  // The position in the table is the interface: kExtBls (5) must stay "bls" and kExtSpill (10)
  // "btp". Index 19 gives an empty text, with which HandleNameIdx leaves the name as it is.
  return index >= 1 && index <= static_cast<int>(std::size(kExt)) ? kExt[index - 1] : std::string_view();
}

void HandleNameIdx(const BDSK& dat, int index, ShortStr& name) { HandleNameExt(dat, LocalFileExt(index), name); }

void FileVarName(const TFileVar& f, std::string_view ext, ShortStr& name) {
  name = f.name;
  if (!ext.empty()) name = ReplaceExt(name.view(), ext);
}

std::string ReplaceExt(std::string_view name, std::string_view ext) {
  const std::size_t dot = name.rfind('.');
  const std::size_t sep = name.find_last_of("\\/");
  // A name without an extension comes back unchanged; ext is not appended. A dot before the last
  // separator belongs to a folder, as in "C:\BASE.V1\TABLE".
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(name);
  return std::string(name.substr(0, dot + 1)) + std::string(ext);
}

void MakeDirs(std::string_view path) {
  const std::size_t end = path.find_last_of("\\/");
  if (end == std::string_view::npos) return;
  // Each separator ends one level: "/a/b/f.blk" makes "/a" and then "/a/b". The separator at
  // position 0 is skipped because nothing stands before it, and what follows the last one is taken
  // as a file name.
  for (std::size_t at = path.find_first_of("\\/"); at != std::string_view::npos && at <= end;
       at = path.find_first_of("\\/", at + 1)) {
    if (at > 0) MakeDir(std::string(path.substr(0, at)));  // an existing level fails and is passed over
  }
}

// ---- Stamps ----------------------------------------------------------------------

void TodayDatel(BZDATEL& d) { d = NowDatel(); }

void NowTimelK(BZTIMEL& t) {
  t = NowTimel();
  t.x = 0;
}

void NowMoment(BZDATIM& m) { m = NowDaTi(); }

void DosToDatim(std::int32_t dos, DATIM& rec) {
  // The date is in the high 16 bits and the time in the low 16. The unsigned copy keeps the shift
  // free of sign bits, as dates from 2044 on set the top bit.
  const auto v = static_cast<std::uint32_t>(dos);
  rec = DATIM{};
  rec.DT = DosToDatel(static_cast<std::uint16_t>(v >> 16));
  rec.TM = DosToTimel(static_cast<std::uint16_t>(v));
}

// The inverse of DosToDatim, shifting unsigned for the same reason. DOS time counts seconds in
// twos, so an odd second does not survive the round trip.
std::int32_t DatimToDos(const DATIM& rec) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(DatelToDos(rec.DT)) << 16 | TimelToDos(rec.TM));
}

BZDATIM DosToDaTi(std::int32_t dos) {
  DATIM rec;
  DosToDatim(dos, rec);
  return DTToDaTi(rec.DT, rec.TM);
}

std::int32_t DaTiToDos(BZDATIM m) {
  DATIM rec;
  DaTiToDT(m, rec.DT, rec.TM);
  rec.TM.x = 0;
  return DatimToDos(rec);
}
