// The common dialogs: the save dialog and the font dialog.
//
// The save dialog asks the user for the name of a file to write. Filters are
// written as the class library always wrote them ("Text|*.ext|Text|*.ext"),
// and a name chosen without an extension gets DefaultExt. Overwriting is the
// caller's question, not the dialog's. Texts and names are code page 1251.
//
//   TSaveDialog d;  d.Filter = "DBase files (*.dbf)|*.dbf";  d.DefaultExt = "dbf";
//   d.FileName = lastName;
//   if (d.Execute()) write(d.FileName);
//
// A name picked in the window that 1251 cannot hold (in the file's name or in
// a folder on its path) is refused there with a box naming its characters,
// and the window stays for another pick: the caller never gets a name the
// user did not pick. Tests answer instead of the window through SetSaveDialogSeam.
//
// The font dialog starts from Font and, confirmed, leaves the chosen face,
// point size and style in it. The dialog offers no colour: Font keeps its own.
// A face whose name 1251 cannot hold is refused as a file name is.
//
//   TFontDialog d;  d.Font.Assign(edit->Font());
//   if (d.Execute(form->Handle())) edit->Font().Assign(d.Font);
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/winmsg.h"
#include "platform/vcl/graphics.h"

// The dialog that asks for the name of a file to save.
class TSaveDialog {
 public:
  bool Execute();
  std::string Filter, DefaultExt, FileName;
  int FilterIndex = 1;  // the filter chosen, from 1
};

// Answers every Execute in place of the window: false for Cancel, else the
// name left in FileName. An empty function gives the window back.
using TSaveDialogSeam = std::function<bool(TSaveDialog&)>;
void SetSaveDialogSeam(TSaveDialogSeam seam);
// Tests of callers answer the window itself: each pick is a name (UTF-8) put
// into the next window and confirmed, as a user does, and the window judges
// it as it judges the user's; an empty pick cancels. A window still open
// when the picks run out is cancelled.
void SimulateSavePicks(std::vector<std::string> utf8);

// A name picked in one of Qt's dialogs (UTF-8), in 1251; false, with a box
// (caption) naming the characters 1251 lacks and asking for another pick
// (again), when it cannot be held unchanged.
bool TakePickedName(std::string_view utf8, const std::string& caption, const std::string& again, std::string& name);

// The dialog that lets the user pick a font.
class TFontDialog {
 public:
  // Modal over the owner's window (0: none); false when the user cancels.
  bool Execute(HWND owner = 0);
  TFont Font;
};
