// CREATE, TEMP, LC and CLOSE statements: the calls they become, the
// statements left alone, and the faults that keep a statement's list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "testing/script/compiler/spectest.h"
#include "script/compiler/special.h"
#include "script/core/testkit/checker.h"

namespace {

// Run calls SimpOpen directly, so a test can tell a statement that was not recognised from one
// that was recognised but failed; Calls goes through CompileOpr instead.
class OpenCloseTest : public SpecTest {
 protected:
  QYOPR* Plain(const std::string& text) { return Stmt(text, 0, proc_); }
  // SimpOpen's answer and outcome, and the list after it.
  std::string Run(QYOPR* s) {
    // Starts false because SimpOpen leaves ok untouched when it returns false, so a statement left
    // alone can't read as "ok".
    bool ok = false;
    // The list goes in by reference: on success s->cel is replaced by the new call, which is what
    // Pas prints afterwards.
    const bool taken = SimpOpen(m_, s, s->cel, ok);
    return std::string(taken ? "taken " : "left ") + (ok ? "ok " : "") + Pas(s->cel);
  }
};

TEST_F(OpenCloseTest, Calls) {
  struct Row {
    const char *text, *call;
  };
  // In the first LC row, Q up to the colon is the path, R gives ffR, WRITE gives writee and the
  // content of (X) replaces the default 1. CREATE accepts WRITE too, but it leaves no trace in the
  // call.
  const Row rows[] = {
      {"CREATE WRITE Q : R H", "UBINA_auto.CreateUbnF(Q,Addr(ffR),H,1,[])"},
      {"create \"a.dbf\" : R H", "UBINA_auto.CreateUbnF('a.dbf',Addr(ffR),H,1,[])"},
      {"TEMP S+\".tmp\" : R H (X)", "UBINA_auto.TempUbnF(S+'.tmp',Addr(ffR),H,X,[])"},
      {"LC WRITE Q : R H (X)", "UBINA_auto.LCUbnF(Q,Addr(ffR),H,writee,X,[])"},
      {"LC Q : R H", "UBINA_auto.LCUbnF(Q,Addr(ffR),H,readd,1,[])"},
      {"CLOSE H", "UBINA_auto.CloseUbn(H)"},
      {"CLOSE X+1", "UBINA_auto.CloseUbn(X+1)"},  // an expression giving the handle
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    QYOPR* s = Plain(r.text);
    EXPECT_TRUE(CompileOpr(m_, s));
    EXPECT_EQ(Pas(s->cel), r.call);
    // compiled again, the call stays
    EXPECT_TRUE(CompileOpr(m_, s));
    // The second pass finds CreateUbnF or a sibling, bound to its module and followed by a group,
    // and returns before any rewriting.
    EXPECT_EQ(Pas(s->cel), r.call);
  }
  EXPECT_EQ(Log(), std::vector<std::string>{});
  EXPECT_EQ(CheckTree(m_), "");
}

TEST_F(OpenCloseTest, OtherStatementsAreLeftAlone) {
  // CLOSE takes no string, a lone word has no next element, and TEMP(1) has a group where a name
  // or string must follow.
  for (const char* text : {"CLOSE \"x\"", "CLOSE", "OPEN Q : R H", "X+1", "TEMP(1)"}) {
    SCOPED_TRACE(text);
    QYOPR* s = Plain(text);
    const std::string before = Pas(s->cel);
    EXPECT_EQ(Run(s), "left " + before);
  }
}

TEST_F(OpenCloseTest, FaultsKeepTheList) {
  struct Row {
    const char* text;
    std::vector<std::string> log;
  };
  // One fault may log several lines: Handle reports the unknown name and Open adds its own, while
  // "CREATE Q" ends before the colon and fails all three final checks.
  const Row rows[] = {
      {"TEMP Q : R H ()", {"пустые скобки"_w}},
      {"CREATE WRITE : R H", {"перед : нет пути ..."_w}},
      {"CREATE Q : Nope H", {"не найдена структура [Nope]"_w}},
      {"CREATE Q : X H", {"имя [X] не принадлежит структуре, а является объектом 6"_w}},
      {"CREATE Q : R Nope", {"не найдена рукоятка [Nope]"_w, "рукоятка ?!"_w}},
      {"CREATE Q : R H X", {"слово [X] относится непонятно к чему"_w}},
      {"CREATE Q : (X) R H", {"скобки относятся непонятно к чему"_w}},
      {"CREATE Q : R 5 H", {"не слово, а 4 ..."_w}},
      {"CREATE Q : R", {"Не определена рукоятка источника"_w}},
      {"CREATE Q", {"Не определена рукоятка источника"_w, "Не определена структура записей источника"_w,
                    "Не определено выражение инициализации пути файла"_w}},
      {"CLOSE N", {"не скомпилена переменная рукоятки [N]"_w}},
      {"CLOSE Work", {"имя [Work] имеет недопустимый тип 9"_w}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Each row compares the whole log, so lines of the previous row must go first.
    diag_.Clear();
    QYOPR* s = Plain(r.text);
    const std::string before = Pas(s->cel);
    EXPECT_EQ(Run(s), "taken " + before);
    std::vector<std::string> log;
    for (const std::string& l : r.log) log.push_back("Warning * SimpOpen.[Main] " + l);
    EXPECT_EQ(Log(), log);
  }
}

TEST_F(OpenCloseTest, NeedsTheModule) {
  QYOPR* s = Plain("CLOSE H");
  const QYUML used = m_->ulp;
  // With an empty list of used modules the lookup of UBINA fails before the handle is examined.
  m_->ulp = QYUML{};
  EXPECT_EQ(Run(s), "taken CLOSEH");
  m_->ulp = used;
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "Warning * SimpOpen.[Main] Модуль [UBINA] с процедурами открытия/закрытия не подключен"_w});
}

}  // namespace
