// Points every application of the test program at the offscreen platform with
// a 1920 x 1080 screen at 96 dpi, and Qt's saved user settings (the file
// dialog keeps its columns there) at a folder of the test program's own, so
// that nothing depends on the machine or on what an earlier run left in the
// user's home. Each test makes its own application object.
#include <gtest/gtest.h>

#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>


namespace {

class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    const std::string stem = std::string(tmp && *tmp ? tmp : "/tmp") + "/brenmoor_vcl_";
    config_ = stem + "screen_" + std::to_string(::getpid()) + ".json";
    settings_ = stem + "settings_" + std::to_string(::getpid());
    for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(f, QSettings::UserScope, QString::fromStdString(settings_));
    if (FILE* f = std::fopen(config_.c_str(), "w")) {
      std::fputs(R"({"screens":[{"name":"S1","x":0,"y":0,"width":1920,"height":1080,)"
                 R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})", f);
      std::fclose(f);
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config_).c_str(), 1);
  }
  void TearDown() override {
    std::remove(config_.c_str());
    std::error_code ec;
    std::filesystem::remove_all(settings_, ec);
  }

 private:
  std::string config_, settings_;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
