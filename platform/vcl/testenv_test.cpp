// Points every application of the test program at the offscreen platform with
// a 1920 x 1080 screen at 96 dpi, so that nothing depends on the machine. Each
// test makes its own application object.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>


namespace {

class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    config_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/brenmoor_vcl_screen_" + std::to_string(::getpid()) + ".json";
    if (FILE* f = std::fopen(config_.c_str(), "w")) {
      std::fputs(R"({"screens":[{"name":"S1","x":0,"y":0,"width":1920,"height":1080,)"
                 R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})", f);
      std::fclose(f);
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config_).c_str(), 1);
  }
  void TearDown() override { std::remove(config_.c_str()); }

 private:
  std::string config_;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
