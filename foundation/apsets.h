// The settings tree of a program: one object tree with the sections "general"
// (the application's name), "sys" and "prog", kept in the settings file
// <settings folder><application name>.ink in the text form of object trees.
//
//   SetApplicSetsDir(ProgramSetsDir("Brenmoor"));   // the runner, before the tree
//   TApplicSets* sets = NewApplicSets("Brenmoor");  // loads the file or writes a fresh one
//   sets->Sys()->SetValueNN("level", 3);
//   if (!sets->Save()) ...                          // the old file stays
//   delete sets;
//
// Values are stored as given; a secret never belongs in this file.
#pragma once

#include <string>
#include <string_view>

#include "foundation/otree.h"

// The process-wide settings folder, ending with a separator, in code page 1251;
// empty means the current folder.
void SetApplicSetsDir(const std::string& folder);
std::string ApplicSetsDir();
// The program's folder under the local application-data folder, ending with "/".
std::string ProgramSetsDir(std::string_view program);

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
  void Init();
  // Writes the whole tree to the settings file; false when that failed.
  bool Save();
  std::string FileName();
};

TApplicSets* NewApplicSets(std::string_view name);
