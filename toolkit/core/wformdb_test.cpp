// The window's data handles against a real turvsqld, through the record
// access over the database service: the warning of a cursor that does not
// open, with the server's own error code, and the options that keep it quiet.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/cp1251.h"
#include "localdata/ubina.h"
#include "testing/toolkit/core/wformdbtest.h"

namespace {

TEST_F(WFormDbTest, ACursorThatDoesNotOpenWarnsWithTheServersCode) {
  std::unique_ptr<TWForm> f(new TWForm(nullptr));
  BDSK dat;
  const std::string sql = "select * from NOSUCH";
  EXPECT_FALSE(f->SelectNyr(conn_, sql, dat, 0));
  EXPECT_NE(dat.crex, 0);
  const auto b = boxes_->Boxes();
  ASSERT_FALSE(b.empty());
  const std::string tail = std::string(10, ' ') + "\r\n";
  EXPECT_EQ(b.back().text, "Не открыть курсор [select * from NOSUCH]"_w + tail + "Ошибка "_w + std::to_string(dat.crex) + tail);
  EXPECT_EQ(b.back().caption, "SelectNyr");
  EXPECT_EQ(b.back().style, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(b.back().owner, f->Handle());

  // Silent when asked, failing all the same; an opened cursor warns of nothing.
  auto warnings = [this] {
    int n = 0;
    for (const auto& box : boxes_->Boxes()) n += box.caption == "SelectNyr";
    return n;
  };
  EXPECT_EQ(warnings(), 1);
  EXPECT_FALSE(f->SelectNyr(conn_, sql, dat, 1 << doplNoErrMess));
  f->FNoErrorSourcesOpen = true;
  EXPECT_FALSE(f->SelectNyr(conn_, sql, dat, 0));
  f->FNoErrorSourcesOpen = false;
  ASSERT_TRUE(f->SelectNyr(conn_, "select ID, NAME from GOODS", dat, 0)) << dat.crex;
  EXPECT_EQ(dat.rq, 0);
  f->CloseNyr(dat);
  EXPECT_EQ(dat.jes, nullptr);
  EXPECT_EQ(warnings(), 1);
}

}  // namespace
