// The signed-in supplier's window of buyers (TVIEWCLN): its own records of its
// buyers with a search panel on the left, and on the right the pages of the
// current buyer: its properties, the price lists assigned to it with the lines
// of the current list priced for this buyer, and its orders, invoices and
// refusals, each as heads over lines.
//
//   auto* w = new TVIEWCLN(&mainWindow, supplierId);   // owned by the main window
//   w->ShowList();                                      // reads the buyers afresh
//
// The page grids follow the buyers grid through their source fields
// ("CLTSELLIST.PSELID,Kyy"), every lines grid follows its heads. Ins, Space
// and Del in the buyers grid (and the image buttons) add, edit and delete a
// buyer; adding and editing open the buyer card (workstation/buycard.h)
// modally and refresh the list after it. The search edits filter the buyers
// grid by their texts; a second search with the same texts drops the filter.
//
// InstallBuyerWindow hands the main window the maker of kind 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "localdata/bdsk.h"
#include "toolkit/core/wform.h"
#include "workstation/rowtypes.h"

class TWGrid;
class TWPanel;
class TWSplitter;
class TWImage;
class TWBitmap;
class TWEdit;
class TWTabSheet;
class TWPageControl;
class TCanvas;
struct TRect;
struct FIPRA;

// How the window opens the buyer card for the buyer kyyRec (0: a new one) of
// the supplier kyySel: modally, returning when it is closed. The buyer card's
// OpenBuyerCard unless tests put a recorder in its place; null restores it.
using TBuyerCardOpener = void (*)(TWForm& owner, std::int32_t kyyRec, std::int32_t kyySel);
void SetBuyerCardOpener(TBuyerCardOpener opener);

// The commands of the buyers list.
enum class TListCommand : std::uint8_t { New, Edit, Refresh, Delete };

// The list window of a supplier's buyers.
class TVIEWCLN : public TWForm {
 public:
  TVIEWCLN(TComponent* owner, std::int32_t selId);
  ~TVIEWCLN() override;

  bool ShowList();
  bool PrepareList();
  // Opens the buyers cursor afresh; the grid moves to it only when it opened
  // and took its parameter, and the old cursor is closed then.
  void OpenHeads();
  void RunListCommand(TListCommand cmd);
  // The image buttons: new, edit, refresh, delete, search.
  void IMGNEWEvent() { RunListCommand(TListCommand::New); }
  void IMGEDTEvent() { RunListCommand(TListCommand::Edit); }
  void IMGUPDEvent() { RunListCommand(TListCommand::Refresh); }
  void IMGDELEvent() { RunListCommand(TListCommand::Delete); }
  void IMGSEARCHEvent() { SetClientFilter(); }
  void CLTSELLISTEvents(std::int32_t& en);
  void CLTSELPRLEvents(std::int32_t& en);
  void OpenClientCard(std::int32_t kyyRec, std::int32_t kyySel);
  void AskDeleteClient();
  // Applies the search texts as the buyers grid's filter, or drops the filter
  // when the texts are empty or unchanged since it was applied.
  void SetClientFilter();
  void SearchKeyDown(std::int32_t& key);
  // The flag cells: the tick for 1, the cross otherwise, the text after it.
  void PaintClientFlags(TCanvas& cv, TRect& r, const void* rec, const FIPRA* f);
  void PaintPriceListFlags(TCanvas& cv, TRect& r, const void* rec, const FIPRA* f);
  // The price cells of the price-list lines, for the buyer's price list.
  void CLTSELPRLBText(TWGrid& g, const void* rec, const FIPRA* f, std::string& text);

  std::int32_t FError = 0;
  std::int32_t FSELID = 0;
  _sCLTSELPRLLIST FsCLTSELPRLLIST{};
  bool FOnFiltr = false;
  _sCLTSELLIST FsCLTSELLIST{};
  std::int64_t FCRCFsCLTSELLIST = 0;

  // The grids, heads before their lines, in the order of the handles below.
  TWGrid *CLTSELLIST = nullptr, *CLTSELPRL = nullptr, *CLTSELPRLB = nullptr, *CLTSELORD = nullptr,
         *CLTSELORDB = nullptr, *CLTSELINV = nullptr, *CLTSELINVB = nullptr, *CLTSELREF = nullptr,
         *CLTSELREFB = nullptr;
  TWTabSheet *TSREF = nullptr, *TSINV = nullptr, *TSORD = nullptr, *TSPRL = nullptr, *TSPROP = nullptr;
  TWPageControl* PCCLT = nullptr;
  TWEdit *EDCOMM = nullptr, *EDINN = nullptr, *EDBUYADR = nullptr, *EDBUYULNAM = nullptr, *EDPBUYID = nullptr,
         *EDSLFADR = nullptr, *EDSLKAD = nullptr, *EDSLULINN = nullptr, *EDSLULNAM = nullptr, *EDSLULCOD = nullptr,
         *EDSEARCHULNAM = nullptr, *EDSEARCHINN = nullptr, *EDSEARCHSLKAD = nullptr;
  TWPanel *PNDATAKM = nullptr, *PNDATASEL = nullptr, *SPLMAINRIGHT = nullptr, *PNCLTSEL = nullptr,
          *PNSEARCH = nullptr, *PNMENU = nullptr, *SPLMAINLEFT = nullptr;
  TWSplitter* SPLMAIN = nullptr;
  TWImage *IMGSEARCH = nullptr, *IMGDEL = nullptr, *IMGUPD = nullptr, *IMGEDT = nullptr, *IMGNEW = nullptr;
  TWBitmap *BMPCROSS = nullptr, *BMPTICK = nullptr;

  // Whether each grid's cursor opened and took its parameters at construction.
  struct TOpened {
    bool params = false, open = false;
  };
  std::array<TOpened, 9> FOpened{};
  BDSK& DataHandle(std::size_t grid) { return grid == 0 ? FBuyers[FBuyersAt] : FHandles[grid]; }

 private:
  void CreateControls();
  void OpenGrids();
  void LoadDesigns();
  // The current record of g copied into out when g reads the row type named;
  // false (out untouched) otherwise.
  static bool CopyCurrent(TWGrid* g, std::string_view rowType, void* out, std::size_t size);

  std::array<BDSK, 2> FBuyers{};
  std::size_t FBuyersAt = 0;
  std::array<BDSK, 9> FHandles{};  // [0] unused: the buyers read from FBuyers
};

// The search condition of the three texts (code page 866, empty ones left
// out): each a LIKE anywhere in its column, the texts escaped as literals.
std::string BuyerSearchCondition(std::string_view slkad, std::string_view slulinn, std::string_view slulnam);
// The price cell's text: the number with 2 decimals right-aligned in 10 places,
// the digits those of every number text (an exact half away from zero).
std::string PriceText(double value);
// The text of the cell of field ("PRC" or "PRCOUT", any case) of a price-list
// line rec of structure x, priced by the assigned list prl: the list's price
// column (PRC for a list without a type), and for PRCOUT with the markup,
// bounded by PRCMIN and PRCMAX (0: no upper bound). False, text untouched,
// for any other field or when there is no such price column.
bool PriceCellText(const FISA* x, const void* rec, std::string_view field, const _sCLTSELPRLLIST& prl,
                   std::string& text);

void InstallBuyerWindow();
