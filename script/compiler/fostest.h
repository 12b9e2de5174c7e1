// For the compiler's tests: a class registry shaped as the window toolkit fills
// it (the window and font tables with the toolkit's numbers, a panel, a grid
// whose Columns hold column objects named by their Name), and a settings text
// loaded, scanned, parsed and compiled against it in a stand-alone module.
//
//   FosModule f(text);                      // compiled; f.diag holds the log
//   TQYAVCL* form = ValueSetOf(&f.ext->fvi);
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/fos.h"
#include "script/core/registry.h"
#include "script/core/scan.h"
#include "script/core/testkit/diag.h"
#include "script/parser/lookup.h"
#include "script/parser/parse.h"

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
  SetRtvPropClass(AddRtvProp(m, form, "Font", fbtObjc, 40), font);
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
  SetRtvPropClass(AddRtvProp(m, panel, "Font", fbtObjc, 12), font);
  AddRtvProp(m, panel, "Visible", fbtBool, 13);
  AddRtvProp(m, panel, "IncludeIn", fbtLStr, 14);

  QYRTC* column = RegRtvClass(m, "TColumn");
  SetRtvNameProp(column, AddRtvProp(m, column, "Name", fbtLStr, 1));
  AddRtvProp(m, column, "Title", fbtLStr, 2);
  AddRtvProp(m, column, "Width", fbtLint, 3);
  SetRtvPropClass(AddRtvProp(m, column, "Font", fbtObjc, 5), font);

  QYRTC* grid = RegRtvClass(m, "TWGrid");
  AddRtvProp(m, grid, "Left", fbtLint, 4);
  AddRtvProp(m, grid, "Visible", fbtLint, 13);  // another type than the panel's Visible
  AddRtvEnum(m, AddRtvProp(m, grid, "Options", fbtBits, 20), "TGridOptions", 8,
             {"dgEditing", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines", "dgRowLines", "dgTabs",
              "dgRowSelect", "dgAlwaysShowSelection"});
  SetRtvPropClass(AddRtvProp(m, grid, "Columns", fbtObjc, 30), column);
}

// A settings text compiled as the toolkit does it: the settings type is the
// first type of the text, or the one named.
struct FosModule {
  explicit FosModule(std::string_view text, std::string_view name = "", bool registry = true)
      : m(NewQYFRE("SETTS", "")) {
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    QYUSM ctx{};
    if (ScanWyx(m)) ParsWyx(m, &ctx);
    for (QYOPR* n = m->fir; n && !type; n = n->nxtO)
      if (n->typ == oprTYP && InSet(As<QYTYP>(n)->kste, typFOS) && !InSet(As<QYTYP>(n)->kste, typFST) &&
          (name.empty() || PView(As<QYTYP>(n)->nam) == name))
        type = As<QYTYP>(n);
    if (registry) RegisterFixture(m);
    if (type) {
      ext = static_cast<QYFOS*>(type->ctr);
      diag.lines.clear();
      CompileFosTYP(type);
    }
  }
  ~FosModule() { DoneQYFRE(m); }
  FosModule(const FosModule&) = delete;
  FosModule& operator=(const FosModule&) = delete;

  // The log lines without their numbers.
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (const std::string& l : diag.lines) out.push_back(l.size() > 10 ? l.substr(10) : l);
    return out;
  }
  // The object of a with-block of the type (or of transaction k, 1-based).
  QYWOS* Object(std::string_view upName, int transaction = 0) const {
    QYTYP* t = type;
    QYFTR* f = ext->ftf;
    for (int k = 1; k < transaction && f; ++k) f = f->nxt;
    if (transaction) t = f ? As<QYTYP>(f->typ) : nullptr;
    QYNME* e = t && t->nms ? t->nms->GetName(upName) : nullptr;
    return e ? static_cast<QYWOS*>(e->adx) : nullptr;
  }
  TQYAVCL* Transaction(int k) const {
    QYFTR* f = ext->ftf;
    for (int i = 1; i < k && f; ++i) f = f->nxt;
    return f ? ValueSetOf(&static_cast<QYFOS*>(As<QYTYP>(f->typ)->ctr)->fvi) : nullptr;
  }

  TWyxDiag diag;
  QYFRE* m;
  QYTYP* type = nullptr;
  QYFOS* ext = nullptr;
};

// The header line of a settings type and of a transaction, as the toolkit writes them.
inline std::string FosHead(std::string_view name, std::string_view cls = "TWForm") {
  return "\x92#" + std::string(name) + "<" + std::string(cls) + "> ! *;\r\n";
}
inline std::string FosTrn(std::string_view form) {
  return "\x92#TRANSACTION<" + std::string(form) + "> ! *14.12.2026 17:05:00;\r\n";
}
