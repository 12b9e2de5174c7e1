// Run-time windows: placement and colours from the description, the window
// mode, the label list, nested windows closed in either order, box ownership
// and closing from the window's own key handler.
#include "toolkit/core/wokno.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "foundation/cp1251.h"
#include "foundation/dadme.h"
#include "foundation/msgbox.h"
#include "testing/testpng.h"

namespace {

// Instances alive now. The counters run for the whole process, so tests compare against a starting
// value, not against zero.
std::uint64_t Live(const MEMSTAT& m) { return m.BlocksGot - m.BlocksFreed; }

// Null for the TAplicForm that the main-form switch makes, so test MF for null wherever that
// switch may have been on.
TMForm* MF(const OKNO& o) { return dynamic_cast<TMForm*>(o.form); }

// Gives each test its own application and a box provider that records the boxes. TearDown then
// checks that the test left no window, label or open count behind.
class OknoTest : public ::testing::Test {
 protected:
  // Must be set before the first TApplication exists; Qt then draws without a display. The last
  // argument overrides a value already in the environment.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    // The pointer is not kept here: TearDown deletes the application through the global
    // Application.
    new TApplication();
    SetMesBoxProvider(boxes_);
    forms_ = Live(MemMForm);
    labels_ = Live(MemKLabel);
  }
  void TearDown() override {
    // Compared while the application still exists: it is the owner given to the windows, so a
    // check after its deletion could miss one left open.
    EXPECT_EQ(Live(MemMForm), forms_);
    EXPECT_EQ(Live(MemKLabel), labels_);
    EXPECT_EQ(OknoCount(), 0);
    // The switches are globals and would leak into the next test. Switching the mode off also
    // clears the minimized flag and the hook before message boxes, which the main-form switch
    // installs too.
    SetWinAppMode(false);
    SetOknoMainForm(false);
    SetMesBoxProvider(nullptr);
    delete Application;
  }
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
  std::uint64_t forms_ = 0, labels_ = 0;
};

TEST_F(OknoTest, OpenPlacesByCellsAndColoursByIndex) {
  OKNO o;
  o.column = 10;
  o.row = 3;
  o.backColor = 4;
  o.textColor = 14;
  OknoOpen(o);
  ASSERT_NE(o.form, nullptr);
  EXPECT_EQ(MF(o)->mem, &o);
  // Cells are 8 by 20 pixels: column 10 gives 80, row 3 gives 60.
  EXPECT_EQ(o.form->Left(), 80);
  EXPECT_EQ(o.form->Top(), 60);
  EXPECT_EQ(o.form->Color(), ColorOfIndex(4));
  EXPECT_EQ(Application->HintHidePause, 3600000);
  EXPECT_EQ(OknoCount(), 1);
  OknoAddLabel(o, 8, 20, "Первая"_w);
  ASSERT_NE(o.labels, nullptr);
  EXPECT_EQ(o.labels->label->Left(), 8);
  EXPECT_EQ(o.labels->label->Top(), 20);
  EXPECT_TRUE(o.labels->label->AutoSize());
  EXPECT_EQ(o.labels->label->Font().Color(), ColorOfIndex(14));
  EXPECT_EQ(o.labels->label->Parent(), o.form);
  OknoClose(o);
  EXPECT_EQ(o.form, nullptr);
  EXPECT_EQ(o.labels, nullptr);
  EXPECT_EQ(Application->HintHidePause, 3600000);  // stays after the window
}

// OknoOpen tests threadWindow before ownButton, so both flags together give mode 1 and no taskbar
// button.
TEST_F(OknoTest, ModeFollowsTheFlagsThreadWindowFirst) {
  struct Case {
    bool thr, own;
    bool yThr, yNoMod;
  } cases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, false, true},
               {true, true, true, false}};
  for (const Case& c : cases) {
    OKNO o;
    o.threadWindow = c.thr;
    o.ownButton = c.own;
    OknoOpen(o);
    EXPECT_EQ(MF(o)->yThr, c.yThr) << c.thr << c.own;
    EXPECT_EQ(MF(o)->yNoMod, c.yNoMod) << c.thr << c.own;
    EXPECT_EQ(MF(o)->TaskbarButton(), c.yNoMod) << c.thr << c.own;  // only mode 2 has its own entry
    OknoClose(o);
  }
}

TEST_F(OknoTest, LabelsAreListedNewestFirstAndFreedOnce) {
  OKNO o;
  OknoOpen(o);
  OknoAddLabel(o, 0, 0, "a");
  OknoAddLabel(o, 0, 20, "b");
  OknoAddLabel(o, 0, 40, "c");
  std::string order;
  for (OKNOLabel* n = o.labels; n; n = n->next) order += n->label->Caption();
  // OknoAddLabel puts the new node at the head of the list, so adding a, b, c reads back as c, b,
  // a.
  EXPECT_EQ(order, "cba");
  EXPECT_EQ(Live(MemKLabel), labels_ + 3);
  // An object handed to the window record goes with it.
  o.objects[1] = new TQbject();
  // The object sits in the middle slot, between two nulls: OknoClose deletes all three slots and
  // clears them.
  OknoClose(o);
  EXPECT_EQ(o.objects[1], nullptr);
}

// Closing a first unlinks the head of the window chain, closing b first its tail; both paths of
// the destructor run.
TEST_F(OknoTest, NestedWindowsCloseInEitherOrder) {
  auto* main = new TForm(nullptr);
  Application->SetMainForm(main);
  for (bool firstGoesFirst : {true, false}) {
    OKNO a, b;
    OknoOpen(a);
    EXPECT_EQ(a.form->WindowOwner(), main);  // the application's main form when none is open
    OknoAddLabel(a, 0, 0, "a");
    a.form->Show();
    OknoOpen(b);
    OknoAddLabel(b, 0, 0, "b");
    b.form->Show();
    EXPECT_EQ(b.form->WindowOwner(), a.form);
    EXPECT_EQ(TMForm::Newest(), b.form);
    EXPECT_EQ(OknoCount(), 2);
    OKNO& first = firstGoesFirst ? a : b;
    OKNO& second = firstGoesFirst ? b : a;
    OknoClose(first);
    // The other window stays open and usable.
    ASSERT_NE(second.form, nullptr);
    EXPECT_TRUE(second.form->Visible());
    OknoAddLabel(second, 0, 20, "more");
    // The closed window was the transient parent of this one, so hiding and showing again proves
    // that the survivor does not depend on it.
    second.form->Hide();
    second.form->Show();
    if (firstGoesFirst) {
      EXPECT_EQ(second.form->WindowOwner(), main);  // its owner went: the main form
    }
    OknoClose(second);
    EXPECT_EQ(TMForm::Newest(), nullptr);
  }
  // The form was made without an owner, so the test frees it itself, before TearDown deletes the
  // application.
  delete main;
}

TEST_F(OknoTest, ABoxBelongsToTheNewestRunTimeWindow) {
  MessageInform("before", "");
  OKNO a, b;
  OknoOpen(a);
  MessageInform("in a", "");
  OknoOpen(b);
  MessageWarning("in b", "");
  // Handles are read before the closes, because OknoClose sets form to null.
  const HWND ha = a.form->Handle(), hb = b.form->Handle();
  OknoClose(b);
  MessageInform("a again", "");
  OknoClose(a);
  MessageInform("after", "");
  const auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 5u);
  // Without a run-time window or a main form the box has no owner, hence 0 for the boxes before
  // and after.
  EXPECT_EQ(boxes[0].owner, 0u);
  EXPECT_EQ(boxes[1].owner, ha);
  EXPECT_EQ(boxes[2].owner, hb);
  EXPECT_EQ(boxes[3].owner, ha);
  EXPECT_EQ(boxes[4].owner, 0u);
}

TEST_F(OknoTest, ClosingFromTheWindowsOwnKeyHandlerIsSafe) {
  OKNO o;
  OknoOpen(o);
  OknoAddLabel(o, 0, 0, "x");
  // The handler destroys the window whose key event is still being delivered, inside its modal
  // loop.
  o.form->OnKeyDown = [&o](TWinControl*, std::uint16_t&, TShiftState) { OknoClose(o); };
  // The modal show asks for the focus first (1543 with 1546), then a key closes the window.
  struct Poster : TForm {
    using TForm::TForm;
    // A second form is needed because ShowModal does not return until the window closes; its
    // message 2100 is handled inside that loop and sends the key.
    HWND target = 0;
    void WndProc(TMessage& m) override {
      if (m.Msg != 2100) return TForm::WndProc(m);
      EXPECT_TRUE(SimulateKey(target, 'Q'));
      // Once the key has closed the window, FindControl finds nothing. If it has not, Close ends
      // the modal loop and the checks below fail instead of the test hanging.
      if (auto* f = dynamic_cast<TForm*>(Application->FindControl(target))) f->Close();  // never hang
    }
  } poster(nullptr);
  poster.target = o.form->Handle();
  Application->PostMessage(poster.Handle(), 2100, 0, 0);
  EXPECT_EQ(o.form->ShowModal(), mrCancel);
  EXPECT_EQ(o.form, nullptr);
  EXPECT_EQ(OknoCount(), 0);
}

TEST_F(OknoTest, ClosingIsRefusedOnlyWhenTheWindowSaysSo) {
  OKNO o;
  OknoOpen(o);
  o.form->Show();
  MF(o)->yCClose = false;
  o.form->Close();
  // CloserFrm turned the action into caNone, so the window stays shown.
  EXPECT_TRUE(o.form->Visible());
  MF(o)->yCClose = true;
  o.form->Close();
  // An accepted Close just hides the window; the record still holds it, and OknoClose frees it.
  EXPECT_FALSE(o.form->Visible());
  OknoClose(o);
}

// ---- the switches that no program sets

class WinAppTest : public OknoTest {
 protected:
  // The base SetUp comes first because it creates the application that the rest uses. The title
  // differs from every caption used here, so finding it on a window shows that the window stands
  // for the application.
  void SetUp() override {
    OknoTest::SetUp();
    SetWinAppMode(true);
    Application->Title = "Склад"_w;
    main_ = new TForm(nullptr);
    Application->SetMainForm(main_);
    main_->Show();
  }
  // The mode goes off while the main form still lives, since that may have to show it again. One
  // test deletes main_ itself and leaves null, which delete accepts.
  void TearDown() override {
    SetWinAppMode(false);
    delete main_;
    OknoTest::TearDown();
  }
  // The window must be shown: minimising passes over windows that are not visible, and they would
  // not be brought back either.
  void Open(OKNO& o, const char* caption) {
    OknoOpen(o);
    o.form->SetCaption(caption);
    o.form->Show();
  }
  // The user's command; the window system's answers to the state changes it
  // makes come in before the next step, as the loop takes them.
  static void Command(OKNO& o, WPARAM cmd) {
    Application->SendMessage(o.form->Handle(), WM_SYSCOMMAND, cmd, 0);
    Application->ProcessMessages();
  }
  // Everything shown again as it was, no window standing for the application.
  void ExpectShown(std::initializer_list<OKNO*> windows) {
    EXPECT_TRUE(main_->Visible());
    for (OKNO* o : windows) {
      EXPECT_TRUE(o->form->Visible());
      EXPECT_NE(o->form->Caption(), Application->Title);
    }
  }
  TForm* main_ = nullptr;
};

TEST_F(WinAppTest, MinimisingOneWindowMinimisesTheApplicationAndEachWayBackRestoresIt) {
  OKNO a, b;
  Open(a, "A");
  Open(b, "B");
  // The message box comes last because it leaves the minimized flag set, while the two commands
  // clear it.
  const WPARAM backs[] = {SC_RESTORE, SC_MAXIMIZE, 0 /* a message box */};
  for (WPARAM back : backs) {
    Command(b, SC_MINIMIZE);
    ASSERT_TRUE(WinAppMinimized());
    EXPECT_FALSE(main_->Visible());
    EXPECT_FALSE(a.form->Visible());
    EXPECT_TRUE(b.form->Visible());
    EXPECT_EQ(b.form->WindowState(), wsMinimized);
    EXPECT_EQ(b.form->Caption(), "Склад"_w);
    EXPECT_EQ(MF(b)->IniTitle, "B");
    if (back) Command(b, back);
    else MessageInform("x", "");
    ExpectShown({&a, &b});
    // The hook before a box is RestoreWinApp, which ends the minimised state but leaves the flag;
    // WinAppCommand clears it for restore and maximise.
    EXPECT_EQ(WinAppMinimized(), !back) << "only the user's command clears the flag";
    EXPECT_EQ(b.form->Caption(), "B");
    // WinAppCommand returns false after restoring, so the platform still carries out the command
    // and SC_MAXIMIZE ends in wsMaximized.
    EXPECT_EQ(b.form->WindowState(), back == SC_MAXIMIZE ? wsMaximized : wsNormal) << back;
    b.form->SetWindowState(wsNormal);
  }
  // The flag is still set after the last round, so closing b minimises the application again with
  // a standing for it, and closing a hands over to the main form. TearDown brings it back.
  OknoClose(b);
  OknoClose(a);
}

// The minimise and the restore reach the window system before the loop takes
// its answers: the answers are not the user's commands.
TEST_F(WinAppTest, AMessageBoxRightAfterTheMinimiseLeavesTheApplicationShownAndTheFlagSet) {
  OKNO a;
  Open(a, "A");
  Application->ProcessMessages();
  Application->SendMessage(a.form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // No messages are processed between the minimise and the box, so the window system's answers to
  // both arrive together in the next step.
  MessageInform("x", "");
  Application->ProcessMessages();
  ExpectShown({&a});
  EXPECT_EQ(a.form->WindowState(), wsNormal);
  EXPECT_TRUE(WinAppMinimized());
  OknoClose(a);
}

TEST_F(WinAppTest, OpeningAWindowRestoresUnlessItIsAThreadWindow) {
  OKNO a, t, c;
  Open(a, "A");
  Command(a, SC_MINIMIZE);
  t.threadWindow = true;
  OknoOpen(t);
  EXPECT_TRUE(WinAppMinimized());
  // Opening c calls RestoreWinApp from its constructor; t skipped that call because yThr is set.
  OknoOpen(c);
  ExpectShown({&a});
  // With the flag still set, closing c minimises again. The newest window is now t, so t stands
  // for the application, then a, then the main form as the closes go on.
  OknoClose(c);
  OknoClose(t);
  OknoClose(a);
}

// A window opened over the minimised application shows it only while it
// lives; a thread window that goes meanwhile changes nothing. Once the user
// has brought the application back, a window that goes leaves it shown.
TEST_F(WinAppTest, AWindowOpenedOverTheMinimisedApplicationMinimisesItAgainWhenItGoes) {
  OKNO a, c, t;
  Open(a, "A");
  Command(a, SC_MINIMIZE);
  Open(c, "C");
  t.threadWindow = true;
  OknoOpen(t);
  // The application is shown over the flag at this point, and the destructor then passes over
  // thread windows, so nothing is minimised.
  OknoClose(t);
  ExpectShown({&a});
  OknoClose(c);
  EXPECT_TRUE(WinAppMinimized());
  EXPECT_FALSE(main_->Visible());
  EXPECT_EQ(a.form->WindowState(), wsMinimized);
  EXPECT_EQ(a.form->Caption(), "Склад"_w);
  Command(a, SC_RESTORE);
  EXPECT_FALSE(WinAppMinimized());
  Open(c, "C");
  // The restore command cleared the flag, so the destructor returns before it looks for a window
  // to minimise.
  OknoClose(c);
  ExpectShown({&a});
  OknoClose(a);
}

TEST_F(WinAppTest, MinimisingTheMinimisedApplicationAgainKeepsTheWindowsCaption) {
  OKNO a;
  Open(a, "A");
  Command(a, SC_MINIMIZE);
  // A second pass through MinimizeApp would save the application's title in IniTitle, and the
  // restore would then put that back instead of "A".
  Command(a, SC_MINIMIZE);
  Command(a, SC_RESTORE);
  EXPECT_EQ(a.form->Caption(), "A");
  OknoClose(a);
}

TEST_F(WinAppTest, OwnButtonWindowsMinimiseAlone) {
  OKNO o;
  o.ownButton = true;
  Open(o, "O");
  // yNoMod makes WinAppCommand leave SC_MINIMIZE to the platform, which minimises this window
  // alone.
  Command(o, SC_MINIMIZE);
  EXPECT_FALSE(WinAppMinimized());
  EXPECT_EQ(o.form->WindowState(), wsMinimized);
  EXPECT_TRUE(main_->Visible());
  OknoClose(o);
}

TEST_F(WinAppTest, WhenTheMinimisedWindowGoesTheNextOneStandsForTheApplication) {
  OKNO a, b;
  Open(a, "A");
  Open(b, "B");
  Command(b, SC_MINIMIZE);
  OknoClose(b);
  ASSERT_TRUE(WinAppMinimized());
  EXPECT_TRUE(a.form->Visible());
  EXPECT_EQ(a.form->WindowState(), wsMinimized);
  EXPECT_EQ(a.form->Caption(), "Склад"_w);
  EXPECT_FALSE(main_->Visible());
  // No run-time window is left, so MinimizeAgain falls back to the main form. It was hidden until
  // now and is shown minimised.
  OknoClose(a);
  ASSERT_TRUE(WinAppMinimized());
  EXPECT_TRUE(main_->Visible());
  EXPECT_EQ(main_->WindowState(), wsMinimized);
  RestoreWinApp();
  EXPECT_EQ(main_->WindowState(), wsNormal);
}

TEST_F(WinAppTest, AMainFormStandingForTheApplicationMayGoFirst) {
  OKNO a;
  Open(a, "A");
  Command(a, SC_MINIMIZE);
  OknoClose(a);
  delete main_;
  main_ = nullptr;
  // The window standing for the application is gone, so RestoreWinApp must find a null pointer and
  // touch no window. It leaves the flag, which switching the mode off clears.
  RestoreWinApp();
  SetWinAppMode(false);
  EXPECT_FALSE(WinAppMinimized());
}

TEST_F(OknoTest, WithoutTheModeMinimisingTouchesOnlyTheWindow) {
  auto* main = new TForm(nullptr);
  Application->SetMainForm(main);
  main->Show();
  OKNO o;
  OknoOpen(o);
  o.form->Show();
  Application->SendMessage(o.form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(WinAppMinimized());
  EXPECT_EQ(o.form->WindowState(), wsMinimized);
  EXPECT_TRUE(main->Visible());
  OknoClose(o);
  delete main;
}

TEST_F(OknoTest, TheMainFormSwitchMakesTheNextWindowTheApplicationsMainFormOnce) {
  SetOknoMainForm(true);
  OKNO m, r;
  m.column = 2;
  OknoOpen(m);
  ASSERT_NE(dynamic_cast<TAplicForm*>(m.form), nullptr);
  EXPECT_EQ(Application->MainForm(), m.form);
  EXPECT_EQ(m.form->Left(), 16);
  // The main form made by the switch counts as an open window too, although it is not in the
  // TMForm chain.
  EXPECT_EQ(OknoCount(), 1);
  MessageInform("owned by the main form", "");
  OknoOpen(r);  // the switch was used up
  EXPECT_NE(MF(r), nullptr);
  // The chain was empty when r opened, so its owner comes from Application->MainForm().
  EXPECT_EQ(r.form->WindowOwner(), m.form);
  OknoClose(r);
  const HWND hm = m.form->Handle();
  OknoClose(m);
  EXPECT_EQ(Application->MainForm(), nullptr);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].owner, hm);
}

TEST_F(OknoTest, DrawingARectangleOnlyWhenAllowedAndShiftAsksForEditing) {
  OKNO o;
  o.backColor = 15;  // white
  o.textColor = 1;   // blue
  OknoOpen(o);
  TForm& f = *o.form;
  f.SetClientWidth(200);
  f.SetClientHeight(120);
  f.Show();
  int edits = 0;
  MF(o)->OnStartStopEdit = [&](TMForm* sender) { edits += sender == MF(o); };
  auto pixels = [&] {
    const std::string png = testpng::PngName("okno_rect");
    EXPECT_TRUE(GrabToPng(f.Handle(), png));
    // For a rectangle from (10, 10) to (60, 40) these points lie on the top edge, on the right
    // edge and inside, so an outline gives blue, blue, white.
    auto px = testpng::PngPixels(png, {{35, 10}, {60, 25}, {35, 25}});
    std::remove(png.c_str());
    return px;
  };
  const TColor white = ColorOfIndex(15), blue = ColorOfIndex(1);
  f.MouseDown(mbLeft, 0, 10, 10);  // not allowed: nothing
  EXPECT_EQ(MF(o)->mvc.yMoved, wmsoNone);
  // Shift is tested before Mogut: the edit callback runs even while drawing is not allowed, and no
  // rectangle is begun.
  f.MouseDown(mbLeft, ssShift, 10, 10);
  EXPECT_EQ(edits, 1);
  MF(o)->mvc.Mogut = true;
  f.MouseDown(mbLeft, 0, 10, 10);
  f.MouseMove(0, 60, 40);
  EXPECT_EQ(pixels(), (std::vector<TColor>{blue, blue, white}));
  f.MouseUp(mbLeft, 0, 60, 40);
  EXPECT_EQ(MF(o)->mvc.yMoved, wmsoNone);
  // Paint draws the rectangle just while yMoved is wmsoMove; the release resets that and repaints,
  // so the outline goes.
  EXPECT_EQ(pixels(), (std::vector<TColor>{white, white, white}));
  // The same through the mouse.
  ASSERT_TRUE(SimulateClick(&f, 20, 20, 90, 70));
  EXPECT_EQ(MF(o)->mvc.fMoveX, 20);
  // The release does not store its position, so 90 must have come from a mouse move during the
  // drag.
  EXPECT_EQ(MF(o)->mvc.fMoveW, 90);
  EXPECT_EQ(MF(o)->mvc.yMoved, wmsoNone);
  EXPECT_EQ(edits, 1);
  OknoClose(o);
}

TEST_F(OknoTest, ALabelIsDraggedWithCtrlWhenAllowed) {
  OKNO o;
  OknoOpen(o);
  OknoAddLabel(o, 30, 40, "x");
  TKLabel& l = *o.labels->label;
  struct Case {
    bool allowed;
    TShiftState shift;
    int left, top;
  } cases[] = {{false, ssCtrl, 30, 40}, {true, 0, 30, 40}, {true, ssCtrl, 40, 45}};
  for (const Case& c : cases) {
    // Each case starts from (30, 40), since the last one moves the label.
    l.KFLeft(30);
    l.KFTop(40);
    l.mvc.Mogut = c.allowed;
    l.MouseDown(mbLeft, c.shift, 2, 2);
    // Mouse positions are relative to the label: pressed at (2, 2) and moved to (12, 7), it goes
    // to 12 + 30 - 2 = 40 and 7 + 40 - 2 = 45.
    l.MouseMove(c.shift, 12, 7);
    EXPECT_EQ(l.Left(), c.left) << c.allowed << c.shift;
    EXPECT_EQ(l.Top(), c.top) << c.allowed << c.shift;
    l.MouseUp(mbLeft, c.shift, 12, 7);
    l.MouseMove(c.shift, 30, 30);  // released: no more moving
    EXPECT_EQ(l.Left(), c.left);
  }
  OknoClose(o);
}

}  // namespace
