// Record conversion between the server's row layout ("kernel") and the
// application's own record layout.
//
// A map holds one entry per field: where the field sits and what type and size
// it has on each side. FromKern converts a kernel row into the map's own
// application row; ToKern writes the application row back into a kernel row.
//
//   TFCums m(3);  m.SetMem(appSize);
//   m.Add({kernOff, appOff, fbtLint, fbtStrn, 4, 11});
//   const unsigned char* app = m.FromKern(kernRow, rowNo);
//   ...  m.ToKern(kernRow);
//
// Offsets are 0-based byte offsets. Entries that would reach outside the
// application row are skipped. A field other than a short string that would
// change its size copies nothing and shows a warning box, once per map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "foundation/qbject.h"

// Row buffers of conversion maps are counted here.
extern MEMSTAT MemFCums;

// One field pair of a conversion map: its offset, type and size in the kernel row and in the
// application row.
struct FCMEP {
  std::int32_t ofx = 0;  // offset in the kernel row
  std::int32_t ofs = 0;  // offset in the application row
  FINBAT ftx = fbtNone;  // kernel type
  FINBAT fts = fbtNone;  // application type
  std::int32_t szx = 0;  // kernel size
  std::int32_t szs = 0;  // application size
};

// Reads the source field (type a, size count) and writes it into the destination
// (type c, size b); pairs that have no conversion leave the destination unchanged,
// and so does a field smaller than its type.
void ConvertFieldValue(const void* source, FINBAT a, std::int32_t count, std::int32_t b, FINBAT c,
                       void* dest);

// A conversion map between a kernel row and an application row, with the application row it fills.
class TFCums : public TQbject {
 public:
  explicit TFCums(std::int32_t q);
  ~TFCums() override;
  TFCums(const TFCums&) = delete;
  TFCums& operator=(const TFCums&) = delete;

  // A zero-filled application row of n bytes.
  void SetMem(std::int32_t n);
  void Add(const FCMEP& e) { items_.push_back(e); }
  // Entry n, 1-based; nil outside the map.
  const FCMEP* GItem(std::int32_t n) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }

  unsigned char* FromKern(const void* x, std::int32_t n);
  void ToKern(void* x);

  bool EQU() const { return FEQU; }
  void SetEQU(bool v) { FEQU = v; }
  unsigned char* AplR() const { return FApl; }
  std::int32_t PosR() const { return FPos; }
  // Forgets the held row (the frame moved under it).
  void SetPosR(std::int32_t n) { FPos = n; }

 private:
  bool Fits(const FCMEP& e) const;

  std::vector<FCMEP> items_;  // the field pairs of the map, in order
  bool FEQU = false;  // true when the kernel and application rows have one layout
  unsigned char* FApl = nullptr;  // the application row, converted from the kernel row
  std::int32_t FSzA = 0;  // size of the application row in bytes
  std::int32_t FPos = -1;  // the frame row the application row holds; -1 for none
  bool warned_ = false;  // the size warning is shown once per map
};
