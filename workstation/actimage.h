// The list windows' action images in their design: a caption button with a
// rounded frame, its caption in Tahoma 14 blue, red under the mouse; or a
// bitmap button.
//
//   auto* a = TWImage::CreateX("ACTRESEND", form, panel);
//   DesignActionImage(a, " Экспорт "_w, hint, 23, 16, 90, 18);
#pragma once

#include <string_view>

class TWImage;

// Place, size, font, caption and hint of the design.
void DesignActionImage(TWImage* a, std::string_view caption, std::string_view hint, int left, int top, int width,
                       int height);
// A bitmap button: the named bitmap at left, top.
void DesignBitmapImage(TWImage* a, std::string_view bitmap, int left, int top);
