// The settings tree of a program and its file.
#include "foundation/apsets.h"

#include <mutex>

#include "foundation/files.h"
#include "foundation/sysinfo.h"

namespace {

std::mutex gDirMutex;
std::string gDir;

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
  if (FileExist(file)) {
    LoadFromFile(file);
    General()->SetValue("AplName", aplName);
    return;
  }
  Sys();
  Prog();
  Save();
}

bool TApplicSets::Save() { return SaveToFile(FileName()); }

TApplicSets* NewApplicSets(std::string_view name) { return new TApplicSets(name); }
