// The record editor and the grid's record commands (see wrecedit.h).
#include "toolkit/data/wrecedit.h"

#include <algorithm>
#include <cstring>

#include "dbclient/wire/sqldialect.h"
#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/msgbox.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "localdata/blktab.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"
#include "platform/vcl/menus.h"
#include "toolkit/data/edconv.h"
#include "toolkit/data/wgridsql.h"

namespace {

const std::string kBr = "          \r\n";
// The asked codes go to the grid's FOnKeyb handler before the work, and a handler that changes the
// code refuses the command. The others are sent after success. Append has no codes of its own and
// shares the copy pair, so a handler sees 1000019 and 1000020 for both.
constexpr std::int32_t kEvDeleteAsked = 1000017, kEvDeleted = 1000018, kEvCopyAsked = 1000019, kEvCopied = 1000020,
                       kEvEditAsked = 1000021, kEvEdited = 1000022;

// EDIFIELD's fields, zero-based.
constexpr std::size_t oCOL = 0, oFLD = 256, oVAL = 512, oSIZ = 768, oTPY = 772, oOFS = 773, oDAT = 777, oSAV = 781,
                      oNED = 1037, oEDT = 1038;

bool IsBlk(const BDSK* dat) { return dat && dat->jes && dat->jes->tpd == cldBLK; }

// Strings are stored as a length byte followed by up to 255 characters, which is why each text
// field of EDIFIELD takes 256 bytes.
std::string GetS(const std::uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Longer text is cut to 255 so that the length fits its byte. Bytes after a shorter text keep what
// they held, so a caller that reuses a buffer must clear it if it wants no remains there.
void PutS(std::uint8_t* p, std::string_view s) {
  s = s.substr(0, 255);
  p[0] = static_cast<std::uint8_t>(s.size());
  std::memcpy(p + 1, s.data(), s.size());
}
// The copy goes through memcpy because the record is packed: OFS starts at 773 and DAT at 777,
// neither a multiple of 4, so a direct 32-bit access would be misaligned.
std::int32_t GetI(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutI(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

// The value name of an enumeration byte's text ("name - caption" or "name").
std::string EnumName(std::string_view val) {
  // Cuts at the first " - ", so "v1 - First" gives "v1"; text without the separator comes back
  // whole, only trimmed.
  const std::string v = TrimA(val);
  const auto at = v.find(" - ");
  return at == std::string::npos ? v : v.substr(0, at);
}

// A null enumeration or an unknown name gives -1, so callers must test the result before using it
// as a byte or a bit number.
int EnumOrdinal(const HENUM* e, std::string_view name) {
  for (int i = 0; e && i < e->qel; ++i)
    if (e->ena[i] == name) return i;
  return -1;
}

// "[a,b]" into the bits of a set field.
void SetBits(const HENUM* e, std::string_view text, std::uint8_t* bits, std::int32_t len) {
  // The field is cleared first, so a name missing from the text switches its bit off. With values
  // a, b, c the text "[a,c]" sets bits 0 and 2, giving 5 in the first byte. Unknown names and bits
  // past len bytes are passed over.
  std::memset(bits, 0, static_cast<std::size_t>(len));
  std::string s = TrimA(text);
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  for (std::size_t at = 0; at <= s.size();) {
    // A missing comma makes find return npos, which min turns into the end of the text. The last
    // name is thus taken like the others, and the next start lies past the end and stops the loop.
    const std::size_t end = std::min(s.find(',', at), s.size());
    const int i = EnumOrdinal(e, TrimA(std::string_view(s).substr(at, end - at)));
    if (i >= 0 && i / 8 < len) bits[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    at = end + 1;
  }
}

// Types whose value EdFieldLiteral writes from a record.
bool HasLiteral(std::uint8_t t) {
  switch (t) {
    case fbtChar: case fbtByte: case fbtWord: case fbtLint: case fbtInt8: case fbtStrn: case fbtBool:
    case fbtSing: case fbtDoub: case fbtDate: case fbtTime: case fbtDaTi: return true;
    default: return false;
  }
}

bool Numeric(std::uint8_t t) {
  return t == fbtByte || t == fbtWord || t == fbtLint || t == fbtSing || t == fbtDoub || t == fbtInt8;
}
bool Dated(std::uint8_t t) { return t == fbtDate || t == fbtTime || t == fbtDaTi; }

}  // namespace

// ---- rows -------------------------------------------------------------------------------

TRecEditor::Row TRecEditor::ReadRow(const std::uint8_t* p) {
  Row r;
  r.col = GetS(p + oCOL);
  r.fld = GetS(p + oFLD);
  r.val = GetS(p + oVAL);
  r.siz = GetI(p + oSIZ);
  r.tpy = p[oTPY];
  r.ofs = GetI(p + oOFS);
  r.dat = GetI(p + oDAT);
  r.sav = GetS(p + oSAV);
  r.ned = p[oNED] != 0;
  r.edt = p[oEDT] != 0;
  return r;
}

// Must mirror ReadRow field by field. Both use the offsets at the top and not the structure
// description, so a change of the layout has to be made in the offsets, here and in ReadRow
// together.
void TRecEditor::WriteRow(const Row& r, std::uint8_t* p) {
  PutS(p + oCOL, r.col);
  PutS(p + oFLD, r.fld);
  PutS(p + oVAL, r.val);
  PutI(p + oSIZ, r.siz);
  p[oTPY] = r.tpy;
  PutI(p + oOFS, r.ofs);
  PutI(p + oDAT, r.dat);
  PutS(p + oSAV, r.sav);
  p[oNED] = r.ned;
  p[oEDT] = r.edt;
}

// Returns copies read one by one from the window's block table, whose records count from 1.
// Changing a returned Row changes nothing on screen; DoSaveEditor shows how a row is written back.
// A table that did not open gives an empty list, and an unreadable record is left out.
std::vector<TRecEditor::Row> TRecEditor::Rows() {
  std::vector<Row> rows;
  std::vector<std::uint8_t> buf(EdiFieldFisa().siz);
  for (std::int32_t i = 1; FGridDataHandleOpenResult && i <= FGridDataHandle.rq; ++i)
    if (InpRecBlk(i, FGridDataHandle, buf.data())) rows.push_back(ReadRow(buf.data()));
  return rows;
}

// DAT is a one-based place in FCols, so 1 means FCols[0]. Zero or a number past the end gives
// null, which callers must expect.
TColumn* TRecEditor::ColumnOf(std::int32_t dat) const {
  return dat >= 1 && dat <= static_cast<std::int32_t>(FCols.size()) ? FCols[static_cast<std::size_t>(dat - 1)]
                                                                     : nullptr;
}

// ---- creation ---------------------------------------------------------------------------

TRecEditor::TRecEditor(TWGrid* grid, TRecEditorMode mode)
    : TWForm(grid->FFrm), FMode(mode), FPar(grid) {
  FPar->FMrw = FPar->FCurr;
  BuildWindow();
  FBaseCaption = Caption();
  FSed = TableSED(*FPar);
  // Without a table description the window stays built but empty. ShowModal then reports it and
  // does not open, and FixData refuses to save, so FSed is not used further on.
  if (!FSed) return;
  SetCaption(FBaseCaption + FSed->table +
             (mode == ediAPPEND   ? std::string(" (новая запись)"_w)
              : mode == ediCOPYNG ? std::string(" (копирование записи)"_w)
                                  : std::string()));
  GRID->OnMouseEditor = [this](TWGrid&, TColumn* c, void*) { return OpenValueEditor(c); };
  GRID->OnSaveEditor = [this](TWGrid&, const std::string& t) { DoSaveEditor(t); };
  // From here on, edits live only in the window's own rows, one for each source column. The source
  // is not written until FixData reads those rows back.
  FillRows();
  GRID->RegenSelf();
}

void TRecEditor::BuildWindow() {
  SetCaption("Запись таблицы "_w);
  SetBounds(678, 153, Width(), Height());
  SetClientWidth(1108);
  SetClientHeight(782);
  SetColor(12632256);
  SetBorderIcons(biSystemMenu);
  // Laid out for a 1920 x 1080 screen; the first show scales it to the one it finds.
  FWidthScreen = 1920;
  FHeightScreen = 1080;
  FSettsName = "XVCLRECEDITOR";
  auto* menu = new TMainMenu(this);
  menu->SetName("V00004");
  FSave = new TMenuItem(this);
  FSave->SetName("V00005");
  FSave->SetCaption("Зафиксировать"_w);
  FSave->OnClick = [this](TMenuItem*) { FixData(); };
  FClose = new TMenuItem(this);
  FClose->SetName("V00006");
  FClose->SetCaption("Закрыть"_w);
  FClose->OnClick = [this](TMenuItem*) { Close(); };
  menu->Items()->Add(FSave);
  menu->Items()->Add(FClose);
  SetMenu(menu);

  GRID = TWGrid::CreateX("GRID", this, this, "", "");
  GRID->SetBounds(10, 5, 1076, 770);
  GRID->SetAnchorsW(akLeft | akTop | akRight | akBottom);
  GRID->SetColor(14540253);
  GRID->SetShowHint(false);
  // Sets every attribute each time, so no font keeps a default from the grid's creation. The three
  // calls differ only in colours and in the bold of the first.
  auto font = [](TBFont& f, TColor color, TColor bgr, bool bold) {
    f.SetName("Courier New");
    f.SetSize(12);
    f.SetColor(color);
    f.SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{0});
    f.FBgrColor = bgr;
  };
  font(GRID->FftlS, 0, 12632256, true);
  font(GRID->FfbgS, 0, 14540253, false);
  font(GRID->FfslS, 16777215, 8388608, false);
  // No stream records the grid's design values, so they are given here.
  GRID->FZLeft = 10;
  GRID->FZTop = 5;
  GRID->FZWidth = 1076;
  GRID->FZHeight = 770;
  GRID->FOnKeyb = [](TWGrid& g, std::int32_t& code) {
    if (code == 13) CallEditor(g, g.GColumnName("VAL"));
  };
  // The type column shows "enum" and "bits" with the enumeration's name.
  GRID->FTextCell = [this](TWGrid&, const void* rec, const FIPRA* f, std::string& text) {
    if (!f || f->tit != "TPY") return;
    const Row r = ReadRow(static_cast<const std::uint8_t*>(rec));
    const TColumn* c = ColumnOf(r.dat);
    if (!c || !c->FHEnum) return;
    // Only byte and set fields with an enumeration get the longer text. Other types keep the name
    // the cell already had from the column's enumeration, set in LookColumns.
    if (r.tpy == fbtByte) text = "enum " + std::string(c->FHEnum->nam);
    else if (r.tpy == fbtNone) text = "bits " + std::string(c->FHEnum->nam);
  };
  // A changed value tells what it was before the first change.
  GRID->FHintCell = [](TWGrid&, std::string_view field, const void* rec, const void*, std::string& hint) {
    if (field != "VAL" || !rec) return;
    const Row r = ReadRow(static_cast<const std::uint8_t*>(rec));
    if (r.Changed()) hint = std::string("исходно: "_w) + DosToWinStr(r.sav);
  };

  FGridDataHandleOpenResult = OpenFisaBlk("", &EdiFieldFisa(), FGridDataHandle, 128, 20);
  if (FGridDataHandleOpenResult) LookColumns();
  // What the grid's design stream would end with: the grid takes its fonts,
  // columns and width as given, so neither the first paint's fitting nor the
  // width sharing of a resize starts from nothing.
  GRID->ApplyDataProps();
}

// Gives the columns the grid made from the row table their captions, widths and order. A name the
// grid has no column for is passed over, and it takes no order number.
void TRecEditor::LookColumns() {
  GRID->FColumnsFromSrc = true;
  GRID->FSrcO = true;
  GRID->SetSource(&FGridDataHandle);
  struct Look {
    const char* name;
    std::string caption;
    int width, letters;
    bool visible;
  };
  const Look looks[] = {
      {"COL", "Название колонки"_w, 185, 50, true}, {"VAL", "Значение"_w, 604, 10, true},
      {"SIZ", "Размер (байты)"_w, 68, 3, true},     {"TPY", "Тип"_w, 165, 16, true},
      {"DAT", "Data", 0, 0, false},                  {"FLD", "Поле"_w, 107, 50, true},
      {"SAV", "", 0, 0, false},                      {"NED", "", 0, 0, false},
      {"EDT", "", 0, 0, false},                      {"OFS", "offset", 40, 4, false}};
  int order = 0;
  for (const Look& l : looks) {
    TColumn* c = GRID->GColumnName(l.name);
    if (!c) continue;
    if (!l.caption.empty()) c->FCaption = l.caption;
    // A zero width or letter count and an empty caption mean "leave as it is", so the hidden
    // service columns need no values of their own.
    if (l.width) {
      c->SWidth(l.width);
      c->FZWidth = l.width;  // over the width the column got from its field
    }
    if (l.letters) c->Flda = l.letters;
    c->FVisible = l.visible;
    c->FOrder = ++order;
  }
  if (TColumn* c = GRID->GColumnName("VAL")) c->FVariableWidth = true;
  if (TColumn* c = GRID->GColumnName("OFS")) c->FHint = "смещение"_w;
  if (TColumn* c = GRID->GColumnName("TPY")) c->SetHndEnum(&FinbatEnum);
}

// Fills the rows in three steps: the names of the fields that belong to the table, the bytes and
// key of the current record, then a row for each grid column whose field is among those names.
void TRecEditor::FillRows() {
  std::vector<std::string> names;
  std::string key;
  const FISA* src = FPar->GSourceFids();
  if (IsBlk(FPar->FSource)) {
    for (const FIPRA& f : src->paf) names.push_back(UpStr(f.tit));
    if (src->kem) key = UpStr(src->kem->tit);
  } else if (FPar->FSource && FPar->FSource->jes && FPar->FSource->jes->tpd == cldNyr) {
    BDSK all;
    // A query's result may lack fields of the table or carry others, so the names are taken from
    // the table itself. Only the field list of this selection is used, and it is closed at once.
    if (SelectNyrX(this, FPar->FHdb, "select * from " + FSed->table, all, 0)) {
      for (const FIPRA& f : all.jes->fids->paf) names.push_back(UpStr(f.tit));
      if (FSed->key) key = UpStr(FSed->key->tit);
      CloseUbnNyr(all);
    }
  }
  // An empty grid leaves FRaw empty. SaveLocal relies on this: its size check then refuses an edit
  // or a copy, as there is no record to start from.
  if (const void* rec = FPar->GetEmpty() ? nullptr : DataFrameUbn(*FPar->FSource, FPar->FCurr)) {
    FRaw.assign(static_cast<const std::uint8_t*>(rec), static_cast<const std::uint8_t*>(rec) + src->siz);
    // For a local table the key is the record's number, counted from the number of the frame's
    // first record: with ron 41 and the current row 3 it is 41 + 3 - 1 = 43.
    if (FSed->local) FKeyValue = HeadFrameUbn(*FPar->FSource)->ron + FPar->FCurr - 1;
    else FKeyValue = GetKeyValue(rec, *src);
  }
  std::vector<std::uint8_t> buf(EdiFieldFisa().siz);
  for (TColumn* c : FPar->Columns()) {
    // Names are compared in upper case on both sides. If neither kind of source above supplied
    // names, no column passes and the window shows no rows.
    if (!c->FFipa || std::find(names.begin(), names.end(), UpStr(c->FFipa->tit)) == names.end()) continue;
    FCols.push_back(c);
    Row r;
    r.col = WinToDosStr(c->FCaption);
    if (FMode != ediAPPEND) r.val = ColumnValueForEditor(*FPar, *c);
    r.fld = c->FFipa->tit;
    r.siz = c->FFipa->lenf;
    r.tpy = c->FFipa->tfbs;
    r.ofs = c->FFipa->ofset;
    // Taken after the push_back, so the number is already one-based, as ColumnOf expects.
    r.dat = static_cast<std::int32_t>(FCols.size());
    // The key's row is marked so that OpenValueEditor refuses to edit it and SaveServer keeps it
    // out of an insert.
    r.ned = UpStr(r.fld) == key;
    // The buffer is shared by all rows, and PutS leaves the tail of a longer earlier text in
    // place, so it is cleared before each row.
    std::fill(buf.begin(), buf.end(), 0);
    WriteRow(r, buf.data());
    AddBlk(FGridDataHandle, buf.data());
  }
}

TRecEditor::~TRecEditor() {
  // The grid stops reading before its rows close.
  if (GRID) {
    GRID->FCellEd.reset();  // a value still being edited is dropped with the window
    GRID->Fedf = false;
    GRID->FSrcO = false;
  }
  if (FGridDataHandleOpenResult) CloseUbn(FGridDataHandle);
}

TModalResult TRecEditor::ShowModal() {
  if (!FSed) {
    // The 0 returned after this message is not mrOk, so RunEditor ends without moving the grid or
    // announcing a change.
    MessageInform("Характеристики таблицы недоступны."_w + kBr, "");
    return 0;
  }
  return TWForm::ShowModal();
}

// ---- editing ----------------------------------------------------------------------------

TWCEdit* TRecEditor::OpenValueEditor(TColumn* col) {
  // Only the VAL column can be edited. A null result refuses the edit, as it does below for the
  // key's row and for a row whose column cannot be found.
  if (!col || col != GRID->GColumnName("VAL") || GRID->GetEmpty()) return nullptr;
  const Row r = ReadRow(static_cast<const std::uint8_t*>(DataFrameUbn(FGridDataHandle, GRID->FCurr)));
  TColumn* pcol = ColumnOf(r.dat);
  if (r.ned || !pcol) return nullptr;
  // The source field decides the editor: a boolean gets a check box, a byte with an enumeration a
  // list, a set with an enumeration a list of checks. A byte without an enumeration is edited as
  // text, like any other type.
  const TCellKind kind = r.tpy == fbtBool                   ? TCellKind::Cheb
                         : r.tpy == fbtByte && pcol->FHEnum ? TCellKind::Comb
                         : r.tpy == fbtNone && pcol->FHEnum ? TCellKind::CheL
                                                            : TCellKind::Text;
  TWCEdit* e = MakeCellEditor(FPar, GRID, col, pcol, kind);
  if (!e) return nullptr;
  if (kind == TCellKind::Text) {
    // A row edited before has to show its own latest text, because the source record still holds
    // the old value until the save.
    if (r.edt) e->SetText(DosToWinStr(r.val));
    else if (FMode == ediAPPEND) e->SetText("");
  } else if (kind == TCellKind::Cheb && r.edt) {
    static_cast<TWChebEdit*>(e)->SetChecked(r.val == "TRUE");
  }
  // DoSaveEditor finds the row to change by this column and not by the grid's current row, so it
  // must be set before the editor is handed over.
  FECol = pcol;
  // On a server table the key for the update's condition comes from the editor. A local table
  // keeps the record number found by FillRows.
  if (!FSed->local) FKeyValue = e->FPek;
  return e;
}

void TRecEditor::DoSaveEditor(const std::string& text) {
  std::vector<std::uint8_t> buf(EdiFieldFisa().siz);
  for (std::int32_t i = 1; i <= FGridDataHandle.rq; ++i) {
    if (!InpRecBlk(i, FGridDataHandle, buf.data())) continue;
    Row r = ReadRow(buf.data());
    if (ColumnOf(r.dat) != FECol) continue;
    if (r.sav.empty()) {
      r.sav = r.val;
      r.edt = true;
    }
    // Rows hold DOS text while the editor works in Windows text, so everything going in is
    // converted here and everything shown is converted back.
    r.val = WinToDosStr(text);
    WriteRow(r, buf.data());
    OutRecBlk(i, FGridDataHandle, buf.data());
    RefreshFrameNoNyr(FGridDataHandle);
    return;
  }
  MessageWarning("Колонка не найдена ["_w + (FECol ? FECol->FNameO : std::string()) + "] : [" + text + "]",
                 "DoSaveEditor");
}

// ---- saving -----------------------------------------------------------------------------

bool TRecEditor::FixData() {
  if (!FSed) return false;
  if (!(FSed->local ? SaveLocal() : SaveServer())) return false;
  // Set before the modal result so that DoClose does not ask about edits that have just been
  // saved. A failed save returns earlier, and the window stays open with its edits.
  FNoQueryClose = true;
  SetModalResult(mrOk);
  return true;
}

// An edit and a copy start from the record's own bytes, so that fields without
// a row and rows left alone keep their values exactly (a shown text may be
// rounded or not read back); a new record starts empty.
bool TRecEditor::SaveLocal() {
  const FISA& x = *FSed->fisa;
  std::vector<std::uint8_t> rec(x.siz, 0);
  if (FMode != ediAPPEND) {
    if (FRaw.size() != rec.size()) return false;
    rec = FRaw;
  }
  for (const Row& r : Rows()) {
    // In a new record a blank row leaves the field's zero bytes. Otherwise only changed rows are
    // written over the copied record.
    if (FMode == ediAPPEND ? TrimA(r.val).empty() : !r.Changed()) continue;
    const TColumn* c = ColumnOf(r.dat);
    // Offsets count from 1. A field at offset 5 of 4 bytes takes rec[4] to rec[7] and needs a
    // record of at least 5 - 1 + 4 = 8 bytes; one that would run past the end is skipped.
    if (r.ofs < 1 || r.ofs - 1 + r.siz > x.siz) continue;
    std::uint8_t* p = rec.data() + r.ofs - 1;
    const HENUM* e = c ? c->FHEnum : nullptr;
    // Strings are stored untrimmed, as spaces may belong to the value. A byte whose text names no
    // enumeration value falls through the later tests to the plain conversion at the end.
    if (r.tpy == fbtStrn) EdStoreShort(r.val, {fbtStrn, r.siz, p});
    else if (r.tpy == fbtByte && e && EnumOrdinal(e, EnumName(r.val)) >= 0)
      p[0] = static_cast<std::uint8_t>(EnumOrdinal(e, EnumName(r.val)));
    else if (r.tpy == fbtBool) p[0] = TrimA(r.val) == "TRUE";
    else if (r.tpy == fbtNone && e) SetBits(e, r.val, p, r.siz);
    else EdTextToField(DosToWinStr(TrimA(r.val)), {static_cast<FINBAT>(r.tpy), r.siz, p});
  }
  if (FMode == ediUPDATE) {
    OutRecBlk(static_cast<std::int32_t>(FKeyValue), *FPar->FSource, rec.data());
  } else {
    // A new record goes to the end, so the table's new record count is also its number, which
    // RunEditor uses to place the grid.
    AddBlk(*FPar->FSource, rec.data());
    FPosKey = FPar->FSource->rq;
  }
  FPar->RegenSelf();
  return true;
}

// Returns false only when the typed text does not fit the field's type, which must stop the whole
// save. True with an empty lit means there is nothing to write; SaveServer then leaves the field
// out of an insert.
bool TRecEditor::RowLiteral(const Row& r, bool fromRaw, std::string& lit) const {
  lit.clear();
  const TColumn* c = ColumnOf(r.dat);
  const HENUM* e = c ? c->FHEnum : nullptr;
  if (fromRaw) {
    if (!c || !c->FFipa || FRaw.size() < static_cast<std::size_t>(c->FFipa->ofset - 1 + c->FFipa->lenf)) return true;
    const std::uint8_t* p = FRaw.data() + c->FFipa->ofset - 1;
    // A byte beyond the enumeration has no name and is written as a number: with three values, 1
    // gives the second name and 7 gives "7".
    if (r.tpy == fbtByte && e) lit = p[0] < e->qel ? std::string(e->ena[p[0]]) : StrInt(p[0]);
    else if (r.tpy == fbtNone && e) lit = ColumnValueForEditor(*FPar, *const_cast<TColumn*>(c));
    else if (HasLiteral(r.tpy)) lit = EdFieldLiteral(p, static_cast<FINBAT>(r.tpy));
    return true;  // a type without a literal stays out of the statement
  }
  const std::string v = TrimA(r.val);
  if (r.tpy == fbtStrn) {
    SqlEscape(r.val, sqlQuoted, lit);
  } else if (r.tpy == fbtByte && e) {
    lit = EnumName(v);
  } else if (r.tpy == fbtBool || (r.tpy == fbtNone && e)) {
    lit = v;
  } else if (Numeric(r.tpy) || Dated(r.tpy)) {
    // A blank number is written as NULL. A blank date or time skips the conversion below, and its
    // literal is made from the zeroed scratch bytes.
    if (v.empty() && Numeric(r.tpy)) {
      lit = "NULL";
      return true;
    }
    // The text is converted to the field's binary form and back to a literal, so the statement
    // carries the form EdFieldLiteral writes and not the user's spelling. The 16 bytes stand in
    // for the record's field.
    std::uint8_t scratch[16] = {};
    if (!v.empty() && !EdTextToField(DosToWinStr(v), {static_cast<FINBAT>(r.tpy), 0, scratch})) {
      MessageWarning("Значение ["_w + DosToWinStr(v) + "] не соответствует формату поля"_w + kBr, "");
      return false;
    }
    lit = EdFieldLiteral(scratch, static_cast<FINBAT>(r.tpy));
  } else {
    SqlEscape(v, sqlQuoted, lit);
  }
  return true;
}

bool TRecEditor::SaveServer() {
  FPosKey = -1;
  if (!FSed->key) return false;
  std::string sql, names, values, lit;
  for (const Row& r : Rows()) {
    const bool changed = r.Changed();
    if (FMode == ediUPDATE) {
      // An update names changed fields only, so the rest of the row on the server is not touched.
      if (!changed) continue;
      if (!RowLiteral(r, false, lit)) return false;
      sql += (sql.empty() ? "" : ",") + r.fld + "=" + lit;
      continue;
    }
    // The key is left out of an insert. A new record lists just the fields the user filled in,
    // while a copy goes on with the unchanged ones too.
    if (r.ned || (FMode == ediAPPEND && !changed)) continue;
    // In a copy an unchanged row takes its literal from the record's bytes, since its shown text
    // may be rounded; a changed row uses the typed text.
    if (!RowLiteral(r, !changed, lit)) return false;
    if (lit.empty()) continue;
    names += (names.empty() ? "" : ",") + r.fld;
    values += (values.empty() ? "" : ",") + lit;
  }
  if (FMode == ediUPDATE && !sql.empty()) {
    // Two changed fields A and B with key ID 12 give "update T set A=5,B='x' where ID=12".
    sql = "update " + FSed->table + " set " + sql + " where " + FSed->key->tit + "=" + StrInt64(FKeyValue);
    FPosKey = FKeyValue;
  } else if (FMode != ediUPDATE && !names.empty()) {
    sql = "insert into " + FSed->table + " (" + names + ") values (" + values + ")";
  }
  // Nothing to write counts as a successful save. FPosKey is still -1, so RunEditor leaves the
  // grid where it was.
  if (sql.empty()) return true;
  TWForm* w = FPar->FFrm;
  const std::int32_t conn = FPar->FHdb;
  const bool ok = WriteRowX(w, conn, sql, "FixData", [&] {
    std::int32_t err = 0;
    // The new key has to be asked for on the connection that ran the insert, so it is fetched
    // inside WriteRowX's callback and not after the call.
    if (FMode != ediUPDATE) FPosKey = LastInsKeyX(w, conn, err);
    return true;
  });
  FPar->RegenSelf();
  if (!ok) FPosKey = -1;
  return ok;
}

// ---- closing ----------------------------------------------------------------------------

void TRecEditor::DoClose(TCloseAction& action) {
  // Lists each changed row as new value, then old, with strings in quotes. Unless the user agrees
  // to lose the changes, caNone keeps the window open.
  if (!FNoQueryClose) {
    std::string list;
    for (const Row& r : Rows()) {
      if (!r.Changed()) continue;
      const std::string nw = DosToWinStr(r.val), old = DosToWinStr(r.sav);
      list += (list.empty() ? "" : kBr) + r.fld + ": " +
              (r.tpy == fbtStrn ? "'" + nw + "'" + " вместо "_w + "'" + old + "'" : nw + " вместо "_w + old);
    }
    if (!list.empty() &&
        !MessageWarningOK("Имеются отредактированные поля"_w + kBr + list + kBr + "Выйти без сохранения ?"_w + kBr,
                          "DoClose")) {
      action = caNone;
      return;
    }
  }
  TWForm::DoClose(action);
}

// ---- the grid's commands ----------------------------------------------------------------

namespace {

// Shared by the edit, copy and append commands: asks the handler, runs the window, then moves the
// grid to the saved record and announces it.
void RunEditor(TWGrid& g, TRecEditorMode mode) {
  const std::int32_t asked = mode == ediUPDATE ? kEvEditAsked : kEvCopyAsked;
  std::int32_t code = asked;
  // The handler and the modal window both run foreign code that may destroy the grid, so the guard
  // is tested after each before g is used again.
  TGuarded<TWGrid> grid(&g);
  g.CallOnKeyb(code);
  if (!grid || code != asked) return;
  auto* e = new TRecEditor(&g, mode);
  const TModalResult r = e->ShowModal();
  // Read before the window is deleted, as the position lives in it.
  const std::int64_t pos = e->FPosKey;
  delete e;
  if (!grid || r != mrOk || pos == -1) return;
  g.PosOnKey(pos);
  g.RegenSelf();
  code = mode == ediUPDATE ? kEvEdited : kEvCopied;
  g.CallOnKeyb(code);
}

}  // namespace

void EditGrid(TWGrid& grid) { RunEditor(grid, ediUPDATE); }
void CopyGrid(TWGrid& grid) { RunEditor(grid, ediCOPYNG); }
void AppendGrid(TWGrid& grid) { RunEditor(grid, ediAPPEND); }

namespace {

// A refused delete, and one that found no row to delete, is rolled back and
// shown; the grid keeps the record and hears of no delete.
bool DeleteOnServer(TWGrid& g, const TColumnSed& sed, std::int64_t key) {
  return WriteRowX(g.FFrm, g.FHdb, "DELETE " + sed.table + " WHERE " + sed.key->tit + "=" + StrInt64(key),
                   "DeleteGrid");
}

}  // namespace

// A key that could not be read stops the delete: no question names -1 and no
// statement or record move is made with it.
void DeleteGrid(TWGrid& g) {
  std::unique_ptr<TColumnSed> sed = TableSED(g);
  if (!sed) return;
  std::int32_t code = kEvDeleteAsked;
  TGuarded<TWGrid> grid(&g);
  g.CallOnKeyb(code);
  if (!grid || code != kEvDeleteAsked) return;
  const std::int64_t key = KeyValueCurr(g);
  if (key == -1) return;
  if (!sed->local) {
    // The order of the tests matters: a description without a key ends here, before the question
    // reads the key's name.
    if (!sed->key ||
        !MessageOK("Удалить запись из таблицы "_w + sed->table + kBr + "по условию"_w + kBr + sed->key->tit + "=" +
                       StrInt64(key),
                   "DeleteGrid"))
      return;
    if (!DeleteOnServer(g, *sed, key)) return;
  } else {
    // The record is deleted inside the condition, after the user agrees. A refusal and a failed
    // delete both leave without refreshing the grid or sending the deleted code.
    if (!MessageOK("Удалить запись из таблицы "_w + sed->table + kBr + "по ее номеру "_w + StrInt64(key) + " ?" + kBr,
                   "DeleteGrid") ||
        !DelRecBlk(static_cast<std::int32_t>(key), *g.FSource))
      return;
  }
  if (!grid) return;
  g.RegenSelf();
  code = kEvDeleted;
  g.CallOnKeyb(code);
}

void RunRecordCommand(TWGrid& g, TGridRecordCmd cmd) {
  switch (cmd) {
    case TGridRecordCmd::Edit: EditGrid(g); break;
    case TGridRecordCmd::Copy: CopyGrid(g); break;
    case TGridRecordCmd::Append: AppendGrid(g); break;
    case TGridRecordCmd::Delete: DeleteGrid(g); break;
  }
}

// ---- records moved in a local table -----------------------------------------------------

namespace {

// Reads one flag bit of the table's header. It goes through jes without a test, so callers check
// jes first; inserting and deleting by number are refused for such tables.
bool Scrambled(const BDSK& dat) { return dat.jes->tpd == cldBLK && (dat.jes->desk.xfs >> hdsChip & 1); }

// Carries records from..to one place by step (+1 up, -1 down), through the
// record layer, so that memory, buffered and file tables move alike.
bool Carry(BDSK& dat, std::int32_t from, std::int32_t to, std::int32_t step) {
  std::vector<std::uint8_t> r(dat.jes->rz);
  // The walk starts next to the free place so that no record is overwritten before it is copied:
  // moving up runs from the last record down, moving down runs from the first up. An empty range
  // does nothing and succeeds, as when the last record is deleted.
  for (std::int32_t i = from; step > 0 ? i >= to : i <= to; i -= step)
    if (!InpRecBlk(i, dat, r.data()) || !OutRecBlk(i + step, dat, r.data())) return false;
  return true;
}

// A filter table's record holds the number of its base record (32-bit, at the
// start): the base record goes too, and the numbers above it move down one.
bool DelBaseRecord(std::int32_t n, BDSK& dat) {
  std::vector<std::uint8_t> r(dat.jes->rz);
  std::int32_t base = 0;
  if (r.size() < sizeof base || !InpRecBlk(n, dat, r.data())) return false;
  std::memcpy(&base, r.data(), sizeof base);
  // Goes through DelRecBlk again, so a base that is itself a filter table passes the delete on to
  // its own base.
  if (!DelRecBlk(base, *dat.jes->predok)) return false;
  for (std::int32_t i = 1; i <= dat.rq; ++i) {
    std::int32_t b = 0;
    if (!InpRecBlk(i, dat, r.data())) return false;
    std::memcpy(&b, r.data(), sizeof b);
    // With filter records 3, 5, 8 and base record 5 deleted, 3 and 5 stay and 8 becomes 7. The
    // record holding 5 is removed afterwards by DelRecBlk, leaving 3 and 7.
    if (b <= base) continue;
    --b;
    std::memcpy(r.data(), &b, sizeof b);
    if (!OutRecBlk(i, dat, r.data())) return false;
  }
  return true;
}

}  // namespace

bool InsRecBlk(std::int32_t n, BDSK& dat, const void* rec) {
  if (!dat.jes || Scrambled(dat)) return false;
  // Zero or a number past the end means append, which also covers an empty table. A cldNyr table
  // always appends, whatever the number.
  if (dat.jes->tpd == cldNyr || n == 0 || n > dat.rq) return AddBlk(dat, rec);
  if (n < 1) return false;
  const std::int32_t last = dat.rq;
  // To insert at 2 among 4 records, 4 goes to 5, 3 to 4 and 2 to 3; then the count becomes 5 and
  // the new record is written at 2. If a move fails, the count stays as it was.
  if (!Carry(dat, last, n, 1)) return false;
  dat.rq = last + 1;
  return OutRecBlk(n, dat, rec);
}

bool DelRecBlk(std::int32_t n, BDSK& dat) {
  if (!dat.jes || Scrambled(dat) || dat.jes->tpd == cldNyr) return false;
  if (dat.jes->tpd == cldBDE || dat.jes->tpd == cldADS || dat.jes->tpd == cldADO) return true;
  if (n < 1 || n > dat.rq) return false;
  // Must come before the records are moved: the base number is read from record n, which the move
  // overwrites.
  if (dat.jes->predok && !DelBaseRecord(n, dat)) return false;
  if (!Carry(dat, n + 1, dat.rq, -1)) return false;
  // The count drops only after every later record has moved down, since the last one is still read
  // under its old number.
  --dat.rq;
  return true;
}
