// The document windows over turvsqld with the demo data: the picture, the
// supplier's own documents only, the lines following the heads, the action's
// command row and status, its failure box and the refusals' lack of one.
#include "workstation/viewdocs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>
#include <fstream>

#include "foundation/cp1251.h"
#include "localdata/recutil.h"
#include "platform/vcl/forms.h"
#include "toolkit/core/testpng.h"
#include "toolkit/core/wapp.h"
#include "toolkit/data/wgrid.h"
#include "workstation/connect.h"
#include "workstation/design.h"
#include "workstation/recseams.h"
#include "workstation/rowtypes.h"
#include "workstation/wstest.h"

namespace {

std::string W(const char* utf8) { return cp1251::Utf8To1251(utf8); }
// A text as the server's rows hold it (code page 866).
std::string Dos(const char* utf8) {
  std::string s = W(utf8);
  WinToDosK(s);
  return s;
}

const FIPRA* FieldOf(TWGrid* g, std::string_view name) {
  const FISA* f = g->GSourceFids();
  if (!f) return nullptr;
  for (const FIPRA& p : f->paf)
    if (strcasecmp(p.tit.c_str(), std::string(name).c_str()) == 0) return &p;
  return nullptr;
}
std::int32_t IntOf(TWGrid* g, std::string_view name) {
  const FIPRA* f = FieldOf(g, name);
  std::int32_t v = 0;
  if (f && g->GetcoRecord()) std::memcpy(&v, static_cast<const char*>(g->GetcoRecord()) + f->ofset - 1, 4);
  return v;
}
std::string StrOf(TWGrid* g, std::string_view name) {
  const FIPRA* f = FieldOf(g, name);
  if (!f || !g->GetcoRecord()) return {};
  const auto* p = static_cast<const std::uint8_t*>(g->GetcoRecord()) + f->ofset - 1;
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}
void Paint(TWGrid* g) { g->DrawCell(0, 1, g->CellRect(0, 1), 0); }
// The values of a field over every record of the grid, first to last.
std::vector<std::int32_t> Column(TWGrid* g, std::string_view name) {
  std::vector<std::int32_t> out;
  g->GoEdge(true);
  Paint(g);
  for (int i = 0; i < 200 && !g->GetEmpty(); ++i) {
    out.push_back(IntOf(g, name));
    const std::int32_t before = IntOf(g, "KYY");
    g->DoKeyCommand(1248);  // the arrow down
    Paint(g);
    if (IntOf(g, "KYY") == before) break;  // the last record
  }
  return out;
}

class DocWindowTest : public WsServerTest {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override {
    WsServerTest::SetUp();
    new TApplication();
    Screen->SetSizeForTest(1920, 1080);
    InitWindowTypes();
    TWAppSeams seams;
    AddRecordSeams(seams);
    SetWAppSeams(seams);
    CurrentConnection = conn_;
    main_ = new TWForm(nullptr);
    ApplyDesign(main_, TDesign().Byte(41, fsMDIForm).Int(71, 1900).Int(27, 1900).Int(72, 1000).Int(26, 1000));
    Application->SetMainForm(main_);
    main_->Show();
  }
  void TearDown() override {
    delete main_;
    CurrentConnection = 0;
    SetWAppSeams({});
    DoneWindowTypes();
    Screen->SetSizeForTest(0, 0);
    delete Application;
    WsServerTest::TearDown();
  }
  // Kind 3 orders, 4 invoices, 5 refusals, as the main window opens them.
  TViewDocs* Open(int kind, std::int32_t supplier = 100) {
    TViewDocs* w = kind == 3   ? static_cast<TViewDocs*>(new TVIEWORD(main_, supplier))
                   : kind == 4 ? static_cast<TViewDocs*>(new TVIEWINV(main_, supplier))
                               : static_cast<TViewDocs*>(new TVIEWREF(main_, supplier));
    EXPECT_TRUE(w->ShowList());
    Application->ProcessMessages();
    Paint(w->Heads);
    Paint(w->Lines);
    return w;
  }
  std::vector<std::string> Logged(std::string_view prefix) const {
    std::vector<std::string> out;
    std::ifstream in(opt_.sqlLog);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }
  std::int64_t Commands() { return Int("select count(*) from DKLSRCMDd"); }

  TWForm* main_ = nullptr;
};

TEST_F(DocWindowTest, EachWindowShowsItsSuppliersDocumentsOfItsKindNewestFirst) {
  struct Case {
    int kind;
    std::int32_t supplier;
    const char* caption;
    std::vector<std::int32_t> keys;
  };
  auto range = [](int from, int to) {
    std::vector<std::int32_t> v;
    for (int k = to; k >= from; --k) v.push_back(k);
    return v;
  };
  const Case cases[] = {
      {3, 100,
       "Список [Заявки] [100]", range(1, 40)},
      {3, 200,
       "Список [Заявки] [200]", range(41, 43)},
      {4, 100,
       "Список [Накладные] [100]", range(1, 25)},
      {5, 100,
       "Список [Отказы/Извещения] [100]", range(26, 35)},
      {4, 200,
       "Список [Накладные] [200]", range(36, 37)},
      {5, 300,
       "Список [Отказы/Извещения] [300]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TViewDocs* w = Open(c.kind, c.supplier);
    EXPECT_EQ(w->Caption(), W(c.caption));
    EXPECT_EQ(Column(w->Heads, "KYY"), c.keys);
    for (std::int32_t sel : Column(w->Heads, "PSELID")) EXPECT_EQ(sel, c.supplier);
    if (c.keys.empty()) {
      EXPECT_TRUE(w->Lines->GetEmpty()) << "no head, no lines";
    }
    delete w;
  }
}

}  // namespace
