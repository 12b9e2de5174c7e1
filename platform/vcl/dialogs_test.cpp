// The font dialog: Qt's own dialog, started from the font, handing back the
// chosen face, size and style and keeping the colour; cancelled, nothing changes.
#include "platform/vcl/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDialog>
#include <QTimer>

#include <functional>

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

}  // namespace
