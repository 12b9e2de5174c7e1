// Bitmaps found by name: the one loader behind every property or settings
// value that names a bitmap (button glyphs, picture buttons, named bitmaps,
// image lists).
//
//   TBitmap b;
//   LoadNamedBitmap(b, "ACTION_CHECK_BMP");   // a built-in resource
//   LoadNamedBitmap(b, "LOGO2_BMP");          // else <images>/LOGO2.bmp
//
// A name is looked up among the programs' built-in bitmaps first. When none
// has it and the name ends in "_BMP", the file named by the part before it
// with ".bmp" is read from the images folder: $BRENMOOR_IMAGES, else "IMAGES"
// beside the executable. Only a plain file name reaches the folder (no folder
// separator, no "..", no NUL byte), since names come from settings texts the
// user can edit; the picture's header is checked against the library's size
// limit before it is decoded. A bitmap found nowhere is left as it was,
// without a message.
//
// AddImageBmp adds exactly one picture to an image list per call, so that the
// caller takes the list's last index as the picture's: the named bitmap when
// it has the list's size, else centred on a picture of the list's size filled
// with its top-left colour; a blank picture when the name is found nowhere.
// The top-left colour is the transparent one.
#pragma once

#include <string>
#include <string_view>

#include "platform/vcl/graphics.h"

class TImageList;

// The images folder, ending in "/".
std::string ImagesFolder();
// The file a name stands for in the images folder; empty when the name does
// not end in "_BMP" or its file part is no plain file name.
std::string ImageFileOf(std::string_view name);
// True when bmp was loaded; false leaves it unchanged.
bool LoadNamedBitmap(TBitmap& bmp, std::string_view name);
void AddImageBmp(TImageList& list, std::string_view name);
