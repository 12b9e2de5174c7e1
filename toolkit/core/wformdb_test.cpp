// The window's data handles against a real turvsqld: the warning of a cursor
// that does not open, with the server's own error code and the window number.
#include "toolkit/core/wformdb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "server/srverr.h"
#include "toolkit/core/wformdbtest.h"

namespace {

// The record-access layer's open reduced to the service's cursor: the window
// number goes along, the server's code comes back in crex.
std::vector<std::int32_t> gOpenedBy;

bool SelectOverService(std::int32_t conn, const std::string& select, std::int32_t window, BDSK& dat, DSOPEL) {
  gOpenedBy.push_back(window);
  std::int32_t err = 0;
  if (TestOpenCursor(conn, select, window, err)) return true;
  dat.crex = err;
  return false;
}

TEST_F(WFormDbTest, ACursorThatDoesNotOpenWarnsWithTheServersCode) {
  gOpenedBy.clear();
  TWFormDbSeams s;
  s.selectUbn = SelectOverService;
  SetWFormDbSeams(s);
  std::unique_ptr<TWForm> f(new TWForm(nullptr));
  BDSK dat;
  const std::string sql = "select * from NOSUCH";
  EXPECT_FALSE(f->SelectNyr(conn_, sql, dat, 0));
  EXPECT_EQ(dat.crex, kErrSyntax);  // the server's answer to a table it does not have
  const auto b = boxes_->Boxes();
  ASSERT_EQ(b.size(), 1u);
  const std::string tail = std::string(10, ' ') + "\r\n";
  EXPECT_EQ(b[0].text, "Не открыть курсор [select * from NOSUCH]"_w + tail + "Ошибка "_w + std::to_string(dat.crex) + tail);
  EXPECT_EQ(b[0].caption, "SelectNyr");
  EXPECT_EQ(b[0].style, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(b[0].owner, f->Handle());

  // Silent when asked, failing all the same; an opened cursor warns of nothing.
  EXPECT_FALSE(f->SelectNyr(conn_, sql, dat, 1 << doplNoErrMess));
  f->FNoErrorSourcesOpen = true;
  EXPECT_FALSE(f->SelectNyr(conn_, sql, dat, 0));
  f->FNoErrorSourcesOpen = false;
  EXPECT_TRUE(f->SelectNyr(conn_, "select ID, NAME from GOODS", dat, 0));
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(gOpenedBy, std::vector<std::int32_t>(4, f->HandleNyr()));

  // Without a record-access layer the open fails with 1, and so does a temporary table.
  SetWFormDbSeams({});
  EXPECT_FALSE(f->SelectNyr(conn_, sql, dat, 1 << doplNoErrMess));
  EXPECT_EQ(dat.crex, 1);
  FISA fis;
  dat.crex = 0;
  EXPECT_FALSE(f->TempTableNyr(conn_, "TMP", fis, dat, 0));
  EXPECT_EQ(dat.crex, 1);
  f->CloseNyr(dat);
}

}  // namespace
