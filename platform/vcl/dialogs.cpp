// The save dialog on Qt's own (non-native) file dialog; the font dialog
// through the face.
#include "platform/vcl/dialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <deque>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "foundation/textfit.h"
#include "platform/vcl/face.h"

namespace {

TSaveDialogSeam& Seam() {
  static TSaveDialogSeam seam;
  return seam;
}

std::deque<std::string>& Picks() {
  static std::deque<std::string> picks;
  return picks;
}

QString Q(const std::string& text) { return QString::fromUtf8(cp1251::Cp1251ToUtf8(text)); }

// "Text|*.a|Text|*.b" as Qt's "Text (*.a);;Text (*.b)"; a text that already
// shows its patterns in brackets keeps them once.
QStringList QtFilters(const std::string& filter) {
  QStringList parts = Q(filter).split('|'), out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    out << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
  }
  return out;
}

// "1 байт", "3 байта", "25 байт", "1,5 кБ": a file's size as the list shows it.
QString SizeText(qint64 bytes) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  if (bytes >= 1024) return russian.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
  const bool few = bytes % 10 >= 2 && bytes % 10 <= 4 && (bytes % 100 < 12 || bytes % 100 > 14);
  const char* unit = few ? "байта" : "байт";
  return russian.toString(bytes) + ' ' + QString::fromUtf8(unit);
}

// The file list of Qt's dialog writes sizes and dates by the system's locale,
// not the application's: here they are written in Russian, as every other text
// of the dialog.
class RussianFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // The columns of Qt's file list.
  enum Column { kName, kSize, kType, kModified };

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != kSize && index.column() != kModified))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kModified)
      return QLocale(QLocale::Russian, QLocale::Russia).toString(files->lastModified(source), QLocale::ShortFormat);
    return files->isDir(source) ? QIdentityProxyModel::data(index, role) : QVariant(SizeText(files->size(source)));
  }
};

// Qt sizes the list's columns for English texts ("mp3Folder", "10/29/81
// 02:02PM"), which cuts the Russian kinds and dates: each column but the name
// is kept as wide as its texts, and the name takes the rest.
void FitFileColumns(QFileDialog& dlg) {
  auto* view = dlg.findChild<QTreeView*>("treeView");
  if (!view) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(RussianFileList::kName, QHeaderView::Stretch);
  for (const int c : {RussianFileList::kSize, RussianFileList::kType, RussianFileList::kModified})
    header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

// Qt's file dialog that keeps itself open over a pick 1251 cannot hold.
class SaveWindow : public QFileDialog {
 public:
  std::string picked;  // the accepted name, in 1251

  void done(int result) override {
    if (result == Accepted && !selectedFiles().isEmpty()) {
      const QByteArray utf8 = selectedFiles().first().toUtf8();
      if (!TakePickedName(std::string_view(utf8.constData(), utf8.size()), "Выбор файла"_w,
                          "Выберите другое имя файла или папки."_w, picked))
        return;
    }
    QFileDialog::done(result);
  }
};

// The simulated picks, from inside the window's loop, until it closes.
void PlayPicks(QFileDialog& dlg) {
  while (dlg.isVisible()) {
    if (Picks().empty() || Picks().front().empty()) {
      if (!Picks().empty()) Picks().pop_front();
      dlg.reject();
      return;
    }
    dlg.selectFile(QString::fromStdString(Picks().front()));
    Picks().pop_front();
    static_cast<QDialog&>(dlg).accept();
  }
}

bool AskWindow(TSaveDialog& d) {
  SaveWindow dlg;
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setProxyModel(new RussianFileList(&dlg));
  FitFileColumns(dlg);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = QtFilters(d.Filter);
  dlg.setNameFilters(filters);
  if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size()) dlg.selectNameFilter(filters[d.FilterIndex - 1]);
  if (!d.FileName.empty()) dlg.selectFile(Q(d.FileName));
  if (!Picks().empty()) QTimer::singleShot(0, &dlg, [&dlg] { PlayPicks(dlg); });
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  d.FileName = dlg.picked;
  d.FilterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return true;
}

}  // namespace

bool TakePickedName(std::string_view utf8, const std::string& caption, const std::string& again, std::string& name) {
  const TTextFit fit = FitTo1251(utf8, 0, 0, false);
  if (fit.Changed()) {
    MessageWarning("В кодировке 1251 нет этих символов.\r\nВ выбранном имени: "_w + NameChars(fit.removed) +
                       "\r\n" + again,
                   caption);
    return false;
  }
  name = fit.text;
  return true;
}

void SetSaveDialogSeam(TSaveDialogSeam seam) { Seam() = std::move(seam); }

void SimulateSavePicks(std::vector<std::string> utf8) { Picks().assign(utf8.begin(), utf8.end()); }

bool TSaveDialog::Execute() {
  if (!(Seam() ? Seam()(*this) : AskWindow(*this)) || FileName.empty()) return false;
  const std::size_t slash = FileName.find_last_of("/\\"), dot = FileName.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!hasExt && !DefaultExt.empty()) FileName += "." + DefaultExt;
  return true;
}

bool TFontDialog::Execute(HWND owner) { return FaceFontDialog(owner, Font); }
