// The reserved logins and their comparison without letter case.
#include "dbclient/wire/logins.h"

#include <algorithm>

namespace {

// Letters a to z of a login are folded to upper case and compared with these names, which must
// therefore be upper case themselves.
constexpr std::string_view kReservedLogins[] = {"ADMIN", "GUEST", "ZWEB", "ZWEB2"};

char UpperLatin(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool IsReservedLogin(std::string_view login) {
  return std::any_of(std::begin(kReservedLogins), std::end(kReservedLogins), [&](std::string_view name) {
    // Lengths must agree too: "adm" does not match.
    return std::equal(login.begin(), login.end(), name.begin(), name.end(),
                      [](char a, char b) { return UpperLatin(a) == b; });
  });
}
