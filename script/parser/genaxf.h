// Merging a generated form's controls with the form's settings (project mode):
// every control descriptor of the form is bound to the settings object of the
// same name, the bitmaps the settings name are registered as resources, grid
// columns are completed from the grid's record type, controls without settings
// get settings text (genaddv.h), settings objects without a control get a
// descriptor of their class, and parents are put before their children.
//
//   AxfQYSYL(m, form->fcc);   // the form-class compiler, before the form body
//
// Reports go to the log as "Warning * AxfQYSYL. ..." and to the boxes of the
// script language. The toolkit class binding is the compiler's (WyxGenCompiler).
#pragma once

#include "script/core/forms.h"

void AxfQYSYL(QYFRE* m, QYCTB* form);
