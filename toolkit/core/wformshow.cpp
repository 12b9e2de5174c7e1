// The base window's life: the chain of windows, the default popup menu, the
// show and close protocol, the window procedure, paint, click and resize, the
// minimized-window link, and the finders over its control lists.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "foundation/sysinfo.h"
#include "foundation/winmsg.h"
#include "platform/vcl/menus.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wgructrl.h"

namespace {

TWForm* gHead = nullptr;
TWForm* gTail = nullptr;
bool gAppNoActivate = false;
TFormLinkMaker gLinkMaker = nullptr;

TControl* AsControl(IWProtocol* c) { return dynamic_cast<TControl*>(c); }

bool NameIs(IWProtocol* c, const std::string& upper) {
  const TControl* ctl = AsControl(c);
  return ctl && UpStr(ctl->Name()) == upper;
}

void PostTo(IWProtocol* c, std::uint32_t msg) {
  if (auto* w = dynamic_cast<TWinControl*>(c)) PostMsg(w->Handle(), msg);
}

}  // namespace

void SetFormLinkMaker(TFormLinkMaker maker) { gLinkMaker = maker; }

void NoActivateApp() { gAppNoActivate = true; }

bool AppNoActivate() { return gAppNoActivate; }

int IWProtocol::RowTop() const {
  const auto* c = dynamic_cast<const TControl*>(this);
  return c ? c->Top() : 0;
}

int IWProtocol::RowHeight() const {
  const auto* c = dynamic_cast<const TControl*>(this);
  return c ? c->Height() : 0;
}

// ---- chain

TWForm* TWForm::FirstWindow() { return gHead; }

void TWForm::LinkWindow() {
  Fprv = gTail;
  (gTail ? gTail->Fnxt : gHead) = this;
  gTail = this;
}

void TWForm::InDoCreate() {
  if (gHead != this && !Fprv) LinkWindow();
}

void TWForm::UnlinkWindow() {
  (Fprv ? Fprv->Fnxt : gHead) = Fnxt;
  (Fnxt ? Fnxt->Fprv : gTail) = Fprv;
  Fprv = Fnxt = nullptr;
}

// ---- construction helpers

TPopupMenu* MakeDefaultPopup(TControl& owner) {
  auto* menu = new TPopupMenu(&owner);
  menu->SetName("pupMenu");
  auto* item = new TMenuItem(menu);
  item->SetName("pupEmpty");
  item->SetCaption("(пусто)"_w);
  item->SetEnabled(false);
  menu->Items()->Add(item);
  owner.SetPopupMenu(menu);
  return menu;
}

void TWForm::MakePopupForm() { MakeDefaultPopup(*this); }

void TWForm::EnsureLists() {
  if (PopupMenu()) return;
  MakePopupForm();
  SetPosition(poDesigned);
}

// ---- values

void TWForm::SetAutoSize(bool v) {
  TForm::SetAutoSize(v);
  SetBorderIcons(v ? BorderIcons() & ~biMaximize : BorderIcons() | biMaximize);
}

void TWForm::SetCaptionShowMinimized(std::string_view caption) {
  FCaptionShowMinimized = caption;
  if (FActRef) FActRef->SetLinkCaption(caption);
}

bool TWForm::SelfMessage(std::uint32_t msg) { return PostMsg(Handle(), msg); }

bool TWForm::SelfMessageAdr(std::uint32_t msg, WPARAM value) { return PostMsgAdr(Handle(), msg, value, 0); }

void TWForm::SetPosition(TPosition p) {
  if (p == FPosition) return;
  FPosition = p;
  if (Visible()) PlaceByPosition();
}

// A centred MDI child is centred in its frame's area, which is all of the
// screen it can show on: centred on the screen, a window designed low would
// end under the frame's status bar on a smaller screen (its frame and the
// status bar do not scale with it). It never starts before the area's corner.
void TWForm::CentreIn(int width, int height, int& left, int& top) const {
  const TRect room = TForm::Room();  // TPropStream has a Room of its own
  left = (room.Right - width) / 2;
  top = (room.Bottom - height) / 2;
  if (FormStyle() != fsMDIChild) return;
  left = std::max(0, left);
  top = std::max(0, top);
}

// The place is the show's own: a later change of the screen centres the
// window anew unless the user moves it.
void TWForm::PlaceByPosition() {
  if (!Centred()) return;
  PosOnScreen(pscCenter);
  FScaledLeft = Left();
  FScaledTop = Top();
  FUserPlaced = false;
}

void TWForm::PosOnScreen(TPosScr mode) {
  if (mode != pscCenter) return;
  int left = 0, top = 0;
  CentreIn(Width(), Height(), left, top);
  SetLeft(left);
  SetTop(top);
}

// ---- control lists

int TWForm::NextRowTop() const {
  const auto& c = Ctrl();
  if (c.size() < 2) return 0;
  const IWProtocol* prev = c[c.size() - 2];
  return prev->RowTop() + prev->RowHeight();
}

IWProtocol* TWForm::FindGrid(std::string_view name) const {
  const std::string upper = UpStr(name);
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::Grid && NameIs(c, upper)) return c;
  return nullptr;
}

IWProtocol* TWForm::FindControl(std::string_view name) const {
  const std::string upper = UpStr(name);
  for (IWProtocol* c : Ctrl())
    if (NameIs(c, upper)) return c;
  return nullptr;
}

TWStatusPanel* TWForm::FindStatPanel(std::string_view name) const {
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::StatusBar)
      if (TWStatusPanel* p = c->StatPanel(name)) return p;
  return nullptr;
}

int TWForm::HeightStatBars() const {
  int h = 0;
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::StatusBar) h += AsControl(c) ? AsControl(c)->Height() : 0;
  return h;
}

// A grid that throws is logged and the others still refresh. A grid's handler
// may run a loop (a box) that frees grids or this whole window: the walk goes
// over the grids as they were and passes by those gone.
void TWForm::RegenCursorGrids(std::int32_t cursor, bool flag) {
  std::vector<std::pair<IWProtocol*, TGuarded<TControl>>> grids;
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::Grid) grids.emplace_back(c, AsControl(c));
  for (const auto& [c, alive] : grids) {
    if (!alive) continue;
    try {
      c->RegenCursor(cursor, flag);
    } catch (...) {
      const auto* ctl = dynamic_cast<const TControl*>(c);
      OutExcept("RegenCursor [" + (ctl ? ctl->Name() : std::string()) + "]");
    }
  }
}

void TWForm::RegenFields() {
  for (IWProtocol* c : Ctrl()) c->RegenSelf();
}

void TWForm::HideCalendars() {
  for (IWProtocol* c : LCtr())
    if (c->WKind() == TWKind::MonthCalendar)
      if (TControl* ctl = AsControl(c)) ctl->SetVisible(false);
}

void TWForm::UpdateMemoValues() {
  if (!FAClosedResult || !*FAClosedResult) return;
  for (IWProtocol* c : LCtr())
    if (c->Publishes(TWOp::SaveValue)) c->SaveValue();
}

void TWForm::Geometr() {
  if (Ctrl().empty()) return;
  int left = 0, bottom = 0, right = 0;
  for (IWProtocol* c : Ctrl()) {
    if (TControl* ctl = AsControl(c)) left = std::max(left, ctl->Left());
    bottom = std::max(bottom, c->RowTop() + c->RowHeight());
  }
  for (IWProtocol* c : Ctrl())
    if (TControl* ctl = AsControl(c)) {
      ctl->SetLeft(left);
      right = std::max(right, left + ctl->Width());
    }
  SetClientWidth(right);
  SetClientHeight(bottom);
}

TWForm::ElBitmap* TWForm::AddBitmap(IWProtocol* bmp) { return &FBitmaps.emplace_back(ElBitmap{bmp, false}); }

void TWForm::DelBitmap(ElBitmap* e) {
  FBitmaps.remove_if([e](const ElBitmap& b) { return &b == e; });
}

// ---- showing

void TWForm::TaskbarStyle() {
  if (MdiKind()) return;
  TWForm* o = OwnerForm();
  if (o && (o->MdiKind() || o->FAsTrayButtonVerboten)) FAsTrayButtonVerboten = true;
  else if (!FAsTrayButtonVerboten && FDFM.empty()) AppStyle(true);
}

// The owner gives up its taskbar button while this window is modal.
void TWForm::WSwo(bool modal) {
  TWForm* o = OwnerForm();
  if (!o) return;
  if (o->MdiKind() || o->FAppStyleVerboten) FAppStyleVerboten = true;
  else if (!FAppStyleVerboten) o->AppStyle(!modal);
}

// The factors stay those the window was scaled by: it keeps its scaled place
// and size from one show to the next, and a later change of the screen takes
// a place given since in design terms by them.
void TWForm::BeforeShow() {
  ForAllAnchors();
  if (AutoSize()) {
    SetHeight(10);
    SetWidth(10);
  }
  MashtForm(mshLoad);
  LoadSettsForm();
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::Grid || c->WKind() == TWKind::CheckListBox) PostTo(c, WM_WREGEN);
  SelfMessageAdr(WM_WSELF, kSelfFocus);
  RegenAll();
  FShowStart = QPCNow();
}

void TWForm::Show() {
  EnsureLists();
  if (FVerboten) {
    Close();
    return;
  }
  TaskbarStyle();
  BeforeShow();
  PlaceByPosition();
  TForm::Show();
}

TModalResult TWForm::ShowModal() {
  EnsureLists();
  if (FVerboten) {
    Close();
    return -1;
  }
  TaskbarStyle();
  BeforeShow();
  PlaceByPosition();
  FShowModal = true;
  WSwo(true);
  const auto life = LifeToken();
  const TModalResult r = TForm::ShowModal();
  if (!life.expired()) WSwo(false);  // a handler of the loop may have freed the window
  return r;
}

// ---- closing

void TWForm::CloseA() {
  OnCloseQuery = nullptr;
  Close();
}

void TWForm::DoClose(TCloseAction& action) {
  if (FormStyle() == fsMDIForm) {
    std::vector<TGuarded<TForm>> children;
    for (int i = 0; i < MDIChildCount(); ++i) children.emplace_back(MDIChildren(i));
    for (const auto& c : children)
      if (TForm* f = c.get()) f->Close();
  }
  if (FyEdit) {
    action = caNone;
    MassWarningX("Нельзя закрыть форму, не завершив ее редактирования"_w + std::string(10, ' ') + "\r\n", "");
    return;
  }
  if (!FShowModal) action = caFree;
  for (IWProtocol* c : Ctrl())
    if (c->WKind() == TWKind::Grid) c->CloseCellEditor();
  const auto life = LifeToken();
  // The windows minimized into this one's panels close first: each once, and
  // one turn of the loop lets them go. One that stays is freed with its owner.
  if (!FActRefs.empty()) {
    std::vector<TGuarded<TForm>> linked;
    for (TWFormLink* l : FActRefs) linked.emplace_back(l->LinkedForm());
    for (const auto& l : linked)
      if (TForm* f = l.get()) f->Close();
    ProcessMessages();
    if (life.expired()) return;
  }
  // Saved before the window returns to normal: the window system gives its
  // normal bounds back only later, while its settings read the normal place
  // at once (a box the save raises may free the window).
  SaveSettsForm();
  if (!life.expired() && WindowState() != wsNormal) SetWindowState(wsNormal);
}

// ---- minimized link

bool TWForm::CreateHRefIntoPanel() {
  TWForm* o = OwnerForm();
  if (FShowMinimizedPanel.empty() || !o || !gLinkMaker) return false;
  const std::string upper = UpStr(FShowMinimizedPanel);
  for (IWProtocol* c : o->LCtr()) {
    auto* panel = dynamic_cast<TWinControl*>(c);
    if (c->WKind() != TWKind::Panel || !panel || UpStr(panel->Name()) != upper) continue;
    FActRef = gLinkMaker(*this, *panel);
    if (!FActRef) return false;
    Hide();
    return true;
  }
  return false;
}

bool TWForm::MinimizeIntoLink() {
  if (!FActRef) return CreateHRefIntoPanel();
  Hide();
  return true;
}

// ---- window procedure

void TWForm::SelfCommand(WPARAM w) {
  if (w == kSelfClose) Close();
  else if (w == kSelfFocus) SetFocus();
}

void TWForm::WndProc(TMessage& m) {
  if (m.Msg == WM_WFOCUS) {
    // The control is named by its handle: one freed meanwhile is not found.
    if (TWinControl* c = Application->FindControl(static_cast<HWND>(m.WParam))) c->SetFocus();
    return;
  }
  if (m.Msg >= WM_WEDITFIRST && m.Msg <= WM_WEDITLAST) {
    EditorCommand(m.Msg, m.WParam);
    return;
  }
  if (m.Msg == WM_WSELF) {
    SelfCommand(m.WParam);
    return;
  }
  if (m.Msg == WM_DISPLAYCHANGE) {
    DisplayChanged();
    return;
  }
  if (!MdiKind()) {
    TWForm* o = OwnerForm();
    switch (m.Msg) {
      case WM_SYSCOMMAND:
        if ((m.WParam & 0xFFF0) == SC_MINIMIZE) {
          if (FShowModal) {
            if (o) PostMsg(o->Handle(), WM_WHIDECHAIN);
          } else if (MinimizeIntoLink()) {
            return;
          }
        } else if ((m.WParam & 0xFFF0) == SC_RESTORE) {
          if (!FShowModal) return;
          if (o) Application->SendMessage(o->Handle(), WM_WSHOWCHAIN, 0, 0);
        }
        break;
      case WM_WHIDECHAIN:
        Hide();
        if (o) PostMsg(o->Handle(), WM_WHIDECHAIN);
        return;
      case WM_WSHOWCHAIN:
        if (o) Application->SendMessage(o->Handle(), WM_WSHOWCHAIN, 0, 0);
        ShowRaw();
        return;
      default: break;
    }
  }
  TForm::WndProc(m);
}

// The screen's size changed: the window scales for it from its design values
// and takes its settings again. Only top-level windows hear of the change, so
// an MDI frame passes it on to its children, the list windows inside it.
void TWForm::DisplayChanged() {
  MashtDispSetts();
  FSettsAgain = true;
  LoadSettsForm();
  FSettsAgain = false;
  // The next paint sets the size the settings gave, the user's stored one.
  if (FXClientWidth != 0) {
    FXClientWidth = ClientWidth();
    FXClientHeight = ClientHeight();
  }
  if (FormStyle() != fsMDIForm) return;
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* child = dynamic_cast<TWForm*>(MDIChildren(i))) child->DisplayChanged();
}

// ---- handlers

void TWForm::Resize() {
  TForm::Resize();
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i))) PostMsg(w->Handle(), WM_WRESIZED);
}

void TWForm::PaintForm() {
  if (FXClientWidth != 0) {
    SetClientWidth(FXClientWidth);
    SetClientHeight(FXClientHeight);
    FXClientWidth = FXClientHeight = 0;
  }
  if (FyMasht) {
    FyMasht = false;
    for (IWProtocol* c : LCtr())
      if (c->WKind() == TWKind::DateButton) PostTo(c, WM_WRESCALED);
  }
  // Dots in the window's own colour cannot be seen, so they are drawn only
  // in black while the layout is being edited, with the group's marks and band.
  if (FyEdit) {
    DrawDots(clBlack);
    PaintEditor(*this);
  }
}

void TWForm::DrawDots(TColor color) {
  TCanvas& cv = Canvas();
  cv.Brush.Color = color;
  cv.Brush.Style = bsSolid;
  for (int x = 10; x < Width(); x += 10)
    for (int y = 10; y < Height(); y += 10) cv.FillRect({x, y, x + 1, y + 1});
}
