// Small services of the record layer; see recutil.h.
#include "localdata/recutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/kobjects.h"
#include "foundation/msgbox.h"
#include "foundation/qbject.h"
#include "foundation/retryclock.h"
#include "foundation/strings.h"

// ---- Structure registry ------------------------------------------------------

namespace {
// Keeps process-wide state for the record layer and wraps foundation routines in small helpers.
// The structure registry and the map of named locks are made on first use, while the semaphores
// and the stop event exist between InitKlibSems and DoneKlibSems. Window calls go through gSeams
// and do nothing until callbacks are set. The text helpers change their argument in place, and
// StopK shows its message before ExitK ends the process.
TObjeList* gStructures = nullptr;  // lives for the program
}

// Null until the first RegisterStructure call, so callers must test it.
TObjeList* Structures() { return gStructures; }

void RegisterStructure(const void* fisa, std::string_view name, std::string_view unit,
                       std::string_view cluster, std::string_view caption, BZInifType inif) {
  if (!gStructures) gStructures = new TObjeList("Structures");
  TObjeList* o = gStructures->GetObjek(name);
  // The conversion works in place, so it needs a copy of the caller's read-only text.
  std::string dos(caption);
  WinToDosK(dos);
  o->SetValue("caption", dos);
  o->SetValue("unit", unit);
  o->SetValue("cluster", cluster);
  // Only the address is stored, as an integer. The structure is not copied and has to outlive its
  // use through the registry.
  o->SetValueA("PFISA", reinterpret_cast<std::uintptr_t>(fisa));
  o->SetValueA("inif", reinterpret_cast<std::uintptr_t>(inif));
}

void RegisterDacnn() { RegisterStructure(nullptr, "DACNN", "DADME", "Unit.DADME", "Параметры соединения с БД"_w); }

// Lays the fields out without gaps, with offsets from 1: lengths 4, 11 and 8 give offsets 1, 5 and
// 16 and a size of 23. key is a field number from 1, or 0 for none, and must not exceed the number
// of fields. The caller owns the result.
FISA* MakeFisa(const char* name, std::initializer_list<FisaField> fields, std::uint16_t key) {
  auto* x = new FISA;
  x->tit = name;
  std::uint16_t at = 1, n = 0;
  for (const FisaField& f : fields) {
    FIPRA p;
    p.tit = f.name, p.typ = f.typ, p.ofset = at, p.lenf = f.len, p.tfbs = f.fbt, p.ordn = ++n;
    at = static_cast<std::uint16_t>(at + f.len);
    x->paf.push_back(std::move(p));
  }
  x->qfl = n;
  x->siz = static_cast<std::uint16_t>(at - 1);
  x->iem = key;
  // Set only after the last push_back, since a growing vector moves its elements and would leave
  // the pointer dangling.
  if (key) x->kem = &x->paf[key - 1];
  return x;
}

// ---- Named critical sections and kernel objects ------------------------------

namespace {
// Protects the map itself, not the work done under the named sections.
std::mutex gCsMu;
std::map<std::string, std::unique_ptr<THECSE>, std::less<>>& CsMap() {
  // Never deleted, so named sections can still be used while other static objects are destroyed at
  // exit.
  static auto* m = new std::map<std::string, std::unique_ptr<THECSE>, std::less<>>;
  return *m;
}

SENyr* gSemLabSimaSys = nullptr;
SENyr* gSemSayThread = nullptr;
SENyr* gSemSayLoopAn = nullptr;
std::uint32_t gSgnStopUsersProc = 0;
}  // namespace

THECSE& NamedCS(std::string_view name) {
  std::lock_guard lock(gCsMu);
  auto& m = CsMap();
  auto it = m.find(name);
  if (it == m.end()) it = m.emplace(std::string(name), std::make_unique<THECSE>()).first;
  // The reference remains valid after the lock is released and while the map grows, because each
  // section is a separate heap object. FreeNamedCS ends it.
  return *it->second;
}

// Destroys the section, so nobody may hold it or keep a reference to it. An unknown name does
// nothing.
void FreeNamedCS(std::string_view name) {
  std::lock_guard lock(gCsMu);
  auto& m = CsMap();
  if (auto it = m.find(name); it != m.end()) m.erase(it);
}

bool NamedCSExists(std::string_view name) {
  std::lock_guard lock(gCsMu);
  // Looks without creating, unlike NamedCS.
  return CsMap().count(name) != 0;
}

void InitKlibSems() {
  gSemLabSimaSys = InitSENyr("SemLabSimaSys", 1, false);
  gSemSayThread = InitSENyr("SemSayThread", 1, false);
  gSemSayLoopAn = InitSENyr("SemSayLoopAn", 1, false);
  // Called only to create the sections in advance; the returned references are not needed.
  NamedCS("ThesAddErrData");
  NamedCS("CreNWyKeysSTRUKS");
  gSgnStopUsersProc = InitEvent("SgnStopUsersProc");
}

void DoneKlibSems() {
  if (gSgnStopUsersProc) DoneEvent(gSgnStopUsersProc);
  // Cleared so that a second call does not release the event again.
  gSgnStopUsersProc = 0;
  FreeNamedCS("CreNWyKeysSTRUKS");
  FreeNamedCS("ThesAddErrData");
  DoneSENyr(gSemSayLoopAn);
  DoneSENyr(gSemSayThread);
  DoneSENyr(gSemLabSimaSys);
}

// 0 before InitKlibSems and after DoneKlibSems.
std::uint32_t SgnStopUsersProc() { return gSgnStopUsersProc; }

// ---- Window side --------------------------------------------------------------

namespace {
RecUtilSeams gSeams;
}

// Replaces the whole set, so a callback left empty in seams is switched off.
void SetRecUtilSeams(const RecUtilSeams& seams) { gSeams = seams; }

void PostMainForm(std::uint32_t msg, std::int32_t wparam) {
  if (gSeams.PostMainForm) gSeams.PostMainForm(msg, wparam);
}

void ProcMessK() {
  if (gSeams.ProcessMessages) gSeams.ProcessMessages();
}

bool AddConnCluster(std::int32_t, const ShortStr&) { return true; }

// ---- Bits ----------------------------------------------------------------------

void SetBitN(int n, std::uint8_t& b, bool on) {
  // Bits count from 1 to 8, lowest first. With n = 3 the mask is 4: setting it turns 1 into 5, and
  // clearing it turns 5 back into 1.
  const auto bit = static_cast<std::uint8_t>(1u << (n - 1));
  b = on ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
}

bool GetBitN(int n, std::uint8_t b) { return (b >> (n - 1)) & 1; }

// ---- Text ----------------------------------------------------------------------

void LeadZeroK(ShortStr& s) {
  // Stops at the first other character: "  7 1" becomes "007 1", and a string of spaces becomes
  // all zeros.
  for (std::size_t i = 0; i < s.size() && s[i] == ' '; ++i) s[i] = '0';
}

void TrimRK(ShortStr& s) { s = TrimRS(s.view()); }
void TrimK(ShortStr& s) { s = TrimS(s.view()); }
void UpStrK(ShortStr& s) { UpStrSP(s); }
void DosToWinBufK(void* buf, std::size_t n) { DosToWinBuf(static_cast<char*>(buf), n); }
void WinToDosBufK(void* buf, std::size_t n) { WinToDosBuf(static_cast<char*>(buf), n); }
void DosToWinK(std::string& s) { DosToWinBuf(s.data(), s.size()); }
void WinToDosK(std::string& s) { WinToDosBuf(s.data(), s.size()); }
void GetLineK(std::string_view text, int n, ShortStr& line) { line = GetLineN(text, n); }

// Cuts s down to its first word: "  abc def" becomes "abc". Only spaces separate words, and a
// blank string gives false and stays unchanged.
bool FirstWordK(ShortStr& s) {
  const std::string_view v = s.view();
  const std::size_t start = v.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  const std::string_view rest = v.substr(start);
  s = rest.substr(0, rest.find(' '));
  return true;
}

// ---- Memory --------------------------------------------------------------------

void MemGetK(void*& p, std::size_t n) { p = CountedAlloc(MemGeneral, n); }
// n must be the size that was given to MemGetK.
void MemFreeK(void*& p, std::size_t n) {
  CountedFree(MemGeneral, p, n);
  p = nullptr;
}
// The source comes first, the reverse of memmove. The areas may overlap, and n = 0 makes no call,
// so null pointers are allowed then.
void MemMoveK(const void* src, void* dst, std::size_t n) {
  if (n) std::memmove(dst, src, n);
}
void MemFillK(void* p, std::size_t n, std::uint8_t b) {
  if (n) std::memset(p, b, n);
}

// ---- Clock ---------------------------------------------------------------------

void TimeNowK(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& ms) {
  SysTime t;
  GetLocalSysTime(t);
  hour = t.hour, minute = t.minute, second = t.second, ms = t.ms;
}

void DateNowK(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& dow) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The C library counts years from 1900 and months from 0, hence the corrections. The weekday is
  // passed on as it is, with 0 for Sunday.
  year = static_cast<std::uint16_t>(tm.tm_year + 1900);
  month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  day = static_cast<std::uint16_t>(tm.tm_mday);
  dow = static_cast<std::uint16_t>(tm.tm_wday);
}

void SleepK(std::uint32_t ms) { GetRetryClock()->SleepMs(ms); }

// ---- Orderly stops -------------------------------------------------------------

void ExitK(int code) {
  // The exit status keeps only the low byte of the code; the whole code goes to stderr.
  std::fprintf(stderr, "Stop: exit code %d\n", code);
  // Code 300 would end as status 44. Static objects are destroyed, but locals of the calling
  // functions are not.
  std::exit(code);
}
void HaltK() { ExitK(kExitHalt); }

void StopK(const std::string& text, const std::string& caption, int code) {
  MessageError(text, caption);
  ExitK(code);
}
