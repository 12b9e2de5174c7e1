// Value texts typed by a user, and the correction of a field's base type by its
// type letter.
#pragma once

#include "foundation/fisa.h"

// "D" gives fbtDate, "T" fbtTime, "M" fbtDaTi, every other letter the base type.
FINBAT FinbatOfTyp(FINBAT base, char typ);
