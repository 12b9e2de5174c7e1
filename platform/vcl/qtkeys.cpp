// Keys and mouse buttons between Qt and our objects: the virtual key of a Qt
// key event (by its X11 key code first, so that a Russian layout still gives
// the Latin and punctuation keys), the Qt key of a virtual key for simulated
// input, the shift state and the typed character in 1251.
#include <QKeyEvent>

#include "foundation/textfit.h"
#include "platform/vcl/qtface.h"

namespace qtface {

namespace {

// A Qt key and the virtual-key code it is delivered as.
struct KeyPair {
  int qt;
  std::uint16_t vk;
};
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},     {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Menu, VK_APPS},
};

// X11 key codes of the letter, digit and punctuation keys of the US layout,
// so that a Russian layout still gives the Latin and punctuation virtual keys.
struct X11Key {
  std::uint16_t vk;
  quint32 code;
  int qt;  // the key Qt names on the US layout
};
constexpr X11Key kX11Keys[] = {
    {'1', 10, Qt::Key_1}, {'2', 11, Qt::Key_2}, {'3', 12, Qt::Key_3}, {'4', 13, Qt::Key_4}, {'5', 14, Qt::Key_5},
    {'6', 15, Qt::Key_6}, {'7', 16, Qt::Key_7}, {'8', 17, Qt::Key_8}, {'9', 18, Qt::Key_9}, {'0', 19, Qt::Key_0},
    {'Q', 24, Qt::Key_Q}, {'W', 25, Qt::Key_W}, {'E', 26, Qt::Key_E}, {'R', 27, Qt::Key_R}, {'T', 28, Qt::Key_T},
    {'Y', 29, Qt::Key_Y}, {'U', 30, Qt::Key_U}, {'I', 31, Qt::Key_I}, {'O', 32, Qt::Key_O}, {'P', 33, Qt::Key_P},
    {'A', 38, Qt::Key_A}, {'S', 39, Qt::Key_S}, {'D', 40, Qt::Key_D}, {'F', 41, Qt::Key_F}, {'G', 42, Qt::Key_G},
    {'H', 43, Qt::Key_H}, {'J', 44, Qt::Key_J}, {'K', 45, Qt::Key_K}, {'L', 46, Qt::Key_L}, {'Z', 52, Qt::Key_Z},
    {'X', 53, Qt::Key_X}, {'C', 54, Qt::Key_C}, {'V', 55, Qt::Key_V}, {'B', 56, Qt::Key_B}, {'N', 57, Qt::Key_N},
    {'M', 58, Qt::Key_M},
    {VK_OEM_MINUS, 20, Qt::Key_Minus}, {VK_OEM_PLUS, 21, Qt::Key_Equal}, {VK_OEM_4, 34, Qt::Key_BracketLeft},
    {VK_OEM_6, 35, Qt::Key_BracketRight}, {VK_OEM_1, 47, Qt::Key_Semicolon}, {VK_OEM_7, 48, Qt::Key_Apostrophe},
    {VK_OEM_3, 49, Qt::Key_QuoteLeft}, {VK_OEM_5, 51, Qt::Key_Backslash}, {VK_OEM_COMMA, 59, Qt::Key_Comma},
    {VK_OEM_PERIOD, 60, Qt::Key_Period}, {VK_OEM_2, 61, Qt::Key_Slash},
};

}  // namespace

std::uint16_t VkOf(const QKeyEvent* e) {
  const int k = e->key();
  // The keypad star is its own key whatever the layout.
  if (k == Qt::Key_Asterisk && (e->modifiers() & Qt::KeypadModifier)) return VK_MULTIPLY;
  for (const X11Key& x : kX11Keys)
    if (x.code == e->nativeScanCode()) return x.vk;
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<std::uint16_t>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<std::uint16_t>(VK_F1 + (k - Qt::Key_F1));
  for (auto& p : kKeys)
    if (p.qt == k) return p.vk;
  // Without a key code (synthetic events), punctuation goes by the US key names.
  for (const X11Key& x : kX11Keys)
    if (x.qt == k && x.vk >= VK_OEM_1) return x.vk;
  return 0;
}

int QtKeyOf(std::uint16_t vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk == VK_MULTIPLY) return Qt::Key_Asterisk;
  for (const X11Key& x : kX11Keys)
    if (x.vk == vk && vk >= VK_OEM_1) return x.qt;
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  for (auto& p : kKeys)
    if (p.vk == vk) return p.qt;
  return 0;
}

TMouseButton ButtonOf(Qt::MouseButton b) {
  return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  return static_cast<TShiftState>(((m & Qt::ShiftModifier) ? ssShift : 0) | ((m & Qt::AltModifier) ? ssAlt : 0) |
                                  ((m & Qt::ControlModifier) ? ssCtrl : 0));
}

// The character of a key in 1251; Ctrl with a letter gives its control code,
// which X11 may not give with a Cyrillic layout. A character 1251 lacks is its
// look-alike when that is one character (what the edit will hold), else none.
char CharOf(const QKeyEvent* e, std::uint16_t vk, TShiftState shift) {
  if ((shift & ssCtrl) && vk >= 'A' && vk <= 'Z') return static_cast<char>(vk - 'A' + 1);
  const QByteArray utf8 = e->text().toUtf8();
  const TTextFit fit = FitTo1251(std::string_view(utf8.constData(), utf8.size()), 0, 0, true);
  if (fit.text.empty() || (fit.Changed() && fit.text.size() != 1)) return 0;
  return fit.text[0];
}

}  // namespace qtface
