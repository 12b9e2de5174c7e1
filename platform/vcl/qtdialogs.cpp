// Dialogs Qt draws for us: the message box (our captions and buttons, shown
// modally over the owner's window) and the font dialog.
#include <QFontDatabase>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include "foundation/cp1251.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/qtface.h"

using namespace qtface;

int FaceShowBox(const TBoxRequest& r) {
  QWidget* parent = nullptr;
  if (TWinControl* c = Application->FindControl(r.Owner)) parent = c->Face()->window();
  QMessageBox box(parent);
  // An empty title would show the program's file name instead.
  box.setWindowTitle(Q(r.Caption.empty() ? Application->Title : r.Caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(r.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  switch (r.Style & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  box.setWindowModality(Qt::ApplicationModal);
  const bool withCancel = (r.Style & 0x0F) == MB_YESNOCANCEL;
  const bool yesNo = (r.Style & 0x0F) == MB_YESNO || withCancel;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  QPushButton* ok = nullptr;
  if (yesNo) {
    yes = box.addButton(Q("Да"_w), QMessageBox::YesRole);
    no = box.addButton(Q("Нет"_w), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    if (withCancel) box.setEscapeButton(box.addButton(Q("Отмена"_w), QMessageBox::RejectRole));
  } else {
    ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
  }
  {
    HandlerScope scope;
    box.exec();
  }
  QAbstractButton* b = box.clickedButton();
  if (yesNo) return b == yes ? IDYES : b == no || !withCancel ? IDNO : IDCANCEL;
  return IDOK;
}

namespace {

// Qt's font dialog finds the start font's style in its list by the style's
// name, which Qt's translation gives in Russian while the list keeps the
// font's own names: unnamed, any start would show the list's first style.
void NameOwnStyle(QFont& f) {
  for (const QString& style : QFontDatabase::styles(f.family())) {
    const QFont candidate = QFontDatabase::font(f.family(), style, f.pointSize());
    if (candidate.bold() == f.bold() && candidate.italic() == f.italic()) {
      f.setStyleName(style);
      return;
    }
  }
}

// Qt's font dialog that keeps itself open over a face whose name 1251
// cannot hold.
class FontWindow : public QFontDialog {
 public:
  using QFontDialog::QFontDialog;
  std::string picked;  // the accepted face's name, in 1251

  void done(int result) override {
    if (result == Accepted) {
      const QByteArray utf8 = currentFont().family().toUtf8();
      if (!TakePickedName(std::string_view(utf8.constData(), utf8.size()), "Выбор шрифта"_w,
                          "Выберите другой шрифт."_w, picked))
        return;
    }
    QFontDialog::done(result);
  }
};

}  // namespace

bool FaceFontDialog(HWND owner, TFont& font) {
  QWidget* parent = nullptr;
  if (TWinControl* c = Application->FindControl(owner)) parent = c->Face()->window();
  QFont start = QFontOf(font);
  start.setPointSize(std::max(1, font.Size()));
  NameOwnStyle(start);
  FontWindow dlg(start, parent);
  dlg.setOption(QFontDialog::DontUseNativeDialog);
  dlg.setWindowModality(Qt::ApplicationModal);
  int answer = QDialog::Rejected;
  {
    HandlerScope scope;
    answer = dlg.exec();
  }
  if (answer != QDialog::Accepted) return false;
  const QFont q = dlg.selectedFont();
  font.SetName(dlg.picked);
  if (q.pointSize() > 0) font.SetSize(q.pointSize());
  font.SetStyle((q.bold() ? fsBold : 0) | (q.italic() ? fsItalic : 0) | (q.underline() ? fsUnderline : 0) |
                (q.strikeOut() ? fsStrikeOut : 0));
  return true;
}
