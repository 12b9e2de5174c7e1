// The settings tree of a program: one object tree with the sections "general"
// (the application's name), "sys" and "prog", kept in the settings file
// <settings folder><application name>.ink in the text form of object trees.
//
//   SetApplicSetsDir(ProgramSetsDir("Brenmoor"));   // the runner, before the tree
//   TApplicSets* sets = NewApplicSets("Brenmoor");  // loads the file or writes a fresh one
//   sets->Sys()->SetValueNN("level", 3);
//   if (!sets->Save()) ...                          // the old file stays
//   sets->TellUnreadable();                         // a box when the file could not be read
//   delete sets;
//
// Values are stored as given; a secret never belongs in this file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/otree.h"

// The process-wide settings folder, ending with a separator, in code page 1251;
// empty means the current folder.
void SetApplicSetsDir(const std::string& folder);
std::string ApplicSetsDir();
// The program's folder under the local application-data folder, ending with "/".
std::string ProgramSetsDir(std::string_view program);

// The settings tree of a program, with the sections "general", "sys" and "prog", kept in the
// settings file.
class TApplicSets : public TObjeList {
 public:
  // A root named after the application, its name in the general section, then Init.
  explicit TApplicSets(std::string_view name);

  TObjeList* General() { return GetObjek("general"); }
  TObjeList* Sys() { return GetObjek("sys"); }
  TObjeList* Prog() { return GetObjek("prog"); }

  // Loads the settings file when it exists (the running program's name wins over
  // the stored one); otherwise makes the sections and writes a fresh file. A file
  // that exists but does not load leaves the tree as made and is not rewritten.
  // A file that exists but cannot be read (no permission, a failing disk) gives
  // the default sections, a line in the error log, and is never written over:
  // what it holds is the user's, and a save would drop it.
  void Init();
  // Writes the whole tree to the settings file; false when that failed, and
  // false without writing while the file could not be read.
  bool Save();
  std::string FileName();
  // The system's error code of reading the existing file; 0 when it was read or absent.
  std::uint32_t ReadError() const { return FReadErr; }
  // Tells the user, once, in a box, that the file could not be read and that the
  // program runs on its defaults; does nothing when the file was read. Called by
  // the program once it can show a box.
  void TellUnreadable();

 private:
  std::uint32_t FReadErr = 0;
  bool FTold = false;
};

TApplicSets* NewApplicSets(std::string_view name);
