// Every integer property of every class a settings module knows, given by a
// user's text at the edges of 32 bits, on a window with a control of each
// class that is then shown: every value is held in its range (propnums.h), so
// nothing overflows (the sanitizers halt on it), hangs or grows with the
// number, and the window stays within twice the screen.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/toolkit/data/datasuite.h"
#include "toolkit/core/propnums.h"
#include "toolkit/data/wgrid.h"

namespace {

constexpr std::int32_t kExtremes[] = {std::numeric_limits<std::int32_t>::min(), -1, 0,
                                      std::numeric_limits<std::int32_t>::max()};

struct Prop {
  std::string name;
  std::uint8_t num;
};

// The registered integer properties of each class (upper-case name), as a
// settings module sees them.
std::map<std::string, std::vector<Prop>> IntegerProps() {
  std::map<std::string, std::vector<Prop>> props;
  QYFRE* m = NewQYFRE("T", "");
  RegUserClasses(m, true);
  for (QYRTC* c = m->rtv ? m->rtv->fir : nullptr; c; c = c->nxt)
    for (QYCLP* p = c->dsc ? c->dsc->fir : nullptr; p; p = p->nxt)
      if (p->fbt == pcInt)
        props[std::string(PView(c->nam))].push_back(
            {std::string(PView(p->poc->nam)), static_cast<std::uint8_t>(p->nup)});
  DoneQYFRE(m);
  return props;
}

// Where a text reaches an object of a class on the window of the test: the
// lines that open its block (none for the window's own values) and how many
// blocks they open.
struct Target {
  std::string cls, open;
  int depth;
};

std::string Open(const std::string& block, const std::string& cls) { return "+ " + block + "<" + cls + ">;\r\n"; }

const Target kTargets[] = {
    {"TWFORM", "", 0},
    {"TWFONT", Open("Font", "TWFont"), 1},
    {"TWPANEL", Open("PNL", "TWPanel"), 1},
    {"TWACTION", Open("ACT", "TWAction"), 1},
    {"TWPAGECONTROL", Open("PAGES", "TWPageControl"), 1},
    {"TWTABSHEET", Open("PAGE1", "TWTabSheet"), 1},
    {"TWSPLITTER", Open("SPLIT", "TWSplitter"), 1},
    {"TWBEVEL", Open("BEV", "TWBevel"), 1},
    {"TWTEXT", Open("TXT", "TWText"), 1},
    {"TWTEXTCLOCK", Open("CLOCK", "TWTextClock"), 1},
    {"TWTREEVIEW", Open("TREE", "TWTreeView"), 1},
    {"TWTOOLBAR", Open("TOOLS", "TWToolBar"), 1},
    {"TWTOOLBUTTON", Open("TOOLS", "TWToolBar") + Open("ToolButton", "TWToolButton") + "Name=\"FIND\";\r\n", 2},
    {"TWIMAGE", Open("PIC", "TWImage"), 1},
    {"TWBUTTON", Open("BTN", "TWButton"), 1},
    {"TWPROGRESSBAR", Open("PROG", "TWProgressBar"), 1},
    {"TWLABEL", Open("PROG", "TWProgressBar") + Open("Comment", "TWLabel"), 2},
    {"TWSTATUSBAR", Open("SB", "TWStatusBar"), 1},
    {"TWSTATUSPANEL", Open("SB", "TWStatusBar") + Open("Panel", "TWStatusPanel"), 2},
    {"TWEDIT", Open("EDT", "TWEdit"), 1},
    {"TWDATEEDIT", Open("DATE", "TWDateEdit"), 1},
    {"TCBUTTON", Open("DATE", "TWDateEdit") + Open("CalendarButton", "TCButton"), 2},
    {"TWDATEINTERVALEDIT", Open("DINT", "TWDateIntervalEdit"), 1},
    {"TWGUIDER", Open("GUID", "TWGuider"), 1},
    {"TGBUTTON", Open("GUID", "TWGuider") + Open("SelectButton", "TGButton"), 2},
    {"TWMEMO", Open("MEMO", "TWMemo"), 1},
    {"TWRADIOGROUP", Open("RADIO", "TWRadioGroup"), 1},
    {"TWCOMBOBOX", Open("COMBO", "TWComboBox"), 1},
    {"TWCHECKBOX", Open("CHK", "TWCheckBox"), 1},
    {"TWCHECKLISTBOX", Open("CHKL", "TWCheckListBox"), 1},
    {"TWGRID", Open("GRD", "TWGrid"), 1},
    {"TCOLUMN", Open("GRD", "TWGrid") + Open("Column", "TColumn") + "Name=\"ID\";\r\n", 2},
    {"TBFONT", Open("GRD", "TWGrid") + Open("FontSimp", "TBFont"), 2},
    {"TGRIDBEVEL", Open("GRD", "TWGrid") + Open("Ramka", "TGridBevel"), 2},
};

// Read from design streams only: a timer is in none of its window's lists,
// and a grid's scroll bars keep no settings.
const std::set<std::string> kDesignOnly = {"TWTIMER", "TWSCROLLBAR"};

// Two columns, ID and NAME.
const std::uint8_t kGridDesign[] = {57, 1, 2, 'I', 'D', 3, 1, 5, 60, 0, 0, 0, 255,
                                    57, 1, 4, 'N', 'A', 'M', 'E', 3, 1, 5, 100, 0, 0, 0, 255, 255};

// The window of the settings suite with the data-bound controls' rows, and a grid.
class ExtremeNumbers : public DataSettSuite {
 protected:
  void SetUp() override {
    DataSettSuite::SetUp();
    Screen->SetSizeForTest(1280, 800);
    classes_.push_back({"TWGrid",
                        [](TWForm* f) {
                          TWGrid::CreateX("GRD", f, f, "Grid", "")->LoadProps(kGridDesign, sizeof kGridDesign - 1);
                        },
                        {}, "", {}});
  }
  void TearDown() override {
    Screen->SetSizeForTest(0, 0);
    DataSettSuite::TearDown();
  }

  // Shows the window with the text's values, checks what it shows, and saves
  // it: every number it writes back is within its property's range.
  void ShowWith(const std::string& lines) {
    Spit(File(), SettsTest::Head() + lines + "  \\;\r\n");
    const auto f = Shown();
    Application->ProcessMessages();
    EXPECT_LE(f->Width(), 2 * 1280);
    EXPECT_LE(f->Height(), 2 * 800);
    for (int i = 0; i < f->ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TControl*>(f->Components(i))) {
        SCOPED_TRACE(c->Name());
        EXPECT_GE(c->Width(), 0);
        EXPECT_GE(c->Height(), 0);
      }
    f->SaveSettsForm();
    const std::string saved = Exists() ? Slurp(File()) : "";
    static const std::regex kNumber("([A-Za-z]+)=(-?[0-9]+);");
    for (std::sregex_iterator m(saved.begin(), saved.end(), kNumber), end; m != end; ++m) {
      const TNumRange* r = NumRangeOf((*m)[1].str());
      ASSERT_NE(r, nullptr) << (*m)[0];
      const long long v = std::stoll((*m)[2].str());
      EXPECT_TRUE(r->lo <= v && v <= r->hi) << (*m)[0];
    }
  }

  static std::string Lines(const std::vector<Prop>& props, std::int32_t v) {
    std::string lines;
    for (const Prop& p : props) lines += p.name + "=" + std::to_string(v) + ";\r\n";
    return lines;
  }
  static std::string Closed(int depth) {
    std::string close;
    for (int i = 0; i < depth; ++i) close += "\\;\r\n";
    return close;
  }
};

TEST_F(ExtremeNumbers, EveryIntegerPropertyOfEveryClassHasItsRange) {
  const auto props = IntegerProps();
  EXPECT_GE(props.size(), 30u);
  for (const auto& [cls, names] : props)
    for (const Prop& p : names) EXPECT_NE(NumRangeOf(p.name), nullptr) << cls << "." << p.name;
}

// Each class's integer properties all at one extreme, on the control the
// window has; the classes a text may add, made from such values as well.
TEST_F(ExtremeNumbers, EveryIntegerPropertyAtEachExtremeShowsTheWindow) {
  std::set<std::string> reached = kDesignOnly;
  const auto props = IntegerProps();
  for (const Target& t : kTargets) {
    const auto it = props.find(t.cls);
    if (it == props.end()) continue;
    reached.insert(t.cls);
    for (std::int32_t v : kExtremes) {
      SCOPED_TRACE(t.cls + " " + std::to_string(v));
      ShowWith(t.open + Lines(it->second, v) + Closed(t.depth));
    }
  }
  for (const char* cls : settsuite::kCreatable) {
    const auto it = props.find(cls);
    if (it == props.end()) continue;
    for (std::int32_t v : kExtremes) {
      SCOPED_TRACE(std::string("made ") + cls + " " + std::to_string(v));
      ShowWith(Open("MADE", cls) + Lines(it->second, v) + Closed(1));
    }
  }
  for (const auto& [cls, names] : props) EXPECT_TRUE(reached.count(cls)) << cls << " is reached by no text";
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// The classes that only design streams reach, each stream with every integer
// property of its class at one extreme.
TEST_F(ExtremeNumbers, DesignOnlyClassesAtEachExtremeShowTheWindow) {
  const auto props = IntegerProps();
  ASSERT_EQ(kDesignOnly, (std::set<std::string>{"TWTIMER", "TWSCROLLBAR"}));
  for (std::int32_t v : kExtremes) {
    SCOPED_TRACE(v);
    const auto f = Shown();
    Stream timer, grid;
    for (const Prop& p : props.at("TWTIMER")) timer.Int(p.num, v);
    TWTimer* t = TWTimer::CreateX("TIMERX", f.get());
    t->LoadProps(timer.End().data(), timer.High());
    EXPECT_LE(t->Interval(), 0x7FFFFFFFu);
    grid.Num(62);  // the vertical scroll bar
    for (const Prop& p : props.at("TWSCROLLBAR")) grid.Int(p.num, v);
    grid.End().End();
    dynamic_cast<TWGrid*>(f->FindComponent("GRD"))->LoadProps(grid.data(), grid.High());
    Application->ProcessMessages();
    EXPECT_LE(f->Height(), 2 * 800);
  }
}

// Every class's values at the largest together, on a window designed for a
// screen of one pixel: scaling multiplies each by the screen's size.
TEST_F(ExtremeNumbers, EveryLargestValueScaledFromATinyScreenShowsTheWindow) {
  const auto props = IntegerProps();
  std::string text;
  for (const Target& t : kTargets)
    if (const auto it = props.find(t.cls); it != props.end() && t.depth > 0)
      text += t.open + Lines(it->second, std::numeric_limits<std::int32_t>::max()) + Closed(t.depth);
  ShowWith("WidthScreen=1;\r\nHeightScreen=1;\r\nZClientWidth=640;\r\nZClientHeight=480;\r\n" + text);
}

}  // namespace
