// The supplier's list windows of one shape: the buyers' orders (TVIEWORD),
// the invoices (TVIEWINV), the refusals and notices (TVIEWREF), and the
// switched-on price lists (TVIEWPRL, a single grid whose flag cells show a
// tick or a cross). Each shows the
// document heads of the signed-in supplier above and the lines of the current
// head below; the lines grid follows the heads grid through its source
// fields ("CLTSELORD.Kyy"), so the window holds no code for it.
//
//   auto* w = new TVIEWORD(&mainWindow, supplierId);   // owned by the main window
//   w->ShowList();                                      // reads the heads afresh
//
// The orders window's action image asks the server's application side to
// export the current order again, the invoices window's to process the
// current invoice again (workstation/listcmds.h); both refresh the heads so
// that the new status shows. The refusals window only shows.
//
// InstallDocWindows hands the main window the makers of the four kinds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "localdata/bdsk.h"
#include "toolkit/core/wform.h"

class TWGrid;
class TWPanel;
class TWSplitter;
class TWImage;
class TWBitmap;
class TCanvas;
struct TRect;
struct FIPRA;

// Grid event code of the windows' one action.
inline constexpr std::int32_t kEvDocAction = 3000100;

// What tells the three windows apart.
struct TDocKind;
extern const TDocKind kOrdersKind, kInvoicesKind, kRefusalsKind, kPriceListsKind;

// A list window of a supplier's documents: heads over lines, by document kind.
class TViewDocs : public TWForm {
 public:
  TViewDocs(TComponent* owner, const TDocKind& kind, std::int32_t selId);
  ~TViewDocs() override;

  bool ShowList();
  bool PrepareList();
  // Opens the heads cursor afresh; the grid moves to it only when it opened
  // and took its parameter, and the old cursor is closed then.
  void OpenHeads();
  // Click of the action image: the code reaches the heads grid's hook when
  // the grid can take the focus.
  void ActionEvent();
  void HeadsEvents(TWGrid& grid, std::int32_t& en);
  // Re-send of the current order or re-read of the current invoice.
  void DocActionEvent();
  // A flag cell of the price lists: the tick or the cross at its top left,
  // the text after it.
  void PaintFlags(TCanvas& cv, TRect& r, const void* rec, const FIPRA* f);

  std::int32_t FError = 0;
  std::int32_t FSELID = 0;
  bool FLinesParamsResult = false, FLinesOpenResult = false;
  bool FHeadsParamsResult = false, FHeadsOpenResult = false;

  TWGrid* Lines = nullptr;  // CLTSELORDB and its kin; none in the price lists
  TWPanel* SPTOPRIGHT = nullptr;
  TWSplitter* SPTOP = nullptr;
  TWGrid* Heads = nullptr;  // CLTSELORD and its kin, PRLLIST
  TWImage* Action = nullptr;  // ACTRESEND, ACTREREAD; none for refusals
  TWPanel* SPTOPLEFT = nullptr;
  TWBitmap* BMPCROSS = nullptr;
  TWBitmap* BMPTICK = nullptr;

  const TDocKind& Kind() const { return FKind; }
  BDSK& HeadsHandle() { return FHeads[FHeadsAt]; }
  BDSK& LinesHandle() { return FLines; }

 private:
  void LoadDesigns();

  const TDocKind& FKind;
  std::array<BDSK, 2> FHeads{};
  std::size_t FHeadsAt = 0;
  BDSK FLines{};
};

// The list window of orders.
class TVIEWORD : public TViewDocs {
 public:
  TVIEWORD(TComponent* owner, std::int32_t selId) : TViewDocs(owner, kOrdersKind, selId) {}
};
// The list window of invoices.
class TVIEWINV : public TViewDocs {
 public:
  TVIEWINV(TComponent* owner, std::int32_t selId) : TViewDocs(owner, kInvoicesKind, selId) {}
};
// The list window of refusals and notices.
class TVIEWREF : public TViewDocs {
 public:
  TVIEWREF(TComponent* owner, std::int32_t selId) : TViewDocs(owner, kRefusalsKind, selId) {}
};

// The list window of price lists.
class TVIEWPRL : public TViewDocs {
 public:
  TVIEWPRL(TComponent* owner, std::int32_t selId) : TViewDocs(owner, kPriceListsKind, selId) {}
};

// "yMAIN", "yDEMO" and "yON" in any letter case: the cells painted with a tick or a cross.
bool IsFlagField(std::string_view name);

// One column of a list grid: field, caption, whether it is shown in the
// first and in the second window that share the table (kNever hides it from
// the user's column choice too), decimals (-1: the grid's own), hint.
enum TColShown : std::uint8_t { kNever, kNo, kYes };
// One column of a list grid.
struct TListColumn {
  std::string_view field, caption;
  TColShown shown, shown2;
  std::int8_t decimals;
  std::string_view hint;
};
// Gives the grid's columns their captions, visibility, decimals and hints in
// the table's order (second: the second window's visibility); the fields in
// first come first, in that order. Fields the table does not name stay hidden.
void SetListColumns(TWGrid* g, std::span<const TListColumn> cols, bool second,
                    std::span<const std::string_view> first = {});

// The column table of a kind's heads grid, or of its lines grid.
std::span<const TListColumn> DocColumns(const TDocKind& kind, bool lines);

// Opens a list grid's cursor on the window's connection with its parameters
// and binds the grid to it; a cursor whose parameters cannot be set is closed
// and the grid left unbound. False when the grid stays unbound.
bool OpenListGrid(TWForm* w, TWGrid* g, BDSK& dat, const std::string& text, const std::string& params,
                  DSOPEL opts, bool& openResult, bool& paramsResult);
// Opens the cursor afresh into the other of two handles; the grid moves to it
// only when it opened and took its parameters, and the old cursor (handles[at])
// is closed then. A failure keeps the old cursor.
bool ReopenListGrid(TWForm* w, TWGrid* g, std::array<BDSK, 2>& handles, std::size_t& at, const std::string& text,
                    const std::string& params);
// A list grid's design: place, anchors, vertical lines, column sizing and
// moving, whole-row selection, cell gaps 5 and 2, its fonts, the current row in yellow.
void DesignListGrid(TWGrid* g, const std::array<int, 4>& box, TAnchors anchors);

void InstallDocWindows();
