// Run-time windows: the chain of open TMForm windows, their labels, and the
// four routines of the window description.
#include "toolkit/core/wokno.h"

#include <string>

#include "foundation/dadme.h"
#include "foundation/msgbox.h"
#include "platform/vcl/grids.h"

MEMSTAT MemMForm, MemKLabel;

namespace {

TMForm* gFirst = nullptr;
TMForm* gLast = nullptr;
int gOpen = 0;  // OKNO windows open now

// The window-system owner: the newest run-time window, else the main form
// when the given owner is the application, else the given owner.
TForm* WindowOwnerFor(TComponent* owner) {
  if (gLast) return gLast;
  if (owner == Application) return Application->MainForm();
  return dynamic_cast<TForm*>(owner);
}

}  // namespace

// ---- TMForm

TMForm::TMForm(TComponent* owner, int mode) : TForm(owner), count_(MemMForm) {
  yThr = mode == 1;
  yNoMod = mode == 2;
  SetWindowOwner(WindowOwnerFor(owner));
  Fprv = gLast;
  if (gLast) gLast->Fnxt = this;
  else gFirst = this;
  gLast = this;
  OnClose = [this](TForm*, TCloseAction& action) { CloserFrm(action); };
  AddOwnerWnd(Handle(), this);
}

TMForm::~TMForm() {
  DelOwnerWnd(this);
  if (Fprv) Fprv->Fnxt = Fnxt;
  else gFirst = Fnxt;
  if (Fnxt) Fnxt->Fprv = Fprv;
  else gLast = Fprv;
}

TMForm* TMForm::Newest() { return gLast; }

TModalResult TMForm::ShowModal() {
  Application->PostMessage(Handle(), WM_MSELF, kMSelfFocus, 0);
  return TForm::ShowModal();
}

void TMForm::WndProc(TMessage& m) {
  if (m.Msg == WM_MSELF) {
    Events(m.WParam);
    return;
  }
  TForm::WndProc(m);
}

void TMForm::Events(WPARAM w) {
  if (w == kMSelfFocus) SetFocus();
}

void TMForm::CloserFrm(TCloseAction& action) {
  if (!yCClose) action = caNone;
}

// ---- TKLabel

TKLabel::TKLabel(TComponent* owner) : TLabel(owner), count_(MemKLabel) {}
TKLabel::~TKLabel() = default;

// ---- the window description

int OknoCount() { return gOpen; }

void OknoOpen(OKNO& o) {
  ++gOpen;
  o.labels = nullptr;
  const int mode = o.threadWindow ? 1 : o.ownButton ? 2 : 0;
  auto* f = new TMForm(Application, mode);
  o.form = f;
  f->mem = &o;
  f->SetColor(ColorOfIndex(o.backColor));
  f->SetLeft(o.column * 8);
  f->SetTop(o.row * 20);
  Application->HintHidePause = 3600000;  // hints stay an hour, from now on
  for (TQbject*& x : o.objects) x = nullptr;
}

void OknoOpenP(OKNO& o, std::int32_t) { OknoOpen(o); }

void OknoAddLabel(OKNO& o, std::int32_t x, std::int32_t y, std::string_view text) {
  auto* l = new TKLabel(o.form);
  l->SetParent(o.form);
  l->KFLeft(x);
  l->KFTop(y);
  l->SetAutoSize(true);
  l->SetCaption(text);
  l->Font().SetColor(ColorOfIndex(o.textColor));
  o.labels = new OKNOLabel{l, o.labels};
}

void OknoClose(OKNO& o) {
  for (TQbject*& x : o.objects) {
    delete x;
    x = nullptr;
  }
  while (OKNOLabel* n = o.labels) {
    o.labels = n->next;
    delete n->label;
    delete n;
  }
  delete o.form;
  o.form = nullptr;
  Application->ProcessMessages();
  --gOpen;
}

void MoveColRowX(TCustomGrid& grid, std::int32_t col, std::int32_t row, bool, bool) {
  // The library grid has no separate anchor and always brings its current cell into view.
  grid.FocusCell(col, row);
}
