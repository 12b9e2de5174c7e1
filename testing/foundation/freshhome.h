// For tests of a user's first run: HOME is an empty folder and neither
// BRENMOOR_ROOT nor XDG_STATE_HOME is set, so the log root is
// $HOME/.local/state/brenmoor and none of its folders exists yet. The
// variables are as they were again when the object goes.
//
//   FreshHome home(dir_ / "home");
//   LogError("x");  ...  Slurp(home.Sys() / "errors.txt")
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class FreshHome {
 public:
  explicit FreshHome(const std::filesystem::path& home) : home_(home) {
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    for (auto& [name, value] : saved_) {
      const char* v = std::getenv(name);
      value = v ? std::optional<std::string>(v) : std::nullopt;
      unsetenv(name);
    }
    setenv("HOME", home_.c_str(), 1);
  }
  ~FreshHome() {
    for (const auto& [name, value] : saved_)
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
  }
  FreshHome(const FreshHome&) = delete;
  FreshHome& operator=(const FreshHome&) = delete;

  // The log root of such a home, and the folder of the program's logs in it.
  std::filesystem::path Root() const { return home_ / ".local/state/brenmoor"; }
  std::filesystem::path Sys() const { return Root() / "Vontel/Zuv/SYS"; }

 private:
  std::filesystem::path home_;
  std::pair<const char*, std::optional<std::string>> saved_[3] = {
      {"HOME", {}}, {"BRENMOOR_ROOT", {}}, {"XDG_STATE_HOME", {}}};
};
