// The memory-swap block list and the one-record mode of block tables.
//
// In the memory-swap mode (yMes) every block of a table lives as one element of
// the table's THDList (brem), element k + 1 holding block k; a block change
// copies the held block into its element and the target's element into dbuf.
// In the one-record mode (yOner) only one record is current at buffer position
// 0; records move one by one between dbuf and the list, or, for blocks beyond
// the list (qEMS), a swap file fEMS at byte ro + (n - 1) * rz.
//
//   dat.jes->yMes = true;  dat.jes->brem->AddBufEmsBlk();  dat.jes->qbks = 1;
//   SeekBlk(n, dat);  ...  CloseBlkSys(dat, true);   // blocks written to the file
//
// The swap file is opened before and closed after each use only when both
// guards yEF and yEO are set; with yEF alone the owner keeps it open, and
// closing the table erases it. Impossible states of the list stop the process
// (kExit20053 to kExit20056 of recutil.h) after their error box.
#pragma once

#include <cstdint>

#include "foundation/xlist.h"
#include "localdata/bdsk.h"

// Derived from the plain list: its sources are the HDL heap and the handle's data
// heap, which may be the general allocator.
class THDList : public TXList {
 public:
  // Element headers from the HDL heap, bodies from the handle's data heap.
  explicit THDList(BDSK& dat);
  ~THDList() override;

  // Appends a copy of dbuf; qEMS grows by one.
  void AddBufEmsBlk();
  // The block change of the memory-swap mode (SeekBlk's general step): the
  // held block into its element when the table is written, then block b into
  // dbuf, appended as copies of the held block when the list is shorter.
  void SeekEmsBlk(std::int32_t b);
  // The body of block tb, reached from the block the cursor stands on by as many
  // steps as they lie apart; null (cursor kept) when the list has no block tb.
  std::uint8_t* FndEmsBlk(std::int32_t tb);
  // Block tb into dbuf / dbuf into block tblk; an impossible block stops the process.
  void GetBufEmsBlk(std::int32_t tb);
  void SavBufEmsBlk();
  // Every block in order, through dbuf, to the table file at its position.
  void SaveAll();
  // One record (rz bytes) between dbuf and block tb at byte pofs.
  bool SaveRec(std::int32_t tb, std::int32_t pofs);
  bool RestRec(std::int32_t tb, std::int32_t pofs);

  // Cursor steps taken so far (for diagnosis).
  std::int64_t Steps() const { return FSteps; }

 protected:
  void BeforeRelease(ELES* e) override;

 private:
  BDSK* FDat;  // the handle whose blocks the list holds
  std::int32_t FPos = -1;  // block of the element the cursor stands on
  std::int64_t FSteps = 0;  // cursor steps taken so far
};

// Live block elements of the process now and at most.
std::int32_t EmsBlkCount();
std::int32_t EmsBlkCountMax();

bool AnaEMSFileBlk(BDSK& dat);
void RelEMSFileBlk(BDSK& dat);
// Makes record n current in the one-record mode.
bool SeekOneRecBlk(std::int32_t n, BDSK& dat);
// The memory-swap part of closing a table: blocks back into the table file.
void SwapCloseBlk(BDSK& dat);
