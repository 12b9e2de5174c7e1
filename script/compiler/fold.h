// Folding of settings transactions into the form and the source edits that
// would carry them into the settings text.
//
// After a form's settings and transactions have compiled, every value a
// transaction assigns becomes the form's value (only when the two values have
// the same type code and size: a hand-edited text may give one object name two
// classes), grid columns and other list elements are matched by their class's
// naming property, and the places where the new values belong in the text are
// recorded in the module's source-edit table. In a program without a class
// registry each later transaction also folds into the earlier ones and its
// blocks folded so are hidden (oprHID). The edits are kept with the
// module; nothing here writes a file. An edit's element holds its text as
// (oif, szt) in the table's text buffer (txt nil: the buffer moves as it grows).
//
//   CompileFosTYP(form);   // calls MarkTransactionStart and FoldTransactions
#pragma once

#include <string>

#include "foundation/dates.h"
#include "script/core/forms.h"
#include "script/core/registry.h"

// Records where text added to the form goes: before the first transaction.
void MarkTransactionStart(QYFRE* m, QYOPR* transaction);
// Folds each transaction of the form into the form's values.
void FoldTransactions(QYTYP* form);

// The clock of the "Добавление от" texts; nil restores NowDaTi.
using TFoldClock = BZDATIM (*)();
TFoldClock SetFoldClock(TFoldClock clock);

// A value as settings text writes it: 395, 00B8B8B0H (colours), "text", T,
// bsDialog, [fsBold,fsItalic].
std::string FosValueText(const TQYPVCL* v);
// The text that adds an object with its assigned values at a nesting level:
// its header, its values joined on lines of at most 90 characters, nested
// objects one level deeper (as deep as the scanner reads blocks back, a deeper
// one is left out with a log line), the text inner (objects nested in it), its
// closing line and, at level 0, an empty line.
std::string FosObjectText(const TQYAVCL* set, std::string_view name, std::string_view className, int level,
                          std::string_view inner = {});

// The text of an edit element of the source-edit table.
std::string_view CisText(const QYFRE* m, const QYVEL* edit);
