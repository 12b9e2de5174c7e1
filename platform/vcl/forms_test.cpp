// Child order of windowed and graphic controls, and the screen's test seams.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/forms.h"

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
  Screen->SetSizeForTest(0, 0);
  EXPECT_EQ(Screen->Width(), 1920);
  EXPECT_EQ(Screen->Height(), 1080);
}

}  // namespace
