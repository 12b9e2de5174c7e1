// The programs' built-in resources, found by name: the bitmaps named by property
// streams and settings texts, as the bytes of a BMP file.
//
//   std::string_view bmp = BitmapResource("ACTION_CHECK_BMP");   // empty: no such bitmap
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

// The BMP file of the bitmap resource of that name (letter case counts); empty
// when the programs have none of that name.
std::string_view BitmapResource(std::string_view name);

// The table the build draws: (name, BMP bytes), sorted by name.
extern const std::pair<std::string_view, std::string_view> kBitmapResources[];
extern const std::size_t kBitmapResourceCount;
