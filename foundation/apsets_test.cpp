#include "foundation/apsets.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

const std::string kFresh = "DEMO.{\r\nGENERAL.APLNAME=Demo\r\nGENERAL.{\r\n}\r\nSYS.{\r\n}\r\nPROG.{\r\n}\r\n}";

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("apsets_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    SetApplicSetsDir(dir_.string() + "/");
    file_ = dir_ / "Demo.ink";
  }
  void TearDown() override {
    SetApplicSetsDir("");
    std::filesystem::remove_all(dir_);
  }
  std::string Read() {
    std::ifstream f(file_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::unique_ptr<TApplicSets> Open() { return std::unique_ptr<TApplicSets>(NewApplicSets("Demo")); }

  std::filesystem::path dir_, file_;
};

TEST_F(Settings, FirstStartWritesAFreshFile) {
  auto sets = Open();
  EXPECT_EQ(Read(), kFresh);
  EXPECT_EQ(sets->FileName(), dir_.string() + "/Demo.ink");
  EXPECT_EQ(sets->OutS(), kFresh);
}

TEST_F(Settings, ChangedParameterSurvivesSave) {
  {
    auto sets = Open();
    sets->Sys()->SetValueNN("level", 3);
    sets->Prog()->GetObjek("window")->SetValue("caption", "Main");
    ASSERT_TRUE(sets->Save());
  }
  auto sets = Open();
  EXPECT_EQ(sets->Sys()->GetValueNN("level"), 3);
  EXPECT_EQ(sets->Prog()->GetObjek("window")->GetValue("caption"), "Main");
}

TEST_F(Settings, FileOfAnotherProgramKeepsItsParametersButNotItsName) {
  Write("OTHER.{\r\nGENERAL.APLNAME=Other\r\nGENERAL.{\r\n}\r\nSYS.X=1\r\nSYS.{\r\n}\r\n}");
  auto sets = Open();
  EXPECT_EQ(sets->Name(), "OTHER");
  EXPECT_EQ(sets->Sys()->GetValue("x"), "1");
  EXPECT_EQ(sets->General()->GetValue("AplName"), "Demo");
}

TEST_F(Settings, BadFilesAreNeverRewrittenByStart) {
  const std::string rows[] = {"", "garbage", "DEMO.{\r\n}\r\n}\r\n}", "\x01\x02\r\r\n"};
  for (const std::string& bad : rows) {
    Write(bad);
    auto sets = Open();
    EXPECT_EQ(Read(), bad);
    EXPECT_EQ(sets->General()->GetValue("AplName"), "Demo");
  }
  Write("");
  auto sets = Open();
  EXPECT_EQ(sets->OutS(), "DEMO.{\r\nGENERAL.APLNAME=Demo\r\nGENERAL.{\r\n}\r\n}");
}

TEST_F(Settings, FailedSaveIsReportedAndWithoutFolderTheCurrentFolderServes) {
  auto sets = Open();
  SetApplicSetsDir(dir_.string() + "/missing/");
  EXPECT_FALSE(sets->Save());
  EXPECT_EQ(Read(), kFresh);

  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  SetApplicSetsDir("");
  std::filesystem::remove(file_);
  auto here = Open();
  EXPECT_EQ(here->FileName(), "Demo.ink");
  EXPECT_EQ(Read(), kFresh);
  std::filesystem::current_path(old);
}

TEST(SettingsFolder, UnderTheLocalApplicationDataFolder) {
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(ProgramSetsDir("Brenmoor"), "/tmp/xdg-data/Brenmoor/");
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
