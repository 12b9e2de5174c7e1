// The update configuration: keys, overrides, and the account refused from a file
// that others can read, with a log line that holds nothing of it.
#include "launcher/updconfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/foundation/testdir.h"

namespace {

class UpdConfig : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    std::filesystem::create_directories(dir_ / "Vontel" / "Zuv" / "SYS");
    Spit(P("key.pub"), "PEM");
    Spit(P("l.ini"), "[update]\nprimary=https://a.example/\nFallback=https://b.example/\nlogin=supplier\n"
                     "password=pw-in-file\ncafile=/etc/ca.pem\nsignkeys=" + P("key.pub") + ";\n"
                     "connectms=500\ntotalms=x\nmaxreply=1024\n");
  }
  void TearDown() override {
    unsetenv("BRENMOOR_UPDATE_PASSWORD");
    unsetenv("BRENMOOR_UPDATE_PRIMARY");
    ScratchTest::TearDown();
  }
  // The configuration of l.ini, read after the file's mode is set.
  UpdateConfig ReadWithMode(mode_t mode) {
    chmod(P("l.ini").c_str(), mode);
    UpdateConfig c;
    ReadUpdateConfig(P("l.ini"), c);
    return c;
  }
  std::string ErrorLog() const { return Slurp((dir_ / "Vontel" / "Zuv" / "SYS" / "errors.txt").string()); }
};

TEST_F(UpdConfig, OwnerOnlyFileGivesEverything) {
  UpdateConfig c = ReadWithMode(0600);
  EXPECT_EQ(c.primary, "https://a.example/");
  EXPECT_EQ(c.fallback, "https://b.example/");
  EXPECT_EQ(c.login, "supplier");
  EXPECT_EQ(c.password, "pw-in-file");
  EXPECT_EQ(c.http.caFile, "/etc/ca.pem");
  EXPECT_EQ(c.signKeys, std::vector<std::string>{"PEM"});
  EXPECT_EQ(c.http.connectTimeoutMs, 500);
  EXPECT_EQ(c.http.totalTimeoutMs, HttpOptions{}.totalTimeoutMs);  // not a number: the default
  EXPECT_EQ(c.http.maxReply, 1024u);

  setenv("BRENMOOR_UPDATE_PASSWORD", "from-env", 1);
  setenv("BRENMOOR_UPDATE_PRIMARY", "https://c.example/", 1);
  ReadUpdateConfig(P("l.ini"), c);
  EXPECT_EQ(c.password, "from-env");
  EXPECT_EQ(c.primary, "https://c.example/");
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(UpdConfig, AccountAndTrustAnchorsInAFileOthersCanReachAreRefused) {
  for (mode_t mode : {0644, 0640, 0604, 0620, 0602, 0666}) {
    SCOPED_TRACE(mode);
    const UpdateConfig c = ReadWithMode(mode);
    EXPECT_EQ(c.login, "");
    EXPECT_EQ(c.password, "");
    EXPECT_EQ(c.http.caFile, "");
    EXPECT_TRUE(c.signKeys.empty());
    EXPECT_EQ(c.primary, "https://a.example/");
  }
  const std::string log = ErrorLog();
  EXPECT_NE(log.find("account in " + P("l.ini") + " refused"), std::string::npos) << log;
  EXPECT_NE(log.find("signing keys and roots in " + P("l.ini") + " refused"), std::string::npos) << log;
  EXPECT_EQ(log.find("pw-in-file"), std::string::npos);
  EXPECT_EQ(log.find("supplier"), std::string::npos);
  // A missing file leaves the defaults and writes nothing.
  UpdateConfig d;
  ReadUpdateConfig(P("none.ini"), d);
  EXPECT_EQ(d.primary, "");
  EXPECT_EQ(d.http.connectTimeoutMs, 15000);
}

// A key file that others may change is no key: the file names it, but it is
// refused with a log line, and the other keys still count.
TEST_F(UpdConfig, SigningKeyOthersMayChangeIsRefused) {
  Spit(P("open.pub"), "OPEN");
  Spit(P("l.ini"), "[update]\nsignkeys=" + P("open.pub") + ";" + P("key.pub") + "\n");
  for (mode_t mode : {0664, 0646, 0666}) {
    SCOPED_TRACE(mode);
    chmod(P("open.pub").c_str(), mode);
    EXPECT_EQ(ReadWithMode(0600).signKeys, std::vector<std::string>{"PEM"});
  }
  chmod(P("open.pub").c_str(), 0644);
  EXPECT_EQ(ReadWithMode(0600).signKeys, (std::vector<std::string>{"OPEN", "PEM"}));
  EXPECT_NE(ErrorLog().find("signing key " + P("open.pub") + " refused"), std::string::npos);
}

}  // namespace
