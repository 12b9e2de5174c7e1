// Demo data of the workstation: suppliers, buyers, price lists, orders, invoices, refusals.
//
// SeedWorkstationDemo fills a store that holds the workstation's schema and no
// rows yet. It makes the reference lists (legal entities, outlets and delivery
// addresses, one named with a quote and a backslash), the accounts of
// kDemoLogins (without passwords: those are set apart, see
// SetDemoPasswords), the settings of the suppliers 100 and 200 (with small 866
// texts in the blobs), price lists with 300 lines each, the buyers of supplier
// 100 with their assignments, 40 orders, 25 invoices and 10 refusals of 100 and
// a few documents of 200. With large set it adds about 100,000 order lines.
//   CreateWorkstationSchema(store, err);  SeedWorkstationDemo(store, false, err);
//   SetDemoPasswords(store, {{"supplier1", pw}, ...}, "guest", guestPw, err);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/sqlstore.h"

// The accounts of the demo: login and its row key. "admin" is refused by the
// sign-in, "blocked" is switched off, "nosettings" has no settings row.
struct TDemoAccount {
  const char* login;
  std::int64_t kyy;
  std::int64_t supplier;
};
extern const TDemoAccount kDemoAccounts[5];

bool SeedWorkstationDemo(TSqlStore& store, bool large, std::int32_t& err);
// Sets the account passwords (by login) and makes the guest user with its role.
bool SetDemoPasswords(TSqlStore& store, const std::map<std::string, std::string>& passwords,
                      const std::string& guestLogin, const std::string& guestPassword, std::int32_t& err,
                      std::uint32_t iterations = 100000);
