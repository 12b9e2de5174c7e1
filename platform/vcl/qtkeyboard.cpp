// The keyboard's language and Caps Lock for KbdLang and CapsLockOn. Under X11
// the XKB extension knows both: the locked group is the current layout, whose
// name ("English (US)", "Russian") begins with its language's English name,
// which Qt's locale data turns into the two-letter code; Caps Lock is on while
// the Lock modifier is locked. Installed while the Qt application lives; other
// platforms (Wayland, offscreen) give no answer: two blanks and "not on".
#include <QGuiApplication>
#include <QLocale>
#include <QString>

#include "foundation/sysinfo.h"

// Last: Xlib's macros (None, Bool, Status) would meet Qt's names. Xlib's
// Screen type would meet the class library's Screen too, so the face's
// header (qtface.h) is not included here: its one declaration is repeated.
#include <X11/XKBlib.h>

namespace qtface {
void InstallKeyboardProvider(bool on);
}

namespace {

Display* X11Display() {
  auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x ? x->display() : nullptr;
}

// The language whose English name the layout's name begins with ("Russian
// (phonetic)" is Russian); else the name's first two letters.
QString LanguageCode(const QString& layout) {
  const QString word = layout.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0);
  for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
    const auto language = static_cast<QLocale::Language>(l);
    if (QLocale::languageToString(language).compare(word, Qt::CaseInsensitive) == 0) {
      const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
      if (code.size() == 2) return code;
    }
  }
  return layout.left(2);
}

ShortStr X11KbdLang() {
  Display* d = X11Display();
  XkbStateRec state;
  if (!d || XkbGetState(d, XkbUseCoreKbd, &state) != Success) return ShortStr("  ");
  XkbDescPtr kb = XkbAllocKeyboard();
  QString name;
  if (kb && XkbGetNames(d, XkbGroupNamesMask, kb) == Success && kb->names && state.group < XkbNumKbdGroups &&
      kb->names->groups[state.group] != None) {
    if (char* atom = XGetAtomName(d, kb->names->groups[state.group])) {
      name = QString::fromUtf8(atom);
      XFree(atom);
    }
  }
  if (kb) XkbFreeKeyboard(kb, 0, True);
  const QString code = LanguageCode(name).toUpper();
  return code.size() == 2 ? ShortStr(code.toStdString()) : ShortStr("  ");
}

bool X11CapsLock() {
  Display* d = X11Display();
  XkbStateRec state;
  return d && XkbGetState(d, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask) != 0;
}

}  // namespace

void qtface::InstallKeyboardProvider(bool on) {
  if (on && X11Display()) SetKbdProvider(X11KbdLang, X11CapsLock);
  else SetKbdProvider(nullptr, nullptr);
}
