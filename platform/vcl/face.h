// The Qt face of the class library, seen from the object model.
//
// The model files (components, controls, forms, the application's queue) are
// free of Qt and reach it only through these routines, which qtface.cpp
// implements. Every routine runs on the GUI thread except FaceAppWake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vcl/menus.h"

// Application
FaceApp* FaceAppNew(TApplication* app);  // creates the Qt application
void FaceAppFree(FaceApp* f);
void FaceAppWake(FaceApp* f);            // any thread: the loop calls TApplication::Wake
void FaceWaitEvents();                   // handles at least one event, waiting for it
void FaceProcessEvents();                // handles what is pending
int FaceShowBox(const TBoxRequest& r);

// Widgets
FaceWidget* FaceCreate(TControl* c, TFaceKind kind);
void FaceDestroy(FaceWidget* w);  // parked while any handler is on the stack
void FaceSetParent(FaceWidget* w, FaceWidget* parent);
void FaceSetBounds(FaceWidget* w, int left, int top, int width, int height);
void FaceSetVisible(FaceWidget* w, bool v);
void FaceSetEnabled(FaceWidget* w, bool v);
void FaceSetTitle(FaceWidget* w, std::string_view text);
void FaceSetWindowStyle(FaceWidget* w, TBorderStyle style, TBorderIcons icons);
void FaceSetModal(FaceWidget* w, bool modal);
void FaceSetTransientParent(FaceWidget* w, FaceWidget* owner);  // null: none
void FaceSetWindowState(FaceWidget* w, TWindowState s);
// A form's frame and menu bar around its client area; nothing for a control.
TRect FaceBorders(FaceWidget* w);
void FaceUpdate(FaceWidget* w);
void FaceSetFocus(FaceWidget* w);  // activates the window too
bool FaceHasFocus(const FaceWidget* w);

// Menus
FaceMenu* FaceMenuNew(bool bar);  // a menu bar, else a pop-up menu
void FaceMenuFree(FaceMenu* m);
void FaceMenuBuild(FaceMenu* m, TMenuItem* root);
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
