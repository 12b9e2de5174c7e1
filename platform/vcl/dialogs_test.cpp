// The font dialog: Qt's own dialog, started from the font, handing back the
// chosen face, size and style and keeping the colour; cancelled, nothing changes.
// Qt's own dialogs and boxes speak Russian.
#include "platform/vcl/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <set>

#include "platform/vcl/vcltest.h"

namespace {

class FontDialogTest : public VclTest {
 protected:
  // Answers the dialog that the next Execute shows, from inside its loop.
  static void Answer(std::function<void(QFontDialog&)> answer) {
    QTimer::singleShot(0, [answer] {
      auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      if (!d) {
        ADD_FAILURE() << "no font dialog";
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
        return;
      }
      answer(*d);
    });
  }
  static TFont Start() {
    TFont f;
    f.SetName("Liberation Serif");
    f.SetSize(12);
    f.SetStyle(fsItalic);
    f.SetColor(clRed);
    return f;
  }
};

TEST_F(FontDialogTest, ConfirmedTheChosenFontComesBackWithItsColour) {
  TForm owner(nullptr);
  owner.Show();
  TFontDialog d;
  d.Font.Assign(Start());
  QFont seen;
  bool nonNative = false, overOwner = false;
  Answer([&](QFontDialog& dlg) {
    seen = dlg.currentFont();
    nonNative = dlg.testOption(QFontDialog::DontUseNativeDialog);
    overOwner = dlg.parentWidget() != nullptr;
    QFont chosen("Liberation Mono");
    chosen.setStyleName("Bold");  // the style as the dialog's list names it
    chosen.setPointSize(14);
    chosen.setBold(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    dlg.setCurrentFont(chosen);
    dlg.accept();
  });
  ASSERT_TRUE(d.Execute(owner.Handle()));
  EXPECT_TRUE(nonNative);
  EXPECT_TRUE(overOwner);
  EXPECT_EQ(seen.family().toStdString(), "Liberation Serif");
  EXPECT_EQ(seen.pointSize(), 12);
  EXPECT_TRUE(seen.italic());
  EXPECT_EQ(d.Font.Name(), "Liberation Mono");
  EXPECT_EQ(d.Font.Size(), 14);
  EXPECT_EQ(d.Font.Style(), fsBold | fsUnderline | fsStrikeOut);
  EXPECT_EQ(d.Font.Color(), clRed);
}

// The dialog opens on the font's own style, whatever language its texts speak.
TEST_F(FontDialogTest, OpensOnTheStartFontsStyle) {
  for (const int style : {0, 1, 2, 3}) {  // none, bold, italic, both
    TFontDialog d;
    d.Font.SetName("Liberation Serif");
    d.Font.SetSize(12);
    d.Font.SetStyle(static_cast<TFontStyles>(style));
    QFont seen;
    Answer([&](QFontDialog& dlg) {
      seen = dlg.currentFont();
      dlg.reject();
    });
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(seen.bold(), (style & fsBold) != 0) << style;
    EXPECT_EQ(seen.italic(), (style & fsItalic) != 0) << style;
  }
}

TEST_F(FontDialogTest, CancelledTheFontStays) {
  TFontDialog d;
  d.Font.Assign(Start());
  Answer([](QFontDialog& dlg) {
    dlg.setCurrentFont(QFont("Liberation Mono", 20));
    dlg.reject();
  });
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(d.Font.Name(), "Liberation Serif");
  EXPECT_EQ(d.Font.Size(), 12);
  EXPECT_EQ(d.Font.Style(), fsItalic);
}

class QtOwnTexts : public VclTest {};

// The save dialog's window as the user sees it: its caption, labels and
// buttons in Russian, none left in English.
TEST_F(QtOwnTexts, SaveDialogSpeaksRussian) {
  std::string title;
  std::set<std::string> texts;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no file dialog";
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    title = d->windowTitle().toStdString();
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->isVisible()) texts.insert(l->text().toStdString());
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->isVisible()) texts.insert(b->text().toStdString());
    d->reject();
  });
  TSaveDialog dlg;
  dlg.Filter = "DBase files (*.dbf)|*.dbf";
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(title, "Сохранить как");
  EXPECT_EQ(texts, (std::set<std::string>{"Перейти к:", "&Имя файла:", "Типы файлов:", "&Сохранить", "Отмена"}));
}

// Qt's own boxes (the file dialog's among them) name their standard buttons
// through Qt's translation.
TEST_F(QtOwnTexts, StandardButtonsOfABoxSpeakRussian) {
  QMessageBox box;
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } cases[] = {{QMessageBox::Yes, "&Да"},         {QMessageBox::No, "&Нет"},
               {QMessageBox::Cancel, "Отмена"},   {QMessageBox::Save, "Сохранить"},
               {QMessageBox::Close, "Закрыть"},   {QMessageBox::Open, "Открыть"}};
  for (const auto& c : cases) box.addButton(c.button);
  for (const auto& c : cases) EXPECT_EQ(box.button(c.button)->text().toStdString(), c.text);
}

}  // namespace
