// The layout editor of a running window: the selection group (TGruCtrl), the
// window's mouse handling while its layout is edited, and the group commands
// that reach the window as the messages 1039 to 1055.
//
// No program switches the editor on; tests do, through the seam below:
//
//   StartEditing(*form);                       // a group, FyEdit set
//   SimulateClick(form, 5, 5, 300, 200);       // a band selects what lies wholly inside
//   Application->SendMessage(form->Handle(), WM_WEDITFIRST, 0, 0);   // align left
//   EndEditing(*form);                         // the group goes
//
// Marks and the band are drawn by the container's paint from the group's
// state (drawing outside a paint does not last here). While a band has
// selected something, the selection tool window (ShowSelTools) is shown for
// the window and its buttons send the commands as messages; the program
// makes that window and installs the class library's font dialog
// (InstallEditorTools).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/qbject.h"
#include "platform/vcl/controls.h"

class TWForm;
class IWProtocol;

// The group of controls selected while a window's layout is edited.
class TGruCtrl : public TQbject {
 public:
  int Count() const { return static_cast<int>(FList.size()); }
  void Clear() { FList.clear(); }
  // Another container: the old one repaints without marks (1055), the
  // selection empties. The same container changes nothing.
  void SetPar(TWinControl* container, TCanvas* canvas);
  // Adds every child of the container lying wholly inside the rectangle
  // (corners in any order), apart from caption labels, date buttons, scroll
  // bars and grid frames; then the marks show in grey.
  void SelectRect(int x1, int y1, int x2, int y2);
  // Grey marks shown (grey), or taken away (a colour: erased in it).
  void DrawMarks(bool grey, TColor colour);
  // Draws the marks on the container's canvas; called from its paint.
  void PaintMarks(TCanvas& canvas) const;
  void MoveBy(int x, int y, int x0, int y0);

  void AlignLeft();
  void AlignRight();
  void AlignTop();
  void AlignBottom();
  void WidthMax();
  void WidthMin();
  void HeightMax();
  void HeightMin();
  void ShiftX(int d);
  void ShiftY(int d);
  void SpaceV(int gap);
  // mode 0: the controls' own fonts, 1: their caption labels' fonts.
  void FontDialog(std::uint8_t mode, TWinControl* owner);
  void ComzAuto();
  void ComzGap(int gap);

  // The selected controls still alive, in selection order.
  std::vector<TControl*> Selected() const;

  TWinControl* FPar = nullptr;
  TCanvas* FCnv = nullptr;
  bool FMarks = false;  // grey marks are shown

 private:
  // The selected controls that publish MoveInGroup, in selection order.
  std::vector<TControl*> Movable() const;
  std::vector<TGuarded<TControl>> FList;
};

// The protocol object of a control; null for a plain library control.
IWProtocol* ProtocolOf(TControl* c);

// The layout font dialog: takes the font to start from and, confirmed,
// returns true with the chosen face, size, style and colour in it. Without
// one the font commands change nothing; tests install their own.
using TFontDialogFace = bool (*)(TFont& font, TWinControl* owner);
void SetFontDialogFace(TFontDialogFace face);

// The program's part: makes the selection tool window (SelToolsWnd) and
// installs the class library's font dialog; Remove takes both away before
// the application goes.
void InstallEditorTools();
void RemoveEditorTools();

// The test seam that switches editing on and off.
void StartEditing(TWForm& f);
void EndEditing(TWForm& f);
// The window's part of its paint while editing: the group's marks and the band.
void PaintEditor(TWForm& f);
