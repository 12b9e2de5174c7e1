// Pop-up menus on right clicks, item clicks through Qt, the menu bar in a
// form's borders, picks from the bar with the mouse, menus whose items start
// new columns, and one rebuild of the Qt side for many changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRect>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/face.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/vcltest.h"

// Where an item shows in its menu (qtmenucols.cpp).
QRect ItemRect(QWidget* menu, QAction* a);
// The face's menus and their column marks (qtmenucols.cpp).
QMenu* NewColumnMenu(const QString& title);
void MarkColumnStart(QAction* a, bool on);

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

// The menu bar on the screen.
QMenuBar* ShownBar() {
  QMenuBar* shown = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* b = qobject_cast<QMenuBar*>(w); b && b->isVisible()) shown = b;
  return shown;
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

// The keyboard asks for the pop-up menu of the focused control, a drawn one
// or a wrapped Qt widget: the Menu key (sent by the window system as a
// context-menu event ahead of the key) and Shift+F10. The menu only borrows
// the keys: the control is not left while it is up.
TEST_F(MenusTest, TheMenuKeyAndShiftF10PopUpTheMenuOfTheFocusedControl) {
  TForm form(nullptr);
  auto* panel = new TWinControl(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 200, 100);
  auto* drawn = new TWinControl(&form);
  drawn->SetParent(panel);
  drawn->SetBounds(10, 10, 50, 20);
  auto* edit = new TEdit(&form);
  edit->SetParent(panel);
  edit->SetBounds(10, 40, 80, 20);
  auto* pm = new TPopupMenu(&form);
  Item(&form, pm->Items(), "Open");
  panel->SetPopupMenu(pm);
  std::vector<TComponent*> seen;
  pm->OnPopup = [&](TPopupMenu* m) { seen.push_back(m->PopupComponent()); };
  int moves = 0;
  for (TWinControl* c : {drawn, static_cast<TWinControl*>(edit)}) c->OnEnter = c->OnExit = [&](TWinControl*) { ++moves; };
  form.Show();
  for (TWinControl* c : {drawn, static_cast<TWinControl*>(edit)})
    for (auto [vk, shift] : {std::pair<std::uint16_t, TShiftState>{VK_APPS, 0}, {VK_F10, ssShift}}) {
      SCOPED_TRACE(vk);
      ASSERT_TRUE(c->SetFocus());
      Application->ProcessMessages();
      seen.clear();
      moves = 0;
      EXPECT_TRUE(SimulateKey(0, vk, shift));
      auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(Texts(shown), QStringList{"Open"});
      EXPECT_EQ(seen, std::vector<TComponent*>{c});
      shown->close();
      EXPECT_EQ(moves, 0);  // read before the offscreen platform takes the activation away
      Application->ProcessMessages();
    }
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
  QMenuBar* qbar = ShownBar();
  ASSERT_NE(qbar, nullptr);
  EXPECT_EQ(Texts(qbar), QStringList{"File"});
  EXPECT_EQ(qbar->height(), bar);
  // The bar follows its items at the next pass of the loop.
  file->SetVisible(false);  // nothing to show: the bar takes no room
  Application->ProcessMessages();
  EXPECT_EQ(form.Height(), plain);
  EXPECT_EQ(form.ClientHeight(), 200);
  file->SetVisible(true);
  Application->ProcessMessages();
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

// The bar is worked by keys alone: F10, or Alt pressed and released alone,
// selects its first menu; Left and Right move along it, Down and Enter open a
// menu or pick an item, one with no menu of its own too; Esc steps back out.
// The keys then go back to the control that had them, which is not the first
// of the tab order here. The control is not left while the bar holds its
// keys (an editor that closes when left closed at F10); a pick that gives the
// keys to another control leaves it then.
TEST_F(MenusTest, TheBarIsWorkedByKeysFromF10OrAltAloneAndGivesTheKeysBack) {
  TForm form(nullptr);
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  auto* mm = new TMainMenu(&form);
  TMenuItem* db = Item(&form, mm->Items(), "DB");
  std::string picks, moves;
  for (TMenuItem* i : {Item(&form, db, "Again"), Item(&form, db, "Auth"), Item(&form, mm->Items(), "Top")})
    i->OnClick = [&](TMenuItem* m) { picks += m->Caption(); };
  form.SetMenu(mm);
  TEdit* edits[2];
  for (int i = 0; i < 2; ++i) {
    edits[i] = new TEdit(&form);
    edits[i]->SetParent(&form);
    edits[i]->SetBounds(10, 10 + 30 * i, 100, 24);
    const std::string n = std::to_string(i);
    edits[i]->OnEnter = [&moves, n](TWinControl*) { moves += "enter " + n + ";"; };
    edits[i]->OnExit = [&moves, n](TWinControl*) { moves += "exit " + n + ";"; };
  }
  form.Show();
  QMenuBar* qbar = ShownBar();
  ASSERT_NE(qbar, nullptr);
  using Keys = std::vector<std::pair<std::uint16_t, TShiftState>>;
  constexpr std::pair<std::uint16_t, TShiftState> kF10{VK_F10, 0}, kAlt{VK_MENU, ssAlt}, kRight{VK_RIGHT, 0},
      kDown{VK_DOWN, 0}, kEnter{VK_RETURN, 0}, kEsc{VK_ESCAPE, 0};
  const struct {
    Keys keys;
    std::string picked;
  } cases[] = {
      {{kF10, kRight, kEnter}, "Top"},       {{kAlt, kRight, kEnter}, "Top"},
      {{kF10, kEnter, kEnter}, "Again"},     {{kF10, kDown, kDown, kEnter}, "Auth"},
      {{kAlt, kDown, kEnter}, "Again"},      {{kF10, kEsc}, ""},
      {{kAlt, kEsc}, ""},                    {{kF10, kDown, kEsc, kEsc}, ""},
      {{kF10, kRight, kRight, kDown, kEnter}, "Again"}, {{kF10, kF10}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ASSERT_TRUE(edits[1]->SetFocus());
    edits[1]->SetText("");
    Application->ProcessMessages();
    picks.clear();
    moves.clear();
    for (auto [vk, shift] : c.keys) EXPECT_TRUE(SimulateKey(0, vk, shift));
    // Read before the loop runs: the offscreen platform takes the window's
    // activation away once a menu closed, which leaves the control for real.
    EXPECT_EQ(moves, "");
    Application->ProcessMessages();
    EXPECT_EQ(picks, c.picked);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The window system gives the window back its activation when a menu
    // closes; the offscreen one leaves it with the closed menu.
    qbar->window()->activateWindow();
    Application->ProcessMessages();
    EXPECT_TRUE(SimulateTyping(0, "x"));
    EXPECT_EQ(edits[1]->Text(), "x") << "the keys went back to the control that had them";
    EXPECT_EQ(edits[0]->Text(), "");
  }
  // The pointer marked «Top» last; F10 starts at the first menu all the same.
  ASSERT_TRUE(SimulateMenuClick(mm->Items()->Items(1)));
  picks.clear();
  for (std::uint16_t vk : {VK_F10, VK_RETURN, VK_RETURN}) EXPECT_TRUE(SimulateKey(0, vk));
  EXPECT_EQ(picks, "Again");
  // «Auth» gives the keys to the first edit.
  db->Items(1)->OnClick = [&](TMenuItem*) { edits[0]->SetFocus(); };
  ASSERT_TRUE(edits[1]->SetFocus());
  Application->ProcessMessages();
  moves.clear();
  for (std::uint16_t vk : {VK_F10, VK_DOWN, VK_DOWN, VK_RETURN}) EXPECT_TRUE(SimulateKey(0, vk));
  EXPECT_EQ(moves, "exit 1;enter 0;");
  EXPECT_TRUE(edits[0]->Focused());
}

void Key(QWidget* w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

void Move(QWidget* w, QPoint to) {
  QMouseEvent e(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// The window as the screen shows it once the pending paints are done.
QImage Shown(QWidget* w) {
  Application->ProcessMessages();
  return w->screen()->grabWindow(w->winId()).toImage();
}

// Pops up the form's menu with a right click; the shown menu.
QMenu* PopUp(TForm& form) {
  EXPECT_TRUE(SimulateClick(&form, 5, 5, 5, 5, mbRight));
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Opens the menu's first item's sub-menu with the arrow key, as a user does.
QMenu* OpenFirst(QMenu* menu) {
  menu->setActiveAction(menu->actions()[0]);
  Key(menu, Qt::Key_Right);
  return menu->actions()[0]->menu();
}

TEST_F(MenusTest, AnItemThatBreaksStartsAColumnThatWorksLikeTheFirst) {
  TForm form(nullptr);
  auto* pm = new TPopupMenu(&form);
  TMenuItem* list = Item(&form, pm->Items(), "List");
  std::vector<TMenuItem*> items;
  std::vector<std::string> seen;
  for (int i = 1; i <= 40; ++i) {
    auto* it = new TMenuItem(&form);
    it->SetCaption("Item " + std::to_string(i));
    it->Break = i == 31 || i == 38;
    it->OnClick = [&](TMenuItem* m) { seen.push_back(m->Caption()); };
    list->Add(it);
    items.push_back(it);
  }
  TMenuItem* deep = Item(&form, items[33], "Deep");
  deep->OnClick = items[0]->OnClick;
  form.SetPopupMenu(pm);
  form.Show();

  // A click on an item of the second column runs that item and closes the menus.
  ASSERT_NE(PopUp(form), nullptr);
  EXPECT_TRUE(SimulateMenuClick(items[34]));
  EXPECT_EQ(seen, std::vector<std::string>{"Item 35"});
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  QMenu* top = PopUp(form);
  ASSERT_NE(top, nullptr);
  QMenu* sub = OpenFirst(top);
  ASSERT_TRUE(sub && sub->isVisible());
  const QList<QAction*> acts = sub->actions();
  auto rect = [&](int n) { return ItemRect(sub, acts[n - 1]); };
  const int h = rect(1).height();
  // Thirty items down the first column, the next seven beside them from the
  // top, and the last three in a third column.
  EXPECT_GT(rect(31).left(), rect(1).right());
  EXPECT_EQ(rect(31).top(), rect(1).top());
  EXPECT_EQ(rect(30).top(), rect(1).top() + 29 * h);
  EXPECT_EQ(rect(37).top(), rect(7).top());
  EXPECT_GT(rect(38).left(), rect(37).right());
  EXPECT_EQ(rect(40).top(), rect(3).top());
  EXPECT_TRUE(sub->rect().contains(rect(30)) && sub->rect().contains(rect(40)));
  EXPECT_LT(sub->height(), 31 * h) << "one column would be taller";

  // The mouse makes the item under it current, and the screen shows that
  // item alone marked; leaving the menu leaves none marked.
  auto mark = [&](const QImage& shot, int n) { return shot.pixel(rect(n).right() - 3, rect(n).center().y()); };
  Move(sub, rect(32).center());
  EXPECT_EQ(sub->activeAction(), acts[31]);
  QImage shot = Shown(sub);
  const QRgb plain = mark(shot, 2), marked = mark(shot, 32);
  EXPECT_NE(marked, plain);
  EXPECT_EQ(mark(shot, 34), plain);
  Move(sub, rect(33).center());
  shot = Shown(sub);
  EXPECT_EQ(mark(shot, 32), plain);
  EXPECT_EQ(mark(shot, 33), marked);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(sub, &leave);
  EXPECT_EQ(sub->activeAction(), nullptr);
  EXPECT_EQ(mark(Shown(sub), 33), plain);

  // Left and Right move to the nearest item of the next column; left of the
  // first column Left closes the sub-menu.
  sub->setActiveAction(acts[31]);
  Key(sub, Qt::Key_Left);
  EXPECT_EQ(sub->activeAction(), acts[1]);
  EXPECT_EQ(mark(Shown(sub), 2), marked);
  sub->setActiveAction(acts[29]);
  Key(sub, Qt::Key_Right);
  EXPECT_EQ(sub->activeAction(), acts[36]);
  Key(sub, Qt::Key_Up);
  Key(sub, Qt::Key_Return);
  EXPECT_EQ(seen, (std::vector<std::string>{"Item 35", "Item 36"}));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  sub = OpenFirst(PopUp(form));
  Key(sub, Qt::Key_Left);
  EXPECT_FALSE(sub->isVisible());

  // Right opens an item's sub-items, beside the item where it shows.
  sub = OpenFirst(PopUp(form));
  sub->setActiveAction(acts[33]);
  Key(sub, Qt::Key_Right);
  QMenu* inner = acts[33]->menu();
  ASSERT_TRUE(inner && inner->isVisible());
  EXPECT_EQ(inner->pos(), sub->mapToGlobal(rect(34).topRight()) + QPoint(1, 0));
  Key(inner, Qt::Key_Return);
  EXPECT_EQ(seen.back(), "Deep");
  if (QWidget* open = QApplication::activePopupWidget()) open->close();
}

TEST_F(MenusTest, BreaksStartColumnsThatFitTheScreen) {
  // The first shown item's break starts nothing; items that all break stand
  // side by side; a column taller than the screen goes on in the next.
  const struct {
    int count;
    std::vector<int> breaks;
    int hidden;   // an item left out, or -1
    int columns;  // 0: as many as the screen's height needs, more than two
  } cases[] = {{3, {0, 1}, 0, 1}, {3, {0, 1, 2}, -1, 3}, {2, {1}, -1, 2}, {60, {1}, -1, 0}};
  for (const auto& c : cases) {
    TForm form(nullptr);
    auto* pm = new TPopupMenu(&form);
    for (int i = 0; i < c.count; ++i) {
      auto* it = new TMenuItem(&form);
      it->SetCaption("Item");
      it->Break = std::find(c.breaks.begin(), c.breaks.end(), i) != c.breaks.end();
      it->SetVisible(i != c.hidden);
      pm->Items()->Add(it);
    }
    form.SetPopupMenu(pm);
    form.Show();
    QMenu* m = PopUp(form);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->screen()->availableGeometry().contains(m->geometry())) << c.count;
    QSet<int> lefts;
    for (QAction* a : m->actions()) {
      const QRect r = ItemRect(m, a);
      EXPECT_TRUE(m->rect().contains(r));
      lefts << r.left();
    }
    if (c.columns) EXPECT_EQ(lefts.size(), c.columns);
    else EXPECT_GT(lefts.size(), 2);
    m->close();
  }

  // A menu whose items changed is laid out anew.
  TForm form(nullptr);
  auto* pm = new TPopupMenu(&form);
  Item(&form, pm->Items(), "One");
  TMenuItem* two = Item(&form, pm->Items(), "Two");
  two->Break = true;
  two->SetCaption("Two");
  form.SetPopupMenu(pm);
  form.Show();
  QMenu* m = PopUp(form);
  EXPECT_GT(ItemRect(m, m->actions()[1]).left(), ItemRect(m, m->actions()[0]).right());
  m->close();
  two->Break = false;
  two->SetCaption("Second");
  m = PopUp(form);
  EXPECT_EQ(ItemRect(m, m->actions()[1]).left(), ItemRect(m, m->actions()[0]).left());
  EXPECT_LT(m->width(), 2 * ItemRect(m, m->actions()[0]).width());
  m->close();
}

TEST_F(MenusTest, ManyChangesRebuildTheQtSideOnceBeforeItShows) {
  TForm form(nullptr);
  auto* pm = new TPopupMenu(&form);
  auto* mm = new TMainMenu(&form);
  form.SetPopupMenu(pm);
  form.SetMenu(mm);
  form.Show();
  Application->ProcessMessages();
  const int popupBuilds = FaceMenuBuilds(pm->Face()), barBuilds = FaceMenuBuilds(mm->Face());
  std::vector<TMenuItem*> items;
  for (int i = 0; i < 40; ++i)
    for (TMenu* m : {static_cast<TMenu*>(pm), static_cast<TMenu*>(mm)}) {
      items.push_back(Item(&form, m->Items(), "Item"));
      items.back()->SetChecked(true);
    }
  EXPECT_EQ(FaceMenuBuilds(pm->Face()), popupBuilds) << "not shown yet";
  Application->ProcessMessages();
  EXPECT_EQ(FaceMenuBuilds(mm->Face()), barBuilds + 1) << "the bar at the next pass";
  EXPECT_EQ(FaceMenuBuilds(pm->Face()), popupBuilds);
  QMenu* shown = PopUp(form);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(FaceMenuBuilds(pm->Face()), popupBuilds + 1);
  EXPECT_EQ(shown->actions().size(), 40);

  // An item freed while its menu is open: its action, left until the next
  // pass, clicks nothing.
  TMenuItem* first = pm->Items()->Items(0);
  bool clicked = false;
  first->OnClick = [&](TMenuItem*) { clicked = true; };
  QAction* stale = shown->actions()[0];
  delete first;
  stale->trigger();
  EXPECT_FALSE(clicked);
  shown->close();
  Application->ProcessMessages();
  EXPECT_EQ(shown->actions().size(), 39);
  EXPECT_EQ(FaceMenuBuilds(pm->Face()), popupBuilds + 2);
}

// A menu of the face with count items of the caption, each marked to start a
// column when marked is set.
QMenu* ColumnMenuOf(int count, const QString& caption, bool marked) {
  QMenu* m = NewColumnMenu("Menu");
  for (int i = 0; i < count; ++i) {
    auto* a = new QAction(caption + QString::number(i + 1), m);
    MarkColumnStart(a, marked);
    m->addAction(a);
  }
  return m;
}

// An 800 x 600 screen.
class SmallScreenMenusTest : public VclTest {
 protected:
  void SetUp() override {
    VclTest::SetUp();
    UseScreen(800, 600);
  }
};

// A sub-menu of a menu laid out in columns shows right of its item where the
// screen leaves room for it, else left of it.
TEST_F(SmallScreenMenusTest, ASubMenuGoesLeftOfItsItemWhenTheRightHasNoRoom) {
  QMenu* top = ColumnMenuOf(3, "Item ", true);
  QMenu* sub = ColumnMenuOf(2, "Sub ", false);
  QAction* last = top->actions().back();
  last->setMenu(sub);
  auto open = [&](QPoint at) {
    top->popup(at);
    Application->ProcessMessages();
    top->setActiveAction(last);
    Key(top, Qt::Key_Right);
    Application->ProcessMessages();
    return ItemRect(top, last).translated(top->pos());
  };
  QRect item = open({10, 10});
  ASSERT_TRUE(sub->isVisible());
  EXPECT_EQ(sub->pos(), item.topRight() + QPoint(1, 0));
  const int width = sub->width();
  const int roomRight = sub->screen()->availableGeometry().right();
  top->close();
  // The item's right where the sub-menu just fits beside it, and one more.
  const int fits = roomRight - width - (item.right() - top->pos().x());
  item = open({fits, 10});
  EXPECT_EQ(sub->pos().x(), item.right() + 1) << "just room on the right";
  top->close();
  item = open({fits + 1, 10});
  EXPECT_EQ(sub->pos().x(), item.left() - width) << "no room on the right";
  top->close();
  delete top;
  delete sub;
}

// A sub-menu of a menu laid out in columns shows beside its item, its top at
// the item's; where the screen has no room for it there, below or on either
// side, it is moved just as far as it takes to lie whole on the screen.
TEST_F(SmallScreenMenusTest, ASubMenuOfColumnsIsMovedOntoTheScreen) {
  QMenu* top = ColumnMenuOf(3, "Item ", true);
  QAction* last = top->actions().back();
  auto open = [&](QMenu* sub, QPoint at) {
    last->setMenu(sub);
    top->popup(at);
    Application->ProcessMessages();
    top->setActiveAction(last);
    Key(top, Qt::Key_Right);
    Application->ProcessMessages();
    EXPECT_TRUE(sub->isVisible());
    return ItemRect(top, last).translated(top->pos());
  };
  const QRect room = top->screen()->availableGeometry();
  // Below: the sub-menu's bottom just on the screen's, and one past it.
  QMenu* sub = ColumnMenuOf(2, "Sub ", false);
  QRect item = open(sub, {10, 10});
  const int height = sub->height(), below = item.top() - top->pos().y();
  top->close();
  const int fits = room.bottom() + 1 - height - below;
  item = open(sub, {10, fits});
  EXPECT_EQ(sub->pos().y(), item.top()) << "just room below";
  top->close();
  item = open(sub, {10, fits + 1});
  EXPECT_EQ(item.top(), fits + 1 + below);
  EXPECT_EQ(sub->pos().y(), room.bottom() + 1 - height) << "one past";
  top->close();
  // Across: a sub-menu as wide as the screen, with no room on either side of
  // its item wherever the menu pops up.
  QMenu* wide = ColumnMenuOf(120, QString("Цена для категории покупателей номер "), false);
  for (const QPoint at : {QPoint(0, 0), QPoint(300, 100), QPoint(799, 599)}) {
    open(wide, at);
    EXPECT_TRUE(room.contains(wide->frameGeometry())) << wide->frameGeometry().x() << "," << wide->frameGeometry().y();
    top->close();
  }
  delete top;
  delete sub;
  delete wide;
}

// A menu wider than the screen, even with columns as tall as the screen,
// lies whole on it wherever it pops up, the corner included: its columns share
// the screen's width and cut their texts with an ellipsis.
TEST_F(SmallScreenMenusTest, AMenuWiderThanTheScreenLiesWholeOnIt) {
  for (const QPoint at : {QPoint(500, 100), QPoint(0, 0), QPoint(799, 599)}) {
    QMenu* m = ColumnMenuOf(120, QString("Цена для категории покупателей номер "), false);
    m->popup(at);
    Application->ProcessMessages();
    const QRect room = m->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(m->frameGeometry())) << m->frameGeometry().x() << "+" << m->width();
    for (QAction* a : m->actions())
      EXPECT_TRUE(room.contains(ItemRect(m, a).translated(m->pos()))) << a->text().toStdString();
    m->close();
    delete m;
  }
}

}  // namespace
