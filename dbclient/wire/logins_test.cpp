// The reserved logins: the whole list in any letter case, and nothing beside it.
#include "dbclient/wire/logins.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"

namespace {

using namespace std::string_literals;

TEST(ReservedLogins, TheFourNamesInAnyCaseAndNoOther) {
  const struct {
    std::string login;
    bool reserved;
  } cases[] = {
      {"admin", true},   {"Admin", true},   {"GUEST", true},  {"zWeb", true},    {"zweb2", true},
      {"ZWEB3", false},  {"admin1", false}, {"adm", false},   {"", false},       {" admin", false},
      {"IVANOV", false}, {"zweb2 ", false}, {"ADMIN\0"s, false},
      {std::string("АDMIN"_w), false},        // a Cyrillic first letter, in code page 1251
      {"АDMIN", false},                       // and in UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(IsReservedLogin(c.login), c.reserved) << c.login;
}

}  // namespace
