// Window user settings: the store of the settings texts, the text a window
// writes when it closes and the text it applies each time it is shown.
//
//   TFilesForms store;  UserSettingsStore = &store;   // before the first window
//   f->FSettsName = "ORDERS";
//   f->Show();    // snapshots, then the stored text scanned, parsed, compiled, applied
//   f->Close();   // the values that differ from the snapshots become the new text
//
// The text of window N (1251, CR LF, two blanks per level):
//
//   ’#N<TWForm> ! *\;
//   ’#TRANSACTION<N> ! * 5.03.2026-17:05:00.000;
//       Left=500;                  the window's own values
//     + STATUSBAR<TWStatusBar>;    each changed control, in the child order
//       AlignWithMargins=T;
//       \;
//     \;
//
// The snapshots are what the window showed: the design values, taken at its
// first load, and the numbers the text gave (and, after a display change,
// the values it scaled them to, standing for the numbers given), so a later
// show of the same window still writes every value the user changed, a close
// writes only what the user changed, and a window that shows nothing but its
// design values removes its stored text. A control a text made (a block of a class the window lacks)
// keeps the snapshot of itself as it was made (FixMade), so its block is
// written back at every close and the next show makes it again; such
// controls nest at most kMadeNestMax levels, and blocks of a class no text
// may make are told in one box per load. A text is applied through the script language in a module of
// its own, freed whatever happens; a damaged or hostile text applies what
// compiles and never stops the show. A text that does not load (its scan
// fails, its budget is spent, it declares no settings of the window or gives
// it no value, its load threw) is logged to the script log and, before the close would delete or
// replace it, moved aside (KeepRefusedSettingsForm), so what a person wrote is
// never lost; when it cannot be moved aside, nothing is written over it. A
// text the store could not read (a passing failure: no descriptor left, an
// I/O error) is logged and stays where it is for the next show; a close that
// changed something reads it again and writes the change after it, as a later
// transaction. A change that cannot be saved (the text still unread, not
// moved aside, or the new text not made: a folder the user may not write, a
// full disk) is logged, and the user is told once for each window.
//
// Settings modules know 36 toolkit classes, registered in a fixed order; a
// text may add a control the window lacks for 18 of them. The classes of this
// folder are in the tables already; the others put their registration and
// their maker in at start-up (SetUserClassReg, SetUserControlMaker).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/qbject.h"
#include "foundation/replacefile.h"

struct QYFRE;
class TWForm;
class TWinControl;

// The store of settings texts, by a window's settings name. The base keeps
// nothing and logs what it is asked to "TCUserForms.txt".
class TCUserForms : public TQbject {
 public:
  virtual void OutProt(const std::string& text);
  // The whole stored text: true with it (empty when there is none), false
  // with the system's code when a text is there that could not be read.
  virtual bool GetSettingsForm(const std::string& name, std::string& text, std::uint32_t& err);
  // A new text: opened, appended to, closed. Closing makes it the stored text
  // only when every append succeeded, and tells whether it did.
  virtual bool OpenSaveNewSettingsForm(const std::string& name);
  virtual void AppendSaveNewSettingsForm(const std::string& name, const std::string& text);
  virtual bool CloseSaveNewSettingsForm(const std::string& name);
  // Why the last new text failed to open or to take the old one's place: the
  // system's code, 0 when not known.
  virtual std::uint32_t SaveError() const { return 0; }
  // Forgets the stored text (every value is back at its design value).
  virtual void DeleteSettingsForm(const std::string& name);
  // Where the text of the name is kept: another place after a change of the
  // screen means a text of its own for each screen size. The base keeps one.
  virtual std::string WhereKept(const std::string& name) { return name; }
  // Moves the stored text that did not load aside, under a name that says so,
  // before a save deletes or replaces it: true with where it went (empty when
  // nothing was there to keep), false when it stays where it is.
  virtual bool KeepRefusedSettingsForm(const std::string& name, std::string& kept);
  // True the first time it is asked for a name: the user hears once that the
  // settings of that window are not saved.
  bool FirstToldUnsaved(const std::string& name) { return FToldUnsaved.insert(name).second; }

 private:
  std::unordered_set<std::string> FToldUnsaved;
};

// One file per window, named by WayFileOnName. A new text is saved through
// FileSave: it replaces the old file only when complete, and a new file is
// owner-only.
class TFilesForms : public TCUserForms {
 public:
  void OutProt(const std::string&) override {}
  // Only a file that is not there (nor its folder) is no text; one over
  // kSettingsTextMax, or one that fails to open or read, is a text not read.
  bool GetSettingsForm(const std::string& name, std::string& text, std::uint32_t& err) override;
  bool OpenSaveNewSettingsForm(const std::string& name) override;
  void AppendSaveNewSettingsForm(const std::string& name, const std::string& text) override;
  bool CloseSaveNewSettingsForm(const std::string& name) override;
  std::uint32_t SaveError() const override { return FSaveErr; }
  void DeleteSettingsForm(const std::string& name) override;
  std::string WhereKept(const std::string& name) override { return WayFileOnName(name); }
  // Beside the file: its name + ".refused", or ".refused2" up to
  // kRefusedKeptMax when earlier ones are there; none is ever replaced. Where
  // the file system refuses to move it so (no rename that replaces nothing,
  // a file on a mount of its own), it is copied there and stays for the save.
  bool KeepRefusedSettingsForm(const std::string& name, std::string& kept) override;
  // name + ".user.wyx"; a program's store places it in its own folder.
  virtual std::string WayFileOnName(const std::string& name);

 private:
  FileSave FSave;  // the save begun by OpenSaveNewSettingsForm
  std::uint32_t FSaveErr = 0;  // the first failure of that save
};

inline constexpr std::int64_t kSettingsTextMax = 1 << 20;
inline constexpr int kRefusedKeptMax = 100;  // refused texts of one window kept beside its file
// Levels of controls a text makes inside each other (IncludeIn), counted from
// the window's own controls: a control whose parent stands this deep goes on
// the window instead, so that no text nests widgets past what their event
// passing can take. Real windows nest a few levels.
inline constexpr int kMadeNestMax = 32;

// The store every window uses; null: no window loads or saves settings.
extern TCUserForms* UserSettingsStore;

// Registers a class with a settings module (flag true) or lets it go (false).
using TRegClassFn = void (*)(QYFRE* m, bool flag);
// Creates a control a settings text declares and the window lacks: CreateX
// with the name, the window as owner, the parent, no caption and no hint,
// then FixMade (wobject.h), then LoadProps of the stream (data, high = its
// length - 1), then TakeMadeBounds (wcontrol.h).
using TUserControlMaker = void (*)(std::string_view name, TWForm& form, TWinControl& parent, const std::uint8_t* data,
                                   std::int32_t high);
// The maker of every class a text may add, for class T: its CreateX (with an
// empty caption and hint where it takes them), FixMade, LoadProps and
// TakeMadeBounds.
template <class T>
void MakeUserControl(std::string_view name, TWForm& form, TWinControl& parent, const std::uint8_t* data,
                     std::int32_t high) {
  T* c;
  if constexpr (requires { T::CreateX(name, &form, &parent, "", ""); })
    c = T::CreateX(name, &form, &parent, "", "");
  else
    c = T::CreateX(name, &form, &parent);
  c->FixMade();
  c->LoadProps(data, high);
  c->TakeMadeBounds();
}
// False for a class name outside the 36 (or the 18 that can be made); the
// name is compared folded to upper case. Null empties the slot.
bool SetUserClassReg(std::string_view className, TRegClassFn reg);
bool SetUserControlMaker(std::string_view className, TUserControlMaker make);
TRegClassFn UserClassReg(std::string_view className);
TUserControlMaker UserControlMaker(std::string_view className);
// Registers every class whose slot is filled, in the slots' order (flag true),
// or lets them go (false), as each settings module does.
void RegUserClasses(QYFRE* m, bool flag);

// Test seam: the clock of the moment in a settings text; null restores NowDaTi.
void SetUserFormsClock(BZDATIM (*now)());
