// The layout editor: selection group, group commands and the window's mouse
// while its layout is edited.
#include "toolkit/core/wgructrl.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "foundation/dadme.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/seltools.h"
#include "toolkit/core/protocol.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/core/wscrollbar.h"

namespace {

// Lets the controls of a window under layout editing be picked with a dragged band and then moved,
// aligned, sized or restyled as a group. The window's mouse handlers keep the drag in FMov and
// pass its coordinates to the window's TGruCtrl, which holds the selection; numbered editor
// commands act on that same group. Whether a control takes part in a move, font or spacing
// operation is asked through its IWProtocol. Marks and band are drawn only in PaintEditor, so the
// other steps change state and ask for a repaint. Handlers and commands do nothing until
// StartEditing has created the group.
TFontDialogFace gFontDialog = nullptr;
std::unique_ptr<TSelTools> gSelTools;
constexpr TColor kMarkGrey = 0x808080;

bool Publishes(TControl* c, TWOp op) {
  IWProtocol* p = ProtocolOf(c);
  return p && p->Publishes(op);
}

// Children the band never selects: caption labels, date buttons, scroll bars
// and the frames that grids keep around themselves.
bool NeverSelected(const TWinControl& par, TControl* c) {
  if (dynamic_cast<TWLabel*>(c) || dynamic_cast<TWScrollBar*>(c)) return true;
  if (IWProtocol* p = ProtocolOf(c); p && p->WKind() == TWKind::DateButton) return true;
  // A frame does not reveal that it belongs to a grid, so each sibling is asked whether c is its
  // group box.
  for (int i = 0; i < par.ControlCount(); ++i)
    if (IWProtocol* p = ProtocolOf(par.Controls(i)); p && p->GroupBox() == c) return true;
  return false;
}

// FillRect leaves out the right and bottom edges, so this covers 11 by 11 pixels centred on (x,
// y).
void Square(TCanvas& cv, int x, int y) { cv.FillRect({x - 5, y - 5, x + 6, y + 6}); }

// With a zero origin the target acts as a plain offset. The protocol pointer is not checked, so
// pass only controls from Movable(), which have one.
void Move(TControl* c, int dx, int dy) { ProtocolOf(c)->MoveInGroup(dx, dy, 0, 0); }

// By Top ascending; stable, so controls at the same Top keep their selection order.
void SortByTop(std::vector<TControl*>& list) {
  std::stable_sort(list.begin(), list.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
}

}  // namespace

IWProtocol* ProtocolOf(TControl* c) { return dynamic_cast<IWProtocol*>(c); }

// Default move: shifts by the difference between the two points and keeps the size. From (10, 10)
// to (14, 7) the control goes 4 right and 3 up.
void IWProtocol::MoveInGroup(int x, int y, int x0, int y0) {
  if (auto* c = dynamic_cast<TControl*>(this)) c->SetBounds(c->Left() + x - x0, c->Top() + y - y0, c->Width(), c->Height());
}

// By default only mode 0 has a font; null for other modes makes FontDialog pass the control over.
TFont* IWProtocol::GroupFont(std::uint8_t mode, std::uint8_t) {
  auto* c = dynamic_cast<TControl*>(this);
  return c && mode == 0 ? &c->Font() : nullptr;
}

// ---- the group

void TGruCtrl::SetPar(TWinControl* container, TCanvas* canvas) {
  // Returning early for the same container preserves the selection, which lets a Shift drag add to
  // it.
  if (container == FPar) return;
  if (FPar) Application->PostMessage(FPar->Handle(), WM_WEDITLAST, 0, 0);
  Clear();
  FMarks = false;
  FPar = container;
  FCnv = canvas;
}

std::vector<TControl*> TGruCtrl::Selected() const {
  std::vector<TControl*> out;
  // Entries whose control pointer is null are skipped, so callers may use each result without a
  // check.
  for (const auto& g : FList)
    if (TControl* c = g.get()) out.push_back(c);
  return out;
}

std::vector<TControl*> TGruCtrl::Movable() const {
  std::vector<TControl*> out;
  for (TControl* c : Selected())
    if (Publishes(c, TWOp::MoveInGroup)) out.push_back(c);
  return out;
}

// Takes the corners in either order and adds the controls lying wholly inside, borders included:
// Left 10 with Width 20 ends at pixel 29, so x2 = 29 is enough. Controls are only added, so
// shrinking the band does not drop one already picked.
void TGruCtrl::SelectRect(int x1, int y1, int x2, int y2) {
  if (!FPar) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int i = 0; i < FPar->ControlCount(); ++i) {
    TControl* c = FPar->Controls(i);
    if (NeverSelected(*FPar, c)) continue;
    const bool inside = x1 <= c->Left() && c->Left() + c->Width() - 1 <= x2 && y1 <= c->Top() &&
                        c->Top() + c->Height() - 1 <= y2;
    // The band is applied again on each mouse move, so a control already listed must not be added
    // twice.
    const auto known = std::find_if(FList.begin(), FList.end(), [c](const auto& g) { return g.get() == c; });
    if (inside && known == FList.end()) FList.emplace_back(c);
  }
  DrawMarks(true, kMarkGrey);
}

void TGruCtrl::DrawMarks(bool grey, TColor) {
  FMarks = grey;
  if (FPar) FPar->Invalidate();
}

void TGruCtrl::PaintMarks(TCanvas& cv) const {
  if (!FMarks) return;
  const TBrush saved = cv.Brush;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = kMarkGrey;
  for (TControl* c : Selected()) {
    IWProtocol* p = ProtocolOf(c);
    // Marks go around the group box when the control has one, but the width test below still
    // measures the control itself.
    const TControl* box = p && p->GroupBox() ? p->GroupBox() : c;
    const int l = box->Left(), t = box->Top(), r = l + box->Width(), b = t + box->Height();
    for (auto [x, y] : {std::pair{l, t}, {r, t}, {r, b}, {l, b}}) Square(cv, x, y);
    // Wide controls get two more marks, at the middle of the top and bottom edges. The halving is
    // integer: at height 20, width 41 gives 20 and fails, width 42 gives 21 and passes.
    if (c->Width() / 2 > c->Height()) {
      Square(cv, (l + r) / 2, t);
      Square(cv, (l + r) / 2, b);
    }
  }
  cv.Brush = saved;
}

void TGruCtrl::MoveBy(int x, int y, int x0, int y0) {
  for (TControl* c : Movable()) ProtocolOf(c)->MoveInGroup(x, y, x0, y0);
  DrawMarks(true, kMarkGrey);
}

void TGruCtrl::AlignLeft() {
  // The limit is found in a full pass before anything moves. With nothing movable both loops are
  // empty and the starting value is never used.
  int m = INT_MAX;
  for (TControl* c : Movable()) m = std::min(m, c->Left());
  for (TControl* c : Movable()) Move(c, m - c->Left(), 0);
}

void TGruCtrl::AlignTop() {
  int m = INT_MAX;
  for (TControl* c : Movable()) m = std::min(m, c->Top());
  for (TControl* c : Movable()) Move(c, 0, m - c->Top());
}

void TGruCtrl::AlignRight() {
  int m = INT_MIN;
  for (TControl* c : Movable()) m = std::max(m, c->Left() + c->Width());
  // Aligns right edges, not Left values: with edges at 60 and 50, the second control moves by 10.
  for (TControl* c : Movable()) Move(c, m - c->Width() - c->Left(), 0);
}

void TGruCtrl::AlignBottom() {
  int m = INT_MIN;
  for (TControl* c : Movable()) m = std::max(m, c->Top() + c->Height());
  for (TControl* c : Movable()) Move(c, 0, m - c->Height() - c->Top());
}

void TGruCtrl::WidthMax() {
  int m = INT_MIN;
  for (TControl* c : Movable()) m = std::max(m, c->Width());
  for (TControl* c : Movable()) c->SetWidth(m);
}

void TGruCtrl::WidthMin() {
  int m = INT_MAX;
  for (TControl* c : Movable()) m = std::min(m, c->Width());
  for (TControl* c : Movable()) c->SetWidth(m);
}

void TGruCtrl::HeightMax() {
  int m = INT_MIN;
  for (TControl* c : Movable()) m = std::max(m, c->Height());
  for (TControl* c : Movable()) c->SetHeight(m);
}

void TGruCtrl::HeightMin() {
  int m = INT_MAX;
  for (TControl* c : Movable()) m = std::min(m, c->Height());
  for (TControl* c : Movable()) c->SetHeight(m);
}

void TGruCtrl::ShiftX(int d) {
  for (TControl* c : Movable()) Move(c, d, 0);
}

void TGruCtrl::ShiftY(int d) {
  for (TControl* c : Movable()) Move(c, 0, d);
}

// Stacks the controls downwards from the topmost, which stays put. Each is placed from its
// predecessor's new position, so the order matters: Tops 10, 22, 60 with height 20 and gap 5
// become 10, 35, 60.
void TGruCtrl::SpaceV(int gap) {
  if (Count() < 2) return;
  std::vector<TControl*> list = Movable();
  // The selection may include controls that do not move in a group, so the movable ones are
  // counted separately.
  if (list.size() < 2) return;
  SortByTop(list);
  for (std::size_t i = 1; i < list.size(); ++i)
    Move(list[i], 0, list[i - 1]->Top() + list[i - 1]->Height() + gap - list[i]->Top());
}

// The first selected control that yields a font seeds the dialog; if none does, it opens with a
// default font. Nothing changes when no dialog is installed or the user cancels.
void TGruCtrl::FontDialog(std::uint8_t mode, TWinControl* owner) {
  TFont* first = nullptr;
  for (TControl* c : Selected())
    if (Publishes(c, TWOp::FontInGroup) && (first = ProtocolOf(c)->GroupFont(mode, 0))) break;
  TFont chosen;
  if (first) chosen.Assign(*first);
  if (!gFontDialog || !gFontDialog(chosen, owner)) return;
  for (TControl* c : Selected()) {
    if (!Publishes(c, TWOp::FontInGroup)) continue;
    IWProtocol* p = ProtocolOf(c);
    TFont* f = p->GroupFont(mode, 1);
    if (!f) continue;
    f->SetName(chosen.Name());
    f->SetSize(chosen.Size());
    f->SetStyle(chosen.Style());
    f->SetColor(chosen.Color());
    // This call must follow the four setters, since it tells the control that its font has been
    // changed.
    p->GroupFont(mode, 2);
  }
}

void TGruCtrl::ComzAuto() {
  for (TControl* c : Selected())
    if (Publishes(c, TWOp::ComzInGroup)) ProtocolOf(c)->ComzInGroup(5, true);
}

void TGruCtrl::ComzGap(int gap) {
  for (TControl* c : Selected())
    if (Publishes(c, TWOp::ComzInGroup)) ProtocolOf(c)->ComzInGroup(gap, false);
}

void SetFontDialogFace(TFontDialogFace face) { gFontDialog = face; }

namespace {

// The dialog edits its own copy, so the caller's font changes only on confirmation.
bool AskFont(TFont& font, TWinControl* owner) {
  TFontDialog d;
  d.Font.Assign(font);
  if (!d.Execute(owner ? owner->Handle() : 0)) return false;
  font.Assign(d.Font);
  return true;
}

}  // namespace

void InstallEditorTools() {
  gSelTools = std::make_unique<TSelTools>();
  // SelToolsWnd merely borrows the object; gSelTools owns it.
  SelToolsWnd = gSelTools.get();
  SetFontDialogFace(AskFont);
}

void RemoveEditorTools() {
  SetFontDialogFace(nullptr);
  // Cleared before the owner is reset, so the borrowed pointer never outlives the object.
  SelToolsWnd = nullptr;
  gSelTools.reset();
}

// ---- the window

void StartEditing(TWForm& f) {
  if (f.FGruCtrl) return;
  f.FGruCtrl = new TGruCtrl();
  f.FyEdit = true;
}

void EndEditing(TWForm& f) {
  if (!f.FGruCtrl) return;
  HideSelTools();
  delete f.FGruCtrl;
  f.FGruCtrl = nullptr;
  f.FyEdit = false;
  // Forgets a drag still in progress, so no band is painted afterwards.
  f.FMov = {};
}

void PaintEditor(TWForm& f) {
  TCanvas& cv = f.Canvas();
  if (f.FGruCtrl && f.FGruCtrl->FPar == &f) f.FGruCtrl->PaintMarks(cv);
  if (!(f.FMov.wms & TWMSForm::SEL)) return;
  const TPen pen = cv.Pen;
  const TBrush brush = cv.Brush;
  cv.Pen.Style = psDot;
  cv.Pen.Color = clBlack;
  cv.Brush.Style = bsClear;
  cv.Brush.Color = f.Color();
  const TWMSForm& m = f.FMov;
  // The drag may run in any direction, so the corners are sorted; the added 1 makes up for the
  // excluded edge. A drag from 50 to 20 gives 20 to 51.
  cv.Rectangle(std::min(m.fmX, m.fcX), std::min(m.fmY, m.fcY), std::max(m.fmX, m.fcX) + 1,
               std::max(m.fmY, m.fcY) + 1);
  cv.Pen = pen;
  cv.Brush = brush;
}

void TWForm::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
  if (!FyEdit || !FGruCtrl || b != mbLeft) return;
  // Ctrl starts a move of the present selection; any other left press starts a band, and without
  // Shift it first empties the group.
  if (shift & ssCtrl) {
    FMov.fmX = x, FMov.fmY = y;
    FMov.wms |= TWMSForm::MVI;
    return;
  }
  FMov.wms = TWMSForm::SEL;
  FMov.fmX = FMov.fcX = x;
  FMov.fmY = FMov.fcY = y;
  if (!(shift & ssShift)) {
    FGruCtrl->Clear();
    HideSelTools();
  }
  FGruCtrl->SetPar(this, &Canvas());
  EditorRepaint();
}

void TWForm::MouseMove(TShiftState, int x, int y) {
  if (!FyEdit || !FGruCtrl) return;
  FXMouse = x, FYMouse = y;
  if (FMov.wms & TWMSForm::MVI) {
    FGruCtrl->MoveBy(x, y, FMov.fmX, FMov.fmY);
    // The origin follows the mouse because MoveBy shifts from the last point. Going 10, 12, 15
    // must move 2 then 3; with a fixed origin it would move 2 then 5.
    FMov.fmX = x, FMov.fmY = y;
  } else if (FMov.wms & TWMSForm::SEL) {
    FMov.fcX = x, FMov.fcY = y;
    FGruCtrl->SelectRect(FMov.fmX, FMov.fmY, FMov.fcX, FMov.fcY);
  }
  EditorRepaint();
}

void TWForm::MouseUp(TMouseButton, TShiftState, int, int) {
  if (!FyEdit || !FGruCtrl) return;
  // Read before the state is cleared; clearing it first keeps the band out of the repaint below.
  const bool selecting = FMov.wms & TWMSForm::SEL;
  FMov.wms = 0;
  if (selecting) FGruCtrl->DrawMarks(true, kMarkGrey);
  EditorRepaint();
  if (!selecting) return;
  if (FGruCtrl->Count() == 0) HideSelTools();
  else ShowSelTools(Handle(), FGruCtrl->Count());
}

void TWForm::EditorCommand(std::uint32_t msg, WPARAM w) {
  TGruCtrl* g = FGruCtrl;
  if (!g) return;
  // Shifts and gaps can be negative; the cast turns the unsigned message parameter back into a
  // signed number.
  const int n = static_cast<int>(w);
  switch (msg) {
    case 1039: g->AlignLeft(); break;
    case 1040: g->AlignRight(); break;
    case 1041: g->AlignTop(); break;
    case 1042: g->AlignBottom(); break;
    case 1043: g->WidthMax(); break;
    case 1044: g->WidthMin(); break;
    case 1045: g->HeightMax(); break;
    case 1046: g->HeightMin(); break;
    case 1047: g->ShiftX(n); break;
    case 1048: g->ShiftY(n); break;
    case 1049: g->SpaceV(n); break;
    case 1050: g->FontDialog(0, this); break;
    case 1051: g->FontDialog(1, this); break;
    case 1052: g->ComzAuto(); break;
    case 1053: g->ComzGap(n); break;
    // Changes nothing itself but still reaches the repaint, unlike an unknown message, which
    // returns at once.
    case 1055: break;
    default: return;
  }
  EditorRepaint();
}
