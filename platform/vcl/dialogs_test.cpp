// The font dialog: Qt's own dialog, started from the font, handing back the
// chosen face, size and style and keeping the colour; cancelled, nothing changes.
// A file or face name that 1251 cannot hold is refused in the dialog, never
// handed back changed. Qt's own dialogs and boxes speak Russian.
#include "platform/vcl/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "platform/vcl/testing/vcltest.h"

namespace {

// Answers the dialog of kind D that the next Execute shows, from inside its loop.
template <class D>
void Answer(std::function<void(D&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no " << D::staticMetaObject.className();
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    answer(*d);
  });
}

class FontDialogTest : public VclTest {
 protected:
  static void Answer(std::function<void(QFontDialog&)> answer) { ::Answer<QFontDialog>(std::move(answer)); }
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

// A pick whose name 1251 cannot hold: the dialog shows one box naming the
// characters and stays open; what the caller gets is only ever a later pick.
class PickedNameTest : public VclTest {
 protected:
  void SetUp() override {
    VclTest::SetUp();
    SetMesBoxProvider(boxes_);
  }
  void TearDown() override {
    SimulateSavePicks({});
    SetMesBoxProvider(nullptr);
    VclTest::TearDown();
  }
  // Each box shown: its caption, then its text, in UTF-8.
  std::vector<std::string> Told() const {
    std::vector<std::string> t;
    for (const auto& b : boxes_->Boxes())
      t.push_back(cp1251::Cp1251ToUtf8(b.caption) + ": " + cp1251::Cp1251ToUtf8(b.text));
    return t;
  }
  std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
};

TEST_F(PickedNameTest, AFileNameThatDoesNotFitIsRefusedInTheDialog) {
  const struct {
    const char* name;  // under the scratch folder
    const char* chars;
  } cases[] = {
      {"≈", "U+2248"},
      {"отчёт≈.xlsx", "U+2248"},
      {"naïve→.dbf", "U+00EF U+2192"},  // ï is Latin; 1251 has only the Cyrillic ї
      {"🙂.dbf", "U+1F642"},
      {"ő.dbf", "U+0151"},  // a Latin letter with a mark 1251 lacks
      {"≈→/a.dbf", "U+2248 U+2192"},  // a folder on the path
      {"a\xff.dbf", "U+FFFD"},         // a name on disk that is not UTF-8 reaches Qt so
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_ = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes_);
    std::filesystem::create_directories(std::filesystem::path(P(c.name)).parent_path());
    SimulateSavePicks({P(c.name), P("отчёт її.xlsx")});  // 1251 holds ё and ї
    TSaveDialog dlg;
    dlg.Filter = "Excel (*.xlsx)|*.xlsx";
    dlg.DefaultExt = "xlsx";
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, cp1251::Utf8To1251(P("отчёт її.xlsx")));
    EXPECT_EQ(Told(), std::vector<std::string>{"Выбор файла: В кодировке 1251 нет этих символов.\r\n"
                                               "В выбранном имени: " + std::string(c.chars) +
                                               "\r\nВыберите другое имя файла или папки."});
  }
}

TEST_F(PickedNameTest, ARefusedFileNameThenCancelledGivesNoName) {
  SimulateSavePicks({P("≈.dbf"), ""});
  TSaveDialog dlg;
  dlg.FileName = "old.dbf";
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "old.dbf");
  EXPECT_EQ(Told().size(), 1u);
}

// With the application's own boxes: the box comes over the dialog, and once
// answered the dialog is there for the next pick.
TEST_F(QtOwnTexts, TheRefusalBoxComesOverTheSaveDialog) {
  std::string box;
  bool overDialog = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!b) return;
    watch.stop();
    box = (b->windowTitle() + ": " + b->text()).toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
      overDialog = overDialog || (qobject_cast<QFileDialog*>(w) && w->isVisible());
    b->buttons().first()->click();  // its one button, OK
  });
  watch.start();
  SimulateSavePicks({P("≈.dbf"), P("a.dbf")});
  TSaveDialog dlg;
  ASSERT_TRUE(dlg.Execute());
  SimulateSavePicks({});
  EXPECT_EQ(dlg.FileName, P("a.dbf"));
  EXPECT_TRUE(overDialog);
  EXPECT_EQ(box, "Выбор файла: В кодировке 1251 нет этих символов.\nВ выбранном имени: U+2248\n"
                 "Выберите другое имя файла или папки.");
}

// A box asked for without a caption takes the application's title (an empty
// title would show the program's file name); one with a caption keeps it.
TEST_F(QtOwnTexts, ABoxWithoutACaptionIsTitledWithTheApplicationsTitle) {
  Application->Title = "Склад"_w;
  const struct Case {
    const char* caption;
    const char* title;
  } cases[] = {{"", "Склад"}, {"Вопрос", "Вопрос"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    QString title;
    Answer<QMessageBox>([&](QMessageBox& b) {
      title = b.windowTitle();
      b.buttons().first()->click();
    });
    EXPECT_EQ(Application->MessageBox(0, "x", cp1251::Utf8To1251(c.caption), MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(title.toStdString(), c.title);
  }
}

// No face installed here has a name 1251 lacks: the dialog's sample, whose font
// is the one the dialog hands back, stands in for one.
TEST_F(PickedNameTest, AFaceNameThatDoesNotFitIsRefusedInTheDialog) {
  bool stayed = false;
  Answer<QFontDialog>([&](QFontDialog& d) {
    auto* sample = d.findChild<QLineEdit*>("qt_fontDialog_sampleEdit");
    if (!sample) {
      ADD_FAILURE() << "no sample";
      d.reject();
      return;
    }
    const QFont fitting = d.currentFont();
    QFont odd = fitting;
    odd.setFamily(QString::fromUtf8("Шрифт≈"));
    sample->setFont(odd);
    d.accept();
    stayed = d.isVisible();
    sample->setFont(fitting);
    d.accept();
    if (d.isVisible()) {
      ADD_FAILURE() << "a face 1251 holds was refused";
      d.reject();
    }
  });
  TFontDialog f;
  f.Font.SetName("Liberation Serif");
  ASSERT_TRUE(f.Execute());
  EXPECT_TRUE(stayed);
  EXPECT_EQ(f.Font.Name(), "Liberation Serif");
  EXPECT_EQ(Told(), std::vector<std::string>{"Выбор шрифта: В кодировке 1251 нет этих символов.\r\n"
                                             "В выбранном имени: U+2248\r\nВыберите другой шрифт."});
}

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

// Qt's file dialog keeps its list's columns in the user's settings and lays
// the next dialog out by them: these are the widths Qt itself gives the
// columns for English texts, as a dialog of an earlier build left them.
void SaveQtsNarrowColumns() {
  QStandardItemModel columns(0, 4);
  QHeaderView header(Qt::Horizontal);
  header.setModel(&columns);
  const int widths[] = {206, 53, 53, 90};
  for (int c = 0; c < 4; ++c) header.resizeSection(c, widths[c]);
  QSettings(QSettings::UserScope, "QtProject").setValue("FileDialog/treeViewHeader", header.saveState());
}

void ForgetSavedColumns() { QSettings(QSettings::UserScope, "QtProject").remove("FileDialog"); }

// The save dialog's file list in its detail view, as the user reads it: the
// kind of a folder, sizes and dates in Russian, whatever the system's locale
// (Qt writes sizes and dates by the system's, and its translation has no
// Russian kind of a folder); the kinds and dates whole, never cut beside
// empty room ("Документ Xbase", the kind of a .dbf, is the widest), on each
// screen, whether or not an earlier dialog left its columns in the settings.
TEST_F(QtOwnTexts, TheSaveDialogsFileListSpeaksRussian) {
  const struct {
    const char* name;
    int size;
    const char* shown;
  } files[] = {{"a1", 1, "1 байт"},   {"a3", 3, "3 байта"},     {"a12", 12, "12 байт"},
               {"a22", 22, "22 байта"}, {"a25", 25, "25 байт"}, {"b", 1536, "1,5 кБ"},
               {"t.dbf", 2, "2 байта"}};
  const int entries = static_cast<int>(std::size(files)) + 1;
  const struct {
    int width, height;
    bool saved;  // Qt's narrow columns in the settings
  } cases[] = {{1366, 768, false}, {1366, 768, true}, {1920, 1080, false}, {1920, 1080, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.saved ? ", saved columns" : ""));
    UseScreen(c.width, c.height);
    if (c.saved) SaveQtsNarrowColumns();
    else ForgetSavedColumns();
    const std::filesystem::path list = P("list");
    std::filesystem::remove_all(list);
    std::filesystem::create_directories(list / "sub");
    for (const auto& f : files) Spit((list / f.name).string(), std::string(static_cast<std::size_t>(f.size), 'x'));
    // Every entry modified at 10:00 local time on 16 December 2026.
    const timespec modified[2] = {{QDateTime(QDate(2026, 12, 16), QTime(10, 0)).toSecsSinceEpoch(), 0},
                                  {QDateTime(QDate(2026, 12, 16), QTime(10, 0)).toSecsSinceEpoch(), 0}};
    for (const auto& entry : std::filesystem::directory_iterator(list))
      ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), modified, 0), 0);
    // Each row of the list: name, size, kind and date as shown.
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> cut;  // "column: width needed > width shown"
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      auto* files = d ? d->findChild<QFileSystemModel*>() : nullptr;
      auto* view = d ? d->findChild<QTreeView*>("treeView") : nullptr;
      if (!files || !view) {
        ADD_FAILURE() << "no file dialog with its list";
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
        return;
      }
      d->setViewMode(QFileDialog::Detail);
      // The list is filled by Qt's own thread: it is read once every entry
      // shows its kind, whenever that is.
      auto read = [d, view, &rows, &cut] {
        const QAbstractItemModel* m = view->model();
        const QModelIndex root = view->rootIndex();
        if (!d->isVisible() || m->rowCount(root) != entries) return;
        for (int r = 0; r < entries; ++r)
          if (m->index(r, 2, root).data().toString().isEmpty()) return;
        for (int r = 0; r < entries; ++r) {
          std::vector<std::string> row;
          for (int col = 1; col < 4; ++col) row.push_back(m->index(r, col, root).data().toString().toStdString());
          rows[m->index(r, 0, root).data().toString().toStdString()] = row;
        }
        // The columns as they stand once laid out for what they now hold.
        QMetaObject::invokeMethod(view->header(), "resizeSections");
        const QAbstractItemView* items = view;  // Qt's measure of the widest text a column holds
        for (int col = 1; col < 4; ++col)
          if (items->sizeHintForColumn(col) > view->header()->sectionSize(col))
            cut.push_back(std::to_string(col) + ": " + std::to_string(items->sizeHintForColumn(col)) + " > " +
                          std::to_string(view->header()->sectionSize(col)));
        d->reject();
      };
      QObject::connect(files, &QFileSystemModel::directoryLoaded, d, read);
      QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, d, read);
      QObject::connect(view->model(), &QAbstractItemModel::dataChanged, d, read);
      QObject::connect(view->model(), &QAbstractItemModel::layoutChanged, d, read);
      read();
    });
    TSaveDialog dlg;
    dlg.FileName = (list / "new.dbf").string();
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(rows["sub"], (std::vector<std::string>{"", "Папка", "16.12.2026 10:00"}));
    EXPECT_EQ(rows["t.dbf"].size() > 1 ? rows["t.dbf"][1] : "", "Документ Xbase");
    EXPECT_EQ(cut, std::vector<std::string>{}) << "texts cut in their columns";
    for (const auto& f : files) {
      ASSERT_EQ(rows[f.name].size(), 3u) << f.name;
      EXPECT_EQ(rows[f.name][0] + "|" + rows[f.name][2], std::string(f.shown) + "|16.12.2026 10:00") << f.name;
    }
  }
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
