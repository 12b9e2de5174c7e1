// The bound edit: creation, binding, display, the hint text, write-back, keys,
// grid links, the layout-editing drag and scaling.
#include "toolkit/data/wedit.h"

#include <algorithm>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/logfile.h"
#include "foundation/msgbox.h"
#include "foundation/strings.h"
#include "toolkit/core/captions.h"
#include "toolkit/core/keycodes.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/data/wbound.h"

namespace {

// Keeps an edit, its label and its bevel in step with one value in memory. RegenSelf carries the
// value to the screen: it formats the field, runs FTextEdit, converts to 1251 and sets the text
// with the field unhooked. Typing goes the other way: a change reaches ValueChanged, which stores
// it through WriteBack, refreshes the grid's filter and calls FChangeValue. FEmpty means that the
// text on screen is the hint, so code that puts in real text must call LeaveEmpty first. AfterLoad
// records the font look and size that the hint and Masht later start from.
constexpr std::int32_t kCodePgUp = 1241, kCodePgDn = 1242, kCodeLeft = 1245, kCodeUp = 1246, kCodeRight = 1247,
                       kCodeDown = 1248, kCodeDel = 1306;
constexpr std::uint32_t WM_GRIDKEY = 1059;  // a key-command code for a grid, in wParam
constexpr int kSizeGrip = 16;               // the width drag starts this near the right edge

// A name the like filter may put into SQL text: letters, digits and "_", not
// starting with a digit, optionally after a table's name and ".".
bool Identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Splits at the first dot, so a second dot lands in the latter part and is refused: "T.NAME"
// passes, while "A.B.C", ".NAME" and "T." fail.
bool FieldName(std::string_view s) {
  const std::size_t dot = s.find('.');
  return dot == std::string_view::npos ? Identifier(s) : Identifier(s.substr(0, dot)) && Identifier(s.substr(dot + 1));
}

}  // namespace

TWEdit::TWEdit(TComponent* owner) : TWControl(owner) {
  // Write-back hangs on this handler: an OnChange assigned over it would cut the field off from
  // typing.
  OnChange = [this](TControl* c) { ValueChanged(c); };
}

TWEdit::~TWEdit() {
  ExpireLinks();
  // The bevel belongs to Owner(), not to the edit, so the edit deletes it here; the guard reads
  // null if it went first.
  if (TBevel* b = FBevel.get()) delete b;
}

TWEdit* TWEdit::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view caption,
                        std::string_view hint) {
  auto* e = new TWEdit(owner);
  e->InitX(name, parent, caption, hint);
  return e;
}

void TWEdit::InitX(std::string_view name, TWinControl* parent, std::string_view caption, std::string_view hint) {
  SetName(name);
  FLab = TWLabel::CreateX(std::string(name) + "_FLab", Owner(), parent, "", "");
  FLab->SetCaption(caption);
  // Masht scales the label as part of the edit and lifts this flag only for that one call.
  FLab->FNoMasht = true;
  SetParent(parent);
  if (!hint.empty()) SetHint(hint);
  SetShowHint(true);
  SetLeft(LabLen());
  if (Owner() == FFrm && FFrm) SetTop(FFrm->NextRowTop());
}

// ---- binding and display

void TWEdit::SetDataPointer(FINBAT fbt, std::int32_t size, void* value, void* keyCopy) {
  Ffbt = fbt;
  // One byte more for the length in front of a short string: 20 characters make a field of 21
  // bytes.
  if (size > 0) Fsst = size + 1;
  Ffld = value;
  FfldK = keyCopy;
  if (fbt == fbtStrn) SetMaxLength(size);
}

// Here len is the whole field, length byte included (11 for 10 characters), so nothing is added as
// in SetDataPointer. The address comes later, with the grid's record.
void TWEdit::SetEppPropers(std::string_view, std::int32_t ofs, std::uint8_t fbt, std::int32_t len) {
  FEppOfs = ofs;
  Ffbt = static_cast<FINBAT>(fbt);
  Fsst = len;
}

void TWEdit::RegenSelf() {
  if (!Ffld) return;
  // Remembered so that the normal look is restored only on the step from hint to value, leaving
  // the font alone otherwise.
  const bool wasEmpty = FEmpty;
  std::string t;
  try {
    t = EdFieldText(Field(), FLen, Fdcl);
    if (!FEmptyText.empty()) FEmpty = EdFieldEmpty(Field());
    if (FTextEdit) {
      // The hook gets 866 text of at most 255 bytes; conversion to 1251 comes after it, so it must
      // also return 866.
      if (t.size() > 255) t.resize(255);
      FTextEdit(this, t);
    }
    t = DosToWinStr(t);
  } catch (...) {
    t = "<exception>";
  }
  // The hint replaces whatever the hook made of an empty value, and is not converted: it is
  // already 1251.
  if (FEmpty) {
    t = FEmptyText;
    SetEmptyLook(true);
  } else if (wasEmpty) {
    SetEmptyLook(false);
  }
  SetTextDetached(t);
  if (FInformer && FFrm) SetClientWidth(FFrm->TextWidthF(Text(), Font()));
}

// With Ffld null, ValueChanged returns at once: no store, no filter, no FChangeValue. FUnheld is
// cleared because the typed text that failed to convert is gone.
void TWEdit::SetTextDetached(std::string_view t) {
  void* const keep = Ffld;
  Ffld = nullptr;
  SetText(t);
  Ffld = keep;
  FUnheld = false;
}

void TWEdit::ShowSearchText(std::string_view dos) {
  // This raises the usual change. The direct stores below then put the given 866 bytes into the
  // field and its copy, whatever the way through 1251 made of them.
  SetText(DosToWinStr(dos));
  if (Ffld && Ffbt == fbtStrn) {
    EdStoreShort(dos, Field());
    if (FfldK) EdStoreShort(dos, {Ffbt, Fsst, FfldK});
  }
}

// ---- the hint text

void TWEdit::SetEmptyLook(bool on) {
  // While the form loads the font must stay as designed: AfterLoad takes its colour and italics as
  // the base look, and the hint's grey would be taken for it.
  if (FFrm && FFrm->Loading()) return;
  TFont& f = Font();
  // A font that is italic by design stays italic with and without the hint.
  if (!FEmptyBaseItali) f.SetStyle(on ? (f.Style() | fsItalic) : (f.Style() & ~fsItalic));
  f.SetColor(on ? FEmptyTextColor : FEmptyBaseColor);
}

void TWEdit::LeaveEmpty() {
  if (FEmptyText.empty() || !FEmpty) return;
  SetEmptyLook(false);
  // FEmpty stays true until the text is cleared; otherwise Change would see an empty text without
  // a hint and bring the hint straight back.
  SetTextDetached({});
  FEmpty = false;
}

void TWEdit::ShowEmptyText() {
  FEmpty = true;
  SetTextDetached(FEmptyText);
  SetEmptyLook(true);
}

void TWEdit::Change() {
  // The base call comes first, as it raises OnChange and so stores the emptied text; only then may
  // the hint take its place.
  TMaskEdit::Change();
  if (!FEmptyText.empty() && !FEmpty && Text().empty()) ShowEmptyText();
}

void TWEdit::Clear() {
  TMaskEdit::Clear();
  // Needed also when the text was already empty, as after a paste that brought nothing.
  if (!FEmptyText.empty()) ShowEmptyText();
}

void TWEdit::DoEnter() {
  if (FEmpty) {
    // The caret goes before the hint with nothing selected, so the hint does not look like a value
    // to edit.
    SetSelStart(0);
    SetSelLength(0);
  }
  TMaskEdit::DoEnter();
}

void TWEdit::Click() {
  if (FEmpty) {
    SetSelStart(0);
    SetSelLength(0);
  }
  TMaskEdit::Click();
}

// ---- write-back

bool TWEdit::WriteBack(std::string_view text) {
  FUnheld = !EdTypedToField(text, Field());
  if (FUnheld) return false;
  // The copy is written only after the field took the text, so "12x" typed over 123 leaves 123 in
  // both.
  if (FfldK) EdTypedToField(text, {Ffbt, Fsst, FfldK});
  return true;
}

bool TWEdit::CheckTyped() {
  if (Held()) return true;
  MessageWarning("Значение ["_w + Text() + "] поля «"_w + Caption() + "» не соответствует формату поля"_w,
                 "Ввод значения"_w);
  SetFocus();
  return false;
}

void TWEdit::ValueChanged(TControl*) {
  if (!Ffld) return;
  // A password passes as typed: no look-alike may change a text no one sees.
  if ((Ffbt == fbtStrn || Ffbt == fbtLStr) && !PasswordSymb() && EdFitTypedText(*this)) return;
  // The result is not tested here: FChangeValue runs for a refused text too, so typing "123",
  // "12x" and "" calls it three times. Callers that need a good value ask Held.
  WriteBack(Text());
  if ((FEmptyText.empty() || !FEmpty) && FGridObj && !FGridLikeField.empty()) UpdateLikeFilter();
  if (FChangeValue) FChangeValue(this);
}

void TWEdit::UpdateLikeFilter() {
  // With the minimum of 2, "a" drops the filter, "ab" sets it and an emptied text drops it again.
  if (static_cast<std::int32_t>(Text().size()) < GridLikeMin()) FGridObj->DelLikeFilter();
  else FGridObj->SetLikeFilter(this);
}

// ---- keys

void TWEdit::WndProc(TMessage& m) {
  if (m.Msg == WM_PASTE) LeaveEmpty();
  TMaskEdit::WndProc(m);
}

void TWEdit::KeyPress(char& ch) {
  // The code is made from the key as typed, since the base handler gets ch by reference and may
  // change it.
  const char typed = ch;
  if (ch != 8) LeaveEmpty();
  TMaskEdit::KeyPress(ch);
  std::int32_t code = KeybCodeCh(static_cast<std::uint8_t>(typed));
  if (FOnKeyb) FOnKeyb(this, code);
  // Posted, not called: closing frees the window and this edit with it, which must not happen
  // inside the edit's own handler.
  if (code == 27 && FFrm) PostMessage(FFrm->Handle(), WM_WSELF, kSelfClose, 0);
}

void TWEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
  const std::int32_t code = KeybCodeVK(key, shift & ssShift, shift & ssCtrl, shift & ssAlt);
  const bool arrowOrDel = (code >= kCodeLeft && code <= kCodeDown) || code == kCodeDel;
  if (!FGridLikeField.empty() && FGridObj) {
    if (code == kCodePgUp || code == kCodePgDn || code == kCodeUp || code == kCodeDown) {
      // Zeroed so that the edit does not act on the key as well; the grid gets the focus and then
      // the code, 1248 for Down.
      key = 0;
      if (auto* g = dynamic_cast<TWinControl*>(FGridObj)) {
        g->SetFocus();
        PostMessage(g->Handle(), WM_GRIDKEY, static_cast<WPARAM>(code), 0);
      }
    } else if (FEmpty && (code == kCodeLeft || code == kCodeRight || code == kCodeDel)) {
      // Over the hint these keys would move the caret into it or delete from it.
      key = 0;
    }
    TMaskEdit::KeyDown(key, shift);
    return;
  }
  if (FEmpty) {
    if (arrowOrDel) {
      key = 0;
      return;
    }
    // A trace of keys over the hint; never for a password: the key of a
    // letter is the letter.
    if (!PasswordChar()) LogToFile("TWEdit.KeyDown.txt", "2. Key=" + std::to_string(key), 0);
  }
  TMaskEdit::KeyDown(key, shift);
}

// ---- the layout-editing drag; outside that mode the mouse raises nothing

void TWEdit::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!FFrm || !FFrm->FyEdit || b != mbLeft || !(shift & ssCtrl)) return;
  // In an edit 200 wide, a press at x = 184 or beyond drags the width; one at 183 moves the edit.
  FMov = {x >= Width() - kSizeGrip ? wmsSzX : wmsMov, x, y, Width(), Height()};
  DragStarted(x, y);
}

void TWEdit::MouseMove(TShiftState, int x, int y) {
  if (!FFrm || !FFrm->FyEdit || FMov.mode == wmsNone) return;
  if (FMov.mode == wmsMov) {
    // The mouse position is relative to the edit, which moves along, so each step adds the offset
    // from the press point to the present place.
    SetLeft(Left() + x - FMov.x);
    SetTop(Top() + y - FMov.y);
    DragMoved(x, y);
  } else {
    // The left edge stands still here, so the sum starts from the width at the press: 200 wide,
    // pressed at 190 and dragged to 210, gives 220.
    SetWidth(FMov.width + x - FMov.x);
    WidthDragged();
  }
}

void TWEdit::MouseUp(TMouseButton, TShiftState, int, int) { FMov.mode = wmsNone; }

// ---- grid links

void TWEdit::SetGridSource(std::string_view name) {
  FGridSource = name;
  // Null without a form, without such a grid, or when the control is no IEppGrid. The grid must
  // therefore exist before the link is set.
  FGridObj = FFrm ? dynamic_cast<IEppGrid*>(FFrm->FindGrid(name)) : nullptr;
}

void TWEdit::SetGridSourceField(std::string_view v) {
  const auto [grid, field] = SplitGridField(v);
  if (!grid.empty()) SetGridSource(grid);
  FGridSourceField = field;
  if (!FGridObj) return;
  if (UpStr(field) == "_RQ") FGridObj->SetCounterEdit(this);
  else FGridObj->RegEppField(this, field);
  // Only an edit whose grid was found becomes read-only; one naming a missing grid returned above
  // and stays editable.
  SetReadOnly(true);
}

void TWEdit::SetGridLikeField(std::string_view v) {
  const auto [grid, field] = SplitGridField(v);
  // The field goes into the grid's SQL text: a user's settings may name no more
  // than a field.
  if (!field.empty() && !FieldName(field)) return;
  // Nothing is stored before the check, so a refused name leaves the earlier link whole. An empty
  // field passes and ends the filtering.
  if (!grid.empty()) SetGridSource(grid);
  FGridLikeField = field;
}

void TWEdit::SetGridSearchSender(std::string_view name) {
  FGridSearchSender = name;
  if (!FFrm) return;
  // The link is held by the grid, which gets this edit; FGridObj is not touched.
  if (auto* g = dynamic_cast<IEppGrid*>(FFrm->FindGrid(name))) g->SetSearchEdit(this);
}

// ---- setters

void TWEdit::SetLetters(std::int32_t n) {
  FLen = n;
  Fusta.dl1 = static_cast<std::uint8_t>(n);
  // This and SetDataPointer both set the limit for a short string; the later call wins.
  SetMaxLength(n);
}

void TWEdit::SetDecimals(std::int32_t n) {
  Fdcl = n;
  Fusta.dl2 = static_cast<std::uint8_t>(n);
}

void TWEdit::SetVisible(bool v) {
  TMaskEdit::SetVisible(v);
  if (FLab) FLab->SetVisible(v);
}

void TWEdit::SetEnabled(bool v) {
  TMaskEdit::SetEnabled(v);
  if (FLab) FLab->SetEnabled(v);
}

// Label and bevel move by the same difference, so an edit going from 100 to 120 takes its label
// from 10 to 30. During loading the label stays, as the stream gives its own place.
void TWEdit::SetLeft(int v) {
  const int d = v - Left();
  TWControl::SetLeft(v);
  LeftChanged(v);
  const bool loading = FFrm && FFrm->Loading();
  // Tells AfterLoad that the design named a Left, so the default placing is skipped.
  if (loading) FyLoadLeft = true;
  if (TBevel* b = FBevel.get()) b->SetLeft(b->Left() + d);
  if (FLab && !loading) FLab->SetLeft(FLab->Left() + d);
}

void TWEdit::SetTop(int v) {
  const int d = v - Top();
  TWControl::SetTop(v);
  TopChanged(v);
  if (TBevel* b = FBevel.get()) b->SetTop(b->Top() + d);
  if (FLab && !(FFrm && FFrm->Loading())) FLab->SetTop(FLab->Top() + d);
}

void TWEdit::SetWidth(int v) {
  const int d = v - Width();
  TWControl::SetWidth(v);
  if (TBevel* b = FBevel.get()) b->SetWidth(b->Width() + d);
}

void TWEdit::SetHeight(int v) {
  const int d = v - Height();
  TWControl::SetHeight(v);
  if (TBevel* b = FBevel.get()) b->SetHeight(b->Height() + d);
}

void TWEdit::SetColor(TColor c) {
  // Keeps the first colour set during loading, -1 meaning none, for SetReadOnly to restore when
  // the edit becomes editable.
  if (FZColor == -1 && FFrm && FFrm->Loading()) FZColor = c;
  TMaskEdit::SetColor(c);
}

void TWEdit::SetReadOnly(bool v) {
  TMaskEdit::SetReadOnly(v);
  if (FFrm && FFrm->Loading()) return;
  SetParentColor(v);
  // No design colour: the edit's usual window colour.
  if (!ParentColor()) TMaskEdit::SetColor(FZColor == -1 ? clWindow : FZColor);
}

void TWEdit::SetAnchors(TAnchors a) {
  TMaskEdit::SetAnchors(a);
  if (TBevel* b = FBevel.get()) b->SetAnchors(a);
  if (!FLab) return;
  TAnchors l = a;
  // An edit held on both sides stretches; its label keeps its size and follows the left or top
  // side only.
  if ((a & akLeft) && (a & akRight)) l &= static_cast<TAnchors>(~akRight);
  if ((a & akTop) && (a & akBottom)) l &= static_cast<TAnchors>(~akBottom);
  FLab->SetAnchors(l);
}

void TWEdit::SetParent(TWinControl* p) {
  TMaskEdit::SetParent(p);
  if (FLab) FLab->SetParent(p);
}

std::string TWEdit::Caption() const { return FLab ? FLab->Caption() : std::string(); }

void TWEdit::SetCaption(std::string_view t) {
  if (!FLab) return;
  const bool wasEmpty = FLab->Caption().empty();
  FLab->SetCaption(t);
  // Only a first caption places the label: edit at 100 and caption 40 wide put it at 55. Later
  // captions keep its left edge.
  if (wasEmpty && !(FFrm && FFrm->Loading())) FLab->SetLeft(Left() - LabLen() - 5);
}

int TWEdit::LabLen() const {
  if (!FLab || !FFrm) return 0;
  return FFrm->TextWidthF(FLab->Caption(), FLab->Font());
}

void TWEdit::SetBeveled(bool v) {
  if (!v) {
    if (TBevel* b = FBevel.get()) delete b;
    FBevel = nullptr;
    return;
  }
  if (FBevel) return;
  auto* b = new TBevel(Owner());
  b->SetParent(Parent());
  b->SetShape(bsFrame);
  // Three pixels out on each side: an edit at 100, 40 of 200 by 21 gets a frame at 97, 37 of 206
  // by 27.
  b->SetBounds(Left() - 3, Top() - 3, Width() + 6, Height() + 6);
  b->SetAnchors(Anchors());
  FBevel = b;
}

void TWEdit::SetInformer(bool v) {
  FInformer = v;
  // Turning the informer off does not make the edit editable again.
  if (v) SetReadOnly(true);
  FWidthType = v ? wtmTxt : wtmGeo;
}

void TWEdit::SetEmptyText(std::string_view t) {
  FEmptyText = t;
  RegenSelf();
}

void TWEdit::SetEmptyTextColor(TColor c) {
  FEmptyTextColor = c;
  if (FEmpty && !(FFrm && FFrm->Loading())) Font().SetColor(c);
}

// ---- loading

void TWEdit::LoadProps(const std::uint8_t* data, std::int32_t high) {
  // Used only by an edit without a form; otherwise the form's own stream reads the properties.
  TPropStream own;
  TPropStream& r = FFrm ? static_cast<TPropStream&>(*FFrm) : own;
  r.BegProps(data, high);
  LoadPropsIn(r);
  r.EndProps();
}

void TWEdit::LoadPropsIn(TPropStream& r) {
  ::LoadPropsIn(PropTable(), *this, r, TUnknownProp::kPassOver);
  AfterLoad();
}

void TWEdit::AfterLoad() {
  // Masht goes back to this size at each display change, so font scaling does not build up.
  FMPrp.foz = Font().Size();
  if (!FyLoadLeft) {
    FyLoadLeft = true;
    if (FLab) {
      // Default row: label at 10 and edit 10 pixels past the caption, so a width of 60 gives 80.
      // The label is placed second because SetLeft may drag it along.
      SetLeft(LabLen() + 20);
      FLab->SetLeft(10);
    }
  }
  // The room beyond the sample text, which Masht scales separately and adds back to the measured
  // text.
  if (!FWidthText.empty() && FFrm) FZDeltaWidth = ClientWidth() - FFrm->TextWidthF(FWidthText, Font());
  if (FLab) FLab->FitWidth();
  FEmptyBaseColor = Font().Color();
  FEmptyBaseItali = (Font().Style() & fsItalic) != 0;
  SetParentColor(ReadOnly());
  // A like-filter's search edit keeps its text in a value of its own.
  if (!FEmptyText.empty() && !FGridLikeField.empty() && !Ffld) {
    // Without a value ValueChanged would return early and the filter would never run. Ffld points
    // into this buffer, so it must not be resized while bound.
    FOwnBuf.assign(256, 0);
    Ffbt = fbtStrn;
    Fsst = 256;
    Ffld = FOwnBuf.data();
  }
}

void TWEdit::ForAnchors() {
  if (FAnchorsLoaded) SetAnchors(FAnchorsLoad);
}

void TWEdit::ForwSettsEnd() {
  // Sets the font directly, because SetEmptyLook does nothing while the form loads.
  if (!FEmpty) return;
  Font().SetColor(FEmptyTextColor);
  if (!FEmptyBaseItali) Font().SetStyle(Font().Style() | fsItalic);
}

// ---- group editing

void TWEdit::MoveInGroup(int x, int y, int x0, int y0) {
  SetLeft(Left() + x - x0);
  SetTop(Top() + y - y0);
}

void TWEdit::ComzInGroup(int n, bool yC) {
  if (!FLab) return;
  FLab->SetLeft(Left() - LabLen() - n);
  if (yC && FFrm) FLab->SetTop(Top() + (Height() - TextHeightOn(FFrm->Canvas(), FLab->Caption(), FLab->Font())) / 2);
}

TFont* TWEdit::FontInGroup(TMFontInGroup m, TEFontInGroup e) {
  if (m == mfinSelf) return &Font();
  if (m != mfinComm || !FLab) return nullptr;
  // Call with efinBef before the font changes and efinAft after it: edit at 100, label at 10 and
  // 60 wide keep a gap of 30, so a caption grown to 70 moves the label to 0.
  if (e == efinBef) FZaz = Left() - FLab->Left() - LabLen();
  if (e == efinAft) FLab->SetLeft(Left() - LabLen() - FZaz);
  return &FLab->Font();
}

void TWEdit::PopAnchors() {
  if (FLab) FLab->SetAnchors(Anchors());
  if (TBevel* b = FBevel.get()) b->SetAnchors(Anchors());
}

// ---- scaling

void TWEdit::Masht(TMashtMode mode) {
  if (!FFrm) return;
  const double kw = FFrm->Fkw, kh = FFrm->Fkh;
  if (mode == mshDisp && !ParentFont()) Font().SetSize(FMPrp.foz);
  const bool right = (Anchors() & akRight) != 0;
  // Design distance from the edit's right side to the window's: 800 - 500 - 200 = 100. All sizes
  // here start from design values, so repeated scaling does not drift.
  const int a = right ? FFrm->FZClientWidth - FZLeft - FZWidth : 0;
  const int b = FLab ? FZLeft - (FLab->FZLeft + FLab->FZWidth) : 0;
  if (!ParentFont()) FFrm->MashtFontKw(Font());
  SetHeight(MashtInt(FZHeight, kh));
  if (FWidthType == wtmGeo) {
    SetWidth(MashtInt(FZWidth, kw));
    // A number shows padded with blanks to its letters; the font follows the
    // height factor and the width the width factor, which is the smaller on
    // most screens: the edit widens to keep its whole value in sight.
    if (EdIsNumber(Ffbt) && FLen > 0) SetWidth(std::max(Width(), WidthForText(std::string(FLen, '0'))));
  } else {
    const std::string& sample = FWidthText.empty() ? Text() : FWidthText;
    SetClientWidth(FFrm->TextWidthF(sample, Font()) + MashtInt(FZDeltaWidth, kw));
  }
  SetTop(MashtInt(FZTop, kh));
  // Must follow the width, which a right-anchored edit subtracts. Otherwise the design left is
  // scaled: 100 at 1280/1920 gives 66.
  SetLeft(right ? FFrm->ClientWidth() - MashtInt(a, kw) - Width() : MashtInt(FZLeft, kw));
  if (!FLab) return;
  const int labSize = FLab->Font().Size();
  FLab->FNoMasht = false;
  FLab->Masht(mode);
  FLab->FNoMasht = true;
  if (FInformer) {
    FLab->Font().SetSize(labSize);
    FFrm->MashtFontKw(FLab->Font());
    FLab->SetWidth(FFrm->TextWidthF(FLab->Caption(), FLab->Font()));
  }
  // Puts the label back before the edit with the scaled gap; a label that touched or overlapped
  // the edit by design is left where its own scaling put it.
  if (b > 0) FLab->EndAt(Left(), MashtInt(b, kw));
  if (!right && FInformer) {
    // An informer's label has a new width, so the edit is placed after it. SetLeft may drag the
    // label too, hence its own place is set again next.
    SetLeft(FLab->Width() + MashtInt(FLab->FZLeft, kw) + MashtInt(b, kw));
    FLab->SetLeft(MashtInt(FLab->FZLeft, kw));
  }
  // Shifts the edit by what its label lacks to FLeftMost, the label following: 20 wanted and 12
  // found moves both by 8.
  if (FLeftMost > 0) SetLeft(Left() + (FLeftMost - FLab->Left()));
}

// ---- checks

std::vector<std::string> CutNumberEdits(TWinControl* root) {
  std::vector<std::string> cut;
  // The cast also catches classes built on the edit; edits of other types are passed over.
  ForShownControls(root, [&cut](TControl& c, TWinControl&) {
    auto* e = dynamic_cast<TWEdit*>(&c);
    if (e && EdIsNumber(e->Field().fbt) && !e->ShowsWholeText()) cut.push_back(e->Name() + ": value cut");
  });
  return cut;
}
