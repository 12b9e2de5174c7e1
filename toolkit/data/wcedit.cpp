// In-cell editors of the data grid (see wcedit.h) and the grid's side of them:
// the table description, the current key, the editor's starting text, opening
// on a click and closing on 1031.
#include "toolkit/data/wcedit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dbclient/wire/sqldialect.h"
#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/dates.h"
#include "foundation/msgbox.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "foundation/winmsg.h"
#include "localdata/blktab.h"
#include "localdata/frames.h"
#include "toolkit/core/hsel.h"
#include "toolkit/core/keycodes.h"
#include "toolkit/core/wform.h"
#include "toolkit/data/edconv.h"
#include "toolkit/data/wgridsql.h"

namespace {

// kEsc is used in two ways: KeyCode takes it as a command code, and KeyPress compares it with the
// typed character. KeyDown does not forward it, so Esc reaches the editor through KeyPress.
constexpr std::int32_t kEnter = 13, kEsc = 27, kUp = 1246, kDown = 1248, kShiftEnter = 1327;
constexpr std::int32_t kEvCommitOffered = 1000005, kEvEditorAsked = 1000009, kEvEditorOpened = 1000010,
                       kEvStatementRun = 1000012;
// EndEditor posts this after an editor goes, unless Discard(false) closed it, as happens when the
// control loses the focus.
constexpr std::uint32_t kEditorGone = WM_WGRIDENDED + 1;
const std::string kBr = "          \r\n";

bool IsBlk(const BDSK* dat) { return dat && dat->jes && dat->jes->tpd == cldBLK; }

// Field offsets count from 1: a field with ofset 5 starts at rec + 4. Record bytes are reached
// through these two helpers so that the shift stays in one place.
std::uint8_t* At(std::uint8_t* rec, const FIPRA& f) { return rec + f.ofset - 1; }
const std::uint8_t* At(const std::uint8_t* rec, const FIPRA& f) { return rec + f.ofset - 1; }

// The types a typed text is parsed into and stored as.
bool Parsed(FINBAT t) {
  switch (t) {
    case fbtByte: case fbtWord: case fbtLint: case fbtSing: case fbtDoub: case fbtInt8:
    case fbtDate: case fbtTime: case fbtDaTi: case fbtStrn: return true;
    default: return false;
  }
}

// A typed text parsed into the field; a blank date, time or moment is none (0).
bool ParseInto(const std::string& text, const TEdField& f) {
  // These three types take four bytes in a record, hence the fixed 4. An empty text for any other
  // type goes to EdTextToField, which decides whether it is acceptable.
  if (text.empty() && (f.fbt == fbtDate || f.fbt == fbtTime || f.fbt == fbtDaTi)) {
    std::memset(f.fld, 0, 4);
    return true;
  }
  return EdTextToField(text, f);
}

// Wraps a record field as a parse target pointing into rec itself, so parsing writes straight into
// that buffer. A length is given for strings alone; it includes the length byte.
TEdField EdOf(std::uint8_t* rec, const FIPRA& f) {
  return {static_cast<FINBAT>(f.tfbs), f.tfbs == fbtStrn ? static_cast<std::int32_t>(f.lenf) : 0, At(rec, f)};
}

// The column's text of a value when the editor reads it back as that value;
// else the full text, so that committing an untouched editor changes nothing
// (two decimals would turn 1.005 into 1.00, a two-digit year 2050 into 1950).
template <class Full>
std::string ReadingBack(std::string shown, const FIPRA& f, const std::uint8_t* v, Full full) {
  // Eight bytes hold the widest type compared here, a double. The comparison is of raw bytes, so a
  // shown text is kept only if it parses to exactly the stored value.
  std::uint8_t back[8] = {};
  const auto t = static_cast<FINBAT>(f.tfbs);
  if (ParseInto(shown, {t, 0, back}) && std::memcmp(back, v, static_cast<std::size_t>(FbtSize(t))) == 0) return shown;
  return full();
}

// An index outside the enumeration gives an empty name, which covers a combo's -1 when nothing is
// selected.
std::string Name(const HENUM* e, int i) {
  return e && i >= 0 && i < e->qel ? std::string(e->ena[i]) : std::string();
}

// "[a,b]": the names of the set bits.
std::string SetText(const HENUM* e, const std::uint8_t* bits) {
  std::string s = "[";
  // Bits count from the low end of each byte: name 10 is bit 2 of byte 1. A length above 1 means a
  // name already follows the bracket, so a comma is due.
  for (int i = 0; e && i < e->qel; ++i)
    if (bits[i / 8] >> (i % 8) & 1) s += (s.size() > 1 ? "," : "") + std::string(e->ena[i]);
  return s + "]";
}

// Turns a record number, counted from 1, into the first grid row showing it. With two rows per
// record, record 3 starts at row (3 - 1) * 2 + 1 = 5. A row count of 0 is treated as 1.
std::int32_t RowOfRecord(const TWGrid& g, std::int32_t rec) { return (rec - 1) * std::max(g.FRowsPerRec, 1) + 1; }

}  // namespace

// ---- the grid's side ------------------------------------------------------------------

std::unique_ptr<TColumnSed> TableSED(TWGrid& g) {
  // Null means that no editor can work here, and Start then warns and fails. A description without
  // a key is still returned: the editor opens, and SendUpdate is what refuses the write.
  const FISA* fisa = g.FSrcO ? g.GSourceFids() : nullptr;
  if (!fisa) return nullptr;
  auto d = std::make_unique<TColumnSed>();
  d->fisa = fisa;
  if (IsBlk(g.FSource)) {
    d->local = true;
    return d;
  }
  if (g.FSelect.empty()) return nullptr;
  const FIPRA* key = nullptr;
  // The first field marked as key wins, and kem is the fallback. One column goes into the where
  // clause of the update, so further key fields are not used.
  for (const FIPRA& f : fisa->paf)
    if (f.logf == lbtKEY) {
      key = &f;
      break;
    }
  if (!key) key = fisa->kem;
  if (!key) return d;  // its editors refuse to write
  // The deleter runs FreeHSEL on the contents before deleting the object. It is set before
  // SplitSEL, so the early return on a failed split releases everything too.
  d->sel = {new HSEL, [](HSEL* h) {
              FreeHSEL(*h);
              delete h;
            }};
  d->sel->sel = g.FSelect;
  if (!SplitSEL(*d->sel)) return nullptr;
  d->table = FromTableSEL(*d->sel);
  d->key = key;
  return d;
}

std::int64_t KeyValueCurr(TWGrid& g) {
  // A server table gives the current record's primary key, a local one its record number; -1
  // follows a warning in both cases. FCurr counts from 1 within the frame, so with hdr.ron 101 and
  // FCurr 3 the record is 103.
  const void* rec = g.FSrcO && !g.GetEmpty() ? DataFrameUbn(*g.FSource, g.FCurr) : nullptr;
  if (!rec) {
    MessageWarning("Ошибка перемотки на запись"_w, "KeyValueCurr");
    return -1;
  }
  if (!IsBlk(g.FSource)) {
    const std::int64_t k = g.GSourceFids() ? GetKeyValue(rec, *g.GSourceFids()) : -1;
    if (k == -1) MessageWarning("Неизвестен первичный ключ"_w, "KeyValueCurr");
    return k;
  }
  if (const JXFRM* f = g.FSource->jes->CuFrameNoNyr) return f->hdr.ron + g.FCurr - 1;
  MessageWarning("Нет дескриптора перемотки CuFrameNoNyr", "KeyValueCurr");
  return -1;
}

std::string ColumnValueForEditor(TWGrid& g, TColumn& col) {
  // The result is in the DOS code page, which is why the enumeration text is converted on its way
  // out: TWTextEdit::Load turns the whole text back to Windows. An empty table or a column without
  // a field gives an empty text.
  const auto* rec = g.FSrcO && !g.GetEmpty() && col.FFipa
                        ? static_cast<const std::uint8_t*>(DataFrameUbn(*g.FSource, g.FCurr))
                        : nullptr;
  if (!rec) return {};
  const FIPRA& f = *col.FFipa;
  const std::uint8_t* v = At(rec, f);
  switch (f.tfbs) {
    case fbtNone: return col.FHEnum ? SetText(col.FHEnum, v) : std::string();
    case fbtByte:
      // A byte past the end of the enumeration has no name, so it falls through to its plain
      // number instead of indexing outside the arrays.
      if (col.FHEnum && v[0] < col.FHEnum->qel)
        return WinToDosStr(Name(col.FHEnum, v[0]) + " - " + std::string(col.FHEnum->eca[v[0]]));
      return StrInt(v[0]);
    case fbtLint: {
      std::int32_t x;
      // Numbers are copied out rather than read through a cast pointer, since a field may start at
      // any byte of the record.
      std::memcpy(&x, v, 4);
      return StrInt(x);
    }
    // The first byte is the string's length. It is capped at lenf - 1, the room left after that
    // byte, so a bad length cannot read into the next field.
    case fbtStrn: return std::string(reinterpret_cast<const char*>(v + 1), std::min<std::size_t>(v[0], f.lenf - 1));
    case fbtBool: return v[0] ? "TRUE" : "FALSE";
    case fbtDoub: {
      double x;
      std::memcpy(&x, v, 8);
      return ReadingBack(StrRealT(col.Fldc % 50, x), f, v, [&] { return EdRealText(v, fbtDoub); });
    }
    case fbtInt8: {
      std::int64_t x;
      std::memcpy(&x, v, 8);
      return StrInt64(x);
    }
    case fbtDate: {
      BZDATEL d;
      std::memcpy(&d, v, 4);
      return ReadingBack(TrimA(DatelToStr(d, col.Flda, col.Fldc)), f, v, [&] { return TrimA(DatelToStr(d, 10, 0)); });
    }
    case fbtTime: {
      BZTIMEL t;
      std::memcpy(&t, v, 4);
      return TrimA(TimelToStr(t, col.Flda, col.Fldc));
    }
    case fbtDaTi: {
      BZDATIM m;
      std::memcpy(&m, v, 4);
      std::string s;
      // A zero moment stays an empty text, which ParseInto turns back into zero, so an untouched
      // blank field is stored unchanged.
      if (m != 0) SqlValueText(&m, "UMP", s);
      return s;
    }
    default: return {};
  }
}

void CallEditor(TWGrid& g, TColumn* col) {
  if (!g.OnMouseEditor || !g.FSrcO || !col) return;
  void* rec = g.GetEmpty() ? nullptr : DataFrameUbn(*g.FSource, g.FCurr);
  if (!rec) return;
  g.EndEditor();
  if (g.FCellEd) return;  // its commit still runs
  // The row and slot are set before the handler is called because an editor made there reads both:
  // its constructor may take the column from FMcl, and Start takes the record from FMrw.
  g.FMrw = g.FCurr;
  for (std::int32_t i = 0; i < g.Clq(); ++i)
    if (g.Slot(i).cld == col) g.FMcl = i;
  // The handler may return null to open nothing; Fedf follows the pointer so that both tell the
  // same.
  g.FCellEd.reset(g.OnMouseEditor(g, col, rec));
  g.Fedf = g.FCellEd != nullptr;
}

TCellKind CellKindOf(const TColumn& col) {
  // An enumeration over a byte picks one value, and one over fbtNone is a set of bits. A column
  // without a field counts as fbtNone; whatever kind it gets, Start refuses it because Field() is
  // null.
  const std::uint8_t t = col.FFipa ? col.FFipa->tfbs : fbtNone;
  if (col.FHEnum && t == fbtByte) return TCellKind::Comb;
  if (col.FHEnum && t == fbtNone) return TCellKind::CheL;
  return t == fbtBool ? TCellKind::Cheb : TCellKind::Text;
}

TWCEdit* MakeCellEditor(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol, TCellKind kind) {
  std::unique_ptr<TWCEdit> e;
  switch (kind) {
    case TCellKind::Comb: e = std::make_unique<TWCombEdit>(par, host, hostCol, valCol); break;
    case TCellKind::CheL: e = std::make_unique<TWCheLEdit>(par, host, hostCol, valCol); break;
    case TCellKind::Cheb: e = std::make_unique<TWChebEdit>(par, host, hostCol, valCol); break;
    case TCellKind::Text: e = std::make_unique<TWTextEdit>(par, host, hostCol, valCol); break;
  }
  // An editor that warned at its start has closed itself without saving.
  return e->FDNS ? nullptr : e.release();
}

// An editor whose commit runs is freed by that commit when it ends.
void TCellEdFree::operator()(TWCEdit* e) const {
  if (e->Committing()) e->FLetGo = true;
  else delete e;
}

void TWGrid::EditOnClick(std::int32_t slot) {
  if (slot < 0 || slot >= Clq() || GetEmpty()) return;
  TColumn* col = Fcol[static_cast<std::size_t>(slot)].cld;
  // A column without its own editor flag can still be edited through the grid's OnMouseEditor
  // handler; the built-in editors below are not used for it.
  if (!col->FEditor) {
    if (OnMouseEditor) CallEditor(*this, col);
    return;
  }
  ClearSearch();
  FEditorColumn = col;
  // The handler may free the grid or change FEditorColumn. Leaving FEditorColumn at anything but
  // this column cancels the opening.
  TGuarded<TWGrid> self(this);
  DoKeyCommand(kEvEditorAsked);
  if (!self || FEditorColumn != col) return;
  EndEditor();
  if (FCellEd) return;  // its commit still runs
  FMcl = slot;
  FMrw = FCurr;
  ProtLine("+++ OpenCellEditor");
  FCellEd.reset(MakeCellEditor(this, this, col, nullptr, CellKindOf(*col)));
  Fedf = FCellEd != nullptr;
  if (Fedf) DoKeyCommand(kEvEditorOpened);
}

bool TWGrid::EndEditor() {
  // Tested twice, because ProcessMessages can free the grid, close this editor or start its
  // commit. An editor whose commit runs is left alone.
  auto closable = [this] { return FCellEd && !FCellEd->FyDe && !FCellEd->Committing(); };
  if (!closable()) return false;
  TGuarded<TWGrid> self(this);
  ProcessMessages();
  if (!self || !closable()) return false;
  // The editor is taken out of FCellEd first, so code run by WriteBack finds no open editor in the
  // grid. FyDe then makes Discard return at once if the control loses the focus while it is being
  // closed.
  std::unique_ptr<TWCEdit, TCellEdFree> ed = std::move(FCellEd);
  ed->FyDe = true;
  // FDNS means the editor was already written or discarded through Close, so it must not be
  // written a second time. Ending an editor that is still open does write it.
  if (!ed->FDNS) {
    ed->WriteBack();
    if (!self) return false;  // a box's loop freed the window
  }
  // Read now because the flag goes with the editor. WriteBack sets it once the changed record has
  // been offered to the grid's handler, so a save through OnSaveEditor leaves it false and posts
  // no WM_WGRIDSAVED.
  const bool committed = ed->FyDM;
  if (!ed->FNDM) PostMessage(Handle(), kEditorGone, 0, 0);
  ed.reset();
  Fedf = false;
  ProtLine("--- TWCEdit.Destroy");
  if (committed) PostMessage(Handle(), WM_WGRIDSAVED, 0, 0);
  RegenSelf();
  SetFocus();
  return committed;
}

// ---- the editor ------------------------------------------------------------------------

TWCEdit::TWCEdit(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol)
    : FPar(par), FOwnGrid(host ? host : par), FCle(hostCol), FVCol(valCol ? valCol : hostCol) {
  // FPar is the grid whose record is edited, FOwnGrid the one the control is laid over; they
  // differ when a record editor hosts the cell. Likewise FCle is the column it stands on and FVCol
  // the column whose value it edits. Missing ones fall back to each other and to the host's slot
  // FMcl.
  FOwnGrid->SetShowHint(false);
  if (!FCle && FOwnGrid->FMcl >= 0 && FOwnGrid->FMcl < FOwnGrid->Clq()) FCle = FOwnGrid->Slot(FOwnGrid->FMcl).cld;
  if (!FVCol) FVCol = FCle;
  FSed = TableSED(*FPar);
}

TWCEdit::~TWCEdit() {
  // The control is deleted together with its editor, so nothing may keep a pointer to it past this
  // point.
  if (TWinControl* c = FCtl.get()) {
    *FCtlOwner = nullptr;  // its exit while it goes reaches no editor
    delete c;
  }
}

void TWCEdit::Own(TWinControl* c, TWCEdit** owner) {
  // FCtlOwner is the address of the control's own back pointer, kept so that the destructor can
  // clear it before deleting the control.
  FCtl = c;
  FCtlOwner = owner;
}

const FIPRA* TWCEdit::Field() const { return FVCol ? FVCol->FFipa : nullptr; }

bool TWCEdit::TakesText() const {
  // True for strings and for the types that Parsed leaves out, whose text is sent as typed.
  // TWCText::Change fits the text to the field in these cases.
  const FIPRA* f = Field();
  return f && (f->tfbs == fbtStrn || !Parsed(static_cast<FINBAT>(f->tfbs)));
}

bool TWCEdit::Start() {
  // Called from the constructor of each concrete editor, not from TWCEdit's: Load and Place are
  // virtual and would not reach the derived versions while the base is being built. On failure it
  // sets FDNS, and MakeCellEditor then drops the editor.
  TWinControl* c = Control();
  auto fail = [&](const std::string& text, const std::string& caption) {
    MessageWarning(text, caption);
    FDNS = true;
    return false;
  };
  if (!FSed || !Field()) return fail("Невозможно создать редактор поля таблицы"_w + kBr, "");
  const std::int32_t row = FPar->FMrw;
  const auto* rec = FPar->FSrcO && row >= 1 && row <= FPar->FrameRows()
                        ? static_cast<const std::uint8_t*>(DataFrameUbn(*FPar->FSource, row))
                        : nullptr;
  // A host that takes texts (the record editor) needs no record: a new one
  // may be made for an empty table.
  if (!rec && !FOwnGrid->OnSaveEditor) return fail("Ошибка перемотки на запись N"_w + std::to_string(row), "LinkField");
  if (!rec) {
  } else if (!FSed->local) {
    // FPek fixes which record the commit writes, whatever row is current by then. It is the
    // primary key for a server table and the record number for a local one: hdr.ron 101 and row 3
    // give 103.
    FPek = GetKeyValue(rec, *FSed->fisa);
  } else if (const JXFRM* f = FPar->FSource->jes->CuFrameNoNyr) {
    FPek = f->hdr.ron + row - 1;
  } else {
    return fail("Нет дескриптора перемотки CuFrameNoNyr", "");
  }
  // Load has to come before Place, since the check list takes its height from the enumeration that
  // Load sets.
  if (rec) Load(rec, *Field());
  const std::int32_t slot = FOwnGrid->FMcl, hostRow = RowOfRecord(*FOwnGrid, FOwnGrid->FMrw);
  Place(FOwnGrid->CellRect(slot, hostRow));
  if (slot >= 0 && slot < FOwnGrid->Clq()) {
    const ECLT& cell = FOwnGrid->Slot(slot);
    SetFontEFNT(LooksCurrent() ? cell.fsl : cell.fbg, c->Font());
    if (LooksCurrent()) c->SetColor(cell.fsl.ColorBgr);
  }
  // Place has given the control its parent and bounds by now. It must be visible before SetFocus,
  // as a hidden control cannot take the focus.
  c->SetVisible(true);
  c->SetFocus();
  return true;
}

void TWCEdit::Close(std::int32_t how) {
  // Nothing is deleted here, because the call often comes from inside the control's own key
  // handler. The posted message lets the grid free the editor later, and FDNS stops EndEditor from
  // writing again.
  FDNS = true;
  PostMessage(FOwnGrid->Handle(), WM_WGRIDENDED, static_cast<WPARAM>(how), 0);
}

void TWCEdit::Discard(bool msg) {
  // Once EndEditor has set FyDe, the focus lost by the dying control must not post another close.
  if (FyDe) return;
  FNDM = !msg;
  Close(0);
}

bool TWCEdit::KeyCode(std::int32_t code) {
  switch (code) {
    // Commit may delete this editor, so nothing after it may touch a member. The arguments 0, 1
    // and 2 travel as wParam of WM_WGRIDENDED and tell the grid whether Enter, Up or Down ended
    // the editing.
    case kEnter: Commit(0); return true;
    case kUp: Commit(1); return true;
    case kDown: Commit(2); return true;
    case kEsc: Discard(true); return true;
    case kShiftEnter:
      if (auto* t = dynamic_cast<TWTextEdit*>(this)) t->FillNow();
      return true;
    default: return false;
  }
}

void TWCEdit::Commit(std::int32_t how) {
  if (FDNS) return;
  // Noted before writing, since a message box shown by WriteBack takes the focus away.
  const bool focused = Control() && Control()->Focused();
  // A counter and not a flag: a box's message loop can bring a second Commit while the first still
  // runs. If the grid let go meanwhile, the outermost call is the one that deletes the editor.
  ++FSteps;
  const bool held = WriteBack();
  --FSteps;
  if (FLetGo) {
    if (!Committing()) delete this;  // the grid let go of it meanwhile
    return;
  }
  if (held) Close(how);
  else if (focused && Control()) Control()->SetFocus();  // back from a box: the user goes on typing
}

bool TWCEdit::WriteBack() {
  // True means that the editor may close, not that something was saved: without a current record
  // there is nothing to write and it still returns true. False keeps the editor open.
  if (!Check()) return false;
  FPar->FNoCloseEditor = false;
  // A host with OnSaveEditor gets the text and does the saving itself. Its FNoCloseEditor answer
  // holds a text editor open; the other kinds close regardless.
  if (FOwnGrid->OnSaveEditor) {
    FOwnGrid->OnSaveEditor(*FOwnGrid, SaveText());
    return dynamic_cast<TWTextEdit*>(this) ? !FPar->FNoCloseEditor : true;
  }
  const FIPRA* f = Field();
  auto* cur = static_cast<std::uint8_t*>(FPar->FcoRecord);
  if (!f || !FSed || !cur) return true;
  // The new value goes into a copy, so the grid's record stays untouched if the type cannot be
  // stored or the handler refuses.
  std::vector<std::uint8_t> copy(cur, cur + FSed->fisa->siz);
  // Store fails for a text whose type is not parsed. A local table has no other way to take it,
  // while the server route goes on, as Literal sends the typed text itself.
  if (!Store(copy.data(), *f) && FSed->local) {
    std::string t;
    FbtToConst(f->tfbs, t);
    MessageWarning("Не реализовано сохранение для типа "_w + t, "SaverBlk");
    return false;
  }
  // During kEvCommitOffered the handler sees the changed record through FcoRecordAlt and may alter
  // it or set FNoCloseEditor to refuse. The pointer is cleared right after, since the copy lives
  // no longer than this call.
  FPar->FcoRecordAlt = copy.data();
  TGuarded<TWGrid> par(FPar);
  FPar->DoKeyCommand(kEvCommitOffered);
  if (!par) return false;
  FPar->FcoRecordAlt = nullptr;
  FyDM = true;
  if (FPar->FNoCloseEditor) return false;
  // Fetched again because the handler may have moved or dropped the current record.
  cur = static_cast<std::uint8_t*>(FPar->FcoRecord);
  if (!cur) return true;
  std::memcpy(cur, copy.data(), copy.size());
  if (FSed->local) StoreLocal(copy.data(), *f);
  else SendUpdate(copy.data(), *f);
  return true;
}

void TWCEdit::StoreLocal(const std::uint8_t* rec, const FIPRA& f) {
  BDSK& dat = *FPar->FSource;
  // The record is read again by its number and just this field is replaced, so changes made to its
  // other fields in the meantime survive. If the read fails, nothing is written.
  std::vector<std::uint8_t> r(FSed->fisa->siz);
  if (!InpRecBlk(static_cast<std::int32_t>(FPek), dat, r.data())) return;
  std::memcpy(At(r.data(), f), At(rec, f), f.lenf);
  OutRecBlk(static_cast<std::int32_t>(FPek), dat, r.data());
}

void TWCEdit::SendUpdate(const std::uint8_t* rec, const FIPRA& f) {
  if (!FSed->key) {
    MessageWarning("Невозможно внести изменение в БД из-за отсутствия первичного ключа"_w + kBr, "");
    return;
  }
  // For a table T, a text field NAME and a key ID of 17 this gives: update T set NAME='abc' where
  // ID=17. Only the edited column is sent, so changes a handler made to other fields of the copy
  // do not reach the server this way.
  const std::string sql = "update " + FSed->table + " set " + f.tit + "=" + Literal(rec, f) + " where " +
                          FSed->key->tit + "=" + StrInt64(FPek);
  // The close and refresh show what the server holds; a failure tells the user why it differs.
  WriteRowX(FPar->FFrm, FPar->FHdb, sql, "WriteBack", [this] {
    // Cleared before each statement, so that a true value can come only from this run's handler.
    // The callback then returns false to WriteRowX. If the handler freed the grid, the flag is not
    // read and the result is true.
    FPar->FRollTransEditor = false;
    TGuarded<TWGrid> par(FPar);
    FPar->DoKeyCommand(kEvStatementRun);
    return !(par && FPar->FRollTransEditor);
  });
}

// ---- controls --------------------------------------------------------------------------

namespace {

// The editor's key-command code of a key the control got, -1 for none.
std::int32_t EditorCode(std::uint16_t key, TShiftState shift) {
  // A modifier pressed alone is no command; it counts when another key arrives with it.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return -1;
  return KeybCodeVK(key, shift & ssShift, shift & ssCtrl, shift & ssAlt);
}

}  // namespace

// Takes the four codes that end or fill the editor and zeroes the key, so that a combo, for one,
// does not also move its selection on an arrow. KeyCode may have deleted this control with its
// editor, so afterwards only the parameter is touched.
template <class Base>
void TWCKeyed<Base>::KeyDown(std::uint16_t& key, TShiftState shift) {
  const std::int32_t code = EditorCode(key, shift);
  if (FCOwn && (code == kEnter || code == kUp || code == kDown || code == kShiftEnter) && FCOwn->KeyCode(code))
    key = 0;
  if (key) Base::KeyDown(key, shift);
}

// Both characters are zeroed so that the base control does not react to them, for instance with a
// beep.
template <class Base>
void TWCKeyed<Base>::KeyPress(char& ch) {
  if (ch == kEsc && FCOwn) {
    FCOwn->KeyCode(kEsc);
    ch = 0;
  } else if (ch == '\r') {
    ch = 0;  // Enter went as its key
  }
  if (ch) Base::KeyPress(ch);
}

// Leaving the control drops the typed value instead of saving it, and without the kEditorGone
// message.
template <class Base>
void TWCKeyed<Base>::DoExit() {
  Base::DoExit();
  // The focus a box of a running commit takes is not the user leaving.
  if (FCOwn && !FCOwn->Committing()) FCOwn->Discard(false);
}

template class TWCKeyed<TMaskEdit>;
template class TWCKeyed<TComboBox>;
template class TWCKeyed<TCheckBox>;
template class TWCKeyed<TCheckListBox>;

// The drop-down list style allows no free typing, so the item index alone is the value.
TWCComb::TWCComb(TWCEdit* owner) : TWCKeyed(owner) { SetStyle(csDropDownList); }

// Setting the check from code also raises Click, so FWrk is off while a value is loaded or set by
// the program. KeyCode may delete this control and must stay the last statement.
void TWCCheb::Click() {
  SetCaption(Checked() ? "true" : "false");
  TCheckBox::Click();
  // A check the user changed in a host that takes texts commits at once.
  if (FWrk && FCOwn && FCOwn->FOwnGrid->OnSaveEditor) FCOwn->KeyCode(kEnter);
}

// ---- text -------------------------------------------------------------------------------

namespace {

// Places a control over the cell: on the host grid, or on the grid's parent
// moved by the grid's place.
void PlaceOn(TWinControl* c, TWGrid* host, bool onParent, int l, int t, int r, int b) {
  if (onParent && host->Parent()) {
    c->SetParent(host->Parent());
    l += host->Left(), r += host->Left(), t += host->Top(), b += host->Top();
  } else {
    c->SetParent(host);
  }
  // The edges are inclusive: left 10 and right 59 give a width of 50.
  c->SetBounds(l, t, r - l + 1, b - t + 1);
}

}  // namespace

void TWCText::Change() {
  TWCKeyed::Change();
  if (FCOwn && FCOwn->TakesText()) EdFitTypedText(*this);
}

// The field length includes the length byte, so lenf 21 allows 20 characters. The lower bound of 1
// matters because a maximum length of 0 means no limit.
TWTextEdit::TWTextEdit(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol)
    : TWCEditOn(par, host, hostCol, valCol) {
  // As a bound edit: the edit takes no more characters than the field holds,
  // and a look-alike that would pass its end is refused (EdFitTypedText), so
  // that what the edit shows is what the record and the server get.
  if (const FIPRA* f = Field(); f && f->tfbs == fbtStrn) FEdit->SetMaxLength(std::max(f->lenf - 1, 1));
  Start();
}

std::string TWTextEdit::GetText() const { return FEdit ? FEdit->Text() : std::string(); }
void TWTextEdit::SetText(std::string_view text) {
  if (FEdit) FEdit->SetText(text);
}

void TWTextEdit::Load(const std::uint8_t*, const FIPRA&) {
  // The text comes from the grid's FCurr record, not from the one passed in; CallEditor and
  // EditOnClick set FMrw to FCurr first, so the two agree. A value column of another grid cannot
  // be read from this one, so the host column is used instead.
  TColumn* col = FVCol && FVCol->FPar == FPar ? FVCol : FCle;
  SetText(DosToWinStr(ColumnValueForEditor(*FPar, *col)));
}

void TWTextEdit::Place(const TRect& r) {
  // Over a foreign host the edit covers the cell's frame: a cell from 10 to 59 gets an edit from 8
  // to 60, 53 wide instead of 50. In its own grid the left and top follow the grid's gaps.
  if (FOwnGrid == FPar)
    PlaceOn(FEdit.get(), FOwnGrid, false, r.Left + FOwnGrid->FZazorH - 2, r.Top + FOwnGrid->FZazorV - 2, r.Right,
            r.Bottom);
  else
    PlaceOn(FEdit.get(), FOwnGrid, false, r.Left - 2, r.Top - 2, r.Right + 1, r.Bottom + 1);
}

bool TWTextEdit::Check() {
  const FIPRA* f = Field();
  if (!f || f->tfbs == fbtStrn || !Parsed(static_cast<FINBAT>(f->tfbs))) return true;
  // A trial parse into a scratch buffer, so bad text is reported before any record or handler is
  // touched. Strings and unparsed types have no format to check; a blank date, time or moment
  // passes.
  std::uint8_t scratch[16] = {};
  const std::string text = TrimA(GetText());
  if (ParseInto(text, {static_cast<FINBAT>(f->tfbs), 0, scratch})) return true;
  MessageWarning("Значение ["_w + text + "] не соответствует формату поля"_w + kBr, "");
  return false;
}

std::string TWTextEdit::SaveText() const { return TrimA(GetText()); }

bool TWTextEdit::Store(std::uint8_t* rec, const FIPRA& f) {
  if (!Parsed(static_cast<FINBAT>(f.tfbs))) return false;
  return ParseInto(TrimA(GetText()), EdOf(rec, f));
}

std::string TWTextEdit::Literal(const std::uint8_t* rec, const FIPRA& f) const {
  // Parsed types are taken from the record copy, so a change made by the kEvCommitOffered handler
  // is what gets sent. Other types come from the edit's text, converted to the DOS code page and
  // escaped with quotes.
  if (Parsed(static_cast<FINBAT>(f.tfbs))) return EdFieldLiteral(At(rec, f), static_cast<FINBAT>(f.tfbs));
  std::string s;
  SqlEscape(WinToDosStr(TrimA(GetText())), sqlQuoted, s);
  return s;
}

void TWTextEdit::FillNow() {
  const FIPRA* f = Field();
  // Fills an empty edit alone, so a typed value is not overwritten. The current date, time or
  // moment is put in as text and is saved by the later commit.
  if (!f || !TrimA(GetText()).empty()) return;
  std::string s;
  if (f->tfbs == fbtDate) {
    const BZDATEL d = NowDatel();
    SqlValueText(&d, "DP", s);
  } else if (f->tfbs == fbtTime) {
    const BZTIMEL t = NowTimel();
    SqlValueText(&t, "TP", s);
  } else if (f->tfbs == fbtDaTi) {
    const BZDATIM m = NowDaTi();
    SqlValueText(&m, "UMP", s);
  } else {
    return;
  }
  SetText(s);
}

// ---- combo ------------------------------------------------------------------------------

TWCombEdit::TWCombEdit(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol)
    : TWCEditOn(par, host, hostCol, valCol) {
  Start();
}

void TWCombEdit::Load(const std::uint8_t* rec, const FIPRA& f) {
  const HENUM* e = FVCol->FHEnum;
  FEdit->Fhen = e;
  std::vector<std::string> items;
  // The items must keep the enumeration's order, because the item index is the stored byte. The
  // grid itself shows the caption; another host shows the name and the caption.
  for (int i = 0; e && i < e->qel; ++i)
    items.push_back(FOwnGrid == FPar ? std::string(e->eca[i]) : Name(e, i) + " - " + std::string(e->eca[i]));
  FEdit->SetItems(std::move(items));
  FEdit->SetItemIndex(At(rec, f)[0]);
}

void TWCombEdit::Place(const TRect& r) {
  PlaceOn(FEdit.get(), FOwnGrid, true, r.Left - 2, r.Top - 2, r.Right + 1, r.Bottom + 1);
}

std::string TWCombEdit::SaveText() const { return Name(FEdit->Fhen, FEdit->ItemIndex()); }

bool TWCombEdit::Store(std::uint8_t* rec, const FIPRA& f) {
  // With nothing selected the index is -1 and the field keeps its old byte.
  if (FEdit->ItemIndex() >= 0) At(rec, f)[0] = static_cast<std::uint8_t>(FEdit->ItemIndex());
  return true;
}

std::string TWCombEdit::Literal(const std::uint8_t*, const FIPRA&) const { return SaveText(); }

// ---- check box --------------------------------------------------------------------------

TWChebEdit::TWChebEdit(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol)
    : TWCEditOn(par, host, hostCol, valCol) {
  // FWrk stays off until loading is done; otherwise setting the initial check would commit at once
  // in a host with OnSaveEditor.
  if (Start()) FEdit->FWrk = true;
}

bool TWChebEdit::GetChecked() const { return FEdit && FEdit->Checked(); }

void TWChebEdit::SetChecked(bool v) {
  if (!FEdit) return;
  // Off during the change, so a value set by the program is not taken for the user's click and
  // committed.
  FEdit->FWrk = false;
  FEdit->SetChecked(v);
  FEdit->SetCaption(v ? "true" : "false");
  FEdit->FWrk = true;
}

void TWChebEdit::Load(const std::uint8_t* rec, const FIPRA& f) {
  const bool on = At(rec, f)[0] != 0;
  FEdit->SetChecked(on);
  FEdit->SetCaption(on ? "true" : "false");
}

void TWChebEdit::Place(const TRect& r) {
  const int d = FOwnGrid == FPar ? 2 : 3;
  PlaceOn(FEdit.get(), FOwnGrid, true, r.Left + d, r.Top + d, r.Right, r.Bottom);
}

std::string TWChebEdit::SaveText() const { return GetChecked() ? "TRUE" : "FALSE"; }

bool TWChebEdit::Store(std::uint8_t* rec, const FIPRA& f) {
  At(rec, f)[0] = GetChecked() ? 1 : 0;
  return true;
}

std::string TWChebEdit::Literal(const std::uint8_t*, const FIPRA&) const { return SaveText(); }

// ---- check list -------------------------------------------------------------------------

TWCheLEdit::TWCheLEdit(TWGrid* par, TWGrid* host, TColumn* hostCol, TColumn* valCol)
    : TWCEditOn(par, host, hostCol, valCol) {
  Start();
}

void TWCheLEdit::Load(const std::uint8_t* rec, const FIPRA& f) {
  const HENUM* e = FVCol->FHEnum;
  FEdit->Fhen = e;
  std::vector<std::string> items;
  for (int i = 0; e && i < e->qel; ++i) items.emplace_back(e->eca[i]);
  FEdit->SetItems(std::move(items));
  const std::uint8_t* bits = At(rec, f);
  // The field's length limits the reading: with lenf 2, names past the sixteenth are shown
  // unchecked.
  for (int i = 0; e && i < e->qel && i / 8 < f.lenf; ++i) FEdit->SetChecked(i, bits[i / 8] >> (i % 8) & 1);
}

void TWCheLEdit::Place(const TRect& r) {
  // The list grows downwards by one cell height per name: a cell from 20 to 39 with three names
  // ends at 20 + 20 * 3 - 1 = 79. Without an enumeration it keeps one row.
  const int n = FEdit->Fhen ? std::max(FEdit->Fhen->qel, 1) : 1;
  PlaceOn(FEdit.get(), FOwnGrid, false, r.Left, r.Top, r.Right, r.Top + (r.Bottom - r.Top + 1) * n - 1);
}

std::string TWCheLEdit::SaveText() const {
  // The names of the checked items in list order, as in "[a,c]"; nothing checked gives "[]".
  std::string s = "[";
  for (int i = 0; i < FEdit->Count(); ++i)
    if (FEdit->Checked(i)) s += (s.size() > 1 ? "," : "") + Name(FEdit->Fhen, i);
  return s + "]";
}

// The checked set goes into the field's bits, as the server route sends it.
bool TWCheLEdit::Store(std::uint8_t* rec, const FIPRA& f) {
  std::uint8_t* bits = At(rec, f);
  // Each listed name sets or clears its own bit, item 10 being mask 4 in byte 1. Bits beyond the
  // list keep their values, and names beyond the field's length are skipped so the next field is
  // not overwritten.
  for (int i = 0; i < FEdit->Count() && i / 8 < f.lenf; ++i) {
    const auto m = static_cast<std::uint8_t>(1u << (i % 8));
    bits[i / 8] = FEdit->Checked(i) ? bits[i / 8] | m : bits[i / 8] & ~m;
  }
  return true;
}

std::string TWCheLEdit::Literal(const std::uint8_t*, const FIPRA&) const { return SaveText(); }
