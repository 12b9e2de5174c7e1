// Socket tunnel descriptors and the service's log routing of them.
#include "dbclient/iptunnel.h"

#include <gtest/gtest.h>

#include "dbclient/tables.h"
#include "foundation/cp1251.h"
#include "foundation/syserr.h"

namespace {

TEST(IpTunnel, SocketErrorTexts) {
  EXPECT_EQ(WinSockErrText(10061), std::string("Невозможно установить соединение"_w));
  EXPECT_EQ(WinSockErrText(10048), "Distenation address allready  in use");
  EXPECT_EQ(WinSockErrText(11001), "Untexted error 11001");
}

class Recorder : public TChnDscr {
 public:
  std::vector<std::string> lines;
  void OutProt(const std::string& s) override { lines.push_back(s); }
};

TEST(IpTunnel, ErrorLinesNameTheLastSocketErrorAndObjectsAreCounted) {
  Recorder r;
  SetSysLastError(10054);
  r.WProtErr("recv");
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], "Error: recv (" + std::string("Сброс соединения удаленным узлом"_w) + ")");
  r.IncQbj(3);
  r.IncQbj(-1);
  EXPECT_EQ(r.GetQbj(), 2);
}

class Serv : public TDbcServ {
 public:
  std::vector<std::string> lines;
  void OutProt(const std::string& s) override { lines.push_back(s); }
  EUSR* UsrOfUhnd(std::int32_t) override { return nullptr; }
  EODB* DbOfRemote(TRsvObj*, std::int32_t) override { return nullptr; }
  TRsvObj* GetRsv(EODB*, const char*, std::int32_t& err) override { return err = 1, nullptr; }
  ERSV* AddSrv(std::string_view, std::string_view, TPRONIP) override { return nullptr; }
  void CloseCursor(std::int32_t&, std::int32_t& err) override { err = 126; }
  bool FrameCursor(std::int32_t, std::int32_t& err, FCUROL, std::int32_t, std::int32_t, void*&, std::int32_t&,
                   std::int32_t&, FRACUC, bool) override {
    return err = 126, false;
  }
  void CloseTbl(std::int32_t&) override {}
};

TEST(IpTunnel, TheServiceListWritesSocketLinesToItsProtocol) {
  Serv serv;
  TScksList l(serv);
  l.WProt("open");
  l.WProtErr("lost");
  ASSERT_EQ(serv.lines.size(), 2u);
  EXPECT_EQ(serv.lines[0], "Info-Sockets * open");
  EXPECT_EQ(serv.lines[1], "Error-Sockets * lost");
}

TEST(TableSource, WithoutServerOrSourceClassTheOpenFailsAndLeavesNothing) {
  Serv serv;
  TCotList cots(serv);
  FISA fi;
  std::int32_t err = 0;
  OTAP p;
  EXPECT_EQ(cots.OpenCot(err, &fi, nepTcpIP, p, 0, "T", "127.0.0.1:1", "NONE"), 0);
  EXPECT_EQ(err, kErrBesMake);
  EXPECT_EQ(cots.OpenCount(), 0);
  p.rma = rmaLocal;  // no source class for local tables
  EXPECT_EQ(cots.OpenCot(err, &fi, nepTcpIP, p, 0, "T", "127.0.0.1:1", "NONE"), 0);
  EXPECT_EQ(err, kErrBesMake);
  int made = 0, failed = 0;
  for (const auto& l : serv.lines) {
    made += l.find("] открылась с ошибкой конструктора"_w) != std::string::npos;
    failed += l.find("ERROR * Неудача соединения с T"_w) != std::string::npos;
  }
  EXPECT_EQ(made, 2);
  EXPECT_EQ(failed, 2);
}

}  // namespace
