// The fold tabs of a panel beside a splitter that has a hide side (TButtonHP):
// small arrow tabs that the splitter asks the two panels for on every mouse
// move over it. The hide tab of the panel on the hide side folds that panel
// away; the restore tab of the panel across the splitter, shown only while
// its neighbour is folded away, brings it back and puts the splitter beside
// it again. The panel makes each tab on first use and owns it:
//
//   left->ShowHideTabAtY(y, true);             // "<" at the right edge
//   right->ShowRestoreTabAtY(y, true, left);   // ">" at the left edge, while left is hidden
//
// A tab hides at its timer's tick (every 1000 ms while enabled), when the mouse
// leaves it, and when it is clicked; the mouse entering it stops the timer.
#pragma once

#include "platform/vcl/extctrls.h"
#include "toolkit/core/wpanel.h"

// One tab of a folding panel, drawn vertically or horizontally.
class TButtonHP : public TPanel {
 public:
  // Vertical tabs are 20 x 48, horizontal ones 48 x 20.
  TButtonHP(TWPanel* panel, bool vertical);
  ~TButtonHP() override;

  // The mouse three quarters down (or across) the tab; on the panel's right
  // (or bottom) edge with "<" ("^"), else on its left (top) edge with ">" ("v").
  void PlaceAtY(int y, bool atRight);
  void PlaceAtX(int x, bool atBottom);
  // Visible; when shown, the timer runs (a running one keeps its schedule).
  void SetShown(bool v);
  // 0 right edge "<", 1 left edge ">", 2 bottom edge "^", 3 top edge "v".
  int Style() const { return FStyle; }
  TWPanel* Rest() const { return FRest.get(); }
  void SetRest(TWPanel* p) { FRest = p; }
  TTimer* Timer() const { return FTim; }

  void Paint() override;

 private:
  void Clicked();
  // The first splitter beside the restored panel goes back to its near side.
  void ReplaceSplitter();

  TWPanel* FPar;
  TTimer* FTim;
  TGuarded<TWPanel> FRest;
  int FStyle = 0;
};
