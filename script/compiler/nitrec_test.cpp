// Controls generated for record fields: one control per field by its type,
// nested records with concatenated names, existing controls skipped, the
// enumeration question (Yes: radio group, No: combo box), virtual fields, and
// the quiet mode of a form whose settings were generated anew.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/msgbox.h"
#include "script/compiler/nitrec.h"
#include "script/core/builders.h"
#include "script/core/fieldwalk.h"
#include "script/core/testkit/fanout.h"
#include "script/core/testkit/diag.h"
#include "testing/script/parser/parsetest.h"

namespace {

struct Fixture {
  Fixture() : mod("") {
    cls = Type("Form");
    cls->nms = new TQYNam;
    RegNameIn(mod.m, cls->nms, "EXISTS", 6, cls, PNMT_Var);
    rec = Type("Rec");
    inner = Type("Inner");
    Field(inner, "x", fbtLint);
    Field(inner, "y", fbtLint);
    Field(rec, "ok", fbtBool);
    Field(rec, "day", fbtDate);
    Field(rec, "s", fbtStrn);
    Field(rec, "in", 0)->abt = inner;
    Field(rec, "exists", fbtLint);
    Field(rec, "plain", fbtLint)->itf = nullptr;
    QYOPR* colors = NewOPR(mod.m, oprENU);
    QYDEC* e = Field(rec, "color", 0);
    e->abt = colors;
    entry = {BslStr(mod.m, "COLOR"), PNMT_Enum, colors};
    e->anm = &entry;
    Field(rec, "kind", fbtNums);
    Field(rec, "virt", 0);
    table = NewRec<QYCTB>(mod.m);
  }
  QYTYP* Type(const char* name) {
    auto* t = As<QYTYP>(AddOPR(mod.m, oprTYP, &mod.m->fir, false, &mod.m->lst));
    t->nam = BslStr(mod.m, name);
    return t;
  }
  QYDEC* Field(QYTYP* t, const char* name, std::uint8_t fbt) {
    auto* d = As<QYDEC>(AddDEC(mod.m, t, false));
    d->nam = BslStr(mod.m, name);
    d->fbt = fbt;
    NewDEI(d);
    return d;
  }
  std::string Controls() const {
    std::string out;
    for (const QYSYC* s = table->ctf; s; s = s->nxt) {
      out += std::string(PView(s->vin->nam)) + ":" + std::string(TevclClass(s->vin->tpy));
      if (InSet(s->vin->ste, noVisible)) out += "(hidden)";
      if (!InSet(s->ste, sycAFO)) out += "(!AFO)";
      out += " ";
    }
    return out;
  }
  ScannedModule mod;
  QYTYP *cls, *rec, *inner;
  QYNME entry;
  QYCTB* table;
};

TEST(WyxNitRec, OneControlPerFieldByItsType) {
  TWyxDiag diag;
  auto boxes = std::make_shared<RecordingBoxes>();
  boxes->Script({IDOK, IDOK, IDOK, IDOK, IDOK, IDYES});  // the information boxes, then Yes for "color"
  SetMesBoxProvider(boxes);
  Fixture f;
  NitRec(f.mod.m, f.cls, f.table, f.rec, "", "", false);
  EXPECT_EQ(f.Controls(), "ok:TWCheckBox(hidden) day:TWDateEdit(hidden) s:TWEdit(hidden) inx:TWEdit(hidden) "
                          "iny:TWEdit(hidden) color:TWRadioGroup(hidden) kind:TWComboBox(hidden) ");
  ASSERT_EQ(boxes->Boxes().size(), 10u);
  EXPECT_EQ(boxes->Boxes()[0].text, "Nit. новый элемент управления [ok] fbt_Bool, vct=vctEdit"_w);
  EXPECT_EQ(boxes->Boxes()[0].caption, "MAIN.Form");
  EXPECT_EQ(boxes->Boxes()[5].text.substr(0, 40), std::string("Требуется добавить элемент управления для перечисляемого типа (enum)."_w).substr(0, 40));
  EXPECT_NE(boxes->Boxes()[5].text.find("[color] на форме MAIN.Form ?"_w), std::string::npos);
  EXPECT_EQ(boxes->Boxes()[9].text, "Nit. [virt] - виртуальное поле, должно описываться в Fos-настройке"_w);
  EXPECT_EQ(f.table->cdf->tfl, f.rec->fir);
}

TEST(WyxNitRec, QuietFormKeepsControlsVisibleAndAsksNothingElse) {
  TWyxDiag diag;
  Fixture f;
  NitRec(f.mod.m, f.cls, f.table, f.rec, "", "", true);
  EXPECT_EQ(f.Controls(), "ok:TWCheckBox day:TWDateEdit s:TWEdit inx:TWEdit iny:TWEdit color:TWComboBox kind:TWComboBox ");
  EXPECT_EQ(diag.Boxes().size(), 3u);  // the two questions (No without an answer) and the virtual field
}

// Records nested kNitNestMax levels below the displayed one still give their
// fields controls; one level more is not followed.
TEST(WyxNitRec, NestedRecordsToTheLimit) {
  for (const int levels : {kNitNestMax, kNitNestMax + 1}) {
    SCOPED_TRACE(levels);
    TWyxDiag diag;
    Fixture f;
    QYTYP* rec = f.Type("Leaf");
    f.Field(rec, "x", fbtLint);
    for (int k = 0; k < levels; ++k) {
      QYTYP* outer = f.Type(("R" + std::to_string(k)).c_str());
      f.Field(outer, "a", 0)->abt = rec;
      rec = outer;
    }
    NitRec(f.mod.m, f.cls, f.table, rec, "", "", true);
    EXPECT_EQ(f.Controls(), levels <= kNitNestMax ? std::string(static_cast<std::size_t>(levels), 'a') + "x:TWEdit " : "");
    EXPECT_TRUE(diag.Boxes().empty());
  }
}

// A record that fans out (each of its types holding the next three times)
// gets its controls while the load's field budget covers the fields the walk
// reaches, and a compile error, with no control made, one unit past it. Ten
// levels of it, 59049 controls from 33 fields, are refused on the budget of a
// fresh module.
TEST(WyxNitRec, FanOutPaysTheFieldBudget) {
  struct Row {
    int levels;
    std::int64_t spare;  // units of budget beyond the walk's cost; kLoaded: the module's own
  };
  constexpr std::int64_t kLoaded = -1000;
  for (const Row& r : {Row{2, 0}, Row{2, -1}, Row{9, kLoaded}}) {
    SCOPED_TRACE(std::to_string(r.levels) + "/" + std::to_string(r.spare));
    TWyxDiag diag;
    Fixture f;
    QYTYP* top = fanout::FanOutRecords(
        r.levels, 3, [&](const std::string& name) { return f.Type(name.c_str()); },
        [&](QYTYP* t, const std::string& name, std::uint8_t fbt) { return f.Field(t, name.c_str(), fbt); });
    if (r.spare != kLoaded) f.mod.m->exb = fanout::FanOutReach(r.levels, 3) * kWyxFieldCost + r.spare;
    const bool made = r.spare == 0;
    EXPECT_EQ(NitRec(f.mod.m, f.cls, f.table, top, "", "", true), made);
    std::int64_t controls = 0;
    for (const QYSYC* s = f.table->ctf; s; s = s->nxt) ++controls;
    EXPECT_EQ(controls, made ? 27 : 0);
    ASSERT_EQ(diag.lines.size(), made ? 0u : 1u);
    if (!made) {
      EXPECT_NE(diag.lines[0].find("Полей записи [T"_w + std::to_string(r.levels) + "] больше "_w), std::string::npos);
    }
  }
}

}  // namespace
