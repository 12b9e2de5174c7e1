// Pop-up menus on right clicks, item clicks through Qt, the menu bar in a
// form's borders, and picks from the bar with the mouse.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/menus.h"

namespace {

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override { new TApplication(); }
  void TearDown() override { delete Application; }
};

TMenuItem* Item(TComponent* owner, TMenuItem* parent, const std::string& caption) {
  auto* i = new TMenuItem(owner);
  i->SetCaption(caption);
  parent->Add(i);
  return i;
}

QStringList Texts(const QWidget* w) {
  QStringList out;
  for (const QAction* a : w->actions())
    out << (a->isSeparator() ? QStringLiteral("<line>") : a->text() + (a->isEnabled() ? "" : "-"));
  return out;
}

TEST_F(MenusTest, AnItemCaptionedWithADashIsASeparatorLine) {
  TForm form(nullptr);
  auto* pm = new TPopupMenu(&form);
  Item(&form, pm->Items(), "Open");
  Item(&form, pm->Items(), "-");
  Item(&form, pm->Items(), "--");
  form.SetPopupMenu(pm);
  form.Show();
  EXPECT_TRUE(SimulateClick(&form, 5, 5, 5, 5, mbRight));
  auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Texts(shown), (QStringList{"Open", "<line>", "--"}));
  shown->close();
}

TEST_F(MenusTest, RightClickPopsUpTheNearestMenuAndItemsClickThroughQt) {
  TForm form(nullptr);
  auto* panel = new TWinControl(&form);
  auto* inner = new TWinControl(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 200, 100);
  inner->SetParent(panel);
  inner->SetBounds(10, 10, 50, 50);
  auto* pm = new TPopupMenu(&form);
  TMenuItem* empty = Item(&form, pm->Items(), "(пусто)"_w);
  empty->SetEnabled(false);
  TMenuItem* open = Item(&form, pm->Items(), "Open");
  TMenuItem* gone = Item(&form, pm->Items(), "Hidden");
  gone->SetVisible(false);
  panel->SetPopupMenu(pm);
  std::vector<std::string> seen;
  pm->OnPopup = [&](TPopupMenu* m) { seen.push_back("popup " + std::to_string(m->PopupComponent() == inner)); };
  open->OnClick = [&](TMenuItem*) {
    seen.push_back("open");
    delete open;  // an item freed from its own click
  };
  form.Show();

  EXPECT_TRUE(SimulateClick(inner, 5, 5, 5, 5, mbRight));  // no menu of its own: the panel's
  auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Texts(shown), (QStringList{QString::fromUtf8("(пусто)-"), "Open"}));
  shown->actions()[1]->trigger();
  shown->close();
  Application->ProcessMessages();
  EXPECT_EQ(seen, (std::vector<std::string>{"popup 1", "open"}));
  EXPECT_EQ(Texts(shown), (QStringList{QString::fromUtf8("(пусто)-")}));  // rebuilt without it

  pm->AutoPopup = false;
  seen.clear();
  EXPECT_TRUE(SimulateClick(panel, 5, 5, 5, 5, mbRight));
  EXPECT_TRUE(seen.empty());
  delete pm;  // the panel's link reads null
  EXPECT_EQ(panel->PopupMenu(), nullptr);
  EXPECT_TRUE(SimulateClick(panel, 5, 5, 5, 5, mbRight));
}

TEST_F(MenusTest, MenuBarCountsInTheBordersAndKeepsTheClientArea) {
  TForm form(nullptr);
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  const int plain = form.Height();
  auto* mm = new TMainMenu(&form);
  TMenuItem* file = Item(&form, mm->Items(), "File");
  Item(&form, file, "Exit");
  form.SetMenu(mm);
  form.Show();
  const int bar = form.Height() - plain;
  EXPECT_GT(bar, 10);
  EXPECT_EQ(form.ClientHeight(), 200);
  EXPECT_EQ(form.ClientWidth(), 300);
  QMenuBar* qbar = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* b = qobject_cast<QMenuBar*>(w); b && b->isVisible()) qbar = b;
  ASSERT_NE(qbar, nullptr);
  EXPECT_EQ(Texts(qbar), QStringList{"File"});
  EXPECT_EQ(qbar->height(), bar);
  file->SetVisible(false);  // nothing to show: the bar takes no room
  EXPECT_EQ(form.Height(), plain);
  EXPECT_EQ(form.ClientHeight(), 200);
  file->SetVisible(true);
  EXPECT_EQ(form.Height(), plain + bar);
  delete mm;  // freed first: the form forgets it
  EXPECT_EQ(form.Menu(), nullptr);
  EXPECT_EQ(form.Height(), plain);
  EXPECT_EQ(form.ClientHeight(), 200);

  auto* again = new TMainMenu(&form);
  Item(&form, again->Items(), "Edit");
  form.SetMenu(again);  // and the form freed first leaves the menu whole
}

TEST_F(MenusTest, APickFromTheBarClicksEachParentAndTheItemWithTheMouse) {
  TForm form(nullptr);
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  auto* mm = new TMainMenu(&form);
  TMenuItem* db = Item(&form, mm->Items(), "DB");
  TMenuItem* sub = Item(&form, db, "Sub");
  TMenuItem* deep = Item(&form, sub, "Deep");
  TMenuItem* off = Item(&form, db, "Off");
  off->SetEnabled(false);
  TMenuItem* gone = Item(&form, db, "Gone");
  gone->SetVisible(false);
  TMenuItem* out = Item(&form, db, "Out");
  TMenuItem* top = Item(&form, mm->Items(), "Top");
  std::vector<std::string> seen;
  for (TMenuItem* i : {deep, off, gone, top}) i->OnClick = [&](TMenuItem* m) { seen.push_back(m->Caption()); };
  // As a sign-out does: the handler hides the menus, which rebuilds them under Qt's feet.
  out->OnClick = [&](TMenuItem* m) {
    seen.push_back(m->Caption());
    db->SetVisible(false);
    top->SetVisible(false);
  };
  auto* pm = new TPopupMenu(&form);
  TMenuItem* popped = Item(&form, pm->Items(), "Popped");
  form.SetMenu(mm);
  EXPECT_FALSE(SimulateMenuClick(top)) << "no shown bar";
  form.Show();

  const struct {
    TMenuItem* item;
    bool picked;
  } cases[] = {{deep, true}, {top, true}, {off, false}, {gone, false}, {sub, false},
               {mm->Items(), false}, {popped, false}, {nullptr, false}};
  for (const auto& c : cases) {
    seen.clear();
    EXPECT_EQ(SimulateMenuClick(c.item), c.picked) << (c.item ? c.item->Caption() : "null");
    EXPECT_EQ(seen, c.picked ? std::vector<std::string>{c.item->Caption()} : std::vector<std::string>{});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menus close after a pick";
    if (QWidget* open = QApplication::activePopupWidget()) open->close();
  }
  seen.clear();
  EXPECT_TRUE(SimulateMenuClick(out));
  Application->ProcessMessages();
  EXPECT_EQ(seen, std::vector<std::string>{"Out"});
  EXPECT_FALSE(SimulateMenuClick(top)) << "hidden by the last pick";
}

}  // namespace
