// For the workstation's window tests: turvsqld with the demo data (wstest.h),
// the application object on a 1920 x 1080 screen, the window row types, the
// record layer's seams, an MDI main window, and helpers that read a grid's
// current record and walk its records as the arrow keys do; the program's
// own main window on request.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <strings.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/apsets.h"
#include "foundation/cp1251.h"
#include "localdata/recutil.h"
#include "platform/vcl/forms.h"
#include "toolkit/core/captions.h"
#include "toolkit/core/design.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wsay.h"
#include "toolkit/core/winfit.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/data/wgrid.h"
#include "workstation/connect.h"
#include "workstation/mainform.h"
#include "workstation/recseams.h"
#include "workstation/rowtypes.h"
#include "testing/testpng.h"
#include "testing/workstation/wstest.h"

inline std::string W(const char* utf8) { return cp1251::Utf8To1251(utf8); }
// A text as the server's rows hold it (code page 866).
inline std::string Dos(const char* utf8) {
  std::string s = W(utf8);
  WinToDosK(s);
  return s;
}

inline const FIPRA* FieldOf(TWGrid* g, std::string_view name) {
  const FISA* f = g->GSourceFids();
  if (!f) return nullptr;
  for (const FIPRA& p : f->paf)
    if (strcasecmp(p.tit.c_str(), std::string(name).c_str()) == 0) return &p;
  return nullptr;
}
inline std::int32_t IntOf(TWGrid* g, std::string_view name) {
  const FIPRA* f = FieldOf(g, name);
  std::int32_t v = 0;
  if (f && g->GetcoRecord()) std::memcpy(&v, static_cast<const char*>(g->GetcoRecord()) + f->ofset - 1, 4);
  return v;
}
inline std::string StrOf(TWGrid* g, std::string_view name) {
  const FIPRA* f = FieldOf(g, name);
  if (!f || !g->GetcoRecord()) return {};
  const auto* p = static_cast<const std::uint8_t*>(g->GetcoRecord()) + f->ofset - 1;
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}
inline void Paint(TWGrid* g) { g->DrawCell(0, 1, g->CellRect(0, 1), 0); }
// The values of a field over every record of the grid, first to last.
inline std::vector<std::int32_t> Column(TWGrid* g, std::string_view name) {
  std::vector<std::int32_t> out;
  g->GoEdge(true);
  Paint(g);
  for (int i = 0; i < 200 && !g->GetEmpty(); ++i) {
    out.push_back(IntOf(g, name));
    const std::int32_t before = IntOf(g, "KYY");
    g->DoKeyCommand(1248);  // the arrow down
    Paint(g);
    if (IntOf(g, "KYY") == before) break;  // the last record
  }
  return out;
}

// Moves the grid's current record to the one whose field (the key unless
// named) holds value, as the arrow keys do.
inline void GoTo(TWGrid* g, std::int32_t value, std::string_view field = "KYY") {
  g->GoEdge(true);
  Paint(g);
  for (int i = 0; i < 200 && IntOf(g, field) != value; ++i) {
    g->DoKeyCommand(1248);
    Paint(g);
  }
}

// The screen sizes every window is checked at.
inline constexpr std::pair<int, int> kScreens[] = {{1280, 800}, {1366, 768}, {1600, 1000}, {1920, 1080}};
inline std::string ScreenName(std::pair<int, int> s) {
  return std::to_string(s.first) + "x" + std::to_string(s.second);
}

// The toolkit's panels under root whose caption a picture shows cut by the
// panel's etched border: the panel is grabbed without that border, and where
// the border would lie over the caption (two pixels in from each side it is
// drawn on) the picture must hold only what the same line holds away from
// the caption, no stroke of it. One line per panel, its name.
inline std::vector<std::string> CaptionsUnderBorder(TWinControl* root, const std::string& png) {
  std::vector<std::string> faults;
  ForShownControls(root, [&faults, &png](TControl& c, TWinControl&) {
    auto* p = dynamic_cast<TWPanel*>(&c);
    if (!p || p->Caption().empty() || p->BorderShape() == 0) return;
    const TBorderShape shape = p->BorderShape();
    const auto on = [shape](TEBorderShape side) { return (shape & (1u << bshFrame | 1u << side)) != 0; };
    const TRect box = p->CaptionBox();
    const int w = p->Width(), h = p->Height();
    // Away from the caption: halfway between it and the far side.
    const int awayY = box.Bottom < h - 2 ? (box.Bottom + h) / 2 : box.Top / 2;
    const int awayX = box.Right < w - 2 ? (box.Right + w) / 2 : box.Left / 2;
    // Each point of the border's lines over the caption, then the same
    // line's point away from it.
    std::vector<std::pair<int, int>> points;
    for (int k = 0; k < 2; ++k) {
      for (int y = std::max(box.Top, 0); y < std::min(box.Bottom, h); ++y) {
        if (on(bshLeftLine) && k >= box.Left && k < box.Right) points.insert(points.end(), {{k, y}, {k, awayY}});
        if (on(bshRightLine) && w - 1 - k >= box.Left && w - 1 - k < box.Right)
          points.insert(points.end(), {{w - 1 - k, y}, {w - 1 - k, awayY}});
      }
      for (int x = std::max(box.Left, 0); x < std::min(box.Right, w); ++x) {
        if (on(bshTopLine) && k >= box.Top && k < box.Bottom) points.insert(points.end(), {{x, k}, {awayX, k}});
        if (on(bshBottomLine) && h - 1 - k >= box.Top && h - 1 - k < box.Bottom)
          points.insert(points.end(), {{x, h - 1 - k}, {awayX, h - 1 - k}});
      }
    }
    if (points.empty()) return;
    p->SetBorderShape(0);
    const bool grabbed = GrabToPng(p->Handle(), png);
    p->SetBorderShape(shape);
    const std::vector<TColor> px = grabbed ? testpng::PngPixels(png, points) : std::vector<TColor>{};
    bool cut = px.size() != points.size();
    for (std::size_t j = 0; !cut && j < px.size(); j += 2) cut = px[j] != px[j + 1];
    if (cut) faults.push_back(p->Name() + ": caption under the border");
  });
  return faults;
}

// The test rig of the workstation's windows over a server.
class WsWindowTest : public WsServerTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    WsServerTest::SetUp();
    new TApplication();
    SetMesBoxProvider(boxes_);  // the application put its own in place
    Screen->SetSizeForTest(1920, 1080);
    InitWindowTypes();
    TWAppSeams seams;
    RecordLayerWAppSeams(seams);
    SetWAppSeams(seams);
    CurrentConnection = conn_;
    main_ = new TWForm(nullptr);
    ApplyDesign(main_, TDesign().Byte(41, fsMDIForm).Int(71, 1900).Int(27, 1900).Int(72, 1000).Int(26, 1000));
    Application->SetMainForm(main_);
    main_->Show();
  }
  void TearDown() override {
    CurrentConnection = 0;  // the program's main window would close it
    delete main_;
    if (sets_) SetApplicSetsDir("");
    sets_.reset();
    SetWAppSeams({});
    DoneWindowTypes();
    Screen->SetSizeForTest(0, 0);
    delete Application;
    WsServerTest::TearDown();
  }

  // The program's own main window in place of the plain frame, made and shown
  // for the screen set now, as the program shows it: a list window is placed
  // in its area, which its menu and status bar, unscaled, take from.
  void UseProgramMainWindow() {
    if (!sets_) {
      SetApplicSetsDir(dir_ + "/");
      sets_.reset(NewApplicSets("Brenmoor"));
    }
    CurrentConnection = 0;
    delete main_;
    CurrentConnection = conn_;
    main_ = new TFormMAIN(nullptr, sets_.get(), InstallSettings{});
    Application->SetMainForm(main_);
    main_->Show();
    Application->ProcessMessages();
  }

  TWForm* main_ = nullptr;
  std::unique_ptr<TApplicSets> sets_;
};
