// Drawing and text routines of the toolkit that the grid, the edits and a few
// controls share: gradient fills, texts with colour markup and thin date
// parsers (the font copies are in wfont.h).
//
// Colour markup marks parts of a cell text with their own colours and style:
//
//   OutTextC(cv, cell, 2, "Итог: <C=RED:YELLOW,B+>-12</C> руб."_w, 1);
//
// A marked part is "<C=" attribute ">" text "</C>"; the markers are
// case-sensitive and do not nest. The attribute is a colour part, then
// switches after commas: "text:background" sets both colours (an empty side is
// white), ":background" only the background, a plain colour only the text
// colour; the switches are B or I followed by + (on), - (off) or ~ (toggle).
// Colours are names (RED, NAVY, ... folded), "#" and a number ("#255", "#$FF")
// or hexadecimal digits and H ("FF0000H"); anything else is white. Cell texts
// come in code page 866 and are drawn in 1251. The background of a marked part
// is not painted; only a text colour equal to it matters: such a part is drawn
// in the complement of that colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/dates.h"
#include "platform/vcl/graphics.h"
#include "toolkit/core/wfont.h"

// Fills r line by line from the top colour towards the bottom colour (the
// last line stops short of it); the brush keeps the last line's colour.
void GradRect(const TRect& r, TCanvas& cv, TColor top, TColor bottom);

// Draws a marked-up text into the cell r from (Left + dx, Top + dy), clipped
// to the cell; the canvas's brush is left clear.
void OutTextC(TCanvas& cv, const TRect& r, int dx, std::string_view text, int dy);
// The width OutTextC would take and the text without markup, in 1251.
void WidthTextC(TCanvas& cv, std::string_view text, int& width, std::string& plain);

// Applies an attribute text to the three values; what it does not name stays.
void ParseAttrC(std::string_view attr, TColor& fc, TColor& bc, TFontStyles& style);
TColor ColorOfText(std::string_view text);
// Applies one two-character switch ("B+", "I~", ...); anything else is ignored.
void StyleSwitchC(std::string_view sw, TFontStyles& style);

// The foundation's date, time and moment parsers: err 0 and true, or the
// parser's error code (1000 for a text of the wrong form).
bool StrToDatX(std::string_view text, BZDATEL& date, int& err);
bool StrToTimX(std::string_view text, BZTIMEL& time, int& err);
bool StrToMomX(std::string_view text, BZDATIM& moment, int& err);

// The grid's trace hook: takes the text and does nothing with it.
void OutTrace(std::string_view text);
