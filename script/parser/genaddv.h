// Settings text of generated controls that a form's settings lack: a with-block
// «+ Name<Class>; ... \;» per control with its position, size, caption label,
// tab order and the properties of its kind, in the notation of the form
// writer. The text is not put into the module text: each line becomes a
// source edit of the settings module at the closing "\;" of the form's
// settings type, so that the changed source can be written later.
//
//   AddVRun run{settingsType};            // one per merge of a form
//   AddV(run, control, systemRecord);     // each control without settings
//
// Top and TabOrder run on from the highest values the settings hold; each
// control's text is headed by a line "Добавление от <moment>." unless the run
// says otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/dates.h"
#include "script/core/forms.h"

// One run of the generator of added values of a form's settings.
struct AddVRun {
  explicit AddVRun(QYTYP* settings) : fos(settings) {}
  QYTYP* fos;             // the form's settings type (typFOS)
  bool noHeader = false;  // no "Добавление от" lines
  std::int32_t entry = -1;  // this run's entry of the source-edit table
  bool started = false;
  std::int32_t y = 0, tab = 0;
};

// Writes the settings text of one control. It goes right after the settings
// extension's closing position fvi.oic (the last character before the type's
// closing "\;"; the merge sets it).
void AddV(AddVRun& run, TVFIN* control, QYSYC* sys);

// The clock of the "Добавление от" lines; nil restores NowDaTi.
using TAddVClock = BZDATIM (*)();
TAddVClock SetAddVClock(TAddVClock clock);
