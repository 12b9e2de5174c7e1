// The wrapped scroll bar and progress bar: values as set, what Qt shows, and
// user scrolling through OnScroll.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QScrollBar>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace {

class StdCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override { new TApplication(); }
  void TearDown() override { delete Application; }
};

// The one Qt widget of a kind that the test made.
template <class Q>
Q* TheOne() {
  Q* found = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* q = qobject_cast<Q*>(w)) {
      EXPECT_EQ(found, nullptr);
      found = q;
    }
  return found;
}

TEST_F(StdCtrlsTest, ScrollBarKeepsItsValuesAndScrollsThroughTheControl) {
  TForm form(nullptr);
  auto* sb = new TScrollBar(&form);
  sb->SetParent(&form);
  EXPECT_EQ(sb->Width(), 121);
  sb->SetKind(sbVertical);  // turned
  EXPECT_EQ(sb->Width(), 17);
  EXPECT_EQ(sb->Height(), 121);
  std::vector<std::string> seen;
  sb->OnChange = [&](TScrollBar* s) { seen.push_back("change " + std::to_string(s->Position())); };
  sb->LargeChange = 10;
  sb->SetParams(150, 0, 99);  // kept inside the range
  EXPECT_EQ(sb->Position(), 99);
  sb->SetPageSize(10);
  sb->SetPosition(5);
  sb->SetMin(120);  // Min above Max: kept as set, no fault
  EXPECT_EQ(sb->Min(), 120);
  EXPECT_EQ(sb->Position(), 5);
  sb->SetMin(0);
  form.Show();
  QScrollBar* q = TheOne<QScrollBar>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->orientation(), Qt::Vertical);
  EXPECT_EQ(q->maximum(), 90);  // a page of 10 ends at 99
  EXPECT_EQ(q->pageStep(), 10);
  EXPECT_EQ(q->value(), 5);
  EXPECT_EQ(q->size(), QSize(17, 121));

  sb->OnScroll = [&](TScrollBar*, TScrollCode code, int& pos) {
    seen.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos));
    if (code == scPageDown) pos = 50;  // the handler decides
  };
  seen.clear();
  q->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  q->triggerAction(QAbstractSlider::SliderPageStepAdd);
  q->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(seen, (std::vector<std::string>{"scroll 1 6", "change 6", "scroll 3 16", "change 50", "scroll 7 90",
                                            "change 90"}));
  EXPECT_EQ(q->value(), 90);
  EXPECT_EQ(sb->Position(), 90);
}

TEST_F(StdCtrlsTest, ProgressBarToleratesMinAboveMaxWhileAStreamSetsThem) {
  TForm form(nullptr);
  auto* pb = new TProgressBar(&form);
  pb->SetParent(&form);
  pb->SetMin(200);  // before Max, as a stream applies them
  EXPECT_EQ(pb->Min(), 200);
  pb->SetMax(300);
  pb->SetPosition(250);
  pb->SetPosition(400);
  EXPECT_EQ(pb->Position(), 300);
  pb->SetHint("Загрузка"_w);
  pb->SetShowHint(true);
  pb->SetCursor(crHourGlass);
  EXPECT_EQ(pb->Cursor(), crHourGlass);
  form.Show();
  QProgressBar* q = TheOne<QProgressBar>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->minimum(), 200);
  EXPECT_EQ(q->maximum(), 300);
  EXPECT_EQ(q->value(), 300);
  EXPECT_EQ(q->toolTip(), QString::fromUtf8("Загрузка"));
  EXPECT_EQ(q->parentWidget()->cursor().shape(), Qt::WaitCursor);
}

}  // namespace
