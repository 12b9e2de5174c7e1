// Case folding inside SQLite for the store's UTF-8 text.
//
// SQLite folds only Latin letters in UPPER, LOWER and LIKE; the system's data
// is Russian. RegisterFolding replaces the three on a connection with versions
// that fold Latin and Cyrillic letters (Ё/ё included), so that a grid filter
// such as UPPER(NAME) LIKE 'БОР%' finds "борщ".
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

bool RegisterFolding(sqlite3* db);
// Upper case of Latin and Cyrillic letters in UTF-8 text.
std::string FoldUpperUtf8(std::string_view s);
// The same for text in code page 1251 (names from the wire), given in UTF-8.
std::string FoldUpper1251(std::string_view s);
// LIKE with % and _ over code points, case-insensitive for Latin and Cyrillic;
// escape (a code point, or 0 for none) makes the next pattern character literal.
bool LikeUtf8(std::string_view pattern, std::string_view text, char32_t escape);
