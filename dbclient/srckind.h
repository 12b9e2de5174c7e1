// Source kinds of a table or data handle (`BZCLSDBF`), one byte. The local-table
// layer stores the kind in its handles; the database client's table opens carry
// it in their open parameters (the open-by-name of a database passes cldPGD).
// Both layers share this one enumeration, so a unit may include either side.
#pragma once

#include <cstdint>

// The kind of a data handle's source: a local block table, a server cursor or a file format.
enum BZCLSDBF : std::uint8_t {
  cldBLK, cldJET, cldJEN, cldDBF, cldBDE, cldADS, cldADO, cldNyr, cldPGD, cldNIL, cldVWS
};
