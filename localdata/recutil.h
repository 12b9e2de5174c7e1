// Small services of the record layer: the registry of record structures, the
// layer's named kernel objects and critical sections, bit, text, memory and
// clock helpers, and the one stop routine through which the layer ends the
// process in an orderly way.
//
//   RegisterStructure(&fisaTFonb, "TFonb", "fonb", "Unit.fonb", "Фонды"_w);
//   CSLock lock(NamedCS("ThesUBINA"));          // re-entrant, made on first use
//   if (!block) StopK("...", "InitJesBDSK", kExitNoMemory);   // box, then exit 20059
//
// Every orderly stop goes through ExitK, so death tests see the exit code. Waits
// go through the retry clock (foundation/retryclock.h), so tests do not sleep.
// The window side (posting to the main form, processing pending messages) is a
// seam that the toolkit fills; empty, it does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "foundation/fisa.h"
#include "foundation/otree.h"
#include "foundation/shortstr.h"
#include "foundation/threads.h"

// ---- Structure registry ------------------------------------------------------

// Sets caption (in code page 866), unit, cluster and the descriptor's address
// on the child `name` of "Structures"; a second call for a name sets them again.
// "inif" holds the structure's procedure (0 for none), which the kernel layout
// matching (strufram.h) compares with a cursor's.
void RegisterStructure(const void* fisa, std::string_view name, std::string_view unit,
                       std::string_view cluster, std::string_view caption, BZInifType inif = nullptr);
// The registry; null before the first registration.
TObjeList* Structures();
// Registers the framework's structure of database connection parameters,
// "DACNN"; nothing fills its descriptor, so the registry holds none.
void RegisterDacnn();

// A descriptor of a structure the program itself defines, for registration:
// fields one after another from byte 1; key is the key field's number (0: none).
struct FisaField {
  const char* name;  // field name
  char typ;  // type letter
  std::uint16_t len;  // length in bytes
  FINBAT fbt;  // base type
};
FISA* MakeFisa(const char* name, std::initializer_list<FisaField> fields, std::uint16_t key);

// ---- Named critical sections and kernel objects ------------------------------

// The re-entrant section of that name, made when it does not exist yet. A
// section lives until FreeNamedCS; callers enter it by name each time.
THECSE& NamedCS(std::string_view name);
void FreeNamedCS(std::string_view name);
bool NamedCSExists(std::string_view name);

// The semaphores "SemLabSimaSys", "SemSayThread", "SemSayLoopAn", the sections
// "ThesAddErrData" and "CreNWyKeysSTRUKS" and the event "SgnStopUsersProc";
// released in reverse order.
void InitKlibSems();
void DoneKlibSems();
std::uint32_t SgnStopUsersProc();  // the event's handle, 0 outside Init/Done

// ---- Window side --------------------------------------------------------------

// What the record layer needs of the layers above: the main form, message boxes and the data-error
// log.
struct RecUtilSeams {
  void (*PostMainForm)(std::uint32_t msg, std::int32_t wparam) = nullptr;  // no main form: null
  // lets the user interface handle pending events during a long step
  void (*ProcessMessages)() = nullptr;
};
void SetRecUtilSeams(const RecUtilSeams& seams);

void PostMainForm(std::uint32_t msg, std::int32_t wparam);
void ProcMessK();
// Registers nothing; always true.
bool AddConnCluster(std::int32_t n, const ShortStr& name);

// ---- Bits (numbered from 1) ---------------------------------------------------

void SetBitN(int n, std::uint8_t& b, bool on);
bool GetBitN(int n, std::uint8_t b);

// ---- Text ----------------------------------------------------------------------

void LeadZeroK(ShortStr& s);
void TrimRK(ShortStr& s);
void TrimK(ShortStr& s);
void UpStrK(ShortStr& s);
void DosToWinBufK(void* buf, std::size_t n);
void WinToDosBufK(void* buf, std::size_t n);
void DosToWinK(std::string& s);
void WinToDosK(std::string& s);
void GetLineK(std::string_view text, int n, ShortStr& line);
// Leading blanks dropped, cut at the first blank; false (s unchanged) for a blank text.
bool FirstWordK(ShortStr& s);

// ---- Memory --------------------------------------------------------------------

void MemGetK(void*& p, std::size_t n);
void MemFreeK(void*& p, std::size_t n);
void MemMoveK(const void* src, void* dst, std::size_t n);
void MemFillK(void* p, std::size_t n, std::uint8_t b);
// The memory the local-table layer counts on when it sizes block buffers.
constexpr std::int64_t MemLimitK() { return 268435456; }

// ---- Clock ---------------------------------------------------------------------

void TimeNowK(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& ms);
// dow: 0 Sunday .. 6 Saturday.
void DateNowK(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& dow);
void SleepK(std::uint32_t ms);

// ---- Orderly stops -------------------------------------------------------------

inline constexpr int kExit20053 = 20053, kExit20054 = 20054, kExit20055 = 20055, kExit20056 = 20056;
inline constexpr int kExitHalt = 20058;      // HaltK
inline constexpr int kExitNoMemory = 20059;  // a state record could not be had

// The one stop routine: ends the process with the code (std::exit, so that
// files are flushed and death tests see the code).
[[noreturn]] void ExitK(int code);
[[noreturn]] void HaltK();
// Shows the error box, then ExitK(code).
[[noreturn]] void StopK(const std::string& text, const std::string& caption, int code);
