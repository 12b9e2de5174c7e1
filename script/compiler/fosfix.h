// A test aid: a class registry shaped as the window toolkit fills it (the
// window and font tables with the toolkit's numbers, a panel, a grid whose
// Columns hold column objects named by their Name), for the compiler's tests,
// its fuzz target and its benchmark.
//
//   RegisterFixture(m);   // before CompileFosTYP
#pragma once

#include "script/core/registry.h"

inline void RegisterFixture(QYFRE* m) {
  QYRTC* font = RegRtvClass(m, "TWFont");
  AddRtvProp(m, font, "Color", fbtLint, 2);
  AddRtvProp(m, font, "Name", fbtLStr, 4);
  AddRtvEnum(m, AddRtvProp(m, font, "Pitch", fbtNums, 5), "TFontPitch", 2, {"fpDefault", "fpVariable", "fpFixed"});
  AddRtvProp(m, font, "Size", fbtLint, 6);
  AddRtvEnum(m, AddRtvProp(m, font, "Style", fbtBits, 7), "TFontStyle", 3, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});

  QYRTC* form = RegRtvClass(m, "TWForm");
  AddRtvProp(m, form, "AlignWithMargins", fbtBool, 3);
  AddRtvProp(m, form, "Left", fbtLint, 4);
  AddRtvProp(m, form, "Top", fbtLint, 5);
  AddRtvProp(m, form, "AutoSize", fbtBool, 20);
  AddRtvEnum(m, AddRtvProp(m, form, "BorderStyle", fbtNums, 23), "TFormBorderStyle", 5,
             {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
  AddRtvProp(m, form, "Caption", fbtLStr, 25);
  AddRtvProp(m, form, "ClientHeight", fbtLint, 26);
  AddRtvProp(m, form, "ClientWidth", fbtLint, 27);
  AddRtvProp(m, form, "Color", fbtLint, 28);
  AddRtvProp(m, form, "Font", fbtObjc, 40);  // a single object: no item class, as the toolkit registers it
  AddRtvEnum(m, AddRtvProp(m, form, "FormStyle", fbtNums, 41), "TFormStyle", 3,
             {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
  AddRtvProp(m, form, "WidthScreen", fbtLint, 65);
  AddRtvProp(m, form, "HeightScreen", fbtLint, 66);
  AddRtvProp(m, form, "DFM", fbtLStr, 70);

  QYRTC* panel = RegRtvClass(m, "TWPanel");
  AddRtvProp(m, panel, "Left", fbtLint, 4);
  AddRtvProp(m, panel, "Accel", fbtChar, 9);
  AddRtvProp(m, panel, "Caption", fbtLStr, 10);
  AddRtvProp(m, panel, "Color", fbtLint, 11);
  AddRtvProp(m, panel, "Font", fbtObjc, 12);
  AddRtvProp(m, panel, "Visible", fbtBool, 13);
  AddRtvProp(m, panel, "IncludeIn", fbtLStr, 14);

  QYRTC* column = RegRtvClass(m, "TColumn");
  SetRtvNameProp(column, AddRtvProp(m, column, "Name", fbtLStr, 1));
  AddRtvProp(m, column, "Title", fbtLStr, 2);
  AddRtvProp(m, column, "Width", fbtLint, 3);
  AddRtvProp(m, column, "Font", fbtObjc, 5);

  QYRTC* grid = RegRtvClass(m, "TWGrid");
  AddRtvProp(m, grid, "Left", fbtLint, 4);
  AddRtvProp(m, grid, "Visible", fbtLint, 13);  // another type than the panel's Visible
  AddRtvEnum(m, AddRtvProp(m, grid, "Options", fbtBits, 20), "TGridOptions", 8,
             {"dgEditing", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines", "dgRowLines", "dgTabs",
              "dgRowSelect", "dgAlwaysShowSelection"});
  SetRtvPropClass(AddRtvProp(m, grid, "Columns", fbtObjc, 30), column);
}

