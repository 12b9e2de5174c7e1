// The toolkit's status bar (TWStatusBar): the library's status bar with the
// control protocol and named panels. Each panel of the library bar has a
// TWStatusPanel beside it that carries its name, so that code finds a panel by
// name (TWForm::FindStatPanel) and sets its text and width:
//
//   auto* sb = TWStatusBar::CreateX("STATUSBAR", form, form);
//   sb->LoadProps(kBarStream, sizeof kBarStream - 1);   // panels TEXT, STS, ...
//   form->FindStatPanel("STS")->SetText("12:340");
//
// Panels come into being from the stream (a nested Panel object, found or made
// by the name it begins with) or by AddPanel; none goes before the bar. The bar
// does not scale; its snapshot and settings cover AlignWithMargins, Techno and
// each panel's alignment, and only the first two are applied back.
//
// Bar properties (stream numbers, script registration "TWSTATUSBAR"): 2 Tag,
// 3 AlignWithMargins, 8 Cursor, 9 Hint, 11 HelpContext, 14 AutoHint, 15 Align,
// 16 Anchors, 17 BiDiMode, 18 BorderWidth, 19 Color, 20 DragCursor,
// 21 DragKind, 22 DragMode, 23 Enabled, 24 Font, 27 ParentBiDiMode,
// 28 ParentColor, 29 ParentFont, 30 ParentShowHint, 32 ShowHint,
// 33 SimplePanel, 34 SimpleText, 35 SizeGrip, 36 UseSystemFont, 37 Visible,
// 38 Panel, 40 Techno. Panel properties ("TWSTATUSPANEL"): 1 Name,
// 2 Alignment, 3 Bevel, 4 BiDiMode, 5 ParentBiDiMode, 6 Style, 7 Text, 8 Width.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/comctrls.h"
#include "toolkit/core/wcontrol.h"

class TWStatusBar;

// A named panel over a panel of the library bar; the bar owns it.
class TWStatusPanel {
 public:
  TWStatusPanel(TWStatusBar* own, TStatusPanel* data) : FOwn(own), FData(data) {}

  const std::string& Name() const { return FName; }
  void SetName(std::string_view n) { FName = n; }
  TStatusPanel& Data() const { return *FData; }
  const std::string& Text() const { return FData->Text(); }
  void SetText(std::string_view t) { FData->SetText(t); }
  int Width() const { return FData->Width(); }
  void SetWidth(int w) { FData->SetWidth(w); }
  TAlignment Alignment() const { return FData->Alignment(); }
  void SetAlignment(TAlignment a) { FData->SetAlignment(a); }
  // Widens the panel to show its text whole in the bar's font; never narrows it.
  void FitText();

  static std::span<const TPropDesc<TWStatusPanel>> Table();
  static void RegClassQYFRE(QYFRE* m, bool flag);

 private:
  TWStatusBar* FOwn;
  TStatusPanel* FData;
  std::string FName;
};

// The toolkit's status bar with its panels.
class TWStatusBar : public TWControl<TWStatusBar, TStatusBar> {
 public:
  static constexpr std::string_view kClassName = "TWStatusBar";
  explicit TWStatusBar(TComponent* owner);
  // Name, owner and parent; the bar takes no caption, hint or row of the window.
  using TWControl::CreateX;

  // ---- panels, in creation order
  TWStatusPanel* AddPanel();
  // The panel of exactly this name (case counts); made when there is none.
  TWStatusPanel* PanelByName(std::string_view name);
  TWStatusPanel* FirstPanel();
  TWStatusPanel* NextPanel();
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  TWStatusPanel* Panel(int i) const { return FPanels[i].get(); }

  // ---- protocol
  TWOps PublishedOps() const override;
  TWKind WKind() const override { return TWKind::StatusBar; }
  TWStatusPanel* StatPanel(std::string_view name) override;
  void FixSettingsIn(TPropStream& w) override;
  bool NewSettingsIn(TPropStream& r) override;
  void TransSettsLoop(TPropStream& r, TSettsOut& out) override;
  void RegClass(QYFRE* m, bool flag) override { RegClassQYFRE(m, flag); }
  static void RegClassQYFRE(QYFRE* m, bool flag);
  static std::span<const TPropDesc<TWStatusBar>> Table();

  // The bar raises no mouse-down event; its click still comes.
  void MouseDown(TMouseButton, TShiftState, int, int) override {}

 private:
  std::vector<std::unique_ptr<TWStatusPanel>> FPanels;
  std::size_t FCurrPanel = 0;
};

// Loads the four panels a program's main window reports its work in: "TEXT"
// ("Ход выполнения операции: ", 210 wide, widened to read whole), "STS" (50),
// "RAZDEL" ("РАЗДЕЛ", 200) and "METOD" ("ОПЕРАЦИЯ", the rest).
void LoadProgressPanels(TWStatusBar* bar);
