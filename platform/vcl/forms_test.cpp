// Child order of windowed and graphic controls, and the screen's test seams.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/msgbox.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace {

std::vector<HWND> gChanged;  // forms that got WM_DISPLAYCHANGE, in order

class Listening : public TForm {
 public:
  explicit Listening(TComponent* owner) : TForm(owner) {}
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_DISPLAYCHANGE) gChanged.push_back(Handle());
    TForm::WndProc(m);
  }
};

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    new TApplication();
    gChanged.clear();
  }
  void TearDown() override { delete Application; }
  // The form shown at 22, 28 with a client area of 1000 x 800, then put in
  // the state, as the restore tests begin.
  static void ShowAt22x28(TForm& f, TWindowState state) {
    f.SetBounds(22, 28, 0, 0);
    f.SetClientWidth(1000);
    f.SetClientHeight(800);
    f.ShowRaw();
    f.SetWindowState(state);
    Application->ProcessMessages();
  }
};

TEST_F(FormsTest, ChildrenListGraphicOnesBeforeWindowedOnes) {
  TForm form(nullptr);
  auto* w1 = new TWinControl(&form);
  auto* l1 = new TLabel(&form);
  auto* w2 = new TWinControl(&form);
  auto* l2 = new TLabel(&form);
  for (TControl* c : std::vector<TControl*>{w1, l1, w2, l2}) c->SetParent(&form);
  const std::vector<TControl*> want{l1, l2, w1, w2};
  ASSERT_EQ(form.ControlCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form.Controls(i), want[i]) << i;
  EXPECT_FALSE(l1->Windowed());
  EXPECT_TRUE(w1->Windowed());
  // Leaving and coming back puts a control at the end of its own group.
  l1->SetParent(nullptr);
  l1->SetParent(&form);
  w1->SetParent(nullptr);
  w1->SetParent(&form);
  const std::vector<TControl*> again{l2, l1, w2, w1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form.Controls(i), again[i]) << i;
}

// The top-level Qt window that shows a form, found by its title.
QWidget* WindowOf(const TForm& f) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle().toStdString() == f.Caption()) return w;
  return nullptr;
}

TEST_F(FormsTest, BorderStylesKeepTheClientAreaAndCountTheFrameOutside) {
  const struct Case {
    TBorderStyle style;
    const char* title;
    bool framed, fixed;
    Qt::WindowType type;
  } cases[] = {{bsNone, "none", false, false, Qt::Window},       {bsSingle, "single", true, true, Qt::Window},
               {bsSizeable, "sizeable", true, false, Qt::Window}, {bsDialog, "dialog", true, true, Qt::Dialog},
               {bsToolWindow, "tool", true, true, Qt::Tool},      {bsSizeToolWin, "sizetool", true, false, Qt::Tool}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TForm f(nullptr);
    f.SetCaption(c.title);
    f.SetClientWidth(300);
    f.SetClientHeight(200);
    f.SetBorderStyle(c.style);  // after the size: the client area stays
    f.SetLeft(100);
    f.SetTop(50);
    f.Show();
    Application->ProcessMessages();
    QWidget* w = WindowOf(f);
    ASSERT_NE(w, nullptr);
    const QMargins m = w->windowHandle()->frameMargins();
    EXPECT_EQ(m.isNull(), !c.framed);
    EXPECT_EQ(f.ClientWidth(), 300);
    EXPECT_EQ(f.ClientHeight(), 200);
    EXPECT_EQ(f.Width(), 300 + m.left() + m.right());
    EXPECT_EQ(f.Height(), 200 + m.top() + m.bottom());
    EXPECT_EQ(w->frameGeometry(), QRect(100, 50, f.Width(), f.Height()));
    EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixed);
    EXPECT_EQ(w->windowType(), c.type);
    EXPECT_EQ(w->windowFlags().testFlag(Qt::FramelessWindowHint), c.style == bsNone);
    f.SetWidth(f.Width() + 20);  // outer values move the client area with them
    EXPECT_EQ(f.ClientWidth(), 320);
    EXPECT_EQ(w->width(), 320);
  }
}

TEST_F(FormsTest, DisplayChangeReachesEveryTopLevelFormShownOnce) {
  EXPECT_EQ(Screen->Width(), 1920);
  Listening shownThenHidden(nullptr), neverShown(nullptr), shown(nullptr), host(nullptr);
  Listening inner(nullptr);
  inner.SetParent(&host);  // not top-level: its frame form hears for it
  shownThenHidden.Show();
  shownThenHidden.Hide();
  shown.Show();
  inner.Show();
  Screen->SimulateDisplayChange(1280, 1024);
  EXPECT_EQ(Screen->Width(), 1280);
  EXPECT_EQ(Screen->Height(), 1024);
  EXPECT_TRUE(gChanged.empty());  // posted, not sent
  Application->ProcessMessages();
  EXPECT_EQ(gChanged, (std::vector<HWND>{shownThenHidden.Handle(), shown.Handle()}));
  Screen->CursorPosSource = [](int& x, int& y) { x = 700, y = 500; };
  int x = 0, y = 0;
  Screen->CursorPos(x, y);
  EXPECT_EQ(x, 700);
  EXPECT_EQ(y, 500);
  Screen->SetSizeForTest(0, 0);
  EXPECT_EQ(Screen->Width(), 1920);
  EXPECT_EQ(Screen->Height(), 1080);
}

TEST_F(FormsTest, ParentFontFollowsTheParentUntilSetByHand) {
  TForm form(nullptr);
  EXPECT_FALSE(form.ParentFont());
  auto* panel = new TWinControl(&form);
  auto* lbl = new TLabel(&form);
  auto* own = new TLabel(&form);
  panel->SetParent(&form);
  lbl->SetParent(panel);
  own->SetParent(panel);
  own->Font().SetSize(14);  // by hand: leaves the chain
  EXPECT_FALSE(own->ParentFont());
  form.Font().SetName("Courier New");
  form.Font().SetSize(12);
  EXPECT_TRUE(panel->ParentFont());
  EXPECT_TRUE(lbl->ParentFont());
  EXPECT_EQ(lbl->Font().Name(), "Courier New");  // as set, never the face shown
  EXPECT_EQ(lbl->Font().Size(), 12);
  EXPECT_EQ(lbl->Height(), lbl->Canvas().TextHeight(" "));  // the label re-measured
  EXPECT_EQ(own->Font().Name(), "Tahoma");
  EXPECT_EQ(own->Font().Size(), 14);
  own->SetParentFont(true);  // takes the parent's at once
  EXPECT_EQ(own->Font().Size(), 12);
}

TEST_F(FormsTest, AutoSizeGrowsAndShrinksWithVisibleChildren) {
  TForm form(nullptr);
  auto* top = new TWinControl(&form);
  auto* bottom = new TWinControl(&form);
  top->SetParent(&form);
  bottom->SetParent(&form);
  top->SetBounds(0, 0, 300, 40);
  bottom->SetBounds(10, 40, 200, 60);
  form.SetAutoSize(true);
  EXPECT_EQ(form.ClientWidth(), 300);
  EXPECT_EQ(form.ClientHeight(), 100);
  bottom->SetVisible(false);
  EXPECT_EQ(form.ClientHeight(), 40);
  bottom->SetVisible(true);
  bottom->SetWidth(400);
  EXPECT_EQ(form.ClientWidth(), 410);
  EXPECT_EQ(form.ClientHeight(), 100);
  bottom->SetParent(nullptr);  // taken out: the rest decides
  EXPECT_EQ(form.ClientWidth(), 300);
  EXPECT_EQ(form.ClientHeight(), 40);
  top->SetParent(nullptr);  // none left: the size stays
  EXPECT_EQ(form.ClientWidth(), 300);
  delete top;
  delete bottom;
}

// Swallows every mouse operation, as a class may that draws its own.
class Deaf : public TWinControl {
 public:
  explicit Deaf(TComponent* owner) : TWinControl(owner) {}
  void MouseDown(TMouseButton, TShiftState, int, int) override {}
  void MouseUp(TMouseButton, TShiftState, int, int) override {}
  void MouseMove(TShiftState, int, int) override {}
};

TEST_F(FormsTest, ClickIsRaisedApartFromTheMouseOperations) {
  TForm form(nullptr);
  auto* plain = new TWinControl(&form);
  auto* deaf = new Deaf(&form);
  std::vector<std::string> seen;
  for (TControl* c : std::vector<TControl*>{plain, deaf}) {
    const std::string who = c == plain ? "plain " : "deaf ";
    c->SetParent(&form);
    c->SetBounds(0, c == plain ? 0 : 50, 100, 40);
    c->OnMouseDown = [&seen, who](TControl*, TMouseButton b, TShiftState, int x, int y) {
      seen.push_back(who + "down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    c->OnMouseUp = [&seen, who](TControl*, TMouseButton, TShiftState, int, int) { seen.push_back(who + "up"); };
    c->OnClick = [&seen, who](TControl*) { seen.push_back(who + "click"); };
  }
  form.Show();
  struct Case {
    TControl* c;
    int upX;
    TMouseButton b;
  } cases[] = {{plain, 10, mbLeft}, {plain, 150, mbLeft}, {plain, 10, mbRight}, {deaf, 10, mbLeft}};
  for (const Case& k : cases) EXPECT_TRUE(SimulateClick(k.c, 5, 6, k.upX, 6, k.b));
  const std::vector<std::string> want{"plain down 0 5,6", "plain up", "plain click",  // inside
                                      "plain down 0 5,6", "plain up",                 // released outside
                                      "plain down 1 5,6", "plain up",                 // right button
                                      "deaf click"};
  EXPECT_EQ(seen, want);
}

TEST_F(FormsTest, HandAdvancedTimersTickInTimeOrder) {
  TTimer::UseManualTimers(true);
  std::vector<std::string> ticks;
  {
    TTimer a(nullptr), b(nullptr);
    a.SetInterval(100);
    b.SetInterval(250);
    a.OnTimer = [&](TTimer*) { ticks.push_back("a"); };
    b.OnTimer = [&](TTimer*) {
      ticks.push_back("b");
      if (ticks.size() > 6) b.SetEnabled(false);  // stops from its own handler
    };
    TTimer::AdvanceTimers(499);
    EXPECT_EQ(ticks, (std::vector<std::string>{"a", "a", "b", "a", "a"}));
    TTimer::AdvanceTimers(1);  // both due at 500: the older first
    EXPECT_EQ(ticks.size(), 7u);
    EXPECT_EQ(ticks[5] + ticks[6], "ab");
    ticks.clear();
    a.SetInterval(300);  // a new schedule from now (500)
    TTimer::AdvanceTimers(1000);
    EXPECT_EQ(ticks, (std::vector<std::string>{"a", "a", "a"}));  // 800, 1100, 1400
  }
  TTimer::UseManualTimers(false);
}

// A client size from a settings file may be any integer: the window keeps 0 or
// more and at most twice the screen, and shows what it keeps.
TEST_F(FormsTest, WindowSizeIsHeldBetweenNothingAndTwiceTheScreen) {
  Screen->SetSizeForTest(800, 600);
  for (int asked : {-1, INT32_MIN, 0, 700, 1601, INT32_MAX}) {
    SCOPED_TRACE(asked);
    TForm f(nullptr);
    f.SetCaption("held");
    f.SetClientWidth(asked);
    f.SetClientHeight(asked);
    const TRect b = f.Borders();
    const std::int64_t kept = std::max(asked, 0);
    EXPECT_EQ(f.Width(), std::min<std::int64_t>(kept + b.Left + b.Right, 1600));
    EXPECT_EQ(f.Height(), std::min<std::int64_t>(kept + b.Top + b.Bottom, 1200));
    EXPECT_GE(f.ClientWidth(), 0);
    EXPECT_GE(f.ClientHeight(), 0);
    f.Show();
    Application->ProcessMessages();
    QWidget* w = WindowOf(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->frameGeometry().size(), QSize(f.Width(), f.Height()));
  }
  Screen->SetSizeForTest(0, 0);
}

// The system's timer takes a signed int of milliseconds: a longer interval is
// held at the longest it takes, so that the timer still runs.
TEST_F(FormsTest, OverlongTimerIntervalIsHeldAtTheLongestOne) {
  constexpr std::uint32_t kLongest = 0x7FFFFFFF;
  for (std::uint32_t asked : {0x80000000u, 0xFFFFFFFFu}) {
    TTimer::UseManualTimers(true);
    {
      int ticks = 0;
      TTimer t(nullptr);
      t.OnTimer = [&](TTimer*) { ++ticks; };
      t.SetInterval(asked);
      EXPECT_EQ(t.Interval(), kLongest) << asked;
      TTimer::AdvanceTimers(kLongest - 1);
      EXPECT_EQ(ticks, 0);
      TTimer::AdvanceTimers(1);
      EXPECT_EQ(ticks, 1) << asked;
    }
    TTimer::UseManualTimers(false);
  }
}

TEST_F(FormsTest, ModalEndRunsTheCloseStepsAndAFreedFormsReleaseIsDropped) {
  auto* dlg = new TForm(nullptr);
  std::vector<std::string> steps;
  int refusals = 1;
  dlg->OnCloseQuery = [&](TForm*, bool& can) { steps.push_back("query"); can = refusals-- <= 0; };
  dlg->OnClose = [&](TForm*, TCloseAction& a) {
    steps.push_back(a == caHide ? "close hide" : "close");
    a = caFree;  // as a window refused to its user does
  };
  TTimer tick(nullptr);
  tick.SetInterval(1);
  tick.OnTimer = [&](TTimer*) {
    if (dlg->ModalResult() == mrNone) dlg->SetModalResult(mrOk);
  };
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  tick.SetEnabled(false);
  EXPECT_EQ(steps, (std::vector<std::string>{"query", "query", "close hide"}));
  delete dlg;  // the caller frees it before the posted release comes
  Application->ProcessMessages();
}

// A box raised while a window is modal belongs to that window (nested ones to
// the innermost), so that it stands over it: owned by the main window, the box
// brought the main window up over the modal one, which vanished while the box
// spoke of it. A window freed inside its own loop owns no later box.
TEST_F(FormsTest, ABoxRaisedWhileAWindowIsModalBelongsToIt) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TForm main(nullptr);
  Application->SetMainForm(&main);
  main.Show();
  const std::uint32_t outside = GetOwnerWnd();
  auto* outer = new TForm(nullptr);
  auto* inner = new TForm(nullptr);
  std::vector<std::uint32_t> owners;
  TTimer inOuter(nullptr), inInner(nullptr);
  inInner.SetEnabled(false);
  inInner.SetInterval(1);
  inInner.OnTimer = [&](TTimer*) {
    inInner.SetEnabled(false);
    MessageWarning("inner", "");
    inner->SetModalResult(mrOk);
  };
  inOuter.SetInterval(1);
  inOuter.OnTimer = [&](TTimer*) {
    inOuter.SetEnabled(false);
    MessageWarning("outer", "");
    inInner.SetEnabled(true);
    inner->ShowModal();
    MessageWarning("outer again", "");
    outer->SetModalResult(mrOk);
  };
  outer->ShowModal();
  MessageWarning("after", "");
  for (const RecordingBoxes::Box& b : boxes->Boxes()) owners.push_back(b.owner);
  EXPECT_EQ(owners, (std::vector<std::uint32_t>{outer->Handle(), inner->Handle(), outer->Handle(), outside}));

  // Freed by a handler of its own loop.
  inInner.OnTimer = [&](TTimer*) {
    inInner.SetEnabled(false);
    delete inner;
  };
  inInner.SetEnabled(true);
  inner->ShowModal();
  EXPECT_EQ(GetOwnerWnd(), outside);
  delete outer;
  SetMesBoxProvider(nullptr);
}

}  // namespace

namespace {

TEST_F(FormsTest, FocusGoesByTabOrderToControlsThatCanTakeIt) {
  TForm form(nullptr);
  auto* panel = new TWinControl(&form);
  auto* a = new TWinControl(&form);
  auto* b = new TWinControl(&form);
  auto* c = new TWinControl(&form);
  auto* off = new TWinControl(&form);
  panel->SetParent(&form);
  for (TWinControl* w : {a, b}) w->SetParent(panel);
  for (TWinControl* w : {c, off}) w->SetParent(&form);
  for (TWinControl* w : {a, b, c, off}) {
    w->SetTabStop(true);
    w->SetBounds(0, 0, 50, 20);
  }
  off->SetEnabled(false);
  c->SetTabOrder(0);  // before the panel
  EXPECT_EQ(c->TabOrder(), 0);
  EXPECT_EQ(panel->TabOrder(), 1);
  EXPECT_EQ(off->TabOrder(), 2);
  std::vector<std::string> seen;
  const std::vector<std::pair<TWinControl*, std::string>> names{{a, "a"}, {b, "b"}, {c, "c"}};
  for (const auto& [w, name] : names) {
    w->OnEnter = [&seen, name = name](TWinControl*) { seen.push_back("enter " + name); };
    w->OnExit = [&seen, name = name](TWinControl*) { seen.push_back("exit " + name); };
  }
  EXPECT_FALSE(a->SetFocus());  // the form is hidden: refused, nothing thrown
  form.Show();
  EXPECT_FALSE(off->SetFocus());  // disabled
  panel->SetVisible(false);
  EXPECT_FALSE(a->SetFocus());  // its parent is hidden
  panel->SetVisible(true);
  ASSERT_TRUE(a->SetFocus());
  EXPECT_EQ(form.ActiveControl(), a);
  Application->ProcessMessages();
  EXPECT_TRUE(a->Focused());
  // c (tab order 0), then the panel's a and b; the panel has no TabStop, off is disabled.
  EXPECT_EQ(form.FindNextControl(nullptr, true), c);
  EXPECT_EQ(form.FindNextControl(a, true), b);
  EXPECT_EQ(form.FindNextControl(b, true), c);
  EXPECT_EQ(form.FindNextControl(c, false), b);
  EXPECT_TRUE(SimulateKey(a->Handle(), VK_TAB));
  EXPECT_EQ(form.ActiveControl(), b);
  EXPECT_TRUE(SimulateKey(b->Handle(), VK_TAB));
  EXPECT_EQ(form.ActiveControl(), c);
  EXPECT_TRUE(SimulateKey(c->Handle(), VK_TAB, ssShift));
  EXPECT_EQ(form.ActiveControl(), b);
  Application->ProcessMessages();
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(seen, (std::vector<std::string>{"enter a", "exit a", "enter b", "exit b", "enter c", "exit c",
                                            "enter b"}));
  delete b;  // the active control dies: the form forgets it
  EXPECT_EQ(form.ActiveControl(), nullptr);
}

// A hidden control takes no keys: an edit typed into, its panel hidden, keeps
// its text when the user types on, and Enter reaches no hidden button; the
// form's own window has the keyboard.
TEST_F(FormsTest, AControlHiddenWithTheKeyboardLeavesItToItsForm) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  auto* edit = new TEdit(&form);
  edit->SetParent(panel);
  auto* ok = new TButton(&form);
  ok->SetParent(panel);
  ok->Default = true;
  int clicks = 0;
  ok->OnClick = [&clicks](TControl*) { ++clicks; };
  form.Show();
  ASSERT_TRUE(edit->SetFocus());
  Application->ProcessMessages();
  ASSERT_TRUE(SimulateTyping(0, "ab"));
  ASSERT_EQ(edit->Text(), "ab");
  panel->SetVisible(false);
  ASSERT_TRUE(SimulateTyping(0, "c"));
  ASSERT_TRUE(SimulateKey(0, VK_RETURN));
  Application->ProcessMessages();
  EXPECT_EQ(edit->Text(), "ab");
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(edit->Focused());
  EXPECT_TRUE(form.Focused());
}

// When a modal window or a box closes, the keys go back to the window that
// had them, to its control that had them last: a window manager gives them to
// a window of its choice, and openbox to none of a program out of its taskbar.
// The main form stands for the program there: it has an entry of its own.
TEST_F(FormsTest, TheKeysGoBackToTheWindowThatHadThemBeforeAModalWindowOrABox) {
  TForm main(nullptr);
  main.SetTaskbarButton(false);  // as a toolkit window starts
  Application->SetMainForm(&main);
  EXPECT_TRUE(main.TaskbarButton());
  auto* edit = new TEdit(&main);
  edit->SetParent(&main);
  main.Show();
  ASSERT_TRUE(edit->SetFocus());
  Application->ProcessMessages();
  TForm dlg(nullptr);
  auto* other = new TEdit(&dlg);
  other->SetParent(&dlg);
  // What the modal window or the box does with the keys while it is up.
  auto takeKeys = [&](std::uint16_t key) {
    ASSERT_TRUE(other->SetFocus());
    Application->ProcessMessages();
    ASSERT_TRUE(SimulateKey(0, key));
  };
  TTimer tick(nullptr);
  tick.SetInterval(1);
  tick.OnTimer = [&](TTimer*) {
    tick.SetEnabled(false);
    takeKeys('A');
    dlg.SetModalResult(mrOk);
  };
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  Application->ProcessMessages();
  EXPECT_EQ(Screen->ActiveForm(), &main);
  EXPECT_TRUE(SimulateKey(0, 'K'));
  EXPECT_EQ(edit->Text(), "k");
  EXPECT_EQ(other->Text(), "a");

  // A box, shown as a window of its own that takes the keys and goes.
  Application->SetBoxFace([&](const TBoxRequest&) {
    dlg.Show();
    takeKeys('B');
    dlg.Hide();
    return IDOK;
  });
  EXPECT_EQ(Application->MessageBox(main.Handle(), "text", "", MB_OK), IDOK);
  Application->ProcessMessages();
  EXPECT_TRUE(SimulateKey(0, 'L'));
  EXPECT_EQ(edit->Text(), "kl");
  EXPECT_EQ(other->Text(), "ab");  // the box had the keys while it was up
  Application->SetBoxFace(nullptr);
}

// A window's own focus request (a posted message after its show) must leave
// the keys with the control that has them, not take them to the bare form;
// a window opened for the first time has no such control: the first of its
// tab order that can take the keys gets them, so that a key typed at once
// lands there (it landed nowhere: in the sign-in panel, typed at once, the
// login went nowhere and the password became the login).
TEST_F(FormsTest, AFormAskedForTheFocusGivesItToItsActiveControlElseTheFirstOfItsTabOrder) {
  TForm form(nullptr);
  auto* plain = new TWinControl(&form);  // no tab stop
  auto* hidden = new TEdit(&form);
  auto* disabled = new TEdit(&form);
  auto* panel = new TWinControl(&form);
  auto* first = new TEdit(&form);
  auto* b = new TEdit(&form);
  for (TWinControl* w : std::initializer_list<TWinControl*>{plain, hidden, disabled, panel, b}) w->SetParent(&form);
  first->SetParent(panel);
  for (TWinControl* w : std::initializer_list<TWinControl*>{plain, hidden, disabled, panel, first, b})
    w->SetBounds(0, 0, 50, 20);
  hidden->SetVisible(false);
  disabled->SetEnabled(false);
  form.Show();
  ASSERT_TRUE(form.SetFocus());  // no active control yet: the first of the tab order that can take the keys
  EXPECT_EQ(form.ActiveControl(), first);
  Application->ProcessMessages();
  EXPECT_TRUE(first->Focused());
  EXPECT_TRUE(SimulateKey(0, 'K'));
  EXPECT_EQ(first->Text(), "k");
  ASSERT_TRUE(b->SetFocus());
  ASSERT_TRUE(form.SetFocus());
  EXPECT_EQ(form.ActiveControl(), b);
  Application->ProcessMessages();
  EXPECT_TRUE(b->Focused());
  b->SetVisible(false);  // an active control that cannot take the keys: the first of the tab order again
  ASSERT_TRUE(form.SetFocus());
  EXPECT_EQ(form.ActiveControl(), first);
  panel->SetVisible(false);  // no control can take them: the form keeps them
  ASSERT_TRUE(form.SetFocus());
  Application->ProcessMessages();
  EXPECT_TRUE(form.Focused());
}

}  // namespace

namespace {

struct Box {
  int l, t, w, h;
  bool operator==(const Box&) const = default;
};
Box BoxOf(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }
std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << b.l << "," << b.t << " " << b.w << "x" << b.h;
}

TWinControl* Child(TForm& f, TAlign al, int l, int t, int w, int h) {
  auto* c = new TWinControl(&f);
  c->SetBounds(l, t, w, h);
  c->SetParent(&f);
  c->SetAlign(al);
  return c;
}

TEST_F(FormsTest, AlignmentPlacesEdgesInOrderAndAnchorsFollowTheParent) {
  TForm f(nullptr);
  f.SetClientWidth(400);
  f.SetClientHeight(300);
  TWinControl* top1 = Child(f, alTop, 0, 0, 10, 30);
  TWinControl* late = Child(f, alTop, 0, 0, 10, 5);  // aligned last at the top: goes first
  TWinControl* top2 = Child(f, alTop, 0, 100, 10, 20);  // lower: placed below
  EXPECT_EQ(BoxOf(late), (Box{0, 0, 400, 5}));
  delete late;
  TWinControl* bottom = Child(f, alBottom, 0, 0, 10, 25);
  TWinControl* left = Child(f, alLeft, 0, 0, 50, 10);
  TWinControl* client = Child(f, alClient, 0, 0, 10, 10);
  TWinControl* right = Child(f, alRight, 0, 0, 60, 10);  // after the client, placed before it
  TWinControl* corner = Child(f, alNone, 300, 200, 50, 20);
  TWinControl* wide = Child(f, alNone, 10, 100, 380, 20);
  TWinControl* middle = Child(f, alNone, 190, 140, 20, 20);
  corner->SetAnchors(akRight | akBottom);
  wide->SetAnchors(akLeft | akRight | akTop);
  middle->SetAnchors(0);
  EXPECT_EQ(BoxOf(top1), (Box{0, 0, 400, 30}));
  EXPECT_EQ(BoxOf(top2), (Box{0, 30, 400, 20}));
  EXPECT_EQ(BoxOf(bottom), (Box{0, 275, 400, 25}));
  EXPECT_EQ(BoxOf(left), (Box{0, 50, 50, 225}));
  EXPECT_EQ(BoxOf(right), (Box{340, 50, 60, 225}));
  EXPECT_EQ(BoxOf(client), (Box{50, 50, 290, 225}));

  f.SetClientWidth(500);  // the parent grows: edges and anchors follow
  f.SetClientHeight(400);
  EXPECT_EQ(BoxOf(right), (Box{440, 50, 60, 325}));
  EXPECT_EQ(BoxOf(client), (Box{50, 50, 390, 325}));
  EXPECT_EQ(BoxOf(corner), (Box{400, 300, 50, 20}));
  EXPECT_EQ(BoxOf(wide), (Box{10, 100, 480, 20}));
  EXPECT_EQ(BoxOf(middle), (Box{240, 190, 20, 20}));  // centre 200,150 scaled by 5/4 and 4/3

  top1->SetVisible(false);  // the rest close up at once
  EXPECT_EQ(BoxOf(top2), (Box{0, 0, 500, 20}));
  EXPECT_EQ(BoxOf(left), (Box{0, 20, 50, 355}));
  top1->SetVisible(true);  // back above: shown again, it goes first among equals
  EXPECT_EQ(BoxOf(top1), (Box{0, 0, 500, 30}));
  EXPECT_EQ(BoxOf(top2), (Box{0, 30, 500, 20}));
  top2->SetTop(0);  // moved by code above the other: the sort puts it first
  EXPECT_EQ(BoxOf(top2), (Box{0, 0, 500, 20}));
  EXPECT_EQ(BoxOf(top1), (Box{0, 20, 500, 30}));
}

// Margins are 3 pixels a side: between the parent's edges and the control and
// between it and its aligned neighbours, in every direction.
TEST_F(FormsTest, AlignWithMarginsKeepsThreePixelsFromEdgesAndNeighbours) {
  TForm f(nullptr);
  f.SetClientWidth(200);
  f.SetClientHeight(100);
  auto withMargins = [&](TAlign al, int w, int h) {
    auto* c = new TWinControl(&f);
    c->AlignWithMargins = true;
    c->SetBounds(0, 0, w, h);
    c->SetParent(&f);
    c->SetAlign(al);
    return c;
  };
  TWinControl* top = withMargins(alTop, 10, 20);
  TWinControl* bottom = withMargins(alBottom, 10, 10);
  TWinControl* left = withMargins(alLeft, 30, 10);
  TWinControl* plain = Child(f, alLeft, 100, 0, 20, 10);  // right of the other
  TWinControl* client = withMargins(alClient, 10, 10);
  EXPECT_EQ(BoxOf(top), (Box{3, 3, 194, 20}));
  EXPECT_EQ(BoxOf(bottom), (Box{3, 87, 194, 10}));
  EXPECT_EQ(BoxOf(left), (Box{3, 29, 30, 52}));
  EXPECT_EQ(BoxOf(plain), (Box{36, 26, 20, 58}));
  EXPECT_EQ(BoxOf(client), (Box{59, 29, 138, 52}));
  client->AlignWithMargins = false;  // read at the next realign
  f.SetClientWidth(300);
  EXPECT_EQ(BoxOf(client), (Box{56, 26, 244, 58}));
}

TEST_F(FormsTest, RightAlignedPanelShownAgainGoesInsideItsSplitter) {
  TForm f(nullptr);
  f.SetClientWidth(400);
  f.SetClientHeight(100);
  TWinControl* panel = Child(f, alRight, 0, 0, 100, 10);
  TWinControl* splitter = Child(f, alRight, 0, 0, 3, 10);
  EXPECT_EQ(panel->Left(), 300);
  EXPECT_EQ(splitter->Left(), 297);
  panel->SetVisible(false);
  EXPECT_EQ(splitter->Left(), 397);
  panel->SetVisible(true);  // the splitter's right edge now sorts it outside
  EXPECT_EQ(splitter->Left(), 397);
  EXPECT_EQ(panel->Left(), 297);
  splitter->SetLeft(panel->Left() - 10);  // put back to the panel's left: sorted inside again
  EXPECT_EQ(panel->Left(), 300);
  EXPECT_EQ(splitter->Left(), 297);
  delete panel;  // the rest close up
  EXPECT_EQ(splitter->Left(), 397);
}

}  // namespace

namespace {

// Prepares itself before each show, as the toolkit's windows do, and refuses
// to be minimised.
class Prepared : public TForm {
 public:
  using TForm::TForm;
  std::vector<std::string> log;
  void Show() override {
    log.push_back("prepare");
    TForm::Show();
  }
  TModalResult ShowModal() override {
    log.push_back("prepare modal");
    return TForm::ShowModal();
  }
  void DoClose(TCloseAction& action) override { log.push_back(action == caHide ? "close hide" : "close"); }
  void Resize() override { log.push_back("resize " + std::to_string(ClientWidth())); }
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_MINIMIZE) return;  // refused
    TForm::WndProc(m);
  }
};

TEST_F(FormsTest, OnlyTheVirtualShowsPrepareAndTheOwnerIsOnlyATransientParent) {
  TForm owner(nullptr);
  owner.SetCaption("owner");
  auto* f = new Prepared(&owner);
  f->SetCaption("owned");
  f->SetClientWidth(200);
  f->ShowRaw();
  f->Hide();
  f->SetVisible(true);
  f->Hide();
  EXPECT_EQ(f->log, (std::vector<std::string>{"resize 200"}));
  f->log.clear();
  owner.Show();
  f->Show();
  EXPECT_EQ(f->log, (std::vector<std::string>{"prepare"}));
  QWidget* ow = WindowOf(owner);
  QWidget* fw = WindowOf(*f);
  ASSERT_TRUE(ow && fw);
  EXPECT_EQ(fw->windowHandle()->transientParent(), ow->windowHandle());
  owner.Hide();  // the owned window stays
  EXPECT_TRUE(fw->isVisible());
  EXPECT_TRUE(f->Visible());
  f->Hide();

  f->log.clear();
  TTimer tick(nullptr);
  tick.SetInterval(1);
  tick.OnTimer = [&](TTimer*) { f->SetModalResult(mrOk); };
  EXPECT_EQ(f->ShowModal(), mrOk);  // one preparation: the modal show is raw inside
  EXPECT_EQ(f->log, (std::vector<std::string>{"prepare modal", "close hide"}));
}

TEST_F(FormsTest, WindowStateKeptWhileHiddenAndSystemCommandsMayBeRefused) {
  TForm plain(nullptr);
  Prepared stubborn(nullptr);
  plain.SetCaption("plain");
  stubborn.SetCaption("stubborn");
  plain.SetWindowState(wsMaximized);
  EXPECT_EQ(plain.WindowState(), wsMaximized);
  plain.ShowRaw();
  stubborn.ShowRaw();
  EXPECT_TRUE(WindowOf(plain)->windowState() & Qt::WindowMaximized);
  for (TForm* f : {static_cast<TForm*>(&plain), static_cast<TForm*>(&stubborn)})
    f->Perform(WM_SYSCOMMAND, SC_MINIMIZE | 3, 0);  // the low bits are masked off
  EXPECT_EQ(plain.WindowState(), wsMinimized);
  EXPECT_TRUE(WindowOf(plain)->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(stubborn.WindowState(), wsNormal);
  plain.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(plain.WindowState(), wsNormal);
  EXPECT_EQ(WindowOf(plain)->windowState(), Qt::WindowNoState);
}

// A window minimized or maximized goes back, when the window system restores
// it, to the restore place given meanwhile, not to the place the window
// system kept for it (the offscreen platform keeps it as a window manager
// does); a normal window takes the place at once.
TEST_F(FormsTest, ARestorePlaceReplacesThePlaceTheWindowSystemKept) {
  for (const TWindowState state : {wsMaximized, wsMinimized, wsNormal}) {
    SCOPED_TRACE(static_cast<int>(state));
    TForm f(nullptr);
    f.SetCaption("restored");
    ShowAt22x28(f, state);
    f.SetRestorePlace(15, 19, 711, 568);
    if (state != wsNormal) {
      EXPECT_EQ(f.ClientWidth(), state == wsMaximized ? Screen->Width() - f.Borders().Left - f.Borders().Right : 1000);
      f.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);  // the window system's restore
      Application->ProcessMessages();
    }
    EXPECT_EQ(f.WindowState(), wsNormal);
    EXPECT_EQ(f.Left(), 15);
    EXPECT_EQ(f.Top(), 19);
    EXPECT_EQ(f.ClientWidth(), 711);
    EXPECT_EQ(f.ClientHeight(), 568);
    const QWidget* w = WindowOf(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(15 + f.Borders().Left, 19 + f.Borders().Top, 711, 568));
  }
}

// A window manager may restore a maximized window and maximize it again on
// its own (fluxbox when the screen changes) before the program's placing for
// the restore took hold; at the user's restore after, it gives back the place
// it kept from before, which is no place of the user's while the restore
// place is still owed.
TEST_F(FormsTest, ARestorePlaceNotYetTakenIsKeptWhenTheWindowIsMaximizedAgain) {
  TForm f(nullptr);
  f.SetCaption("remaximized");
  ShowAt22x28(f, wsMaximized);
  f.SetRestorePlace(15, 19, 711, 568);
  f.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);  // the window manager's own restore...
  ASSERT_TRUE(f.AwaitsPlace());
  f.Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);  // ...and maximize, before the window stood anywhere
  Application->ProcessMessages();
  f.Perform(WM_SYSCOMMAND, SC_RESTORE, 0);  // the user's
  Application->ProcessMessages();
  const TRect b = f.Borders();
  f.UserFrame(22, 28, 1000 + b.Left + b.Right, 800 + b.Top + b.Bottom);  // the place the window manager kept
  Application->ProcessMessages();
  EXPECT_EQ(f.WindowState(), wsNormal);
  EXPECT_EQ(f.Left(), 15);
  EXPECT_EQ(f.Top(), 19);
  EXPECT_EQ(f.ClientWidth(), 711);
  EXPECT_EQ(f.ClientHeight(), 568);
}

// Notes the window's state whenever the window is shown.
struct ShowWatch : QObject {
  std::vector<Qt::WindowStates> shown;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) shown.push_back(static_cast<QWidget*>(o)->windowHandle()->windowStates());
    return false;
  }
};

// A window shown maximized is mapped maximized. Mapped normal and maximized
// after, it was framed normal first around a client area placed for a frame
// still unknown (fluxbox), and that framing was taken for the user's normal
// place.
TEST_F(FormsTest, AWindowShownMaximizedIsMappedMaximized) {
  TForm f(nullptr);
  f.SetCaption("mapped maximized");
  f.SetWindowState(wsMaximized);
  QWidget* w = WindowOf(f);
  ASSERT_NE(w, nullptr);
  ShowWatch watch;
  w->installEventFilter(&watch);
  f.ShowRaw();
  Application->ProcessMessages();
  EXPECT_EQ(watch.shown, std::vector<Qt::WindowStates>{Qt::WindowMaximized});
  w->removeEventFilter(&watch);
}

// A window held maximized stays maximized whatever bounds the form is given
// meanwhile: Qt takes a window placed while maximized out of that state.
// The form's bounds are then its normal ones, left from before a window
// manager's report (a show of the shown window at a change of the screen
// placed it so, and the window came back normal).
TEST_F(FormsTest, AWindowHeldMaximizedIsNotPlaced) {
  TForm f(nullptr);
  f.SetCaption("kept maximized");
  ShowAt22x28(f, wsMaximized);
  f.SetBounds(22, 28, 1002, 824);
  Application->ProcessMessages();
  EXPECT_EQ(f.WindowState(), wsMaximized);
  const QWidget* w = WindowOf(f);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(w->windowHandle()->windowStates() & Qt::WindowMaximized);
}

// Records the system commands it gets.
class Commanded : public TForm {
 public:
  using TForm::TForm;
  std::vector<WPARAM> commands;
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_SYSCOMMAND) commands.push_back(m.WParam & 0xFFF0);
    TForm::WndProc(m);
  }
};

// The window system answers each state change of ours later, as the loop
// takes its events: several changes made before that are no command of the
// user's, whatever state each answer reports; a change the window system
// makes of itself (the user at its minimise button) still is.
TEST_F(FormsTest, TheWindowSystemsAnswersToOurStateChangesAreNoUserCommands) {
  const std::vector<TWindowState> sequences[] = {
      {wsMinimized, wsNormal}, {wsMaximized, wsMinimized}, {wsMinimized, wsMaximized, wsNormal}};
  const Qt::WindowStates kinds = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  for (const auto& sequence : sequences) {
    Commanded f(nullptr);
    f.SetCaption("echo");
    f.Show();
    Application->ProcessMessages();
    for (TWindowState s : sequence) f.SetWindowState(s);
    Application->ProcessMessages();
    EXPECT_TRUE(f.commands.empty()) << f.commands.front();
    const TWindowState last = sequence.back();
    EXPECT_EQ(f.WindowState(), last);
    QWidget* w = WindowOf(f);
    ASSERT_NE(w, nullptr);
    const Qt::WindowStates shown = last == wsMinimized ? Qt::WindowMinimized
                                   : last == wsMaximized ? Qt::WindowMaximized
                                                         : Qt::WindowNoState;
    EXPECT_EQ(w->windowState() & kinds, shown);

    const Qt::WindowStates other = last == wsMinimized ? Qt::WindowNoState : Qt::WindowMinimized;
    w->windowHandle()->setWindowStates(other);
    Application->ProcessMessages();
    EXPECT_EQ(f.commands, std::vector<WPARAM>{last == wsMinimized ? SC_RESTORE : SC_MINIMIZE});
    EXPECT_EQ(f.WindowState(), last == wsMinimized ? wsNormal : wsMinimized);
  }
}

// Eight changes still unanswered are remembered; at a ninth the oldest is
// forgotten, and its answer, when it comes after all, is the window system's
// own change.
TEST_F(FormsTest, EightUnansweredStateChangesAreRememberedAndNoMore) {
  for (int n : {8, 9}) {
    SCOPED_TRACE(n);
    Commanded f(nullptr);
    f.SetCaption("echo");
    f.Show();
    Application->ProcessMessages();
    f.SetWindowState(wsMaximized);
    for (int i = 1; i < n; ++i) f.SetWindowState(i % 2 ? wsMinimized : wsNormal);
    Application->ProcessMessages();
    if (n == 8) {
      EXPECT_TRUE(f.commands.empty()) << f.commands.front();
    } else {
      ASSERT_FALSE(f.commands.empty());
      EXPECT_EQ(f.commands.front(), SC_MAXIMIZE);
    }
  }
}

}  // namespace

namespace {

class Throwing : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& m) override {
    if (m.Msg == 5001) throw std::runtime_error("posted");
    TForm::WndProc(m);
  }
};

TEST_F(FormsTest, ExceptionsStopAtTheQtBoundaryLoggedAndReported) {
  char dir[] = "/tmp/brenmoor_vcl_except_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(dir), 0);
  std::vector<std::string> boxes;
  Application->SetBoxFace([&](const TBoxRequest& r) {
    boxes.push_back(r.Text);
    return IDOK;
  });
  {
    Throwing form(nullptr);
    auto* button = new TWinControl(&form);
    button->SetParent(&form);
    button->SetBounds(0, 0, 50, 20);
    button->OnClick = [](TControl*) { throw std::runtime_error("clicked"); };
    form.Show();
    EXPECT_TRUE(SimulateClick(button, 5, 5, 5, 5));
    EXPECT_TRUE(boxes.empty());  // shown later, from the loop
    Application->PostMessage(form.Handle(), 5001, 0, 0);
    TTimer t(nullptr);
    t.SetInterval(1);
    t.OnTimer = [&](TTimer* self) {
      self->SetEnabled(false);
      throw 42;  // not even a std::exception
    };
    while (boxes.size() < 3) Application->ProcessMessages();
    // The timer and the posted message race on the real clock: either may come first.
    std::sort(boxes.begin() + 1, boxes.end());
    EXPECT_EQ(boxes, (std::vector<std::string>{"clicked", "posted", "unknown exception"}));
  }
  FILE* f = std::fopen("except.txt", "rb");
  ASSERT_NE(f, nullptr);
  char buf[1024] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  const std::string log(buf, n);
  for (const char* text : {": clicked", ": posted", ": unknown exception"}) EXPECT_NE(log.find(text), std::string::npos) << log;
  std::remove("except.txt");
  ASSERT_EQ(::chdir(old), 0);
  ::rmdir(dir);
}

}  // namespace

namespace {

TEST_F(FormsTest, BoundsSetInsideAPaintReachTheWindowAfterIt) {
  TForm f(nullptr);
  f.SetCaption("painted");
  f.SetClientWidth(300);
  int paints = 0;
  f.OnPaint = [&](TControl* self) {
    if (++paints == 1) static_cast<TForm*>(self)->SetClientWidth(200);
  };
  f.Show();
  QWidget* w = WindowOf(f);
  ASSERT_NE(w, nullptr);
  const std::string png = "/tmp/brenmoor_vcl_painted_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(GrabToPng(f.Handle(), png));  // paints now, inside this call
  std::remove(png.c_str());
  EXPECT_GE(paints, 1);
  EXPECT_EQ(f.ClientWidth(), 200);  // held at once
  EXPECT_EQ(w->width(), 300);       // not yet shown
  Application->ProcessMessages();
  EXPECT_EQ(w->width(), 200);
}

}  // namespace

// A close handler whose box runs the loop may see the form released there:
// the close ends with it and touches nothing of the form after.
TEST_F(FormsTest, AFormReleasedInsideItsOwnCloseIsLeftAlone) {
  auto* f = new TForm(nullptr);
  f->Show();
  const TGuarded<TForm> alive(f);
  f->OnClose = [](TForm* self, TCloseAction& action) {
    self->Release();
    Application->ProcessMessages();  // as a box's loop does
    action = caHide;
  };
  f->Close();
  EXPECT_FALSE(alive);
}
