// The message queue: order across windows and threads, delivery by every kind
// of loop, dead windows, Terminate behind earlier posts, boxes from workers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/howt.h"
#include "foundation/msgbox.h"
#include "foundation/winmsg.h"
#include "platform/vcl/forms.h"

namespace {

// Exercises the GUI thread's message queue through Application and the foundation's free
// functions, with recording forms as targets. Each message from 5000 up that reaches a TRecForm is
// added to gSeen in order of delivery, and then the form's OnMsg hook runs, so a test can close,
// free or terminate from inside a delivery. The tests share gSeen, so the fixture empties it and
// builds a new TApplication before each one. Run, ProcessMessages, ShowModal and message boxes
// take turns as the loop that drains the queue.
struct Seen {
  HWND wnd;
  std::uint32_t msg;
  WPARAM w;
  bool modal;  // delivered while some form was modal
};
// Has no lock: worker threads only post, and entries are added when the GUI thread's loop
// delivers.
std::vector<Seen> gSeen;
// Set by hand around ShowModal; the library does not maintain it.
bool gModalNow = false;

// A form that records every numbered message from 5000 up.
class TRecForm : public TForm {
 public:
  using TForm::TForm;
  std::function<void(std::uint32_t, WPARAM)> OnMsg;
  void WndProc(TMessage& m) override {
    if (m.Msg >= 5000) {
      gSeen.push_back({Handle(), m.Msg, m.WParam, gModalNow});
      // A result of WPARAM + 1 shows that this handler ran: sending 41 returns 42, and even
      // sending 0 returns 1.
      m.Result = static_cast<LRESULT>(m.WParam) + 1;
      // Comes last because a hook may delete this form, after which no member may be touched.
      if (OnMsg) OnMsg(m.Msg, m.WParam);
      return;
    }
    TForm::WndProc(m);
  }
};

class QueueTest : public ::testing::Test {
 protected:
  // The pointer is not kept here; the new object is reached, and deleted in TearDown, through the
  // global Application.
  void SetUp() override {
    gSeen.clear();
    new TApplication();
  }
  void TearDown() override { delete Application; }
};

TEST_F(QueueTest, OneOrderAcrossWindowsAndThreadsAndTerminateComesLast) {
  TRecForm a(nullptr), b(nullptr);
  ASSERT_TRUE(Application->PostMessage(a.Handle(), 5000, 1, 0));
  ASSERT_TRUE(Application->PostMessage(b.Handle(), 5000, 2, 0));
  ASSERT_TRUE(::PostMessage(a.Handle(), 5000, 3, 0));  // through the foundation's seam
  constexpr int kPerThread = 300;
  std::vector<std::thread> workers;
  // t is copied because the loop changes it while the threads run; the forms are captured by
  // reference and outlive the join.
  for (int t = 0; t < 2; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        ::PostMessage(t ? b.Handle() : a.Handle(), 5001 + t, static_cast<WPARAM>(i), 0);
    });
  // Joining first puts all 600 worker posts ahead of the terminate.
  for (auto& w : workers) w.join();
  Application->Terminate();
  ASSERT_TRUE(Application->PostMessage(b.Handle(), 5000, 4, 0));  // behind the terminate
  Application->Run();
  EXPECT_TRUE(Application->Terminated());

  ASSERT_GE(gSeen.size(), 3u + 2 * kPerThread);
  EXPECT_EQ(gSeen[0].w, 1u);
  EXPECT_EQ(gSeen[0].wnd, a.Handle());
  EXPECT_EQ(gSeen[1].wnd, b.Handle());
  EXPECT_EQ(gSeen[2].w, 3u);
  WPARAM next[2] = {0, 0};
  // The two workers may interleave freely, but each one's own posts must stay in order. Message
  // 5001 belongs to a and 5002 to b, and next[t] holds the WPARAM expected from that worker.
  for (std::size_t i = 3; i < 3 + 2 * kPerThread; ++i) {
    const int t = static_cast<int>(gSeen[i].msg - 5001);
    ASSERT_TRUE(t == 0 || t == 1);
    EXPECT_EQ(gSeen[i].wnd, t ? b.Handle() : a.Handle());
    EXPECT_EQ(gSeen[i].w, next[t]++);
  }
  // Run ended at the terminate; the later post is still queued and comes next.
  EXPECT_EQ(gSeen.size(), 3u + 2 * kPerThread);
  Application->ProcessMessages();
  ASSERT_EQ(gSeen.size(), 4u + 2 * kPerThread);
  EXPECT_EQ(gSeen.back().w, 4u);
}

TEST_F(QueueTest, DeadWindowsAndSendMessage) {
  EXPECT_FALSE(Application->PostMessage(0, 5000, 0, 0));
  auto* f = new TRecForm(nullptr);
  TRecForm keep(nullptr);
  const HWND h = f->Handle();
  EXPECT_EQ(Application->SendMessage(h, 5000, 41, 0), 42);  // delivered at once
  ASSERT_TRUE(Application->PostMessage(h, 5000, 1, 0));
  ASSERT_TRUE(Application->PostMessage(keep.Handle(), 5000, 2, 0));
  delete f;  // its message is still queued
  EXPECT_FALSE(Application->PostMessage(h, 5000, 3, 0));
  EXPECT_FALSE(::PostMessage(h, 5000, 3, 0));
  Application->ProcessMessages();
  // The two entries are the sent 41 and the post to keep; the post queued for the deleted form was
  // dropped.
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[1].wnd, keep.Handle());
  // A live TRecForm would answer 1 here, so 0 means that nobody handled it.
  EXPECT_EQ(Application->SendMessage(h, 5000, 0, 0), 0);
  // A handle is never given again, so a late message cannot reach a newer window.
  TRecForm later(nullptr);
  EXPECT_NE(later.Handle(), h);
}

TEST_F(QueueTest, ModalLoopDeliversWhatWasPostedBeforeIt) {
  TRecForm main(nullptr), dlg(nullptr);
  dlg.OnMsg = [&](std::uint32_t, WPARAM w) {
    if (w == 3) dlg.SetModalResult(mrOk);
  };
  // Messages 1 and 3 go to the dialog and 2 to the main form, so the modal loop must also serve
  // another window before 3 ends it.
  for (WPARAM w = 1; w <= 3; ++w) ASSERT_TRUE(Application->PostMessage(w == 2 ? main.Handle() : dlg.Handle(), 5000, w, 0));
  gModalNow = true;
  const TModalResult r = dlg.ShowModal();
  gModalNow = false;
  EXPECT_EQ(r, mrOk);
  EXPECT_FALSE(dlg.Visible());
  ASSERT_EQ(gSeen.size(), 3u);
  for (auto& s : gSeen) EXPECT_TRUE(s.modal);
  EXPECT_EQ(gSeen[1].wnd, main.Handle());
}

TEST_F(QueueTest, ModalFormClosedOrFreedByItsHandlers) {
  auto* dlg = new TRecForm(nullptr);
  bool asked = false;
  dlg->OnCloseQuery = [&](TForm*, bool& can) { asked = true; can = true; };
  dlg->OnMsg = [&](std::uint32_t, WPARAM) { dlg->Close(); };
  ASSERT_TRUE(Application->PostMessage(dlg->Handle(), 5000, 0, 0));
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_TRUE(asked);
  // Freed by a message inside its own modal loop: the loop ends cleanly.
  dlg->OnMsg = [&](std::uint32_t, WPARAM) { delete dlg; };
  // The handler frees dlg, so the test has no delete of its own and must not use the pointer after
  // ShowModal returns.
  ASSERT_TRUE(Application->PostMessage(dlg->Handle(), 5000, 0, 0));
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
}

TEST_F(QueueTest, QtBoxDeliversPostsAndAnswersSyntheticKeys) {
  TRecForm f(nullptr);
  Application->SetMainForm(&f);
  EXPECT_EQ(DefOwnerWnd.load(), f.Handle());
  QString shownText;
  f.OnMsg = [&](std::uint32_t, WPARAM key) {
    // The text is read before the key is simulated, while the box is still the active modal
    // widget.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) shownText = box->text();
    SimulateKey(0, static_cast<std::uint16_t>(key));
  };
  struct Case {
    std::uint32_t style;
    std::uint16_t key;
    int answer;
  } cases[] = {{MB_YESNO | MB_ICONQUESTION, VK_RETURN, IDYES},
               {MB_YESNO | MB_ICONWARNING, VK_ESCAPE, IDNO},
               {MB_OK | MB_ICONERROR, VK_RETURN, IDOK}};
  for (const Case& c : cases) {
    // Posted before the box opens: MessageBox blocks, so only the box's own loop can deliver the
    // message whose handler presses the key.
    ASSERT_TRUE(Application->PostMessage(f.Handle(), 5000, c.key, 0));
    EXPECT_EQ(Application->MessageBox(f.Handle(), "Строка 1\r\nСтрока 2"_w, "Вопрос"_w, c.style), c.answer);
    EXPECT_EQ(shownText, QString::fromUtf8("Строка 1\nСтрока 2"));
  }
  // Cleared while f still exists; the default owner must fall back to 0 with it.
  Application->SetMainForm(nullptr);
  EXPECT_EQ(DefOwnerWnd.load(), 0u);
}

TEST_F(QueueTest, BoxFromWorkerIsShownOnGuiThread) {
  TRecForm f(nullptr);
  const auto gui = std::this_thread::get_id();
  std::vector<TBoxRequest> shown;
  std::vector<bool> onGui;
  Application->SetBoxFace([&](const TBoxRequest& r) {
    shown.push_back(r);
    onGui.push_back(std::this_thread::get_id() == gui);
    // The first box is answered Yes and later ones No, so a mixed-up answer would show in the
    // worker's results.
    return shown.size() == 1 ? IDYES : IDNO;
  });
  f.OnMsg = [&](std::uint32_t, WPARAM) { Application->Terminate(); };
  Application->SetMainForm(&f);
  TForm other(nullptr);
  AddOwnerWnd(other.Handle(), &other);  // a window of the GUI thread, not the worker's
  std::vector<int> answers;
  std::thread worker([&] {
    // Through the foundation's routines, as every subsystem shows its boxes.
    answers.push_back(MessageOK("Первый"_w, "TCtrMes"_w) ? IDYES : IDNO);
    answers.push_back(Application->MessageBox(7, "Второй"_w, "TThrItr"_w, MB_YESNO | MB_ICONWARNING));
    ::PostMessage(f.Handle(), 5000, 0, 0);
  });
  // The loop must run before the join: the worker waits for answers that are given on this thread.
  // Its final post makes f call Terminate, which lets Run return.
  Application->Run();
  worker.join();
  DelOwnerWnd(&other);
  Application->SetMainForm(nullptr);
  Application->SetBoxFace(nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(answers, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(onGui, (std::vector<bool>{true, true}));
  EXPECT_EQ(shown[0].Owner, f.Handle());  // a worker's box belongs to the main window
  EXPECT_EQ(shown[0].Text, std::string("Первый"_w));
  EXPECT_EQ(shown[0].Style, MB_YESNO | MB_ICONQUESTION);
  // An owner given explicitly, here 7, is passed through unchanged.
  EXPECT_EQ(shown[1].Owner, 7u);
  EXPECT_EQ(shown[1].Caption, "TThrItr");
}

TEST_F(QueueTest, RealQtBoxFromWorker) {
  TRecForm f(nullptr);
  TTimer presser(nullptr);
  presser.SetInterval(2);
  // The box opens whenever the worker gets that far, so the timer keeps polling and presses Return
  // only once a message box is active.
  presser.OnTimer = [](TTimer*) {
    if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) SimulateKey(0, VK_RETURN);
  };
  f.OnMsg = [&](std::uint32_t, WPARAM) { Application->Terminate(); };
  int answer = 0;
  std::thread worker([&] {
    answer = Application->MessageBox(0, "Продолжить?"_w, "TCtrMes"_w, MB_YESNO | MB_ICONQUESTION);
    ::PostMessage(f.Handle(), 5000, 0, 0);
  });
  Application->Run();
  worker.join();
  EXPECT_EQ(answer, IDYES);
}

}  // namespace
