// The generic record editor of the data grid: a modal window whose grid lists
// the fields of the grid's current record (one row per bound column) and lets
// the user edit, copy or append the record value by value; and the grid's
// delete command.
//
//   grid->FEvnMasked = 1 << evgUPDATE;   // Space on the grid now edits its record
//   EditGrid(*grid);                     // the same from code
//
// The rows live in a temporary local table of EDIFIELD records (wgridsql.h):
// COL caption, FLD field, VAL value, SAV value before the first change, EDT
// changed, NED key field (not editable), DAT the number of the grid's column
// in the editor's own column list. Saving writes the local table's record or
// sends one UPDATE or INSERT, whose literals are made from parsed values; the
// rows a copy did not change are sent from the grid's raw record.
// The value cell of a changed row hints the value before the first change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "localdata/bdsk.h"
#include "toolkit/core/wform.h"
#include "toolkit/data/wcedit.h"

// Whether the record editor changes, appends or copies a record.
enum TRecEditorMode : std::uint8_t { ediUPDATE = 0, ediAPPEND = 1, ediCOPYNG = 2 };

class TMenuItem;

// The record editor: a window with one row per field of a grid's current record.
class TRecEditor : public TWForm {
 public:
  // Create10: builds the window and its rows for the grid's current record.
  TRecEditor(TWGrid* grid, TRecEditorMode mode);
  ~TRecEditor() override;

  // Refuses (information box, 0) when the grid's table is not described.
  TModalResult ShowModal() override;
  void DoClose(TCloseAction& action) override;
  // Menu "Зафиксировать": writes the record; false keeps the window open.
  bool FixData();
  // A committed value of the value editor; text in 1251.
  void DoSaveEditor(const std::string& text);
  // Opens the value editor on the current row's value cell.
  TWCEdit* OpenValueEditor(TColumn* col);
  // The rows' count and one row's fields (866 texts).
  struct Row {
    std::string col, fld, val, sav;
    std::int32_t siz = 0, ofs = 0, dat = 0;
    std::uint8_t tpy = 0;
    bool ned = false, edt = false;
    bool Changed() const { return edt && sav != val; }
  };
  std::vector<Row> Rows();

  TRecEditorMode FMode;
  std::string FBaseCaption;
  TWGrid* FPar;
  std::unique_ptr<TColumnSed> FSed;
  bool FNoQueryClose = false;
  TColumn* FECol = nullptr;
  std::int64_t FKeyValue = 0, FPosKey = -1;
  bool FGridDataHandleOpenResult = false;
  BDSK FGridDataHandle;
  TWGrid* GRID = nullptr;
  TMenuItem* FSave = nullptr;
  TMenuItem* FClose = nullptr;

 private:
  void BuildWindow();
  // The grid's columns over the row table: captions, widths, order.
  void LookColumns();
  void FillRows();
  bool SaveLocal();
  bool SaveServer();
  // The literal of a row's value; false (after a warning) when it does not parse.
  bool RowLiteral(const Row& r, bool fromRaw, std::string& lit) const;
  TColumn* ColumnOf(std::int32_t dat) const;
  static Row ReadRow(const std::uint8_t* rec);
  static void WriteRow(const Row& r, std::uint8_t* rec);

  std::vector<TColumn*> FCols;       // the grid's columns the rows name (DAT is index + 1)
  std::vector<std::uint8_t> FRaw;    // the grid's record as it was when the editor opened
};

void EditGrid(TWGrid& grid);
void CopyGrid(TWGrid& grid);
void AppendGrid(TWGrid& grid);
void DeleteGrid(TWGrid& grid);
// The grid's record command: one of the four above.
void RunRecordCommand(TWGrid& grid, TGridRecordCmd cmd);

// A record inserted before record n (n 0: appended), record n deleted, in a
// local table; false for a scrambled table and (deleting) for a server handle.
bool InsRecBlk(std::int32_t n, BDSK& dat, const void* rec);
bool DelRecBlk(std::int32_t n, BDSK& dat);
