// Value texts and base-type correction.
#include "dbclient/valtext.h"

FINBAT FinbatOfTyp(FINBAT base, char typ) {
  switch (typ) {
    case 'D': return fbtDate;
    case 'T': return fbtTime;
    case 'M': return fbtDaTi;
    default: return base;
  }
}
