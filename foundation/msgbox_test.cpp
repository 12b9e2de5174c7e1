/*
 * Checks which owner, style and answer a message box gets, and what becomes of it without a
 * display. The fixture installs a recording provider, so tests call the public functions and then
 * read back the recorded boxes; the last test removes it and reads the error log instead.
 * Provider, hook and default owner are global, so TearDown resets them after each test.
 */
#include "foundation/msgbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "foundation/cp1251.h"
#include "foundation/howt.h"
#include "foundation/logfile.h"
#include "testing/foundation/testdir.h"

namespace {

class MsgBoxTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    SetMesBoxProvider(boxes_);
  }
  void TearDown() override {
    SetMesBoxProvider(nullptr);
    SetBeforeMesBox(nullptr);
    DefOwnerWnd = 0;
    ScratchTest::TearDown();
  }
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
};

// The stack of this thread goes from 100 to 100, 200; the worker has registered nothing and falls
// back to DefOwnerWnd, first 0 and then 7. Each worker is joined at once, which fixes the order of
// the recorded boxes.
TEST_F(MsgBoxTest, OwnerIsTheNewestWindowOfTheCallingThread) {
  int older = 0, newer = 0, other = 0;
  AddOwnerWnd(100, &older);
  AddOwnerWnd(200, &newer);
  EXPECT_EQ(GetOwnerWnd(), 200u);
  // Starts at 99 so that the 0 expected below can only come from the call.
  std::uint32_t workerOwner = 99;
  std::thread([&] { workerOwner = GetOwnerWnd(); }).join();
  EXPECT_EQ(workerOwner, 0u);  // no main window yet
  DefOwnerWnd = 7;
  std::thread([&] { MessageInform("from a worker", "W"); }).join();
  DelOwnerWnd(&newer);
  MessageError("after", "C");
  auto boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, 7u);
  EXPECT_EQ(boxes[1].owner, 100u);
  // A re-created window replaces only the newest entry holding the old handle.
  AddOwnerWnd(100, &other);
  // Two entries now hold 100. Only the one of other becomes 300, so removing it brings back the
  // 100 of older.
  SetOwnerWnd(100, 300);
  EXPECT_EQ(GetOwnerWnd(), 300u);
  DelOwnerWnd(&other);
  EXPECT_EQ(GetOwnerWnd(), 100u);
  SetOwnerWnd(555, 1);  // unknown window: nothing changes
  DelOwnerWnd(&newer);  // unknown form: nothing changes
  EXPECT_EQ(GetOwnerWnd(), 100u);
  AddOwnerWnd(0, &newer);  // an entry without a window gives the default owner
  EXPECT_EQ(GetOwnerWnd(), 7u);
  DelOwnerWnd(&newer);
  // The addresses of these locals serve as keys, so the entries are removed before the locals go.
  DelOwnerWnd(&older);
}

// The first three questions use up the script; from the fourth box on, the answer follows from the
// buttons, No for Yes/No and OK for a lone OK.
TEST_F(MsgBoxTest, SixBoxesTheirStylesAndScriptedAnswers) {
  boxes_->Script({IDYES, IDNO, IDYES});
  EXPECT_TRUE(MessageOK("q1", "c1"));
  EXPECT_FALSE(MessageErrorOK("q2", "c2"));
  EXPECT_TRUE(MessageWarningOK("q3", "c3"));
  EXPECT_FALSE(MessageOK("q4", "c4"));  // script used up: No
  MessageError("Строка 1\r\nСтрока 2"_w, "Ошибка"_w);
  MessageInform("i", "c");
  MessageWarning("w", "c");
  auto b = boxes_->Boxes();
  ASSERT_EQ(b.size(), 7u);
  const std::uint32_t styles[] = {MB_ICONQUESTION | MB_YESNO, MB_ICONERROR | MB_YESNO, MB_ICONWARNING | MB_YESNO,
                                  MB_ICONQUESTION | MB_YESNO, MB_ICONERROR | MB_OK,    MB_ICONINFORMATION | MB_OK,
                                  MB_ICONWARNING | MB_OK};
  const int answers[] = {IDYES, IDNO, IDYES, IDNO, IDOK, IDOK, IDOK};
  for (std::size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(b[i].style, styles[i]) << i;
    EXPECT_EQ(b[i].answer, answers[i]) << i;
  }
  EXPECT_EQ(b[0].text, "q1");
  EXPECT_EQ(b[0].caption, "c1");
  EXPECT_EQ(b[4].text, std::string("Строка 1\r\nСтрока 2"_w));
  EXPECT_EQ(b[4].caption, std::string("Ошибка"_w));
}

// At namespace scope because the hook is a plain function pointer and its lambda cannot capture a
// local.
int gBefore = 0;

TEST_F(MsgBoxTest, BeforeBoxRunsOncePerBox) {
  gBefore = 0;
  SetBeforeMesBox([] { ++gBefore; });
  MessageInform("a", "b");
  MessageOK("a", "b");
  EXPECT_EQ(gBefore, 2);
}

// With the provider null, LogBoxes takes over: the CR LF in the text becomes two blanks, and the
// Yes/No question is answered No, hence false.
TEST_F(MsgBoxTest, WithoutADisplayABoxIsALogLine) {
  std::filesystem::create_directories(dir_ / "Vontel/Zuv/SYS");
  SetLogStamp([] { return std::string("T"); });
  SetMesBoxProvider(nullptr);
  MessageError("Нет файла\r\nпопробуйте снова"_w, "Открытие"_w);
  EXPECT_FALSE(MessageWarningOK("Удалить?"_w, "Список"_w));
  EXPECT_EQ(Slurp(P("Vontel/Zuv/SYS/errors.txt")),
            std::string("T: Error * Открытие: Нет файла  попробуйте снова\r\n"
                        "T: Warning * Список: Удалить?\r\n"_w));
  // The fixture does not reset the stamp, so the test does it itself.
  SetLogStamp(nullptr);
}

}  // namespace
