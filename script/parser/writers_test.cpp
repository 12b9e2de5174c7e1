// What the core's writers produce parses: a form module of the form-description
// writer and Wyx text of the expression writer, read back by the parser.
#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "testing/foundation/testdir.h"
#include "script/core/fosgen.h"
#include "script/core/pastext.h"
#include "script/core/testkit/diag.h"
#include "script/parser/parse.h"
#include "testing/script/parser/parsetest.h"

namespace {

struct Writers : ScratchTest {};

TEST_F(Writers, FormModuleParses) {
  QYFRE* m = NewQYFRE("ORDERS", "");
  TVFIN *cdf = nullptr, *cdl = nullptr;
  QYSYL list{};
  list.way = BslStr(m, P("ORDERS.wyx"));
  for (int kind : {TVFINTEdit, TVFINTDateEdit, TVFINTButton, TVFINTCheckBox, TVFINTGrid}) {
    QYDEI* info = NewRec<QYDEI>(m);
    // The quotes inside the caption make the writer produce a constant that the scanner must read
    // back whole.
    info->ncl = BslStr(m, "Cap \"x\"");
    TVFIN* d = NewTVFIN(m, cdf, cdl, kind, info, sizeof(TVFIN));
    d->nam = BslStr(m, "C" + std::to_string(kind));
    AddQYSYC(m, list.fir, list.lst, d);
  }
  const std::string cwd = GetCurDir();
  ASSERT_TRUE(SetCurDir(dir_.string()));
  GenQYSYL(m, list);
  // The current directory belongs to the whole process, so it is put back as soon as the module is
  // written.
  SetCurDir(cwd);
  const std::string text = Slurp(P("ORDERS.wyx"));
  DoneQYFRE(m);

  TWyxDiag diag;
  ScannedModule mod(text, "ORDERS");
  QYUSM ctx{};
  EXPECT_TRUE(ParsWyx(mod.m, &ctx));
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(diag.lines.empty()) << diag.lines.front();
}

// The value list of «v := text» in a procedure, written back as Wyx text.
std::string Reprint(std::string_view text) {
  TWyxDiag diag;
  ScannedModule mod("p @; v := " + std::string(text) + "; \\;");
  QYUSM ctx{};
  EXPECT_TRUE(ParsWyx(mod.m, &ctx)) << text;
  const QYOPR* mov = mod.m->fir ? As<QYOWN>(mod.m->fir)->fir : nullptr;
  while (mov && mov->typ != oprMOV) mov = mov->nxtO;
  std::string back;
  // Without an assignment in the tree the text stays empty, which matches no row of the test.
  if (mov) VelToPas(mod.m, mov->cel, true, back, 1u << ptoWYX);
  return back;
}

TEST_F(Writers, WyxTextParsesBackToItself) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"a=1", "a=1"},
      {"0FFH", "0FFH"},
      {"f(a,2)", "f(a,2)"},
      {"[1..5]", "[1..5]"},
      {"\"it's\"+\"x y\"", "\"it's\"+\"x y\""},
      {"Obj.Field.Sub", "Obj.Field.Sub"},
      {"T", "T"},
      {"a$2", "a$2"},
  };
  for (const auto& [text, printed] : rows) {
    EXPECT_EQ(Reprint(text), printed);
    // Printed text must print as itself. Both columns are equal in these rows, so this repeats the
    // check above; it tells more for a row whose print differs from its source.
    EXPECT_EQ(Reprint(printed), printed);
  }
}

}  // namespace
