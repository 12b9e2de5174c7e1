// The base window's property table, its protocol walks and its scaling.
#include "toolkit/core/wform.h"

#include <algorithm>
#include <array>

#include "foundation/msgbox.h"
#include "foundation/newest.h"
#include "foundation/winmsg.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/core/proptable.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wgructrl.h"

TWForm* ToolkitMainForm = nullptr;

namespace {

std::int32_t gWindowCount = 0;
thread_local std::int64_t gListSteps = 0;

constexpr std::string_view kBorderStyles[] = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                                              "bsSizeToolWin"};
constexpr std::string_view kFormStyles[] = {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"};
constexpr std::string_view kPositions[] = {"poDesigned",      "poDefault",       "poDefaultPosOnly",
                                           "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
                                           "poMainFormCenter",  "poOwnerFormCenter"};

using namespace ctlrows;
using T = TWForm;

const TPropDesc<T> kRows[] = {
    Bool<T>(3, "AlignWithMargins", true, [](const T& f) -> std::int32_t { return f.AlignWithMargins(); },
            [](T& f, std::int32_t v) { f.SetAlignWithMargins(v != 0); }),
    Int<T>(4, "Left", true, [](const T& f) { return f.NormalLeft(); },
           [](T& f, std::int32_t v) { f.SetNormal(&TNormalPlace::left, v); }),
    Int<T>(5, "Top", true, [](const T& f) { return f.NormalTop(); },
           [](T& f, std::int32_t v) { f.SetNormal(&TNormalPlace::top, v); }),
    Bool<T>(20, "AutoSize", true, [](const T& f) -> std::int32_t { return f.AutoSize(); },
            [](T& f, std::int32_t v) { f.SetAutoSize(v != 0); }),
    Enum<T>(23, "BorderStyle", true, "TFormBorderStyle", kBorderStyles,
            [](const T& f) -> std::int32_t { return f.BorderStyle(); },
            [](T& f, std::int32_t v) { f.SetBorderStyle(static_cast<TBorderStyle>(v)); }),
    Caption<T>(25, false),
    Int<T>(26, "ClientHeight", true, [](const T& f) { return f.NormalClientHeight(); },
           [](T& f, std::int32_t v) { f.SetNormal(&TNormalPlace::clientHeight, v); }),
    Int<T>(27, "ClientWidth", true, [](const T& f) { return f.NormalClientWidth(); },
           [](T& f, std::int32_t v) { f.SetNormal(&TNormalPlace::clientWidth, v); }),
    Color<T>(28, true),
    Font<T>(40, true),
    Enum<T>(41, "FormStyle", true, "TFormStyle", kFormStyles, [](const T& f) -> std::int32_t { return f.FormStyle(); },
            [](T& f, std::int32_t v) { f.SetFormStyle(static_cast<TFormStyle>(v)); }),
    Enum<T>(54, "Position", true, "TPosition", kPositions, [](const T& f) -> std::int32_t { return f.Position(); },
            [](T& f, std::int32_t v) { f.SetPosition(static_cast<TPosition>(v)); }),
    IntField<T, &T::FWidthScreen>(65, "WidthScreen", true),
    IntField<T, &T::FHeightScreen>(66, "HeightScreen", true),
    BoolField<T, &T::FNoMashtab>(67, "NoMashtab", true),
    Bool<T>(68, "AsMainForm", true, [](const T& f) -> std::int32_t { return f.AsMainForm(); },
            [](T& f, std::int32_t v) { f.SetAsMainForm(v != 0); }),
    StrField<T, &T::FShowMinimizedPanel>(69, "ShowMinimizedPanel", true),
    StrField<T, &T::FDFM>(70, "DFM", true),
    IntField<T, &T::FZClientWidth>(71, "ZClientWidth", true),
    IntField<T, &T::FZClientHeight>(72, "ZClientHeight", true),
};

std::span<const TPropDesc<TWForm>> Rows() { return kRows; }

}  // namespace

bool TWForm::NormalRow(std::uint8_t number, const TNormalPlace& p, std::int32_t& v) {
  switch (number) {
    case 4: v = p.left; return true;
    case 5: v = p.top; return true;
    case 26: v = p.clientHeight; return true;
    case 27: v = p.clientWidth; return true;
    default: return false;
  }
}

TWForm::TWForm(TComponent* owner) : TForm(owner), FHandleNyr(++gWindowCount) {
  SetCaption(Name());
  MakePopupForm();
  SetPosition(poDesigned);
  AppStyle(false);
  OnPaint = [this](TControl*) { PaintForm(); };
  OnClick = [this](TControl*) { ClickForm(); };
  LinkWindow();
}

TWForm::~TWForm() {
  EndEditing(*this);
  FreeEnbCntr();
  delete FActRef;
  UnlinkWindow();
  UnRegWindow();
  // Controls go while the window is whole, so that they can still leave its lists.
  while (ControlCount() > 0) delete Controls(ControlCount() - 1);
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (ToolkitMainForm == this) ToolkitMainForm = nullptr;
}

// ---- stream

void TWForm::LoadPropsIn(TPropStream& r) { ::LoadPropsIn(Rows(), *this, r, TUnknownProp::kPassOver); }

void TWForm::LoadProps(const std::uint8_t* data, std::int32_t high) {
  BegProps(data, high);
  LoadPropsIn(*this);
  EndProps();
}

// ---- protocol

TWOps TWForm::PublishedOps() const {
  return Ops({TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::NewSettings, TWOp::TransSettsLoop,
              TWOp::TransSettsIn, TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE,
              TWOp::UpdateMemoValues, TWOp::UseCanvas});
}

void TWForm::FixSettingsIn(TPropStream& w) { ::FixSettingsIn(Rows(), *this, w); }

void TWForm::FixSettings() {
  BegFix();
  FixSettingsIn(*this);
  EndFix(FxProps);
}

bool TWForm::NewSettingsIn(TPropStream& r) { return ::NewSettingsIn(Rows(), *this, r); }

bool TWForm::NewSettings() {
  BegCmp(FxProps);
  const bool changed = NewSettingsIn(*this);
  EndCmp();
  return changed;
}

void TWForm::TransSettsLoop(TPropStream& r, TSettsOut& out) { ::TransSettsLoop(Rows(), *this, r, out); }

void TWForm::TransSetts() {
  if (!NewSettings()) return;
  IndSetts(1);
  BegCmp(FxProps);
  TransSettsLoop(*this, *this);
  EndCmp();
  IndSetts(-1);
}

void TWForm::ForwSettsIn(const TQYAVCL* values) { ::ForwSettsIn(Rows(), *this, values); }

void TWForm::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE(Rows(), "TWFORM", m, flag); }

// ---- controls

void TWForm::AddLCtr(IWProtocol* c) { FLCtr.push_back(c); }

void TWForm::DelLCtr(IWProtocol* c) {
  if (FLCtrWatch) FLCtrWatch->Leaves(c);
  EraseNewest(FLCtr, c, &gListSteps);
}

void TWForm::DelCtrl(IWProtocol* c) { EraseNewest(FCtrl, c, &gListSteps); }

std::int64_t TWForm::ListSteps() { return gListSteps; }

void TWForm::ForAllAnchors() {
  for (IWProtocol* c : FLCtr)
    if (c->Publishes(TWOp::ForAnchors)) c->ForAnchors();
}

void TWForm::FixAllSettings() {
  FixSettings();
  for (IWProtocol* c : FLCtr)
    if (c->Publishes(TWOp::FixSettings)) c->FixSettings();
  for (ElBitmap& b : FBitmaps)
    if (b.bmp->Publishes(TWOp::FixSettings)) b.bmp->FixSettings();
}

bool TWForm::AnyNewSettings() {
  if (FNewInSetts || NewSettings()) return true;
  for (IWProtocol* c : FLCtr)
    if (c->Publishes(TWOp::NewSettings) && c->NewSettings()) return true;
  for (ElBitmap& b : FBitmaps)
    if (b.bmp->Publishes(TWOp::NewSettings) && b.bmp->NewSettings()) return true;
  return false;
}

// ---- message boxes

void TWForm::MassInformX(const std::string& message, const std::string& caption) {
  MesBox(Handle(), message, caption, MB_OK | MB_ICONINFORMATION);
}

void TWForm::MassWarningX(const std::string& message, const std::string& caption) {
  MesBox(Handle(), message, caption, MB_OK | MB_ICONWARNING);
}

void TWForm::MassErrorX(const std::string& message, const std::string& caption) {
  MesBox(Handle(), message, caption, MB_OK | MB_ICONERROR);
}

bool TWForm::MassOKX(const std::string& message, const std::string& caption) {
  return MesBox(Handle(), message, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TWForm::EstafetaX() { ProcessMessages(); }

// ---- properties

void TWForm::SetClientWidth(int v) {
  if (FZClientWidth == -1) FZClientWidth = v;
  TForm::SetClientWidth(v);
}

void TWForm::SetClientHeight(int v) {
  if (FZClientHeight == -1) FZClientHeight = v;
  TForm::SetClientHeight(v);
}

// A window out of the normal state keeps the normal place it left, or the
// one a scaling or its settings gave it since, while the window system shows
// it otherwise.
int TWForm::NormalLeft() const { return WindowState() == wsNormal ? Left() : FNormal.left; }

int TWForm::NormalTop() const { return WindowState() == wsNormal ? Top() : FNormal.top; }

int TWForm::NormalClientWidth() const { return WindowState() == wsNormal ? ClientWidth() : FNormal.clientWidth; }

int TWForm::NormalClientHeight() const { return WindowState() == wsNormal ? ClientHeight() : FNormal.clientHeight; }

// A place row given while the window is out of the normal state is its
// normal place, held for its return to normal.
void TWForm::SetNormal(int TNormalPlace::*side, int v) {
  if (WindowState() == wsNormal) {
    if (side == &TNormalPlace::left) SetLeft(v);
    else if (side == &TNormalPlace::top) SetTop(v);
    else if (side == &TNormalPlace::clientWidth) SetClientWidth(v);
    else SetClientHeight(v);
    return;
  }
  FNormal.*side = v;
  if (side == &TNormalPlace::clientWidth && FZClientWidth == -1) FZClientWidth = v;
  if (side == &TNormalPlace::clientHeight && FZClientHeight == -1) FZClientHeight = v;
  SetRestorePlace(FNormal.left, FNormal.top, FNormal.clientWidth, FNormal.clientHeight);
}

// A window manager may tell a maximized window's bounds before its state
// (openbox under X): bounds that fill the room's width from its corner are no
// normal place, and the place and size the scaling gave (a scaled window's)
// stand instead.
void TWForm::LeavesNormal() {
  const TRect room = TForm::Room();  // TPropStream has a Room of its own
  const bool filled = Left() <= room.Left && Top() <= room.Top && Width() >= room.Right - room.Left;
  if (filled && FWidthFrom > 0 && FHeightFrom > 0)
    FNormal = {FScaledLeft, FScaledTop, MashtInt(FWidthFrom, Fkw), MashtInt(FHeightFrom, Fkh)};
  else
    FNormal = {Left(), Top(), ClientWidth(), ClientHeight()};
}

void TWForm::SetAsMainForm(bool v) {
  FAsMainForm = v;
  if (v && !ToolkitMainForm) {
    ToolkitMainForm = this;
    NoActivateApp();
  }
}

// ---- scaling

bool TWForm::NeedMasht() const {
  if (FNoMashtab || FWidthScreen < 1 || FHeightScreen < 1) return false;
  return Screen->Width() != FWidthScreen || Screen->Height() != FHeightScreen;
}

// A window scales from its design place and size. A place and a client size
// the user or the settings gave the window since the last scaling (its normal
// ones while it is maximized or minimized) are recorded first, in design
// terms, so that the window keeps them scaled. A maximized or minimized
// window stays as the window system shows it (a maximized one keeps covering
// the new screen): its fonts and controls scale, and the place and size it
// scales to wait for its return to normal, where the window system would give
// back the old screen's.
void TWForm::MashtForm(TMashtMode mode) {
  const TWindowState state = WindowState();
  const bool normal = state == wsNormal;
  if (!FNoMashtab && FWidthScreen > 0 && FHeightScreen > 0) {
    const int cw = Screen->Width(), ch = Screen->Height();
    if (mode == mshLoad) {
      if (++FQMasht > 1) return;
      FWidthDisp = FWidthScreen;
      FHeightDisp = FHeightScreen;
      // A design client size never given is the size the window has now.
      if (FZClientWidth == -1) FZClientWidth = ClientWidth();
      if (FZClientHeight == -1) FZClientHeight = ClientHeight();
      FWidthFrom = FZClientWidth;
      FHeightFrom = FZClientHeight;
      FMPrp = {Font().Size(), Left(), Top(), ClientWidth(), ClientHeight()};
      FLeftFrom = Left();
      FTopFrom = Top();
      FScaledLeft = Left();
      FScaledTop = Top();
    } else if (FQMasht == 0) {
      return;  // never shown: the first show scales for the screen it finds
    }
    if (cw != FWidthDisp || ch != FHeightDisp) {
      FWidthDisp = cw;
      FHeightDisp = ch;
      if (mode == mshDisp) {
        Font().SetSize(FMPrp.foz);
        const TNormalPlace was{NormalLeft(), NormalTop(), NormalClientWidth(), NormalClientHeight()};
        if (was.left != FScaledLeft || was.top != FScaledTop) TakePlace(was.left, was.top);
        TakeSize(was.clientWidth, was.clientHeight);
        if (normal) {
          SetLeft(FLeftFrom);
          SetTop(FTopFrom);
          SetClientWidth(FMPrp.wid);
          SetClientHeight(FMPrp.hig);
        }
      }
      for (IWProtocol* c : FLCtr) c->TakeMadeBounds();  // at the factors they stood at
      const bool autoSize = AutoSize();
      SetAutoSize(false);
      Fkw = static_cast<double>(cw) / FWidthScreen;
      Fkh = static_cast<double>(ch) / FHeightScreen;
      MashtFont(Font());
      // A normal window takes its place at once, a maximized or minimized one
      // at its return to normal. A centred window the user did not move is
      // centred anew, as a show on this screen would place it: scaled, its
      // place would end past the bottom of a smaller frame's area, whose
      // menu and status bar do not scale.
      const int width = MashtInt(FWidthFrom, Fkw), height = MashtInt(FHeightFrom, Fkh);
      FScaledLeft = MashtInt(FLeftFrom, Fkw);
      FScaledTop = MashtInt(FTopFrom, Fkh);
      if (Centred() && !FUserPlaced) {
        const TRect b = Borders();
        CentreIn(width + b.Left + b.Right, height + b.Top + b.Bottom, FScaledLeft, FScaledTop);
      }
      // FNormal is the place asked of a restore, the window normal or not.
      FNormal = {FScaledLeft, FScaledTop, width, height};
      SetRestorePlace(FScaledLeft, FScaledTop, width, height);
      // The controls scale for the client area the window has normal; held
      // maximized, its controls then follow its anchors to the larger one,
      // as those of a window opened normal and maximized after.
      const auto controls = [this, mode] {
        for (int i = 0; i < ControlCount(); ++i) {
          auto* c = dynamic_cast<IWProtocol*>(Controls(i));
          if (c && c->Publishes(TWOp::Masht)) c->Masht(mode);
        }
      };
      if (normal) controls();
      else LayOutFor(width, height, controls);
      SetAutoSize(autoSize);
      if (mode == mshDisp && normal) {
        FXClientWidth = ClientWidth();
        FXClientHeight = ClientHeight();
      }
      FyMasht = true;
    }
  }
  AfterMasht();
  if (state == wsMaximized) SetWindowState(wsMaximized);
}

void TWForm::TakePlace(int left, int top) {
  FLeftFrom = {left, Fkw};
  FTopFrom = {top, Fkh};
  FScaledLeft = left;
  FScaledTop = top;
  FUserPlaced = true;
}

void TWForm::TakeSize(int clientWidth, int clientHeight) {
  if (AutoSize()) return;
  FWidthFrom.Take(clientWidth, Fkw);
  FHeightFrom.Take(clientHeight, Fkh);
}

void TWForm::Restored() {
  FScaledLeft = Left();
  FScaledTop = Top();
  RestoredElsewhere(FNormal);
}

void FixSettingsOn(TWForm& frm, IWProtocol& part, std::vector<std::uint8_t>& snapshot, bool every) {
  frm.BegFix(every);
  part.FixSettingsIn(frm);
  frm.EndFix(snapshot);
}

bool NewSettingsOn(TWForm& frm, IWProtocol& part, std::vector<std::uint8_t>& snapshot, bool every) {
  frm.BegCmp(snapshot, every);
  const bool changed = part.NewSettingsIn(frm);
  frm.EndCmp();
  return changed;
}

void TransSettsOn(TWForm& frm, IWProtocol& part, std::vector<std::uint8_t>& snapshot, const std::string& head,
                  bool every) {
  frm.OutSetts(head);
  frm.IndSetts(1);
  frm.BegCmp(snapshot, every);
  part.TransSettsLoop(frm, frm);
  frm.EndCmp();
  frm.OutSetts("\\;");
  frm.IndSetts(-1);
}
