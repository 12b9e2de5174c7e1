#include "foundation/apsets.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/msgbox.h"
#include "foundation/syserr.h"
#include "foundation/replacefile.h"
#include "testing/foundation/asuser.h"
#include "testing/foundation/faultsweep.h"
#include "testing/foundation/freshhome.h"
#include "testing/foundation/savetrial.h"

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
  static std::string Slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string Read() { return Slurp(file_); }
  // The error log's line of a save refused for another program's save since the read.
  std::string ChangedSinceReadLine() const {
    return "TApplicSets.Save: " + cp1251::Utf8To1251("Файл настроек не сохранен: ") + file_.string() + "\r\n" +
           cp1251::Utf8To1251("Ошибка [400022]: Файл изменен другой программой после чтения");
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

// A file that is there but cannot be read (a user without read permission)
// holds settings the program never saw: it runs on defaults, says so once,
// and never writes over the file. Run as a user without root's rights.
TEST_F(Settings, AFileThatCannotBeReadIsNeverWrittenOverAndTheUserIsToldOnce) {
  {
    auto first = Open();
    first->Sys()->SetValueNN("level", 3);
    ASSERT_TRUE(first->Save());
  }
  const std::string kept = Read();
  setenv("BRENMOOR_ROOT", dir_.c_str(), 1);
  for (const auto& d : {dir_, dir_ / "Vontel", dir_ / "Vontel/Zuv", dir_ / "Vontel/Zuv/SYS"}) UserDir(d);
  ASSERT_EQ(chown(file_.c_str(), TestUser(), TestGroup()), 0);
  ASSERT_EQ(chmod(file_.c_str(), 0200), 0);
  EXPECT_AS_USER([&] {
    auto boxes = std::make_shared<RecordingBoxes>();
    SetMesBoxProvider(boxes);
    const std::string file = file_.string();
    auto sets = Open();
    EXPECT_EQ(sets->ReadError(), 5u);
    EXPECT_EQ(sets->OutS(), kFresh) << "the defaults";
    sets->Sys()->SetValueNN("level", 4);
    EXPECT_FALSE(sets->Save());
    sets->TellUnreadable();
    sets->TellUnreadable();
    ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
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
  });
  unsetenv("BRENMOOR_ROOT");
}

// A settings file an editor saved as UTF-8 with a byte-order mark is not the
// single-byte text the program reads: it runs on defaults, and the file stays
// as the user wrote it.
TEST_F(Settings, AFileWithAUtf8MarkIsNotReadNorWrittenOver) {
  const std::string text = "\xEF\xBB\xBF" "DEMO.{\r\nSYS.LOGIN=bob\r\nSYS.{\r\n}\r\n}";
  Write(text);
  auto sets = Open();
  EXPECT_EQ(sets->ReadError(), kTreeTextUtf8);
  EXPECT_EQ(sets->OutS(), kFresh);
  EXPECT_FALSE(sets->Save());
  EXPECT_EQ(Read(), text);
}

// A text that breaks off at a stray closer was read only in part: the program
// runs on what came before the break, says so once in a box and a log line,
// and never writes over the file, which still holds what came after it.
TEST_F(Settings, AFileReadOnlyInPartIsNeverWrittenOverAndTheUserIsToldOnce) {
  const std::string text = "DEMO.{\r\nSYS.X=1\r\nSYS.{\r\n}\r\n}\r\n}\r\nPROG.KEEP=precious\r\nPROG.{\r\n}";
  Write(text);
  setenv("BRENMOOR_ROOT", dir_.c_str(), 1);
  std::filesystem::create_directories(dir_ / "Vontel/Zuv/SYS");
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  auto sets = Open();
  EXPECT_EQ(sets->ReadError(), kTreeTextNotWhole);
  EXPECT_EQ(sets->Sys()->GetValue("x"), "1") << "what came before the break";
  EXPECT_EQ(sets->Prog()->GetValue("keep"), "");
  EXPECT_FALSE(sets->Save());
  EXPECT_EQ(Read(), text);
  sets->TellUnreadable();
  sets->TellUnreadable();
  const std::string said = cp1251::Utf8To1251("Файл настроек прочитан не полностью: ") + file_.string() + "\r\n" +
                           cp1251::Utf8To1251("Ошибка [400018]: Не удалось прочитать строку файла\r\n") +
                           cp1251::Utf8To1251("Программа работает с прочитанной частью настроек и не перезаписывает этот файл.");
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, said);
  std::ifstream log(dir_ / "Vontel/Zuv/SYS/errors.txt", std::ios::binary);
  std::stringstream lines;
  lines << log.rdbuf();
  EXPECT_NE(lines.str().find("TApplicSets.Init: " + said), std::string::npos) << lines.str();
  SetMesBoxProvider(nullptr);
  unsetenv("BRENMOOR_ROOT");
}

// Whatever step of a save fails, the file holds the old settings or the
// complete new ones, and no temporary file is left beside it.
TEST_F(Settings, AFailureAtAnyFileStepOfASaveKeepsTheOldFile) {
  std::string saved;
  const auto hits = SweepFileFaults(
      [&] {
        Write(kFresh);
        auto sets = Open();  // a run that reads the file it saves
        sets->Prog()->SetValue("keep", "precious");
        saved = sets->OutS();
        return sets->Save();
      },
      [&](const FileFaultHit* hit, bool ok) {
        // The close of the handle that only read the file loses nothing.
        const bool harmless = hit && hit->op == FileOp::Close && hit->path == file_.string();
        EXPECT_EQ(ok, hit == nullptr || harmless);
        EXPECT_EQ(Read(), ok ? saved : kFresh);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no temporary file is left";
      });
  EXPECT_EQ(FaultKinds(hits), (std::set<FileOp>{FileOp::Open, FileOp::Read, FileOp::Write, FileOp::Flush,
                                                 FileOp::Close, FileOp::Rename}));
}

// The settings file as this run last read or wrote it is the only one a save
// writes over: the run's own saves follow one another, and what another
// program (another run of this one) wrote since is kept and the save refused.
TEST_F(Settings, ASaveNeverDropsWhatAnotherProgramWroteSinceTheRead) {
  setenv("BRENMOOR_ROOT", dir_.c_str(), 1);
  std::filesystem::create_directories(dir_ / "Vontel/Zuv/SYS");
  auto sets = Open();
  sets->Sys()->SetValueNN("level", 1);
  ASSERT_TRUE(sets->Save());
  sets->Sys()->SetValueNN("level", 2);
  ASSERT_TRUE(sets->Save()) << "a run's own save is what it last saw";
  {
    auto other = Open();
    other->Prog()->SetValue("theirs", "precious");
    ASSERT_TRUE(other->Save());
  }
  const std::string theirs = Read();
  sets->Sys()->SetValueNN("level", 3);
  EXPECT_FALSE(sets->Save());
  EXPECT_EQ(sets->SaveError(), kErrFileChanged);
  EXPECT_EQ(Read(), theirs);
  const std::string log = Slurp(dir_ / "Vontel/Zuv/SYS/errors.txt");
  EXPECT_NE(log.find(ChangedSinceReadLine()), std::string::npos) << log;
  unsetenv("BRENMOOR_ROOT");
}

// The workstation does not show a save's result: on a user's first run, with
// no log folder yet, a refused save still leaves its line in the error log.
TEST_F(Settings, ARefusedSaveLeavesItsLineOnAFreshHome) {
  FreshHome home(dir_ / "home");
  auto sets = Open();
  Write(kFresh + " ");  // another program's save since this run read the file
  sets->Sys()->SetValueNN("level", 3);
  EXPECT_FALSE(sets->Save());
  EXPECT_EQ(sets->SaveError(), kErrFileChanged);
  const std::string log = Slurp(home.Sys() / "errors.txt");
  EXPECT_NE(log.find(ChangedSinceReadLine()), std::string::npos) << log;
}

// The settings file is the user's to make read-only: a save then writes
// nothing and says so (5). Run as a user without root's rights.
TEST_F(Settings, AReadOnlySettingsFileIsNotWritten) {
  UserDir(dir_);
  {
    auto sets = Open();
  }
  ASSERT_EQ(chown(file_.c_str(), TestUser(), TestGroup()), 0);
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  EXPECT_AS_USER([&] {
    auto sets = Open();
    EXPECT_EQ(sets->ReadError(), 0u);
    sets->Sys()->SetValueNN("level", 3);
    EXPECT_FALSE(sets->Save());
    EXPECT_EQ(sets->SaveError(), 5u);
    EXPECT_EQ(Read(), kFresh);
  });
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no temporary file is left";
}

// An editor on this system ends lines with LF alone: such a file loads as its
// lines say, and the next save writes it back with CR LF, nothing lost.
TEST_F(Settings, AFileWithLfLineEndsLoadsAsItsLinesSay) {
  Write("DEMO.{\nGENERAL.APLNAME=Demo\nGENERAL.{\n}\nSYS.{\n}\nPROG.KEEP=precious\nPROG.{\n}\n}\n");
  auto sets = Open();
  EXPECT_EQ(sets->ReadError(), 0u);
  EXPECT_EQ(sets->Prog()->GetValue("keep"), "precious");
  ASSERT_TRUE(sets->Save());
  EXPECT_EQ(Read(), "DEMO.{\r\nGENERAL.APLNAME=Demo\r\nGENERAL.{\r\n}\r\nSYS.{\r\n}\r\nPROG.KEEP=precious\r\n"
                    "PROG.{\r\n}\r\n}");
}

// Another program rewriting the file, or a page the disk cannot read, cuts the
// file short while it is read: the read error, the defaults, and the file kept.
TEST_F(Settings, AFileCutShortWhileItIsReadGivesTheReadErrorAndIsKept) {
  Write(kFresh + std::string(9000, ' '));
  bool cut = false;
  SetFileFault([&](FileOp op, const std::string& path) -> std::uint32_t {
    if (op == FileOp::Read && path == file_.string() && !cut) {
      std::filesystem::resize_file(file_, 10);
      cut = true;
    }
    return 0;
  });
  auto sets = Open();
  SetFileFault(nullptr);
  EXPECT_TRUE(cut) << "the file was read through the file layer";
  EXPECT_EQ(sets->ReadError(), kErrHandleEof);
  EXPECT_EQ(sets->OutS(), kFresh);
  EXPECT_FALSE(sets->Save());
  EXPECT_EQ(Read(), kFresh.substr(0, 10));
}

// Settings behind a symbolic link (a dotfile manager, a synced folder): a save
// replaces the file the link points to and the link stays; while the linked
// folder is away, the start writes no fresh file over the link.
TEST_F(Settings, ASaveThroughALinkReplacesItsTargetAndTheLinkStays) {
  auto sets = Open();
  sets->Prog()->SetValue("keep", "precious");
  TrySaveThroughLink(file_.string(), [&] { return sets->Save(); });
  EXPECT_NE(Read().find("PROG.KEEP=precious"), std::string::npos);

  std::filesystem::remove(file_);
  std::filesystem::create_symlink(dir_ / "away" / "Demo.ink", file_);
  auto again = Open();
  EXPECT_FALSE(again->Save());
  EXPECT_EQ(std::filesystem::read_symlink(file_), dir_ / "away" / "Demo.ink");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "away"));
  // The folder comes back holding the user's settings, which this run never
  // read: its save (the one after sign-in) writes nothing over them.
  std::filesystem::create_directories(dir_ / "away");
  const std::string users = "DEMO.{\r\nGENERAL.APLNAME=Demo\r\nGENERAL.{\r\n}\r\nSYS.LOGIN=bob\r\nSYS.{\r\n}\r\n}";
  Write(users);
  again->Sys()->SetValue("login", "default");
  EXPECT_FALSE(again->Save());
  EXPECT_EQ(again->SaveError(), kErrFileChanged);
  EXPECT_EQ(Read(), users);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "away"), {}), 1) << "no temporary file is left";
}

TEST(SettingsFolder, UnderTheLocalApplicationDataFolder) {
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(ProgramSetsDir("Brenmoor"), "/tmp/xdg-data/Brenmoor/");
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
