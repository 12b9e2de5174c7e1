// dBASE records through a record view: every program field is converted to and
// from its dBASE field whenever the current record changes, and record steps
// follow an attached NTX index (ntx.h) when there is one.
//
//   auto* v = new UbnDbuView(cldDBF);
//   v->fis = fisa;  v->prec.resize(fisa->siz);
//   v->map = {{'C', 1, 20}, {'D', 21, 8}, {'N', 29, 10, 2}};   // one entry per program field
//   dat.jes->stox = v;                          // the table's records are dBASE records
//   InpRecBlk(n, dat, rec);                     // rec in the program layout
//   CloseDbfUbn(dat, true);
//
// Kinds cldBDE, cldADS and cldADO share the path but keep the record as stored.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "localdata/ntx.h"
#include "localdata/ubn.h"

// One program field's dBASE field; the offset counts from the deletion mark.
struct DbuField {
  char type = 'C';  // dBASE field type letter
  std::uint16_t ofs = 0;  // offset in the dBASE record, from the deletion mark
  std::uint8_t len = 0, dec = 0;  // length and decimals
  std::uint8_t rez[2] = {};
  bool numText = false;   // a number kept as text in a character field
  bool mapped = true;     // unmapped fields are skipped
  bool valText = false;   // a moment kept as value text ("5.03.2021 10:20:30")
};

// The record view of a dBASE file.
struct UbnDbuView : UbnView {
  explicit UbnDbuView(BZCLSDBF k = cldDBF) : UbnView(k) {}
  void Out(BDSK& dat, const void* rec) override;
  void Inp(BDSK& dat, void* rec) override;
  void* At(BDSK& dat) override;
  void Clear(BDSK& dat) override;
  void ToFile(BDSK& dat) override;
  void FromFile(BDSK& dat) override;
  bool Add(BDSK& dat, const void* rec) override;
  void* MoveBy(BDSK& dat, std::int32_t n) override;
  std::uint16_t FixPos(std::int32_t n, BDSK& dat, void*& tag) override;
  std::int32_t TagPos(BDSK& dat, const void* tag) override;
  void Release(BDSK& dat) override;

  std::vector<DbuField> map;        // in the order of the structure's fields
  bool cp1251 = false;              // dBASE text in 1251, program text in 866
  NTXCTX* ntx = nullptr;            // the attached index: the caller's, or index; null without one
  std::unique_ptr<NTXCTX> index;    // an index the view attached itself (dbfopen.h)
  std::string file;                 // the dBASE file the records came from (dbfopen.h)
  std::vector<std::uint8_t> head;   // its header and field descriptors, as read
  FileStamp seen;                   // the file as read or last saved: a save over another refuses
  std::vector<std::uint8_t> shot;   // the program record as last read from the stored record, and written to it
  std::int32_t shotRec = 0;         // the record it was read from; 0: none (a new record)
  // Changed values their dBASE fields cannot take whole, by record and field:
  // the detail of 400215 ("поле F, запись N, значение [V]"). The stored field
  // keeps its old value; a value that fits, written by the program, takes the
  // entry away.
  std::map<std::pair<std::int32_t, std::size_t>, std::string> unfit;
};

// dir 0: program record into the dBASE record, only the fields that changed
// since the record was read or last written (every field of a record past the
// old end), none cut, starred or dropped, reals rounded to the field's
// decimals: a value its field cannot take whole
// leaves the field as it was and is noted in unfit, until the program writes
// the record (OutRecDbu) with a value there that fits; 1: the reverse.
void MoveDbu(BDSK& dat, std::uint8_t dir);
// The dBASE side of the universal record operations of ubn.h, which the view's
// members call: the program record converted to (WriteDbu, when the table is
// written) and from (ReadDbu, when it holds records) the dBASE record; rec into
// and out of the current record; the program record's address; a record past
// the end cleared to blanks; an append, which the dBASE kinds refuse; position
// tags (the index's descent when one is attached, else the record number).
void WriteDbu(BDSK& dat);
void ReadDbu(BDSK& dat);
void OutRecDbu(BDSK& dat, const void* rec);
void InpRecDbu(BDSK& dat, void* rec);
void* AtRecDbu(BDSK& dat);
void ClearRecDbu(BDSK& dat);
bool AddDbu(BDSK& dat, const void* rec);
std::uint16_t FixPosDbu(std::int32_t n, BDSK& dat, void*& tag);
std::int32_t TagPosDbu(BDSK& dat, const void* tag);
// The record after or before the current one (index order with an index); 0 when none.
std::int32_t NextRecDbu(BDSK& dat);
std::int32_t PrevRecDbu(BDSK& dat);
void* CurAtDbu(BDSK& dat);
void* MoveByDbu(BDSK& dat, std::int32_t n);
// Writes the view back, releases it and closes the store.
void CloseDbfUbn(BDSK& dat, bool freeAll);
