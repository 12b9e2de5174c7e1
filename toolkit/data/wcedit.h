// In-cell editors of the data grid: one small editor object laid over a cell
// of the grid's current row (a text edit, a drop-down list of an enumeration,
// a check box, a check list of a set), which reads the value from the grid's
// frame, checks what the user typed and commits it.
//
// A commit either hands the value as text to the host grid's OnSaveEditor
// (the record editor does so), or writes it into the local table's record,
// or sends one UPDATE for a server cursor in a transaction of its own. The
// UPDATE's literal is made from the value the check parsed, never from the
// typed text, so that what the server stores is what was checked.
//
//   col->FEditor = true;        // a click on the column's data cells opens an editor
//   grid->EditOnClick(slot); // the same from code
//   ... Enter commits and posts 1031; the grid closes the editor and refreshes
//
// An editor never frees itself: it posts 1031 to its host grid, which closes
// it (EndEditor), so that no key or exit handler of it is still running.
// A commit may show a box, whose loop delivers the focus it takes, posted
// messages and deferred deletes: while a commit runs, the focus leaving the
// control does not discard the editor and nobody frees it, so that after a
// warning it stays open with what the user typed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/data/wgrid.h"

struct HSEL;

// What the editors know of the table behind a grid's source: the record
// structure, the split SELECT and its first table (server cursors), and the
// key field (none: the editors refuse to write to the server).
struct TColumnSed {
  const FISA* fisa = nullptr;
  std::unique_ptr<HSEL, void (*)(HSEL*)> sel{nullptr, nullptr};
  std::string table;
  const FIPRA* key = nullptr;
  bool local = false;
};

// The description of the grid's source; null unless the source is open with a
// record structure (and, for a cursor with a key field, the SELECT splits).
std::unique_ptr<TColumnSed> TableSED(TWGrid& g);
// The key of the current record: a cursor's key field, a local table's record
// number; -1 after a warning when it is unknown.
std::int64_t KeyValueCurr(TWGrid& g);
// The current row's value of the column as an editor starts from it (866).
std::string ColumnValueForEditor(TWGrid& g, TColumn& col);
// Opens the grid's OnMouseEditor handler on the current row for the column.
void CallEditor(TWGrid& g, TColumn* col);

// The field type an editor of the column works on, and which editor it takes.
enum class TCellKind : std::uint8_t { Text, Comb, Cheb, CheL };
TCellKind CellKindOf(const TColumn& col);

// An in-cell editor of a grid: the control that edits one cell of the current record.
class TWCEdit {
 public:
  // par: the grid whose record is edited; host: the grid that shows the
  // control (null: par); hostCol: the column of host at the cell; valCol: the
  // column of par whose field checks the text (null: hostCol).
  TWCEdit(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol);
  virtual ~TWCEdit();
  TWCEdit(const TWCEdit&) = delete;
  TWCEdit& operator=(const TWCEdit&) = delete;

  // Commits the value; false keeps the editor open.
  virtual bool WriteBack();
  // A commit of the editor's own keys or clicks runs (it may be inside a box).
  bool Committing() const { return FSteps > 0; }
  virtual std::string GetText() const { return {}; }
  virtual void SetText(std::string_view) {}
  // Runs a key-command code of the editor's control; true when taken.
  bool KeyCode(std::int32_t code);
  // Closes without saving (Esc, leaving the control); msg: post 1032 when freed.
  void Discard(bool msg);
  virtual TWinControl* Control() const = 0;
  // The field takes text, which goes to the record and the server in 866.
  bool TakesText() const;

  TWGrid* FPar;
  TWGrid* FOwnGrid;
  TColumn* FCle;   // the host's column at the cell
  TColumn* FVCol;  // the column whose field type governs the check
  bool FDNS = false, FNDM = false, FyDe = false, FyDM = false;
  std::int64_t FPek = 0;
  std::unique_ptr<TColumnSed> FSed;

 protected:
  // The steps every editor takes once its control exists: description,
  // record, starting value, placement, focus. False after a warning.
  bool Start();
  virtual void Load(const std::uint8_t* rec, const FIPRA& f) = 0;
  virtual bool Check() { return true; }
  // The text the host's OnSaveEditor receives.
  virtual std::string SaveText() const = 0;
  // Puts the value into a copy of the record; false when the type cannot be
  // stored (a warning was shown).
  virtual bool Store(std::uint8_t* rec, const FIPRA& f) = 0;
  // The value's literal for the UPDATE, made from the stored copy.
  virtual std::string Literal(const std::uint8_t* rec, const FIPRA& f) const = 0;
  virtual void Place(const TRect& cell) = 0;
  // A check stands over the current row and looks like its cell (colour and
  // font); a text or a list shows the ordinary cells' font.
  virtual bool LooksCurrent() const { return false; }
  void Close(std::int32_t how);
  // The commit of Enter, Up, Down or a clicked check: when it holds, closes
  // with how (the 1031 wParam); when not, the editor stays open.
  void Commit(std::int32_t how);
  const FIPRA* Field() const;
  // The control the editor frees, and its link back to the editor.
  void Own(TWinControl* c, TWCEdit** owner);

 private:
  friend struct TCellEdFree;
  TGuarded<TWinControl> FCtl;
  TWCEdit** FCtlOwner = nullptr;
  int FSteps = 0;       // commits running (a hook of one may start another)
  bool FLetGo = false;  // freed by its grid during a commit: the commit's end frees it
  void SendUpdate(const std::uint8_t* rec, const FIPRA& f);
  void StoreLocal(const std::uint8_t* rec, const FIPRA& f);
};

// The editors' controls: each passes its keys to its editor (Enter, the
// arrows and Esc) and is discarded when it loses the focus.
template <class Base>
class TWCKeyed : public Base {
 public:
  explicit TWCKeyed(TWCEdit* owner) : Base(nullptr), FCOwn(owner) {}
  TWCEdit* FCOwn;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& ch) override;
  void DoExit() override;
  bool WantsKey(std::uint16_t) const override { return true; }
};

// The text control of an in-cell text editor.
class TWCText : public TWCKeyed<TMaskEdit> {
 public:
  using TWCKeyed::TWCKeyed;
  // Typed text for a text column is fitted to 866, which its literal and its
  // record hold (EdFitTypedText).
  void Change() override;
};

// The combo box of an in-cell enumeration editor.
class TWCComb : public TWCKeyed<TComboBox> {
 public:
  explicit TWCComb(TWCEdit* owner);
  const HENUM* Fhen = nullptr;
};

// The check box of an in-cell Boolean editor.
class TWCCheb : public TWCKeyed<TCheckBox> {
 public:
  using TWCKeyed::TWCKeyed;
  bool FWrk = false;  // set once the starting value is shown: later changes are the user's
  void Click() override;
};

// The check list of an in-cell set editor.
class TWCCheL : public TWCKeyed<TCheckListBox> {
 public:
  using TWCKeyed::TWCKeyed;
  const HENUM* Fhen = nullptr;
};

// An editor over its own control C, which it makes and frees.
template <class C>
class TWCEditOn : public TWCEdit {
 public:
  TWinControl* Control() const override { return FEdit.get(); }
  TGuarded<C> FEdit;

 protected:
  TWCEditOn(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol) : TWCEdit(par, host, hostCol, valCol) {
    FEdit = new C(this);
    Own(FEdit.get(), &FEdit->FCOwn);
  }
};

// The in-cell editor of a text, number or date column. Over a short-string
// field it takes no more characters than the field holds.
class TWTextEdit : public TWCEditOn<TWCText> {
 public:
  TWTextEdit(TWGrid* par, TWGrid* host = nullptr, TColumn* hostCol = nullptr, TColumn* valCol = nullptr);
  std::string GetText() const override;
  void SetText(std::string_view text) override;
  // Shift+Enter: an empty date, time or moment becomes today or now.
  void FillNow();

 protected:
  void Load(const std::uint8_t* rec, const FIPRA& f) override;
  bool Check() override;
  std::string SaveText() const override;
  bool Store(std::uint8_t* rec, const FIPRA& f) override;
  std::string Literal(const std::uint8_t* rec, const FIPRA& f) const override;
  void Place(const TRect& cell) override;
};

// The in-cell editor of an enumeration column.
class TWCombEdit : public TWCEditOn<TWCComb> {
 public:
  TWCombEdit(TWGrid* par, TWGrid* host = nullptr, TColumn* hostCol = nullptr, TColumn* valCol = nullptr);

 protected:
  void Load(const std::uint8_t* rec, const FIPRA& f) override;
  std::string SaveText() const override;
  bool Store(std::uint8_t* rec, const FIPRA& f) override;
  std::string Literal(const std::uint8_t* rec, const FIPRA& f) const override;
  void Place(const TRect& cell) override;
};

// The in-cell editor of a Boolean column.
class TWChebEdit : public TWCEditOn<TWCCheb> {
 public:
  TWChebEdit(TWGrid* par, TWGrid* host = nullptr, TColumn* hostCol = nullptr, TColumn* valCol = nullptr);
  bool GetChecked() const;
  // Changes the check without a commit.
  void SetChecked(bool v);

 protected:
  void Load(const std::uint8_t* rec, const FIPRA& f) override;
  std::string SaveText() const override;
  bool Store(std::uint8_t* rec, const FIPRA& f) override;
  std::string Literal(const std::uint8_t* rec, const FIPRA& f) const override;
  void Place(const TRect& cell) override;
  bool LooksCurrent() const override { return true; }
};

// The in-cell editor of a set column.
class TWCheLEdit : public TWCEditOn<TWCCheL> {
 public:
  TWCheLEdit(TWGrid* par, TWGrid* host = nullptr, TColumn* hostCol = nullptr, TColumn* valCol = nullptr);

 protected:
  void Load(const std::uint8_t* rec, const FIPRA& f) override;
  std::string SaveText() const override;
  bool Store(std::uint8_t* rec, const FIPRA& f) override;
  std::string Literal(const std::uint8_t* rec, const FIPRA& f) const override;
  void Place(const TRect& cell) override;
  bool LooksCurrent() const override { return true; }
};

// The editor a column takes (by its field and enumeration), made on the grid's
// current row; null when it closed at once after a warning.
TWCEdit* MakeCellEditor(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol, TCellKind kind);
