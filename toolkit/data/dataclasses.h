// The data-bound controls' place in the window user settings
// (toolkit/core/wusers.h): their script classes for every settings module,
// and the makers of the controls a settings text may add to a window.
//
//   RegDataClasses(true);    // at the program's start, before the first window shows
//   RegDataClasses(false);   // at its end: the slots empty again
//
// Registered: TWEdit, TWDateEdit, TWDateIntervalEdit, TCButton, TGButton,
// TWGuider, TWMemo, TWRadioGroup, TWComboBox, TWCheckBox, TWCheckListBox,
// TWGrid.
// Made from a text: edits, date and interval edits, memos, radio groups,
// combo boxes, check boxes and check-list boxes (no lookup edit).
#pragma once

void RegDataClasses(bool on);
