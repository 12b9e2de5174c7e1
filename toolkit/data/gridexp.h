// The grid's two export commands of its pop-up menu: the rows of its data
// handle, cut to the visible columns in their shown order, written to a file
// the user names in a save dialog.
//
//   pupExportXLS(grid);   // "Excel-Экспорт ...": the export front, by the file's extension
//   pupExport(grid);      // "DBF-Экспорт ...": a dBASE III file of the texts the grid shows
//
// Both do nothing when the grid has no data handle. The file is made beside
// the chosen one and replaces it only when complete, so a failed export leaves
// an old file as it was.
#pragma once

#include "foundation/fisa.h"

class TWGrid;

void pupExportXLS(TWGrid& grid);
void pupExport(TWGrid& grid);
// Forgets the names the two commands remember for their next dialogs.
void ClearGridExportNames();

// The export structure: one field per visible column slot in slot order, each
// a copy of the column's field (its offset in the source's records kept).
void GridExportFisa(const TWGrid& grid, FISA& fis);
