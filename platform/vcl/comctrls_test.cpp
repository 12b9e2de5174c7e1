// Status bar, page control, tree view and tool bar: what they hold, the
// events they raise (and do not), and what they paint.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <limits>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/testing/vcltest.h"

namespace {

class ComCtrlsTest : public VclTest {};

TEST_F(ComCtrlsTest, StatusBarLaysPanelsFromTheLeftAndTheLastToTheEnd) {
  TForm form(nullptr);
  form.SetClientWidth(300);
  form.SetClientHeight(100);
  auto* sb = new TStatusBar(&form);
  sb->SetParent(&form);
  EXPECT_EQ(sb->Top(), 100 - 19);  // at the bottom
  EXPECT_EQ(sb->Width(), 300);
  TStatusPanel* a = sb->Panels().Add();
  TStatusPanel* b = sb->Panels().Add();
  TStatusPanel* c = sb->Panels().Add();
  EXPECT_EQ(a->Width(), 50);
  a->SetWidth(120);
  b->SetText("РАЗДЕЛ"_w);
  b->SetStyle(psOwnerDraw);
  c->SetText("X");
  EXPECT_EQ(sb->PanelRect(1).Left, 120);
  EXPECT_EQ(sb->PanelRect(1).Right, 170);
  EXPECT_EQ(sb->PanelRect(2).Right, 300);
  EXPECT_EQ(c->Index(), 2);
  std::vector<int> drawn;
  sb->OnDrawPanel = [&](TStatusBar* bar, TStatusPanel* p, const TRect& r) {
    drawn.push_back(p->Index());
    bar->Canvas().Brush.Color = clRed;
    bar->Canvas().FillRect(r);
  };
  form.Show();
  const QImage img = Grab(form);
  EXPECT_EQ(drawn, std::vector<int>{1});
  const int y = sb->Top() + 9;
  EXPECT_EQ(img.pixel(140, y), qRgb(255, 0, 0));              // drawn by its owner
  EXPECT_EQ(img.pixel(0, y), qRgb(0xA0, 0xA0, 0xA0));         // a lowered panel: shadow left
  EXPECT_EQ(img.pixel(119, y), qRgb(255, 255, 255));          // and highlight right
  EXPECT_EQ(img.pixel(60, y), qRgb(0xF0, 0xF0, 0xF0));        // the empty panel's face
  sb->SetSimplePanel(true);
  sb->SetSimpleText("Готово"_w);
  EXPECT_EQ(Grab(form).pixel(140, y), qRgb(0xF0, 0xF0, 0xF0));
}

// A page control that draws its own tabs, as an owner-drawn one does.
struct DrawingPages : TPageControl {
  using TPageControl::TPageControl;
  std::vector<std::string> tabs;
  void DrawTab(int i, const TRect& r, bool active) override {
    tabs.push_back(Pages(i)->Caption() + (active ? "*" : ""));
    Canvas().FillRect(r);
  }
};

// Geometry from a settings file may be any integer: the setters hold positions
// within the limit and sizes between 0 and it, so that the page control's client area (its size less its border
// and tabs) is computed without overflow, and the form stays usable.
TEST_F(ComCtrlsTest, ExtremeGeometryIsHeldWithinTheLimit) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  struct Case {
    int value, held, size;
  } cases[] = {{kMin, -kGeometryLimit, 0},
               {kMax, kGeometryLimit, kGeometryLimit},
               {-kGeometryLimit - 1, -kGeometryLimit, 0},
               {-kGeometryLimit, -kGeometryLimit, 0},
               {kGeometryLimit, kGeometryLimit, kGeometryLimit},
               {kGeometryLimit + 1, kGeometryLimit, kGeometryLimit},
               {-1, -1, 0},
               {0, 0, 0},
               {300, 300, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TForm form(nullptr);
    auto* pc = new TPageControl(&form);
    pc->SetParent(&form);
    auto* sheet = new TTabSheet(&form);
    sheet->SetPageControl(pc);
    pc->SetHeight(c.value);
    pc->SetWidth(c.value);
    EXPECT_EQ(pc->Height(), c.size);
    EXPECT_EQ(pc->Width(), c.size);
    pc->SetBounds(c.value, c.value, 10, 10);
    EXPECT_EQ(pc->Left(), c.held);
    EXPECT_EQ(pc->Top(), c.held);
    pc->SetBounds(0, 0, c.value, c.value);
    EXPECT_LE(sheet->Width(), kGeometryLimit);
    form.SetClientHeight(c.value);
    EXPECT_GE(form.ClientHeight(), 0);
    EXPECT_LE(form.Height(), TForm::kScreenMultiple * Screen->Height());
    auto* panel = new TStatusBar(&form);
    panel->SetParent(&form);
    panel->Panels().Add()->SetWidth(c.value);
    EXPECT_EQ(panel->Panels().Items(0)->Width(), c.size);
  }
}

TEST_F(ComCtrlsTest, PageControlChangesPagesByClickWithEventsAndByCodeWithout) {
  TForm form(nullptr);
  auto* pc = new DrawingPages(&form);
  pc->SetParent(&form);
  pc->SetBounds(0, 0, 300, 200);
  std::vector<std::string> log;
  std::vector<TTabSheet*> sheets;
  for (const char* name : {"One", "Two", "Three"}) {
    auto* s = new TTabSheet(&form);
    s->SetPageControl(pc);
    s->SetCaption(name);
    s->OnShow = [&log, name](TControl*) { log.push_back(std::string("show ") + name); };
    sheets.push_back(s);
  }
  EXPECT_EQ(pc->ActivePage(), sheets[0]);  // the first page came first
  EXPECT_FALSE(sheets[1]->Visible());
  const int tabH = pc->TabHeight();
  EXPECT_EQ(sheets[0]->Left(), 4);
  EXPECT_EQ(sheets[0]->Top(), tabH + 4);
  EXPECT_EQ(sheets[0]->Width(), 292);
  bool allow = false;
  pc->OnChanging = [&](TControl*, bool& a) {
    log.push_back("changing " + pc->ActivePage()->Caption());
    a = allow;
  };
  pc->OnChange = [&](TControl*) { log.push_back("change " + pc->ActivePage()->Caption()); };
  form.Show();  // the active page comes into view with its window
  EXPECT_EQ(log, std::vector<std::string>{"show One"});

  pc->SetActivePage(sheets[2]);  // code: no events but the show
  EXPECT_EQ(log, (std::vector<std::string>{"show One", "show Three"}));
  log.clear();
  const TRect two = pc->TabRect(1);
  SimulateClick(pc, two.Left + 3, two.Top + 5, two.Left + 3, two.Top + 5);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);  // refused
  allow = true;
  SimulateClick(pc, two.Left + 3, two.Top + 5, two.Left + 3, two.Top + 5);
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  EXPECT_EQ(log, (std::vector<std::string>{"changing Three", "changing Three", "show Two", "change Two"}));

  pc->SetOwnerDraw(true);
  pc->tabs.clear();
  Grab(form);
  EXPECT_EQ(pc->tabs, (std::vector<std::string>{"One", "Two*", "Three"}));

  // Tabs wider than the control break into rows, and the pages move down.
  pc->SetMultiLine(true);
  pc->TabWidth = 120;
  pc->SetTabHeight(20);
  EXPECT_EQ(pc->TabRect(2).Top, 22);
  EXPECT_EQ(sheets[1]->Top(), 2 + 2 * 20 + 2);
  delete sheets[1];  // the active page goes: the next takes its place
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(pc->PageCount(), 2);
}

TEST_F(ComCtrlsTest, TreeViewReportsSelectionsAndForgetsDeletedNodes) {
  TForm form(nullptr);
  auto* tv = OnForm<TTreeView>(form, 200, 150);
  TTreeNode* root = tv->Items().Add(nullptr, "Заказы"_w);
  TTreeNode* a = tv->Items().AddChild(root, "A");
  TTreeNode* b = tv->Items().AddChildObject(root, "B", &form);
  tv->Items().Add(root, "Счета"_w);
  EXPECT_EQ(tv->Items().Count(), 4);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(b->Level(), 1);
  EXPECT_EQ(b->Data, &form);
  std::vector<std::string> log;
  tv->OnChange = [&](TTreeView*, TTreeNode* n) { log.push_back(n ? n->Text() : "none"); };
  tv->SetSelected(a);
  QTreeWidget* q = TheOne<QTreeWidget>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->currentItem()->text(0), QStringLiteral("A"));
  q->setCurrentItem(q->topLevelItem(0)->child(1));  // as the user's choice
  EXPECT_EQ(tv->Selected(), b);
  root->SetExpanded(true);
  EXPECT_TRUE(q->topLevelItem(0)->isExpanded());
  q->collapseItem(q->topLevelItem(0));
  EXPECT_FALSE(root->Expanded());
  b->Delete();
  EXPECT_EQ(tv->Selected(), nullptr);
  EXPECT_EQ(root->Count(), 1);
  EXPECT_EQ(q->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
  tv->Items().Clear();
  EXPECT_EQ(q->topLevelItemCount(), 0);
}

TEST_F(ComCtrlsTest, ToolBarPlacesWrapsAndDrawsItsButtons) {
  TForm form(nullptr);
  form.SetClientWidth(100);
  form.SetClientHeight(100);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  bar->SetEdgeBorders(0);
  bar->SetAutoSize(true);
  auto* images = new TImageList(&form);
  images->SetSize(8, 8);
  TBitmap red;
  red.SetSize(8, 8);
  red.Canvas().Brush.Color = clRed;
  red.Canvas().FillRect({0, 0, 8, 8});
  EXPECT_EQ(images->Add(red), 0);
  bar->SetImages(images);
  std::vector<TToolButton*> b;
  for (int i = 0; i < 4; ++i) {
    b.push_back(new TToolButton(&form));
    b.back()->SetParent(bar);
  }
  b[1]->SetStyle(tbsSeparator);
  b[2]->SetStyle(tbsCheck);
  b[3]->SetImageIndex(0);
  EXPECT_EQ(b[1]->Left(), 23);
  EXPECT_EQ(b[1]->Width(), 8);
  EXPECT_EQ(b[2]->Left(), 31);
  EXPECT_EQ(b[3]->Left(), 54);
  bar->SetButtonWidth(40);  // no longer fits: the last wraps
  EXPECT_EQ(b[3]->Left(), 0);
  EXPECT_EQ(b[3]->Top(), 22);
  int clicks = 0;
  b[2]->OnClick = [&](TControl*) { ++clicks; };
  form.Show();
  SimulateClick(b[2], 3, 3, 3, 3);
  EXPECT_TRUE(b[2]->Down());
  EXPECT_EQ(clicks, 1);
  const QImage img = Grab(form);
  EXPECT_EQ(img.pixel(20, 22 + 11), qRgb(255, 0, 0));  // the image in the wrapped button's middle
  EXPECT_EQ(img.pixel(48, 5), qRgb(0xA0, 0xA0, 0xA0));      // the down button's sunken edge
  EXPECT_EQ(bar->Height(), 44);                             // two rows
}

}  // namespace
