// The data file of a turvsqld that a test starts: the account IVANOV (password
// "secret", role admin) and the tables and rows a fill adds.
//
// Data that is costly to make and the same for many tests is made once per
// test program under a name and copied for every later test of that name, so
// that each test still starts on fresh data of its own:
//
//   MakeTestData(dir + "/data.db", "BuyerWindowTest", fill, err);
//   MakeTestData(dir + "/data.db", "", fill, err);       // made afresh each time
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "server/sqlstore.h"

// The fill returns false when it failed; a failed file is never kept for copying.
using TestDataFill = std::function<bool(TSqlStore&)>;

bool MakeTestData(const std::string& path, const std::string& shareAs, const TestDataFill& fill, std::int32_t& err);
