// The wrapped scroll bar and progress bar: values as set, what Qt shows, and
// user scrolling through OnScroll.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/vcltest.h"

namespace {

class StdCtrlsTest : public VclTest {};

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

// A design stream may give a bar's ends any integers: the last page start is
// reckoned without overflow and stays within the range.
TEST_F(StdCtrlsTest, ScrollBarTakesAnyEnds) {
  const struct Case {
    int min, max, page, last;
  } cases[] = {{INT32_MIN, INT32_MIN, 0, INT32_MIN},
               {INT32_MIN, INT32_MAX, INT32_MAX, 1},
               {INT32_MIN, INT32_MAX, 0, INT32_MAX},
               {0, INT32_MIN, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    TForm form(nullptr);
    auto* sb = new TScrollBar(&form);
    sb->SetParent(&form);
    sb->SetPageSize(c.page);
    sb->SetParams(c.min, c.min, c.max);
    QScrollBar* q = TheOne<QScrollBar>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->minimum(), c.min);
    EXPECT_EQ(q->maximum(), c.last);
  }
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

// An edit that logs what reaches it and may refuse a paste.
struct LoggingEdit : TEdit {
  using TEdit::TEdit;
  std::vector<std::string>* log = nullptr;
  bool refusePaste = false;
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_PASTE) {
      log->push_back("paste over " + Text());
      if (refusePaste) return;
    }
    TEdit::WndProc(m);
  }
  void KeyDown(std::uint16_t& key, TShiftState shift) override {
    log->push_back("down " + std::to_string(key));
    if (key == 'Q') key = 0;  // swallowed: never typed
    TEdit::KeyDown(key, shift);
  }
  void KeyPress(char& ch) override {
    if (ch == 'w') ch = 'v';  // typed as another letter
    TEdit::KeyPress(ch);
  }
};

TEST_F(StdCtrlsTest, EditTakesKeysThroughItsHandlersAndPasteThroughWndProc) {
  TForm form(nullptr);
  auto* e = OnForm<LoggingEdit>(form);
  std::vector<std::string> log;
  e->log = &log;
  e->OnChange = [&](TControl* c) { log.push_back("change " + static_cast<TEdit*>(c)->Text()); };
  e->SetText("ab");  // code raises the change at once
  EXPECT_EQ(log, (std::vector<std::string>{"change ab"}));
  EXPECT_FALSE(e->Modified);
  log.clear();
  ASSERT_TRUE(e->SetFocus());
  e->SetSelStart(2);
  for (std::uint16_t vk : {std::uint16_t('Q'), std::uint16_t('W'), std::uint16_t('X')}) SimulateKey(e->Handle(), vk);
  EXPECT_EQ(e->Text(), "abvx");
  EXPECT_TRUE(e->Modified);
  EXPECT_EQ(log, (std::vector<std::string>{"down 81", "down 87", "change abv", "down 88", "change abvx"}));
  EXPECT_EQ(TheOne<QLineEdit>()->text(), QStringLiteral("abvx"));

  QGuiApplication::clipboard()->setText(QString::fromUtf8("Щ"));
  log.clear();
  e->refusePaste = true;
  SimulateKey(e->Handle(), 'V', ssCtrl);
  EXPECT_EQ(e->Text(), "abvx");
  e->refusePaste = false;
  SimulateKey(e->Handle(), 'V', ssCtrl);
  EXPECT_EQ(e->Text(), "abvx" + "Щ"_w);
  EXPECT_EQ(log, (std::vector<std::string>{"down 86", "paste over abvx", "down 86", "paste over abvx",
                                           "change abvx" + "Щ"_w}));
}

// An edit entered from another control of its form (by code, by Tab, as the
// window's first control) selects its text, so a letter typed replaces it; one
// given the keys again after a box, one with AutoSelect off, a memo and one
// clicked into keep what they hold and take the letter at the caret.
TEST_F(StdCtrlsTest, AnEditEnteredSelectsItsTextSoWhatIsTypedReplacesIt) {
  TForm form(nullptr);
  auto* first = OnForm<TEdit>(form, 100, 24);
  auto* second = new TEdit(&form);
  second->SetParent(&form);
  second->SetBounds(10, 40, 100, 24);
  auto* keeps = new TEdit(&form);
  keeps->SetParent(&form);
  keeps->SetBounds(10, 70, 100, 24);
  keeps->AutoSelect = false;
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(10, 100, 100, 60);
  for (TCustomEdit* e : std::initializer_list<TCustomEdit*>{first, second, keeps, memo}) e->SetText("one");
  const auto type = [](TCustomEdit* e) {
    Application->ProcessMessages();
    EXPECT_TRUE(SimulateKey(e->Handle(), 'Q'));
    return e->Text();
  };
  ASSERT_TRUE(form.SetFocus());  // the window's first control
  EXPECT_EQ(type(first), "q");
  ASSERT_TRUE(SimulateKey(first->Handle(), VK_TAB));
  EXPECT_EQ(type(second), "q");
  ASSERT_TRUE(second->SetFocus());  // the keys back after a box: the caret stays after the q
  EXPECT_EQ(type(second), "qq");
  ASSERT_TRUE(SimulateKey(second->Handle(), VK_TAB));
  EXPECT_EQ(type(keeps), "qone");  // the caret where the text was set: its start
  ASSERT_TRUE(memo->SetFocus());
  EXPECT_NE(type(memo), "q");
  first->SetText("one");
  ASSERT_TRUE(SimulateClick(first, 90, 12, 90, 12));
  EXPECT_EQ(type(first), "oneq");
}

// The Qt widget inside a wrapped control writes with that control's font: the
// one taken from the parent at first, then one set by hand.
TEST_F(StdCtrlsTest, WrappedWidgetsWriteWithTheControlsFont) {
  TForm form(nullptr);
  form.Font().SetName("Courier New");
  form.Font().SetSize(16);
  const QString mono = QString::fromStdString(form.Font().FaceName());
  {
    std::unique_ptr<TComboBox> cb(OnForm<TComboBox>(form));
    EXPECT_EQ(TheOne<QComboBox>()->font().pixelSize(), form.Font().PixelSize());
    EXPECT_EQ(TheOne<QComboBox>()->font().family(), mono);
  }
  auto* e = OnForm<TEdit>(form);
  EXPECT_EQ(TheOne<QLineEdit>()->font().pixelSize(), form.Font().PixelSize());
  EXPECT_EQ(TheOne<QLineEdit>()->font().family(), mono);
  e->Font().SetName("Arial");
  e->Font().SetStyle(fsBold);
  EXPECT_EQ(TheOne<QLineEdit>()->font().family(), QString::fromStdString(e->Font().FaceName()));
  EXPECT_NE(TheOne<QLineEdit>()->font().family(), mono);
  EXPECT_TRUE(TheOne<QLineEdit>()->font().bold());
}

// Pixels of a widget's picture in exactly this colour.
int PixelsOf(QWidget* w, QRgb colour) {
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) n += (shot.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
  return n;
}

// The Qt widget inside a wrapped control writes in the control's font colour,
// the design's (a blue indicator shows blue), whatever role its text takes
// (window text, text, button text); a disabled one writes grey.
TEST_F(StdCtrlsTest, WrappedWidgetsWriteInTheFontsColour) {
  constexpr TColor kBlue = 16711680;  // as the designs give it: blue, low byte red
  const QRgb blue = qRgb(0, 0, 255);
  TForm form(nullptr);
  form.Font().SetSize(20);
  form.Font().SetStyle(fsBold);
  auto check = [&](TWinControl* c, QWidget* q, const char* kind) {
    EXPECT_EQ(PixelsOf(q, blue), 0) << kind << ": blue before its font is";
    c->Font().SetColor(kBlue);
    EXPECT_GT(PixelsOf(q, blue), 0) << kind;
    c->SetEnabled(false);
    EXPECT_EQ(PixelsOf(q, blue), 0) << kind << ", disabled";
    delete c;
  };
  {
    auto* e = OnForm<TEdit>(form, 200, 40);
    e->SetText("WWW");
    check(e, TheOne<QLineEdit>(), "edit");
  }
  {
    auto* m = OnForm<TMemo>(form, 200, 80);
    m->SetText("WWW");
    check(m, TheOne<QPlainTextEdit>(), "memo");
  }
  {
    auto* cb = OnForm<TComboBox>(form, 200, 40);
    cb->SetText("WWW");
    check(cb, TheOne<QComboBox>(), "combo box");
  }
  {
    // A list-only combo writes its choice as a button writes its caption.
    auto* cb = OnForm<TComboBox>(form, 200, 40);
    cb->SetStyle(csDropDownList);
    cb->AddItem("WWW");
    cb->SetItemIndex(0);
    check(cb, TheOne<QComboBox>(), "list-only combo box");
  }
  {
    auto* l = OnForm<TCheckListBox>(form, 200, 80);
    l->AddItem("WWW");
    check(l, TheOne<QListWidget>(), "list");
  }
}

// A text longer than its edit, set by the program (a read-only address
// among them), shows from its start: the caret before its first character
// and at the edit's left side.
TEST_F(StdCtrlsTest, AnEditShowsALongTextFromItsStart) {
  TForm form(nullptr);
  auto* e = OnForm<TEdit>(form, 80, 24);
  e->SetReadOnly(true);
  QLineEdit* q = TheOne<QLineEdit>();
  for (const std::string& text : {std::string(200, 'W'), "Самара, ул. Лесная, 5"_w + std::string(100, '.')}) {
    e->SetText(text);
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_LT(q->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), q->width() / 4);
  }
}

TEST_F(StdCtrlsTest, EditFoldsCaseCutsAtMaxLengthAndMasksDates) {
  TForm form(nullptr);
  auto* e = OnForm<TEdit>(form);
  e->SetCharCase(ecUpperCase);
  e->SetMaxLength(6);
  e->SetText("ёлка tree"_w);
  EXPECT_EQ(e->Text(), "ЁЛКА T"_w);
  e->SetCharCase(ecLowerCase);
  EXPECT_EQ(e->Text(), "ёлка t"_w);

  auto* d = new TMaskEdit(&form);
  d->SetParent(&form);
  d->SetEditMask("cc\\.cc\\.cc;1; ");
  EXPECT_EQ(d->Text(), "  .  .  ");  // literals kept, places blank
  ASSERT_TRUE(d->SetFocus());
  d->SetSelStart(0);
  for (char c : std::string("310499")) SimulateKey(d->Handle(), static_cast<std::uint16_t>(c));
  EXPECT_EQ(d->Text(), "31.04.99");  // the literals are stepped over
  d->SetText("1.2.3");
  d->SetEditMask("cc\\.cc\\.cccc;1; ");
  EXPECT_EQ(d->EditMask(), "cc\\.cc\\.cccc;1; ");
  d->SetText("01.02.2024");
  EXPECT_EQ(d->Text(), "01.02.2024");
}

TEST_F(StdCtrlsTest, MemoKeepsCrLfLinesAndEnterGoesToTheDefaultButtonOnlyWhenUnwanted) {
  TForm form(nullptr);
  auto* m = OnForm<TMemo>(form);
  auto* ok = new TButton(&form);
  ok->SetParent(&form);
  ok->SetBounds(200, 150, 75, 25);
  ok->Default = true;
  int clicks = 0;
  ok->OnClick = [&](TControl*) { ++clicks; };
  m->SetLines({"один"_w, "два"_w});
  EXPECT_EQ(m->Text(), "один\r\nдва"_w);
  EXPECT_EQ(TheOne<QPlainTextEdit>()->toPlainText(), QString::fromUtf8("один\nдва"));
  ASSERT_TRUE(m->SetFocus());
  SimulateKey(m->Handle(), VK_RETURN);  // a new line
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(m->Lines().size(), 3u);
  m->WantReturns = false;
  SimulateKey(m->Handle(), VK_RETURN);  // the default button's
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(m->Lines().size(), 3u);
  m->SetLines({"x"});
  EXPECT_EQ(m->Lines(), std::vector<std::string>{"x"});
}

TEST_F(StdCtrlsTest, ComboBoxReportsTheUsersChoiceButNotCodes) {
  TForm form(nullptr);
  auto* cb = OnForm<TComboBox>(form);
  cb->SetStyle(csDropDownList);
  cb->SetItems({"Иванов"_w, "Петров"_w});
  std::vector<std::string> log;
  cb->OnClick = [&](TControl*) { log.push_back("click"); };
  cb->OnChange = [&](TControl* c) { log.push_back("change " + static_cast<TComboBox*>(c)->Text()); };
  cb->SetItemIndex(1);
  EXPECT_EQ(cb->Text(), "Петров"_w);
  EXPECT_TRUE(log.empty());
  QComboBox* q = TheOne<QComboBox>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->currentIndex(), 1);
  EXPECT_FALSE(q->isEditable());
  emit q->activated(0);  // as the user's pick from the list
  EXPECT_EQ(cb->ItemIndex(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"click", "change " + "Иванов"_w}));
  log.clear();
  cb->OnSelect = [&](TControl*) { log.push_back("select"); };
  emit q->activated(1);
  EXPECT_EQ(log, (std::vector<std::string>{"click", "select"}));

  cb->SetStyle(csDropDown);
  ASSERT_TRUE(q->isEditable());
  log.clear();
  q->lineEdit()->setText(QString::fromUtf8("Сидоров"));  // typed
  EXPECT_EQ(cb->Text(), "Сидоров"_w);
  EXPECT_EQ(cb->ItemIndex(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"change " + "Сидоров"_w}));
}

// A character 1251 lacks, typed or pasted into an edit: the widget shows at
// once the text its control holds (the look-alike, or nothing), the caret
// stays where the user left it, and one box names what changed.
class TypedFitTest : public StdCtrlsTest {
 protected:
  void SetUp() override {
    StdCtrlsTest::SetUp();
    SetMesBoxProvider(boxes_);
  }
  void TearDown() override {
    SetMesBoxProvider(nullptr);
    StdCtrlsTest::TearDown();
  }
  // The texts of the boxes shown since the last call, and the caption of each.
  std::vector<std::string> Told() {
    std::vector<std::string> t;
    for (const auto& b : boxes_->Boxes()) {
      EXPECT_EQ(b.caption, "Ввод текста"_w);
      t.push_back(b.text);
    }
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
    return t;
  }
  static std::vector<std::string> Notice(const char* lines) {
    return {"В кодировке 1251 нет этих символов.\r\n"_w + cp1251::Utf8To1251(lines)};
  }

  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
};

TEST_F(TypedFitTest, AnEditShowsWhatItHolds) {
  TForm form(nullptr);
  auto* e = OnForm<TEdit>(form);
  QLineEdit* q = TheOne<QLineEdit>();
  ASSERT_TRUE(SimulateTyping(e->Handle(), "≈"));
  EXPECT_EQ(e->Text(), "~");
  EXPECT_EQ(q->text(), QStringLiteral("~"));
  EXPECT_TRUE(e->Modified);
  EXPECT_EQ(Told(), Notice("Заменены похожими: U+2248 на \"~\""));

  // In the middle of the text the caret goes on after the look-alike.
  e->SetText("ab");
  e->SetSelStart(1);
  SimulateTyping(e->Handle(), "→");
  SimulateTyping(e->Handle(), "ő");
  EXPECT_EQ(e->Text(), "a->ob");
  EXPECT_EQ(q->text(), QStringLiteral("a->ob"));
  EXPECT_EQ(e->SelStart(), 4);
  EXPECT_EQ(Told().size(), 2u);

  // A character with no look-alike goes; a paste is told in one box.
  e->SetText("");
  SimulateTyping(e->Handle(), "🙂");
  EXPECT_EQ(e->Text(), "");
  EXPECT_EQ(q->text(), QString());
  EXPECT_EQ(Told(), Notice("Убраны из текста: U+1F642"));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("ā🙂Ж"));
  ASSERT_TRUE(e->SetFocus());
  SimulateKey(e->Handle(), 'V', ssCtrl);
  EXPECT_EQ(e->Text(), "aЖ"_w);
  EXPECT_EQ(q->text(), QString::fromUtf8("aЖ"));
  EXPECT_EQ(Told(), Notice("Заменены похожими: U+0101 на \"a\"\r\nУбраны из текста: U+1F642"));

  // A password takes no look-alikes: what 1251 lacks only goes.
  e->SetPasswordChar('*');
  e->SetText("");
  SimulateTyping(e->Handle(), "x≈");
  EXPECT_EQ(e->Text(), "x");
  EXPECT_EQ(q->text(), QStringLiteral("x"));
  // The box names no character of a password.
  EXPECT_EQ(Told(), Notice("Они убраны из пароля."));
}

// Text dropped on an edit or a memo is fitted as typed text is.
TEST_F(TypedFitTest, DroppedTextIsFittedAsTypedText) {
  TForm form(nullptr);
  auto* e = OnForm<TEdit>(form);
  auto* m = new TMemo(&form);
  m->SetParent(&form);
  m->SetBounds(10, 60, 200, 80);
  const std::vector<QWidget*> targets = {TheOne<QLineEdit>(), TheOne<QPlainTextEdit>()->viewport()};
  for (QWidget* target : targets) {
    QMimeData data;
    data.setText(QString::fromUtf8("a≈"));
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  EXPECT_EQ(e->Text(), "a~");
  EXPECT_EQ(m->Text(), "a~");
  EXPECT_EQ(Told(), std::vector<std::string>(2, Notice("Заменены похожими: U+2248 на \"~\"")[0]));
}

// A key's character as KeyPress sees it: the look-alike when that is one
// character, else none; never a "?" the user did not type.
struct KeyPressLog : TEdit {
  using TEdit::TEdit;
  std::string seen;
  void KeyPress(char& ch) override {
    seen += ch;
    TEdit::KeyPress(ch);
  }
};

TEST_F(TypedFitTest, KeyPressSeesTheCharacterTheEditWillHold) {
  TForm form(nullptr);
  auto* e = OnForm<KeyPressLog>(form);
  SimulateTyping(e->Handle(), "≈→🙂a?");
  EXPECT_EQ(e->seen, "~a?");
  EXPECT_EQ(e->Text(), "~->a?");
}

TEST_F(TypedFitTest, AMemoShowsWhatItHolds) {
  TForm form(nullptr);
  auto* m = OnForm<TMemo>(form);
  QPlainTextEdit* q = TheOne<QPlainTextEdit>();
  ASSERT_TRUE(SimulateTyping(m->Handle(), "≈"));
  EXPECT_EQ(m->Text(), "~");
  EXPECT_EQ(q->toPlainText(), QStringLiteral("~"));
  EXPECT_EQ(Told(), Notice("Заменены похожими: U+2248 на \"~\""));
  // Lines keep their breaks, the caret its place.
  m->SetLines({"ab", "cd"});
  ASSERT_TRUE(m->SetFocus());
  m->SetSelStart(4);
  SimulateTyping(m->Handle(), "→🙂");
  SimulateTyping(m->Handle(), "x");
  EXPECT_EQ(m->Text(), "ab\r\nc->xd");
  EXPECT_EQ(q->toPlainText(), QStringLiteral("ab\nc->xd"));
  EXPECT_EQ(Told().size(), 2u);
}

TEST_F(TypedFitTest, AComboBoxsEditShowsWhatItHolds) {
  TForm form(nullptr);
  auto* cb = OnForm<TComboBox>(form);
  cb->SetStyle(csDropDown);
  QComboBox* q = TheOne<QComboBox>();
  ASSERT_TRUE(SimulateTyping(cb->Handle(), "≈"));
  EXPECT_EQ(cb->Text(), "~");
  EXPECT_EQ(q->currentText(), QStringLiteral("~"));
  EXPECT_EQ(Told(), Notice("Заменены похожими: U+2248 на \"~\""));
}

// A check box that logs the state message as it arrives and may refuse toggles.
struct LoggingCheck : TCheckBox {
  using TCheckBox::TCheckBox;
  std::vector<std::string>* log = nullptr;
  bool readOnly = false;
  void WndProc(TMessage& m) override {
    if (m.Msg == BM_SETCHECK)
      log->push_back("241 " + std::to_string(m.WParam) + " over " + std::to_string(State()));
    TCheckBox::WndProc(m);
  }
  void Toggle() override {
    if (!readOnly) TCheckBox::Toggle();
  }
  // Handlers that swallow the mouse: the box must still toggle.
  void MouseDown(TMouseButton, TShiftState, int, int) override {}
  void MouseUp(TMouseButton, TShiftState, int, int) override {}
};

TEST_F(StdCtrlsTest, CheckBoxSeesEveryStateChangeBeforeItAppliesAndDrawsItsTick) {
  TForm form(nullptr);
  auto* b = OnForm<LoggingCheck>(form, 120, 17);
  std::vector<std::string> log;
  b->log = &log;
  b->OnClick = [&](TControl*) { log.push_back("click"); };
  b->SetCaption("Архив"_w);
  b->AllowGrayed = true;
  SimulateClick(b, 5, 8, 5, 8);
  SimulateClick(b, 5, 8, 5, 8);
  SimulateKey(b->Handle(), VK_SPACE);
  EXPECT_EQ(b->State(), cbUnchecked);
  EXPECT_EQ(log, (std::vector<std::string>{"241 2 over 0", "click", "241 1 over 2", "click", "241 0 over 1", "click"}));
  log.clear();
  b->readOnly = true;
  SimulateClick(b, 5, 8, 5, 8);
  EXPECT_TRUE(log.empty());
  b->ClicksDisabled = true;
  b->SetChecked(true);  // by code: the message, no click
  EXPECT_EQ(log, (std::vector<std::string>{"241 1 over 0"}));

  const QImage img = Grab(form);
  const int y0 = 10 + (17 - kCheckMarkSize) / 2;
  EXPECT_EQ(img.pixel(10 + 6, y0 + 7), qRgb(0, 0, 0));        // the tick
  EXPECT_EQ(img.pixel(10 + 9, y0 + 9), qRgb(255, 255, 255));  // the square's inside
  EXPECT_EQ(img.pixel(10, y0), qRgb(0xA0, 0xA0, 0xA0));       // its sunken edge
}

TEST_F(StdCtrlsTest, CheckListBoxTogglesOnItsSquareAndCallsClickCheck) {
  TForm form(nullptr);
  auto* l = OnForm<TCheckListBox>(form, 150, 100);
  l->SetItems({"a", "b", "c"});
  l->SetItemEnabled(2, false);
  l->AllowGrayed = true;
  std::vector<std::string> log;
  l->OnClickCheck = [&](TControl* c) {
    auto* box = static_cast<TCheckListBox*>(c);
    log.push_back(std::to_string(box->State(0)) + std::to_string(box->State(1)) + std::to_string(box->State(2)));
  };
  QListWidget* q = TheOne<QListWidget>();
  ASSERT_NE(q, nullptr);
  auto centre = [&](int row) { return q->viewport()->mapTo(q->parentWidget(), q->visualItemRect(q->item(row)).center()); };
  auto square = [&](int row) {
    const QRect r = q->visualItemRect(q->item(row));
    return q->viewport()->mapTo(q->parentWidget(), QPoint(r.left() + 8, r.center().y()));
  };
  SimulateClick(l, square(0).x(), square(0).y(), square(0).x(), square(0).y());
  SimulateClick(l, square(0).x(), square(0).y(), square(0).x(), square(0).y());
  SimulateClick(l, centre(1).x(), centre(1).y(), centre(1).x(), centre(1).y());  // the text: no toggle
  SimulateClick(l, square(2).x(), square(2).y(), square(2).x(), square(2).y());  // disabled
  EXPECT_EQ(log, (std::vector<std::string>{"200", "100"}));
  EXPECT_EQ(l->ItemIndex(), 1);
  SimulateKey(l->Handle(), VK_SPACE);
  EXPECT_EQ(log.back(), "120");
  EXPECT_EQ(q->item(1)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(q->frameShape(), QFrame::StyledPanel);
  l->SetBorderStyle(bsNone);
  EXPECT_EQ(q->frameShape(), QFrame::NoFrame);
}

TEST_F(StdCtrlsTest, StaticTextSizesToItsCaptionAndAlignsIt) {
  TForm form(nullptr);
  auto* t = OnForm<TStaticText>(form);
  t->Font().SetQuality(fqNonAntialiased);
  t->SetCaption("WWW");
  const int w = t->Canvas().TextWidth("WWW"), h = t->Canvas().TextHeight("WWW");
  EXPECT_EQ(t->Width(), w);
  EXPECT_EQ(t->Height(), h);
  t->SetBorderStyle(sbsSunken);
  EXPECT_EQ(t->Width(), w + 4);
  t->SetBorderStyle(sbsNone);
  t->SetAutoSize(false);
  t->SetBounds(10, 10, w + 60, h);
  t->SetColor(clWhite);
  auto darkIn = [&](int x0, int x1) {
    const QImage img = Grab(form);
    int dark = 0;
    for (int y = 10; y < 10 + h; ++y)
      for (int x = 10 + x0; x < 10 + x1; ++x) dark += qGray(img.pixel(x, y)) < 96;
    return dark;
  };
  EXPECT_GT(darkIn(0, w), 0);
  EXPECT_EQ(darkIn(w + 5, w + 60), 0);
  t->SetAlignment(taRightJustify);
  EXPECT_EQ(darkIn(0, 55), 0);
  EXPECT_GT(darkIn(60, w + 60), 0);
}

}  // namespace
