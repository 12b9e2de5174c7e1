// The logins that no supplier signs in with: the database's own accounts and
// its web services. The workstation refuses them before it asks the server,
// and the server refuses them whatever a client sends, from this one list.
#pragma once

#include <string_view>

// True for a reserved login in any letter case, in UTF-8 or in code page 1251
// alike: the names are Latin, and no other letter folds to a Latin one.
bool IsReservedLogin(std::string_view login);
