// Test fixture that runs a test once under the C locale and once under
// ru_RU.UTF-8 (whose decimal point is ","), to show that the text, number and date
// routines ignore the locale. scripts/setup.sh generates ru_RU.UTF-8.
//
//   TEST_P(LocaleTest, Something) { ... }     // runs twice
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

// Runs a test under each of several C locales.
class LocaleTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam() << " is missing: run scripts/setup.sh";
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

#define BRENMOOR_UNDER_LOCALES(Suite) \
  INSTANTIATE_TEST_SUITE_P(Locales, Suite, ::testing::Values("C", "ru_RU.UTF-8"))
