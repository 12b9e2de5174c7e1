// The Qt face of the class library, seen from the object model.
//
// The model files (components, controls, forms, the application's queue) are
// free of Qt and reach it only through these routines, which the qt*.cpp
// files implement (qtface.h says which file holds what). Every routine runs on the GUI thread except FaceAppWake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"

// Application
FaceApp* FaceAppNew(TApplication* app);  // creates the Qt application
void FaceAppFree(FaceApp* f);
void FaceAppWake(FaceApp* f);            // any thread: the loop calls TApplication::Wake
void FaceWaitEvents();                   // handles at least one event, waiting for it
void FaceProcessEvents();                // handles what is pending
int FaceShowBox(const TBoxRequest& r);
void FaceSetAppIcon(std::string_view bmp);  // a BMP file's bytes; empty: Qt's own
// Qt's own (non-native) font dialog over the owner's window, starting from
// font; confirmed, font takes the chosen face, point size and style.
bool FaceFontDialog(HWND owner, TFont& font);

// Widgets
FaceWidget* FaceCreate(TControl* c, TFaceKind kind);
// The control has begun to be freed: the widget passes nothing to it any more.
void FaceDetach(FaceWidget* w);
void FaceDestroy(FaceWidget* w);  // parked while any handler is on the stack
void FaceSetParent(FaceWidget* w, FaceWidget* parent);
void FaceSetBounds(FaceWidget* w, int left, int top, int width, int height);
void FaceSetVisible(FaceWidget* w, bool v);
void FaceRaise(FaceWidget* w);  // on top of its siblings
void FaceSetEnabled(FaceWidget* w, bool v);
void FaceSetTitle(FaceWidget* w, std::string_view text);
void FaceSetWindowStyle(FaceWidget* w, TBorderStyle style, TBorderIcons icons, bool stayOnTop);
void FaceSetModal(FaceWidget* w, bool modal);
// A form becomes a tip window: no frame, above the others, shown without
// taking the focus.
void FaceSetTipWindow(FaceWidget* w);
void FaceSetTransientParent(FaceWidget* w, FaceWidget* owner);  // null: none
// A form's window in the window system's taskbar (true) or out of it; kept
// for every later show. Without a call the window manager decides.
void FaceSetTaskbarEntry(FaceWidget* w, bool on);
void FaceSetWindowState(FaceWidget* w, TWindowState s);
// Before a hidden form's window is shown, learns the frame the window system
// will give it where no frame is known yet (the first show), so that the
// window is mapped where it will stand framed. True where a window manager
// will frame the window, at every show: it may then place the window elsewhere, which is no
// move of the user's (fluxbox, with the frame not learnt, keeps a window off
// the screen's top edge by its title bar; icewm reports a modal window a
// title bar off before its map and puts it back with no report).
bool FaceAskFrame(FaceWidget* w);
// A form's frame and menu bar around its client area (an MDI child's window
// frame inside its area); nothing for a control.
TRect FaceBorders(FaceWidget* w);
// MDI: a frame's area for children, placed in the client area's rest after
// alignment; a child moved into (frame) or out of (null) a frame's area,
// false without an area; the children, most recently activated first.
void FaceSetMdiFrame(FaceWidget* w, bool on);
void FaceSetMdiArea(FaceWidget* w, const TRect& r);
bool FaceSetMdiChild(FaceWidget* w, FaceWidget* frame);
std::vector<TControl*> FaceMdiChildren(FaceWidget* frame);
void FaceUpdate(FaceWidget* w);
// Paints the control now, its window first waited for until it is on the
// screen when just shown (TWinControl::Update).
void FacePaintNow(FaceWidget* w);
// The widget paints no ground of its own colour under the control's Paint.
void FaceSetClearGround(FaceWidget* w, bool clear);
void FaceSetHint(FaceWidget* w, std::string_view text);  // empty: none
void FaceSetCursor(FaceWidget* w, std::int16_t cursor);
void FaceSetFont(FaceWidget* w, const TFont& f);  // what a wrapped control's Qt widget writes with
// Wrapped Qt widgets.
void FaceScrollBarSet(FaceWidget* w, bool vertical, int min, int max, int position, int page, int small,
                      int large);
void FaceProgressSet(FaceWidget* w, bool vertical, int min, int max, int position);
// Text controls: the edit (QLineEdit) and the memo (QPlainTextEdit). The
// text is set without a notice; the widget reports the user's changes to
// TCustomEdit::TextFromFace. The mask is Qt's.
struct FaceEditLook {
  int maxLength = 0;
  bool readOnly = false, password = false, border = true;
  TAlignment alignment = taLeftJustify;
  std::string mask;
  bool wordWrap = true, wantTabs = false;
  TScrollStyle scrollBars = ssNone;
};
void FaceEditApply(FaceWidget* w, const FaceEditLook& look);
void FaceSetText(FaceWidget* w, std::string_view text);  // edit, memo, combo box
std::string FaceText(FaceWidget* w);                     // what it shows, in 1251
void FaceEditSelect(FaceWidget* w, int start, int length);
void FaceEditSelection(FaceWidget* w, int& start, int& length);
void FaceEditPaste(FaceWidget* w);
// The width at which a single-line edit shows the text whole: its text area
// (inside the frame and Qt's margins) takes the text and the caret, so none of
// it scrolls out of sight; 0 for other widgets.
int FaceEditWidthFor(FaceWidget* w, std::string_view text);
// Combo box (QComboBox): its choices go to TComboBox::ChosenByUser, typing
// to TComboBox::TextFromFace.
void FaceComboApply(FaceWidget* w, const std::vector<std::string>& items, int itemIndex, bool editable,
                    int dropDownCount, int maxLength);
// List with check boxes (QListWidget), framed or not; states are
// TCheckBoxState, 4 and up disabled. The current row goes to
// TCheckListBox::IndexFromFace.
void FaceListApply(FaceWidget* w, const std::vector<std::string>& items, const std::vector<std::uint8_t>& states,
                   int itemIndex, bool border);
// The item at x, y (-1: none) and whether the point is on its check square.
int FaceListItemAt(FaceWidget* w, int x, int y, bool& onCheck);
// Tree (QTreeWidget): an item per node, under parent's (null: at the top),
// at the end; freeing one frees nothing below it (the nodes go first).
// The current item goes to TTreeView::SelectedFromFace, expanding to
// TTreeNode::ExpandedFromFace.
FaceTreeItem* FaceTreeInsert(FaceWidget* w, FaceTreeItem* parent, TTreeNode* node, std::string_view text);
void FaceTreeFree(FaceTreeItem* item);
void FaceTreeSetText(FaceTreeItem* item, std::string_view text);
void FaceTreeSetExpanded(FaceTreeItem* item, bool v);
void FaceTreeSelect(FaceWidget* w, FaceTreeItem* item);  // null: none
void FaceTreeApply(FaceWidget* w, bool rootDecorated, int indent, bool hideSelection, bool border);
void FaceSetFocus(FaceWidget* w);  // activates the window too
bool FaceHasFocus(const FaceWidget* w);
// The form whose window has the keys (an MDI frame for its children); null
// when no window of ours has them.
TForm* FaceActiveForm();
// Gives a form's window the keys, unless it has them: its control that had
// them last takes them again.
void FaceActivate(FaceWidget* w);

// Menus
FaceMenu* FaceMenuNew(TMenu* menu, bool bar);  // a menu bar, else a pop-up menu
void FaceMenuFree(FaceMenu* m);
// The items changed: the Qt side is stale, and a shown one (a bar, an open
// pop-up) has the loop call TMenu::Update at its next pass, once.
void FaceMenuChanged(FaceMenu* m);
// Rebuilds the Qt side from the items if stale; false when it was current.
bool FaceMenuBuild(FaceMenu* m, TMenuItem* root);
// How many times the Qt side was built; for tests.
int FaceMenuBuilds(const FaceMenu* m);
void FaceMenuPopup(FaceMenu* m, int x, int y, TPopupAlignment a);
void FaceSetMenuBar(FaceWidget* form, FaceMenu* bar);  // null: none
void FaceToScreen(FaceWidget* w, int& x, int& y);

// Timers
FaceTimer* FaceTimerNew(TTimer* t);
void FaceTimerFree(FaceTimer* f);
void FaceTimerStart(FaceTimer* f, std::uint32_t ms);
void FaceTimerStop(FaceTimer* f);
bool FaceTimerActive(const FaceTimer* f);

// Screen
int FaceScreenWidth();
int FaceScreenHeight();
void FaceCursorPos(int& x, int& y);
