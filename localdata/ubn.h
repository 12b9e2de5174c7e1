// Universal record access: one set of record operations (write, read, address,
// clear, append, step, position tags) over every local source kind, and the
// record view that puts the program's own record layout in front of the stored
// record.
//
// A view hangs on the handle's stox. A block view (cldBLK, cldJET, cldJEN)
// either shares the stored layout or maps fields between the stored record and
// a program record of its structure; the dBASE view of the dBASE kinds
// converts field texts (dbu.h). The open routines attach no view; a caller
// puts its own structure in front of a block table's (AttachViewUbn, fields
// matched by name) or sets up a mapping of its own:
//
//   AttachViewUbn(dat, progFisa);             // or:
//   auto* v = new UbnBlkView;  v->fis = fisa;  v->same = false;  v->prec.resize(fisa->siz);
//   v->map = {{1, 5, 4}, {9, 1, 4}};          // stored offset, program offset, length (1-based)
//   dat.jes->stox = v;
//   InpRecBlk(n, dat, rec);                   // rec gets the program layout
//   FreeViewUbn(dat);                         // on close, before the block store
//
// Without a view the position routines pass straight through to the block
// routines. Refusals are error boxes captioned with the routine's name.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/fisa.h"
#include "localdata/bdsk.h"

class TFisaList;

// The common head of every record view: the record operations of its kind.
struct UbnView {
  explicit UbnView(BZCLSDBF k) : kind(k) {}
  virtual ~UbnView() = default;
  virtual void Out(BDSK& dat, const void* rec) = 0;   // rec becomes the current record
  virtual void Inp(BDSK& dat, void* rec) = 0;         // the current record into rec
  virtual void* At(BDSK& dat) = 0;                    // the program's current record
  virtual void Clear(BDSK& dat) = 0;                  // a stored record past the end
  virtual void ToFile(BDSK& dat) = 0;                 // program fields into the stored record
  virtual void FromFile(BDSK& dat) = 0;               // stored record into the program fields
  // Appends nothing; steps and position tags are the block table's own, as
  // without a view. A kind with its own order (an index) overrides them.
  virtual bool Add(BDSK& dat, const void* rec);
  virtual void* MoveBy(BDSK& dat, std::int32_t n);
  virtual std::uint16_t FixPos(std::int32_t n, BDSK& dat, void*& tag);
  virtual std::int32_t TagPos(BDSK& dat, const void* tag);
  virtual void Release(BDSK& dat) = 0;                // on close, before the view is freed
  BZCLSDBF kind;  // the source kind the view serves
  // The program's side, which every kind keeps; FreeViewUbn gives back the use.
  const FISA* fis = nullptr;         // the program's structure
  TFisaList* fisList = nullptr;      // where the view holds one use of fis (may be null)
  std::vector<std::uint8_t> prec;    // the program record; empty when a block view shares the stored layout
};

// One mapped field: 1-based offsets in the stored and the program record.
struct UbnMapEntry {
  // offset in the stored record, offset in the program record, length
  std::uint16_t sto = 0, prg = 0, len = 0;
};

// The record view of a block table.
struct UbnBlkView : UbnView {
  explicit UbnBlkView(BZCLSDBF k = cldBLK) : UbnView(k) {}
  void Out(BDSK& dat, const void* rec) override;
  void Inp(BDSK& dat, void* rec) override;
  void* At(BDSK& dat) override;
  void Clear(BDSK& dat) override;
  void ToFile(BDSK& dat) override;
  void FromFile(BDSK& dat) override;
  void Release(BDSK& dat) override;
  bool same = true;                  // the program record is the stored record
  std::vector<UbnMapEntry> map;  // the mapped fields, when the layouts differ
};

// The handle's view, or null.
UbnView* ViewOf(const BDSK& dat);
bool HasViewUbn(const BDSK& dat);
// True when the handle has no view or a block-kind view.
bool IsBlkViewUbn(const BDSK& dat);

void OutRecUbn(BDSK& dat, const void* rec);
void InpRecUbn(BDSK& dat, void* rec);
void* AtRecUbn(BDSK& dat);
void ClearRecUbn(BDSK& dat);
void ViewToFileUbn(BDSK& dat);
void FileToViewUbn(BDSK& dat);
bool AddUbn(BDSK& dat, const void* rec);
void* MoveByUbn(BDSK& dat, std::int32_t n);
std::uint16_t FixPosUbn(std::int32_t n, BDSK& dat, void*& tag);
std::int32_t TagFixPosUbn(BDSK& dat, const void* tag);

// Puts the program's structure fis in front of a block-kind table whose stored
// structure is fids: each program field takes the stored field of its name
// (folded) when both have the same type and length; the others stay zero. When
// every field lies where it is stored, the program record is the stored one.
// fis must outlive the view. False, and nothing attached, for another kind, a
// table without fids, or one that has a view already.
bool AttachViewUbn(BDSK& dat, const FISA& fis);
// Releases the view on close: a written table with records first gets the
// program record back into the stored record; the structure's use is given back.
void FreeViewUbn(BDSK& dat);
