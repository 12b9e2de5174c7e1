// For tests of the settings round trip across control classes, through the
// real script language: a window holding one control of each class, one value
// changed per class (and, where the class has them, one it does not save),
// the exact text written at close, and the values a new instance gets back;
// controls of every class a text may add, made from their values; and the
// warning for a declared object of a class that cannot be made.
//
// Each table has one row per class: a class landing later is one more row.
// The rows of this folder's classes are here; a folder above adds its own:
//
//   class DataSuiteTest : public SettSuite {
//     void SetUp() override { SettSuite::SetUp(); classes_.push_back({"TWEdit", ...}); }
//   };
//   TEST_F(DataSuiteTest, OneValuePerClass) { CheckEachClass(); }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "toolkit/core/waction.h"
#include "toolkit/core/wbevel.h"
#include "toolkit/core/wbitmap.h"
#include "toolkit/core/wbutton.h"
#include "testing/toolkit/core/wctltest.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/core/wpage.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wpicbtn.h"
#include "toolkit/core/wprogress.h"
#include "testing/toolkit/core/wsettstest.h"
#include "toolkit/core/wsplitter.h"
#include "toolkit/core/wstatic.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/core/wtimer.h"
#include "toolkit/core/wtoolbar.h"
#include "toolkit/core/wtree.h"

namespace settsuite {

template <class T>
T* Get(TWForm* f, std::string_view name) {
  return dynamic_cast<T*>(f->FindComponent(name));
}

inline TWBitmap* NamedBitmap(TWForm* f, std::string_view name) {
  for (TWForm::ElBitmap& b : f->Bitmaps())
    if (auto* bmp = dynamic_cast<TWBitmap*>(b.bmp); bmp && bmp->FName == name) return bmp;
  return nullptr;
}

// One class on the window: how it is put there, the change of the session,
// the block that change writes ("" for none), and what a new instance shows.
struct ClassRow {
  std::string cls;
  std::function<void(TWForm*)> make;
  std::function<void(TWForm*)> change;
  std::string block;
  // The reopened window, and one shown without settings for design values.
  std::function<void(TWForm*, TWForm*)> check;
};

inline std::vector<ClassRow> CoreClassRows() {
  return {
      {"TWPanel", [](TWForm* f) { TWPanel::CreateX("PNL", f, f); },
       [](TWForm* f) {
         Get<TWPanel>(f, "PNL")->SetCaption("Panel one");
         Get<TWPanel>(f, "PNL")->SetLeft(77);  // not saved
       },
       "  + PNL<TWPanel>;\r\n    Caption=\"Panel one\";\r\n    \\;\r\n",
       [](TWForm* f, TWForm* d) {
         EXPECT_EQ(Get<TWPanel>(f, "PNL")->Caption(), "Panel one");
         EXPECT_EQ(Get<TWPanel>(f, "PNL")->Left(), Get<TWPanel>(d, "PNL")->Left());
       }},
      {"TWAction", [](TWForm* f) { TWAction::CreateX("ACT", f, f, "Act"); },
       [](TWForm* f) { Get<TWAction>(f, "ACT")->SetLeft(21); }, "  + ACT<TWAction>;\r\n    Left=21;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWAction>(f, "ACT")->Left(), 21); }},
      {"TWPageControl", [](TWForm* f) { TWPageControl::CreateX("PAGES", f, f); },
       [](TWForm* f) { Get<TWPageControl>(f, "PAGES")->SetLeft(22); },
       "  + PAGES<TWPageControl>;\r\n    Left=22;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWPageControl>(f, "PAGES")->Left(), 22); }},
      {"TWTabSheet", [](TWForm* f) { TWTabSheet::CreateX("PAGE1", f, Get<TWPageControl>(f, "PAGES")); },
       [](TWForm* f) { Get<TWTabSheet>(f, "PAGE1")->SetCaption("Sheet A"); },
       "  + PAGE1<TWTabSheet>;\r\n    Caption=\"Sheet A\";\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWTabSheet>(f, "PAGE1")->Caption(), "Sheet A"); }},
      {"TWSplitter", [](TWForm* f) { TWSplitter::CreateX("SPLIT", f, f); },
       [](TWForm* f) { Get<TWSplitter>(f, "SPLIT")->SetColor(0x00FF00); },
       "  + SPLIT<TWSplitter>;\r\n    Color=0000FF00H;\r\n    ParentColor=F;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWSplitter>(f, "SPLIT")->Color(), 0x00FF00); }},
      {"TWBevel",
       [](TWForm* f) {
         auto* b = new TWBevel(f);
         b->SetName("BEV");
         b->SetParent(f);
       },
       [](TWForm* f) { Get<TWBevel>(f, "BEV")->SetLeft(23); }, "  + BEV<TWBevel>;\r\n    Left=23;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWBevel>(f, "BEV")->Left(), 23); }},
      {"TWText", [](TWForm* f) { TWText::CreateX("TXT", f, f)->SetCaption("Text"); },
       [](TWForm* f) {
         TWText* t = Get<TWText>(f, "TXT");
         t->SetAlignment(taCenter);
         t->SetCaption("Other");  // not saved, nor its bounds and font
         t->SetLeft(99);
         t->Font().SetSize(15);
       },
       "  + TXT<TWText>;\r\n    Alignment=taCenter;\r\n    ParentFont=F;\r\n    \\;\r\n",
       [](TWForm* f, TWForm* d) {
         TWText* t = Get<TWText>(f, "TXT");
         EXPECT_EQ(t->Alignment(), taCenter);
         EXPECT_EQ(t->Caption(), "Text");
         EXPECT_EQ(t->Left(), Get<TWText>(d, "TXT")->Left());
         EXPECT_EQ(t->Font().Size(), Get<TWText>(d, "TXT")->Font().Size());
       }},
      {"TWTextClock", [](TWForm* f) { TWTextClock::CreateX("CLOCK", f, f); },
       [](TWForm* f) {
         Get<TWTextClock>(f, "CLOCK")->SetFormat("HH:II");
         Get<TWTextClock>(f, "CLOCK")->SetLeft(98);  // not saved
       },
       "  + CLOCK<TWTextClock>;\r\n    Format=\"HH:II\";\r\n    \\;\r\n",
       [](TWForm* f, TWForm* d) {
         EXPECT_EQ(Get<TWTextClock>(f, "CLOCK")->Format(), "HH:II");
         EXPECT_EQ(Get<TWTextClock>(f, "CLOCK")->Left(), Get<TWTextClock>(d, "CLOCK")->Left());
       }},
      {"TWTreeView", [](TWForm* f) { TWTreeView::CreateX("TREE", f, f, "Tree"); },
       [](TWForm* f) {
         Get<TWTreeView>(f, "TREE")->SetIndent(30);
         Get<TWTreeView>(f, "TREE")->SetEnabled(false);  // not saved
       },
       "  + TREE<TWTreeView>;\r\n    Indent=30;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_EQ(Get<TWTreeView>(f, "TREE")->Indent(), 30);
         EXPECT_TRUE(Get<TWTreeView>(f, "TREE")->Enabled());
       }},
      {"TWToolBar",
       [](TWForm* f) {
         auto* bar = new TWToolBar(f);
         bar->SetName("TOOLS");
         bar->SetParent(f);
         bar->ButtonByName("SAVE");
         bar->ButtonByName("FIND");
       },
       [](TWForm* f) { Get<TWToolBar>(f, "TOOLS")->ButtonByName("FIND")->Button()->SetHint("Find"); },
       "  + TOOLS<TWToolBar>;\r\n    + ToolButton<TWToolButton>;\r\n      Name=\"FIND\";\r\n      Hint=\"Find\";\r\n"
       "      \\;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_EQ(Get<TWToolBar>(f, "TOOLS")->ItemCount(), 2);
         EXPECT_EQ(Get<TWToolBar>(f, "TOOLS")->ButtonByName("FIND")->Button()->Hint(), "Find");
       }},
      {"TWImage",
       [](TWForm* f) {
         Stream s;  // a caption button builds its faces at its load
         s.Int(5, 200).End();
         TWImage::CreateX("PIC", f, f, "Pic")->LoadProps(s.data(), s.High());
       },
       [](TWForm* f) {
         Get<TWImage>(f, "PIC")->SetLeft(25);
         Get<TWImage>(f, "PIC")->SetEnabled(false);  // not saved
       },
       "  + PIC<TWImage>;\r\n    Left=25;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_EQ(Get<TWImage>(f, "PIC")->Left(), 25);
         EXPECT_TRUE(Get<TWImage>(f, "PIC")->Enabled());
       }},
      {"TWButton", [](TWForm* f) { TWButton::CreateX("BTN", f, f, "Ok"); },
       [](TWForm* f) {
         Get<TWButton>(f, "BTN")->SetCaption("Go");
         Get<TWButton>(f, "BTN")->SetVisible(false);  // not saved
       },
       "  + BTN<TWButton>;\r\n    Caption=\"Go\";\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_EQ(Get<TWButton>(f, "BTN")->Caption(), "Go");
         EXPECT_TRUE(Get<TWButton>(f, "BTN")->Visible());
       }},
      {"TWFont", [](TWForm*) {}, [](TWForm* f) { Get<TWButton>(f, "BTN")->Font().SetSize(13); },
       "  + BTN<TWButton>;\r\n    + Font<TWFont>;\r\n      Size=13;\r\n      \\;\r\n    ParentFont=F;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWButton>(f, "BTN")->Font().Size(), 13); }},
      {"TWProgressBar", [](TWForm* f) { TWProgressBar::CreateX("PROG", f, f, "Progress"); },
       [](TWForm* f) {
         Get<TWProgressBar>(f, "PROG")->SetPosition(40);
         Get<TWProgressBar>(f, "PROG")->SetEnabled(false);  // not saved
       },
       "  + PROG<TWProgressBar>;\r\n    Position=40;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_EQ(Get<TWProgressBar>(f, "PROG")->Position(), 40);
         EXPECT_TRUE(Get<TWProgressBar>(f, "PROG")->Enabled());
       }},
      {"TWLabel", [](TWForm*) {}, [](TWForm* f) { Get<TWProgressBar>(f, "PROG")->Comment()->SetCaption("Done"); },
       // The label fits its caption.
       "  + PROG<TWProgressBar>;\r\n    + Comment<TWLabel>;\r\n      Width=26;\r\n      Caption=\"Done\";\r\n      \\;\r\n"
       "    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_EQ(Get<TWProgressBar>(f, "PROG")->Comment()->Caption(), "Done"); }},
      {"TWStatusBar", [](TWForm* f) { TWStatusBar::CreateX("SB", f, f)->PanelByName("TEXT"); },
       [](TWForm* f) { Get<TWStatusBar>(f, "SB")->AlignWithMargins = true; },
       "  + SB<TWStatusBar>;\r\n    AlignWithMargins=T;\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) { EXPECT_TRUE(Get<TWStatusBar>(f, "SB")->AlignWithMargins); }},
      // A timer is in none of its window's lists: its settings are never reached.
      {"TWTimer", [](TWForm* f) { TWTimer::CreateX("TIMER", f); },
       [](TWForm* f) { Get<TWTimer>(f, "TIMER")->SetInterval(500); }, "",
       [](TWForm* f, TWForm* d) { EXPECT_EQ(Get<TWTimer>(f, "TIMER")->Interval(), Get<TWTimer>(d, "TIMER")->Interval()); }},
      {"TWBitmap", [](TWForm* f) { TWBitmap::CreateX("BMPTICK", f); },
       [](TWForm* f) { NamedBitmap(f, "BMPTICK")->SetBitmap("ACTION_CHECK_BMP"); },
       "  + BMPTICK<TWBitmap>;\r\n    Bitmap=\"ACTION_CHECK_BMP\";\r\n    \\;\r\n",
       [](TWForm* f, TWForm*) {
         EXPECT_EQ(NamedBitmap(f, "BMPTICK")->Bitmap(), "ACTION_CHECK_BMP");
         EXPECT_EQ(NamedBitmap(f, "BMPTICK")->Bmp().Width(), 16);
       }},
  };
}

// A class a text may add: its block's lines and what the made control shows.
struct MadeRow {
  std::string cls, name, lines;
  std::function<void(TWForm*, TComponent*)> check;
};

inline std::vector<MadeRow> CoreMadeRows() {
  return {
      // Caption and bounds are read from the stream even where settings do not apply them.
      {"TWText", "NTXT", "Left=31;\r\n    Caption=\"Made\";\r\n",
       [](TWForm*, TComponent* c) {
         EXPECT_EQ(dynamic_cast<TWText*>(c)->Left(), 31);
         EXPECT_EQ(dynamic_cast<TWText*>(c)->Caption(), "Made");
       }},
      {"TWButton", "NBTN", "Left=32;\r\n    Caption=\"Ok\";\r\n    IncludeIn=\"pnl\";\r\n",
       [](TWForm* f, TComponent* c) {
         EXPECT_EQ(dynamic_cast<TWButton*>(c)->Left(), 32);
         EXPECT_EQ(dynamic_cast<TWButton*>(c)->Caption(), "Ok");
         EXPECT_EQ(dynamic_cast<TWButton*>(c)->Parent(), f->FindComponent("PNL"));
       }},
      {"TWPanel", "NPNL", "Left=33;\r\n    Caption=\"P\";\r\n",
       [](TWForm*, TComponent* c) {
         EXPECT_EQ(dynamic_cast<TWPanel*>(c)->Left(), 33);
         EXPECT_EQ(dynamic_cast<TWPanel*>(c)->Caption(), "P");
       }},
      {"TWPageControl", "NPAGES", "Left=34;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_EQ(dynamic_cast<TWPageControl*>(c)->Left(), 34); }},
      {"TWProgressBar", "NPROG", "Position=7;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_EQ(dynamic_cast<TWProgressBar*>(c)->Position(), 7); }},
      {"TWSplitter", "NSPLIT", "Beveled=T;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_TRUE(dynamic_cast<TWSplitter*>(c)->Beveled); }},
      {"TWTextClock", "NCLOCK", "Format=\"HH\";\r\n",
       [](TWForm*, TComponent* c) { EXPECT_EQ(dynamic_cast<TWTextClock*>(c)->Format(), "HH"); }},
      {"TWTreeView", "NTREE", "Indent=25;\r\n",
       [](TWForm*, TComponent* c) { EXPECT_EQ(dynamic_cast<TWTreeView*>(c)->Indent(), 25); }},
      {"TWImage", "NPIC", "Left=37;\r\n    Caption=\"I\";\r\n",
       [](TWForm*, TComponent* c) {
         EXPECT_EQ(dynamic_cast<TWImage*>(c)->Left(), 37);
         EXPECT_EQ(dynamic_cast<TWImage*>(c)->Caption(), "I");
       }},
      {"TWAction", "NACT", "Left=38;\r\n    Caption=\"A\";\r\n",
       [](TWForm*, TComponent* c) {
         EXPECT_EQ(dynamic_cast<TWAction*>(c)->Left(), 38);
         EXPECT_EQ(dynamic_cast<TWAction*>(c)->Caption(), "A");
       }},
  };
}

// Classes a text may declare but that are never made: the block's one line.
struct RefusedRow {
  std::string cls, line;
};
inline std::vector<RefusedRow> CoreRefusedRows() {
  return {
    {"TWBevel", "Left=1;"},    {"TWToolBar", "Left=1;"}, {"TWTimer", "Interval=9;"},    {"TWStatusBar", "Tag=1;"},
    {"TWTabSheet", "Tag=1;"}, {"TWLabel", "Left=1;"},   {"TWBitmap", "Bitmap=\"X\";"},
  };
}

// The 18 class names a text may add.
inline const char* const kCreatable[] = {"TWEDIT",    "TWDATEEDIT",    "TWDATEINTERVALEDIT", "TWMEMO",       "TWACTION",
                                  "TWTEXT",    "TWBUTTON",      "TWPANEL",            "TWRADIOGROUP", "TWCOMBOBOX",
                                  "TWCHECKBOX", "TWCHECKLISTBOX", "TWPAGECONTROL",      "TWPROGRESSBAR", "TWSPLITTER",
                                  "TWTEXTCLOCK", "TWTREEVIEW",   "TWIMAGE"};

}  // namespace settsuite

// The suite that runs every control class through the settings cases.
class SettSuite : public SettsTest {
 protected:
  std::vector<settsuite::ClassRow> classes_ = settsuite::CoreClassRows();
  std::vector<settsuite::MadeRow> made_ = settsuite::CoreMadeRows();
  std::vector<settsuite::RefusedRow> refused_ = settsuite::CoreRefusedRows();

  TWForm* MakeWindow() const {
    auto* f = new TWForm(nullptr);
    f->FSettsName = "MAIN";
    f->SetBounds(100, 50, 640, 480);
    for (const settsuite::ClassRow& r : classes_) r.make(f);
    return f;
  }
  // A new window, shown with whatever text is stored.
  std::unique_ptr<TWForm> Shown() const {
    std::unique_ptr<TWForm> f(MakeWindow());
    f->Show();
    return f;
  }
  static std::string Block(const std::string& name, const std::string& cls, const std::string& lines) {
    return "  + " + name + "<" + cls + ">;\r\n    " + lines + "    \\;\r\n";
  }

  // Each class alone: its change writes exactly its block, and a new window
  // shows the saved values and the design values of the others.
  void CheckEachClass() {
    for (const settsuite::ClassRow& r : classes_) {
      SCOPED_TRACE(r.cls);
      std::filesystem::remove(File());
      const auto design = Shown();
      Session([this] { return MakeWindow(); }, r.change);
      if (r.block.empty()) EXPECT_FALSE(Exists());
      else EXPECT_EQ(Slurp(File()), Head() + r.block + "  \\;\r\n");
      r.check(Shown().get(), design.get());
    }
    EXPECT_TRUE(boxes_->Boxes().empty());
  }

  // All classes at once; saving the new window writes the same text again.
  void CheckAllAtOnce() {
    const auto design = Shown();
    Session([this] { return MakeWindow(); }, [this](TWForm* f) {
      for (const settsuite::ClassRow& r : classes_) r.change(f);
    });
    const std::string text = Slurp(File());
    const auto again = Shown();
    for (const settsuite::ClassRow& r : classes_) {
      SCOPED_TRACE(r.cls);
      r.check(again.get(), design.get());
    }
    again->SaveSettsForm();
    EXPECT_EQ(Slurp(File()), text);
    EXPECT_TRUE(boxes_->Boxes().empty());
  }

  // Every class with a maker has a row, and each is made from its values,
  // and again from the block its close wrote.
  void CheckMade() {
    std::vector<std::string> makers, rows;
    for (const char* cls : settsuite::kCreatable)
      if (UserControlMaker(cls)) makers.push_back(cls);
    for (const settsuite::MadeRow& r : made_) rows.push_back(UpStr(r.cls));
    std::sort(makers.begin(), makers.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(makers, rows);

    std::string text = Head();
    for (const settsuite::MadeRow& r : made_) text += Block(r.name, r.cls, r.lines);
    Spit(File(), text + "  \\;\r\n");
    // The close of an unchanged window writes every made control's block
    // back, and the next show makes each again from it.
    for (const bool again : {false, true}) {
      SCOPED_TRACE(again ? "made again from the text the close wrote" : "made from the text");
      const auto f = Shown();
      for (const settsuite::MadeRow& r : made_) {
        SCOPED_TRACE(r.cls);
        TComponent* c = f->FindComponent(r.name);
        ASSERT_NE(c, nullptr);
        EXPECT_NE(f->FindControl(r.name), nullptr);
        r.check(f.get(), c);
      }
      f->SaveSettsForm();
    }
    EXPECT_TRUE(boxes_->Boxes().empty());
  }

  // Each class that is never made: its block gives the warning, in one box for its load.
  void CheckRefused() {
    const std::string tail(10, ' ');
    for (std::size_t i = 0; i < refused_.size(); ++i) {
      const std::string cls = UpStr(refused_[i].cls);
      SCOPED_TRACE(cls);
      Spit(File(), Head() + Block("NO" + cls, refused_[i].cls, refused_[i].line + "\r\n") + "  \\;\r\n");
      const auto f = Shown();
      const auto boxes = boxes_->Boxes();
      ASSERT_EQ(boxes.size(), i + 1);  // one box per load
      EXPECT_EQ(boxes[i].text, "[NO" + cls + "] нет на форме,"_w + tail + "\r\nа тип ["_w + cls +
                                   "] не обрабатывается"_w + tail + "\r\n");
      EXPECT_EQ(boxes[i].caption, "ForwNewControl");
      EXPECT_EQ(f->FindComponent("NO" + cls), nullptr);
    }
  }
};
