// The fold tabs and the panel's four operations that show them.
#include "toolkit/core/wfold.h"

#include <algorithm>

// Shows a small arrow tab on a panel's edge and acts on its click. A splitter's mouse move reaches
// one of the panel's four Show methods, which makes the tab on first use, places it by the mouse
// and starts its timer. What a click does depends on Rest: without one the tab hides its own
// panel, with one it shows that neighbour again and moves the splitter. The panel gives a
// neighbour only to its restore tab.
TButtonHP::TButtonHP(TWPanel* panel, bool vertical) : TPanel(panel), FPar(panel), FTim(new TTimer(panel)) {
  SetParent(panel);
  SetBounds(0, 0, vertical ? 20 : 48, vertical ? 48 : 20);
  if (panel->FFrm) SetColor(panel->FFrm->Color());
  Font().SetColor(clWhite);
  Font().SetStyle(fsBold);
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  OnClick = [this](TControl*) { Clicked(); };
  OnMouseEnter = [this](TControl*) { FTim->SetEnabled(false); };
  OnMouseLeave = [this](TControl*) { SetVisible(false); };
  FTim->SetInterval(1000);
  FTim->OnTimer = [this](TTimer*) { SetVisible(false); };
}

// The timer's owner is the panel, yet its handler captures this tab. It has to go with the tab, or
// a later tick would reach a destroyed object.
TButtonHP::~TButtonHP() { delete FTim; }

void TButtonHP::PlaceAtY(int y, bool atRight) {
  const int h = Height();
  FStyle = atRight ? 0 : 1;
  // With y = 100 and h = 48 the top is 100 - (24 + 12) = 64, so the mouse is 36 pixels down the
  // tab. Near the panel's top it stops at 0.
  SetBounds(atRight ? FPar->ClientWidth() - Width() : 0, std::max(0, y - (h / 2 + h / 4)), Width(), h);
  SetCaption(atRight ? "<" : ">");
}

void TButtonHP::PlaceAtX(int x, bool atBottom) {
  const int w = Width();
  FStyle = atBottom ? 2 : 3;
  SetBounds(std::max(0, x - (w / 2 + w / 4)), atBottom ? FPar->ClientHeight() - Height() : 0, w, Height());
  SetCaption(atBottom ? "^" : "v");
}

void TButtonHP::SetShown(bool v) {
  SetVisible(v);
  // Hiding does not stop a running timer; its tick then merely hides the tab again.
  if (v) FTim->SetEnabled(true);
}

void TButtonHP::Clicked() {
  if (TWPanel* rest = Rest()) {
    rest->SetVisible(true);
    // The restored panel's own hide tab may still be marked visible from before the fold and would
    // reappear with it.
    if (rest->ButtonHP()) rest->ButtonHP()->SetVisible(false);
    ReplaceSplitter();
  } else {
    FPar->SetVisible(false);
  }
  SetVisible(false);
}

void TButtonHP::ReplaceSplitter() {
  TWPanel* rest = Rest();
  TWinControl* p = rest ? rest->Parent() : nullptr;
  if (!p) return;
  for (int i = 0; i < p->ControlCount(); ++i) {
    auto* s = dynamic_cast<TSplitter*>(p->Controls(i));
    if (!s) continue;
    // With this panel 600 wide and the restored one 200, the splitter goes to 400. For left or top
    // alignment it is not moved.
    if (rest->Align() == alRight) s->SetLeft(FPar->Width() - rest->Width());
    else if (rest->Align() == alBottom) s->SetTop(FPar->Height() - rest->Height());
    return;
  }
}

// The outline on every side but the one facing the splitter.
void TButtonHP::Paint() {
  TPanel::Paint();
  TCanvas& cv = Canvas();
  // The last pixel inside the tab is at size minus one; a line at the full size would fall
  // outside.
  const int w = Width() - 1, h = Height() - 1;
  const TPoint lines[4][4] = {{{w, 0}, {0, 0}, {0, h}, {w, h}},
                              {{0, 0}, {w, 0}, {w, h}, {0, h}},
                              {{0, h}, {0, 0}, {w, 0}, {w, h}},
                              {{0, 0}, {0, h}, {w, h}, {w, 0}}};
  // Four points give three strokes, leaving one side open. The rows are indexed by FStyle: row 0,
  // for the right edge, leaves the right side open.
  const TPoint* pt = lines[FStyle & 3];
  cv.Pen.Color = clBlack;
  cv.Pen.Style = psSolid;
  cv.MoveTo(pt[0].X, pt[0].Y);
  for (int i = 1; i < 4; ++i) cv.LineTo(pt[i].X, pt[i].Y);
}

// ---- the panel's side

TButtonHP* TWPanel::TabFor(TButtonHP*& tab, bool vertical) {
  // The orientation counts only when the tab is made; later calls get the same tab in its first
  // shape.
  if (!tab) tab = new TButtonHP(this, vertical);
  return tab;
}

void TWPanel::ShowHideTabAtY(int y, bool atRight) {
  TButtonHP* t = TabFor(FButtonHP, true);
  t->PlaceAtY(y, atRight);
  t->SetShown(true);
}

void TWPanel::ShowRestoreTabAtY(int y, bool atRight, TWPanel* neighbour) {
  TButtonHP* t = TabFor(FButtonRP, true);
  if (!t->Rest()) t->SetRest(neighbour);
  // The flag names the hide side's edge. This panel lies across the splitter, so its tab goes on
  // the opposite edge.
  t->PlaceAtY(y, !atRight);
  t->SetShown(!neighbour->Visible());
}

void TWPanel::ShowHideTabAtX(int x, bool atBottom) {
  TButtonHP* t = TabFor(FButtonHP, false);
  t->PlaceAtX(x, atBottom);
  t->SetShown(true);
}

void TWPanel::ShowRestoreTabAtX(int x, bool atBottom, TWPanel* neighbour) {
  TButtonHP* t = TabFor(FButtonRP, false);
  if (!t->Rest()) t->SetRest(neighbour);
  t->PlaceAtX(x, !atBottom);
  t->SetShown(!neighbour->Visible());
}
