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
  // that exists but is empty leaves the tree as made and is not rewritten.
  // A file that exists but was not read whole gives a line in the error log and
  // is never written over, for what it holds is the user's and a save would
  // drop it: one that cannot be read (no permission, a failing disk) leaves the
  // default sections, one whose text breaks off (a stray closer) what came
  // before the break, with the sections made when missing.
  void Init();
  // Writes the whole tree to the settings file; false when that failed, and
  // false without writing while the file was not read whole. A file this run
  // never read (none was there at start, and one is now: a folder that was
  // away came back) or one another program changed since it was read is not
  // written over either (kErrFileChanged). A failed save gives a line in the
  // error log; SaveError tells its code (the read error for a file not read whole).
  bool Save();
  std::uint32_t SaveError() const { return FSaveErr; }
  std::string FileName();
  // The system's error code of reading the existing file (kTreeTextNotWhole for
  // a text that broke off); 0 when it was read whole or absent.
  std::uint32_t ReadError() const { return FReadErr; }
  // Tells the user, once, in a box, that the file was not read whole, what the
  // program runs on, and that the file is kept; does nothing when it was read.
  // Called by the program once it can show a box.
  void TellUnreadable();

 private:
  std::uint32_t FReadErr = 0, FSaveErr = 0;
  FileStamp FSeen;  // the settings file as this run last read or wrote it
  bool FTold = false;
};

TApplicSets* NewApplicSets(std::string_view name);
