// Memory and position blocks parsed from a program's text and compiled: the
// statements a memory block gets around its own, also when it has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler/compile.h"
#include "script/core/builders.h"
#include "script/core/pastext.h"
#include "script/core/testkit/checker.h"
#include "script/core/testkit/diag.h"
#include "script/core/testkit/treedump.h"
#include "testing/script/parser/parsetest.h"

namespace {

// The statements of a block in Pascal notation (the parser's text holders left out).
std::vector<std::string> Statements(QYFRE* m, const QYOPR* w) {
  std::vector<std::string> out;
  for (const QYOPR* n = As<QYOWN>(const_cast<QYOPR*>(w))->fir; n; n = n->nxtO) {
    if (InSet(n->ste, oprNIL)) continue;
    std::string text;
    VelToPas(m, n->cel, false, text, 0);
    out.push_back(n->typ == oprMOV ? std::string(PView(As<QYMOV>(const_cast<QYOPR*>(n))->vrn)) + ":=" + text : text);
  }
  return out;
}

TEST(WyxMemBlock, StatementsAroundTheBlock) {
  TWyxDiag diag;
  ProgramModule pm("p @; -NN Ptr; -NN N; + M(Ptr, N+1); N := 1; N := 2; \\; + M(Ptr, 8); \\; + Pos(1); N := 3; \\; \\;");
  ASSERT_TRUE(pm.Parse()) << ::testing::PrintToString(diag.lines);
  std::vector<QYOPR*> blocks;
  for (QYOPR* n = As<QYOWN>(pm.m->fir)->fir; n; n = n->nxtO)
    if (n->typ == oprWTH) blocks.push_back(n);
  ASSERT_EQ(blocks.size(), 3u);
  const auto* pair = static_cast<const QYWPR*>(As<QYWTH>(blocks[0])->ext);
  const std::string pointer = DumpVELs(pair->ls1), size = DumpVELs(pair->ls2);
  // compiled twice: the statements are made once
  CompileOpr(pm.m, pm.m->fir);
  CompileOpr(pm.m, pm.m->fir);
  const std::vector<std::vector<std::string>> expected = {
      {"GetMem(Ptr,N+1)", "FillChar(Ptr^,N+1,0)", "N:=1", "N:=2", "FreeMem(Ptr,N+1)"},
      // a block without statements of its own still takes and gives back its memory
      {"GetMem(Ptr,8)", "FillChar(Ptr^,8,0)", "FreeMem(Ptr,8)"},
      {"N:=3"},
  };
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(Statements(pm.m, blocks[i]), expected[i]);
  // the pair record keeps its own lists
  EXPECT_EQ(DumpVELs(pair->ls1), pointer);
  EXPECT_EQ(DumpVELs(pair->ls2), size);
  EXPECT_EQ(CheckTree(pm.m), "");
}

}  // namespace
