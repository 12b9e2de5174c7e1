// The process-wide list of record structures that the program registers by name.
//
//   FISA* x;
//   if (list.AddFISA(x, "orders", 12)) ...   // found (use count + 1) or made with 12 zeroed fields
//   list.DelFISA(x);                          // one use less; the structure stays
//   list.FreeFISA(x);                         // removed; x becomes null
//
// The list owns its structures. It takes no lock: callers serialise it.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/fisa.h"
#include "foundation/xlist.h"

// The process-wide list of record structures the program registers by name.
class TFisaList : public TXList {
 public:
  ~TFisaList() override;

  // Lowers the structure's use count by one; x keeps its value.
  void DelFISA(FISA*& x);
  // Finds the structure of the trimmed, folded name (use count + 1) or makes it.
  // A structure of that name with another field count is an error: a box, false
  // and FisaLastError 1 (3 when the fields cannot be had).
  bool AddFISA(FISA*& x, std::string_view name, std::uint16_t fieldCount);
  // Removes the structure with its fields and sets x to null.
  void FreeFISA(FISA*& x);

 protected:
  void BeforeRelease(ELES* e) override;
};

// The last error of AddFISA: 0 none, 1 same name with another field count, 3 no memory.
std::int32_t FisaLastError();
