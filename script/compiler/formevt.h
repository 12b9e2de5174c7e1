// Event handlers of a generated form class (project mode). A control's events
// are written as procedures of the class bearing the control's name (the
// control field keeps the first in QYDEC.fop, the others follow by prv); they
// become methods with the signatures the toolkit's event properties expect,
// attached in the creation procedure:
//   button, action, image, radio group, check-list box, check box: OnClick;
//   timer: OnTimer; combo box: OnChange; edits and date edits: OnExit;
//   panels and tab sheets: OnStandTop (y: L), their nested objects recording
//   the nearest panel; guiders: SelectButton/CancelButton.OnClick; tool bars:
//   OnClickButton with an if chain on the button's name; tree menus and tree
//   views: one AddMenuItem per item of the procedure's menu.
//
//   FormPanels(m, frame);   // before the data sources
//   GenEvents(m, frame);    // after the lookup buttons
#pragma once

#include "script/compiler/formcno.h"

void FormPanels(QYFRE* m, QYFRM& f);
void GenEvents(QYFRE* m, QYFRM& f);
