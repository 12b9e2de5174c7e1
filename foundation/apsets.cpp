// The settings tree of a program and its file.
#include "foundation/apsets.h"

#include <mutex>

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/files.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/sysinfo.h"

namespace {

std::mutex gDirMutex;
std::string& gDir = *new std::string;

constexpr std::string_view kCaption = cp1251::kText<"Настройки">;

// What the box and the log line say of a file that was not read whole: a file
// that could not be read leaves the defaults, one read in part what came
// before the damage; either way the file stays as it is.
std::string UnreadableText(const std::string& file, std::uint32_t err) {
  const auto code = static_cast<std::int32_t>(err);
  const bool part = err == kTreeTextNotWhole;
  return (part ? "Файл настроек прочитан не полностью: "_w : "Файл настроек не читается: "_w) + file + "\r\n" +
         "Ошибка ["_w + std::to_string(code) + "]: " + ErrorText(code) + "\r\n" +
         (part ? "Программа работает с прочитанной частью настроек и не перезаписывает этот файл."_w
               : "Программа работает с настройками по умолчанию и не перезаписывает этот файл."_w);
}

}  // namespace

void SetApplicSetsDir(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gDirMutex);
  gDir = folder;
}

std::string ApplicSetsDir() {
  std::lock_guard<std::mutex> lock(gDirMutex);
  return gDir;
}

std::string ProgramSetsDir(std::string_view program) {
  std::string dir;
  GetLocAppDir(dir);
  return dir + std::string(program) + "/";
}

TApplicSets::TApplicSets(std::string_view name) : TObjeList(name) {
  General()->SetValue("AplName", name);
  Init();
}

std::string TApplicSets::FileName() { return ApplicSetsDir() + General()->GetValue("AplName") + ".ink"; }

void TApplicSets::Init() {
  const std::string aplName = General()->GetValue("AplName");
  const std::string file = ApplicSetsDir() + aplName + ".ink";
  FSeen = FileStamp{};  // no file there, unless one is read
  if (FileExist(file)) {
    LoadFromFile(file, FReadErr, &FSeen);
    General()->SetValue("AplName", aplName);
    if (FReadErr == 0) return;
    Sys();
    Prog();
    LogError("TApplicSets.Init: " + UnreadableText(file, FReadErr));
    return;
  }
  Sys();
  Prog();
  Save();
}

bool TApplicSets::Save() {
  if (FReadErr != 0) return FSaveErr = FReadErr, false;  // said at the start, and told by TellUnreadable
  const std::string file = FileName();
  if (SaveToFile(file, FSaveErr, &FSeen)) return true;
  LogError("TApplicSets.Save: " + "Файл настроек не сохранен: "_w + file + "\r\n" + "Ошибка ["_w +
           std::to_string(static_cast<std::int32_t>(FSaveErr)) + "]: " +
           ErrorText(static_cast<std::int32_t>(FSaveErr)));
  return false;
}

void TApplicSets::TellUnreadable() {
  if (FReadErr == 0 || FTold) return;
  FTold = true;
  MessageWarning(UnreadableText(FileName(), FReadErr), std::string(kCaption));
}

TApplicSets* NewApplicSets(std::string_view name) { return new TApplicSets(name); }
