// The buyer card (TEDITCLN): the modal card in which the supplier creates or
// edits one of its buyers, a row of LISTCLTSELBas with the price list assigned
// to it (a row of LISTCLTPRLBas). The central delivery address and the price
// list are picked in two lookup panels inside the card.
//
//   TEDITCLN card(owner, buyerKey, supplierId);   // loads the record
//   card.ShowCard();                               // 0 when it could not load
//
// The card has no save button: closing it asks whether to save a changed
// record, checks it (310001 .. 310003) and saves it in one transaction. A save
// writes only the columns the user changed since the load; one that would
// write over a column another user changed meanwhile (the buyer's own or its
// price-list assignment's) is refused with 310009 and the captions of those
// fields. The card keeps the user's values and shows the other user's in the
// fields its user left; the next save writes the user's values over what the
// box told, and still never a field only the other user changed. The checks
// read a field the user did not change as it is stored now. A row that is not
// (or no longer) a buyer of the card's supplier is neither loaded nor saved
// (310000). A save
// that fails is rolled back whole, and the record's key and comment go back to
// what they were before it, so that the next save of a new buyer inserts again.
// After the commit the card asks the application side to refresh the supplier's
// price lists and buyers; a command is never sent for a change that was not
// committed.
#pragma once

#include <cstdint>

#include "localdata/bdsk.h"
#include "toolkit/core/wform.h"
#include "workstation/aplserv.h"
#include "workstation/rowtypes.h"

class TWGrid;
class TWPanel;
class TWImage;
class TWEdit;
class TWCheckBox;
class TWinControl;

// Error codes of the card.
inline constexpr std::int32_t kErrCardNoBuyer = 310000;  // the row is not a buyer of the card's supplier
inline constexpr std::int32_t kErrCardKadUsed = 310001;
inline constexpr std::int32_t kErrCardBuyerUsed = 310002;
inline constexpr std::int32_t kErrCardNoKad = 310003;
inline constexpr std::int32_t kErrCardChangedMeanwhile = 310009;

// How the card hands a command to the application side (SendServerCommand's shape).
using TCardCommandSender = std::uint8_t (*)(std::int32_t& db, const ShortStr& group, const ShortStr& command,
                                            const ShortStr& params, bool wait);

// The buyer card: the window that edits one buyer of a supplier.
class TEDITCLN : public TWForm {
 public:
  // KyyRec: the buyer row's key, 0 for a new one; KyySEL: the supplier's id.
  TEDITCLN(TWForm* f, std::int32_t KyyRec, std::int32_t KyySEL);
  ~TEDITCLN() override;

  // The modal result; 0 with nothing shown when the record did not load.
  TModalResult ShowCard();
  bool PrepareCard();
  bool LoadClient();
  bool CheckClient(std::int32_t& err);
  bool SaveClient(std::int32_t& err);
  void FindInClientList();
  // Replaces the base window's close step: asks, checks and saves.
  void DoClose(TCloseAction& action) override;

  void IMGEDTEvent();
  void IMGDELEvent();
  void IMGEDTPRLEvent();
  void IMGDELPRLEvent();
  void IMGCLOSEEvent();
  void IMGCLOSEPRLEvent();
  void IMGFNDEvent();
  void CLTLISTEvents(TWGrid& grid, std::int32_t& en);
  void PRLLISTEvents(TWGrid& grid, std::int32_t& en);
  void ShowBuyerLookup();
  void HideBuyerLookup();
  void ShowPriceListLookup();
  void HidePriceListLookup();
  void OpenPriceLists();
  void LookupSearchKeyDown(std::int32_t& key);

  std::int32_t FError = 0;
  std::int32_t FSELID = 0;
  std::int32_t FKYYREC = 0;
  std::int64_t FCRCsCLTSELLIST = 0;
  _sCLTSELLIST FsCLTSELLIST{};
  // The record as loaded, with what the user was since told another user
  // stored: what the user's changes and other users' are told from.
  _sCLTSELLIST FLoaded{};
  bool FOnFiltr = false;
  _sCLTLIST FsCLTLIST{};
  std::int64_t FCRCFsCLTLIST = 0;
  bool FPRLLISTDataHandleParamsResult = false, FPRLLISTDataHandleOpenResult = false;
  BDSK& FPRLLISTDataHandle() { return FPRLLISTHandles[FPRLLISTAt]; }
  bool FCLTLISTDataHandleOpenResult = false;
  BDSK FCLTLISTDataHandle{};
  // Sends the refresh commands after a save; SendServerCommand unless replaced.
  TCardCommandSender FSendCommand = SendServerCommand;

  TWGrid *PRLLIST = nullptr, *CLTLIST = nullptr;
  TWImage *IMGCLOSEPRL = nullptr, *IMGFND = nullptr, *IMGCLOSE = nullptr, *IMGDELPRL = nullptr,
          *IMGEDTPRL = nullptr, *IMGDEL = nullptr, *IMGEDT = nullptr;
  TWPanel *PNEDITDATAPRL = nullptr, *PNEDITDATAKM = nullptr, *PNDATAPRL = nullptr, *PNDATAKM = nullptr,
          *PNDATASEL = nullptr;
  TWEdit *EDFARD = nullptr, *EDFULNAM = nullptr, *EDFULINN = nullptr, *EDFPBUYID = nullptr, *EDNAC = nullptr,
         *EDORDMINSUM = nullptr, *EDCOLNAM = nullptr, *EDFLNPRL = nullptr, *EDPRLNAM = nullptr, *EDINN = nullptr,
         *EDFADR = nullptr, *EDULNAM = nullptr, *EDPBUYID = nullptr, *EDSLFADR = nullptr, *EDSLKAD = nullptr,
         *EDSLULINN = nullptr, *EDSLULNAM = nullptr, *EDSLULCOD = nullptr;
  TWCheckBox *CBYHDFL = nullptr, *CBYON = nullptr;

 private:
  void CreateNew();
  void LoadDesigns();
  // One statement of the check or the save; its failure's code into err.
  bool Exec(const std::string& sql, std::int32_t& err, std::int32_t* rows = nullptr);
  // The buyer's row by its key with its assignment, as the buyers window shows
  // it; shows no box, so that the save may read it inside its transaction.
  // A row of another supplier fails with kErrCardNoBuyer.
  bool ReadBuyer(std::int32_t key, _sCLTSELLIST& into, std::int32_t& err);
  // The buyer's row as stored now, inside the running transaction (rolled
  // back when it cannot be read); a new buyer's is the card's own record.
  bool ReadStored(_sCLTSELLIST& now, std::int32_t& err);
  // After a refusal over other users' changes: each field another user
  // changed counts as loaded with its stored value, and shows it where this
  // user left it.
  void TakeStored(const _sCLTSELLIST& now);
  bool BeginCardTransaction(std::int32_t& err);
  void RollbackCard();
  TWinControl* FErrFocus = nullptr;
  // What the error box says after the code's text (the fields another user changed).
  std::string FErrDetail;
  // The price lists reopen into the other handle; the grid moves over only
  // once the new cursor has opened and taken its parameter.
  BDSK FPRLLISTHandles[2]{};
  int FPRLLISTAt = 0;
};
