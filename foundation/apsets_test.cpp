#include "foundation/apsets.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/msgbox.h"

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

// A file that is there but cannot be read (as for a user without read
// permission) holds settings the program never saw: it runs on defaults, says
// so once, and never writes over the file.
TEST_F(Settings, AFileThatCannotBeReadIsNeverWrittenOverAndTheUserIsToldOnce) {
  {
    auto first = Open();
    first->Sys()->SetValueNN("level", 3);
    ASSERT_TRUE(first->Save());
  }
  const std::string kept = Read();
  setenv("BRENMOOR_ROOT", dir_.c_str(), 1);
  std::filesystem::create_directories(dir_ / "Vontel/Zuv/SYS");
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  const std::string file = file_.string();
  SetFileFault([file](FileOp op, const std::string& path) { return op == FileOp::Open && path == file ? 5u : 0u; });
  auto sets = Open();
  EXPECT_EQ(sets->ReadError(), 5u);
  EXPECT_EQ(sets->OutS(), kFresh) << "the defaults";
  sets->Sys()->SetValueNN("level", 4);
  EXPECT_FALSE(sets->Save());
  sets->TellUnreadable();
  sets->TellUnreadable();
  SetFileFault(nullptr);
  EXPECT_FALSE(sets->Save()) << "readable again, the file still holds what this tree never loaded";
  EXPECT_EQ(Read(), kept);
  std::ifstream log(dir_ / "Vontel/Zuv/SYS/errors.txt", std::ios::binary);
  std::stringstream lines;
  lines << log.rdbuf();
  const std::string said = cp1251::Utf8To1251("Файл настроек не читается: ") + file + "\r\n" +
                           cp1251::Utf8To1251("Ошибка [5]: ");
  EXPECT_NE(lines.str().find("TApplicSets.Init: " + said), std::string::npos) << lines.str();
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text.rfind(said, 0), 0u) << boxes->Boxes()[0].text;
  EXPECT_EQ(boxes->Boxes()[0].caption, cp1251::Utf8To1251("Настройки"));
  EXPECT_EQ(boxes->Boxes()[0].style & MB_ICONMASK, MB_ICONWARNING);
  // Read at the next start, it loads and saves as ever, and nothing is told.
  auto again = Open();
  EXPECT_EQ(again->ReadError(), 0u);
  EXPECT_EQ(again->Sys()->GetValueNN("level"), 3);
  EXPECT_TRUE(again->Save());
  again->TellUnreadable();
  EXPECT_EQ(boxes->Boxes().size(), 1u);
  SetMesBoxProvider(nullptr);
  unsetenv("BRENMOOR_ROOT");
}

TEST(SettingsFolder, UnderTheLocalApplicationDataFolder) {
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(ProgramSetsDir("Brenmoor"), "/tmp/xdg-data/Brenmoor/");
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
