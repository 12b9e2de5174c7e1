// The Qt application and its look (Fusion with classic scroll bars, a fixed
// palette, no desktop theme, Qt's own texts in Russian), the wake-ups that
// run our queue and what waits for no handler to run, and the screen, whose
// changes of size the forms hear of as message 126.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTranslator>

#include <string_view>

#include "platform/vcl/qtface.h"

using namespace qtface;

// The application's style (classicstyle.cpp).
QStyle* NewClassicStyle(const QColor& groove);

namespace {

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

// Receives the wake event that runs posted messages and parked work on the GUI thread.
struct Dispatcher : QObject {
  bool event(QEvent* e) override {
    if (e->type() != kWake) return QObject::event(e);
    FlushParked();
    ApplyPendingBounds();
    if (Application) AtBoundary([] { Application->Wake(); });
    return true;
  }
};

// The palette of the system colours, the same on every desktop.
QPalette FixedPalette() {
  QPalette p;
  const struct {
    QPalette::ColorRole role;
    TColor color;
  } roles[] = {
      {QPalette::Window, clBtnFace},          {QPalette::WindowText, clWindowText},
      {QPalette::Base, clWindow},             {QPalette::AlternateBase, clBtnFace},
      {QPalette::Text, clWindowText},         {QPalette::Button, clBtnFace},
      {QPalette::ButtonText, clBtnText},      {QPalette::Highlight, clHighlight},
      {QPalette::HighlightedText, clHighlightText}, {QPalette::ToolTipBase, clInfoBk},
      {QPalette::ToolTipText, clInfoText},    {QPalette::Light, clBtnHighlight},
      {QPalette::Midlight, cl3DLight},        {QPalette::Mid, clBtnShadow},
      {QPalette::Dark, clBtnShadow},          {QPalette::Shadow, cl3DDkShadow},
      {QPalette::BrightText, clWhite},        {QPalette::PlaceholderText, clGrayText},
      {QPalette::Link, clHotLight},
  };
  for (auto& r : roles) p.setColor(r.role, QColorOf(r.color));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColorOf(clGrayText));
  return p;
}

// Texts of Qt's file dialog that Qt's Russian translation lacks.
struct MissingTexts : QTranslator {
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* text, const char*, int) const override {
    if (std::string_view(context) != "QAbstractFileIconProvider") return {};
    static const struct {
      std::string_view text;
      const char* russian;
    } texts[] = {{"Folder", "Папка"}, {"Drive", "Диск"},   {"Shortcut", "Ярлык"},
                 {"File", "Файл"},    {"%1 File", "Файл %1"}, {"Unknown", "Неизвестный"}};
    for (const auto& t : texts)
      if (t.text == text) return QString::fromUtf8(t.russian);
    return {};
  }
};

int gArgc = 1;
char gArg0[] = "brenmoor";
char* gArgv[] = {gArg0, nullptr};

}  // namespace

// The Qt application with its dispatcher and its Russian translations.
struct FaceApp {
  QApplication* app = nullptr;
  Dispatcher* dispatcher = nullptr;
  QTranslator* russian = nullptr;  // Qt's own texts: its dialogs' and boxes' captions and buttons
  MissingTexts* missing = nullptr;  // what that translation lacks
  QMetaObject::Connection primaryGeometry;
  QSize primarySize;  // the size the forms were last told of
};

namespace {

// The forms hear of a new size of the primary screen, whether the screen
// itself changed (RandR) or another one became primary; once per size.
void CheckScreenSize(FaceApp* f) {
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  if (size == f->primarySize) return;
  f->primarySize = size;
  if (Screen) Screen->TellDisplayChange();
}

void WatchPrimaryScreen(FaceApp* f, QScreen* s) {
  QObject::disconnect(f->primaryGeometry);
  f->primaryGeometry = QObject::connect(s, &QScreen::geometryChanged, f->dispatcher, [f] { CheckScreenSize(f); });
}

}  // namespace

FaceApp* FaceAppNew(TApplication*) {
  // Device pixel ratio 1 and no desktop theme: windows look and measure the same everywhere.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  QGuiApplication::setDesktopSettingsAware(false);
  auto* f = new FaceApp;
  f->app = new QApplication(gArgc, gArgv);
  QApplication::setStyle(NewClassicStyle(QColorOf(clScrollBar)));
  QApplication::setPalette(FixedPalette());
  QApplication::setFont(QFontOf(TFont()));
  // Every dialog and box speaks Russian, Qt's own too, whatever the user's locale.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  f->russian = new QTranslator;
  if (f->russian->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(f->russian);
  f->missing = new MissingTexts;
  QCoreApplication::installTranslator(f->missing);
  f->dispatcher = new Dispatcher;
  f->primarySize = QGuiApplication::primaryScreen()->geometry().size();
  WatchPrimaryScreen(f, QGuiApplication::primaryScreen());
  QObject::connect(f->app, &QGuiApplication::primaryScreenChanged, f->dispatcher, [f](QScreen* s) {
    WatchPrimaryScreen(f, s);
    CheckScreenSize(f);
  });
  InstallKeyboardProvider(true);
  WatchFrames(true);
  return f;
}

void FaceAppFree(FaceApp* f) {
  WatchFrames(false);
  InstallKeyboardProvider(false);
  FlushParked();
  ClearFonts();
  delete f->dispatcher;
  delete f->missing;
  delete f->russian;
  delete f->app;
  delete f;
}

void FaceSetAppIcon(std::string_view bmp) {
  QPixmap picture;
  picture.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<uint>(bmp.size()), "BMP");
  QApplication::setWindowIcon(picture.isNull() ? QIcon() : QIcon(picture));
}

void FaceAppWake(FaceApp* f) { QCoreApplication::postEvent(f->dispatcher, new QEvent(kWake)); }

void FaceWaitEvents() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void FaceProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int FaceScreenWidth() { return QGuiApplication::primaryScreen()->geometry().width(); }
int FaceScreenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

void FaceCursorPos(int& x, int& y) {
  const QPoint p = QCursor::pos();
  x = p.x();
  y = p.y();
}
