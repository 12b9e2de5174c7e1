// The list windows' action images: a caption button with a rounded frame,
// its caption in blue, red under the mouse. A unit of its own, since the
// picture button's header and the grid's both name the mouse cursors.
//
//   TWImage* a = MakeActionImage("ACTRESEND", form, panel, " Экспорт "_w, hint, 23, 16);
//   SetActionClick(a, [form] { ... });
#pragma once

#include <functional>
#include <string_view>

class TComponent;
class TWinControl;
class TWImage;

TWImage* MakeActionImage(std::string_view name, TComponent* owner, TWinControl* parent);
// Place, size, font, caption and hint of the design.
void DesignActionImage(TWImage* a, std::string_view caption, std::string_view hint, int left, int top, int width,
                       int height);
void SetActionClick(TWImage* a, std::function<void()> click);
// A bitmap button: the named bitmap at left, top.
void DesignBitmapImage(TWImage* a, std::string_view bitmap, int left, int top);
