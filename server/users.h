// The server's accounts: logins with salted password hashes.
//
// A password is never stored, logged or compared as text: AddUser keeps a random
// salt and the PBKDF2-HMAC-SHA256 hash of the password with that salt, and
// CheckUser hashes the offered password the same way and compares the hashes
// in constant time.
//   TUserStore users(store);  users.AddUser("IVANOV", pass, err);
//   users.CheckUser("IVANOV", offered, err);   // err 101 unknown, 102 wrong password
#pragma once

#include <cstdint>
#include <string>

#include "server/sqlstore.h"


class TUserStore {
 public:
  // iterations: the PBKDF2 work factor for new hashes (stored with each hash).
  explicit TUserStore(TSqlStore& store, std::uint32_t iterations = 100000)
      : store_(store), iterations_(iterations) {}

  // Creates the account table when missing.
  bool Prepare(std::int32_t& err);
  // Adds the login or replaces its password.
  bool AddUser(const std::string& login, const std::string& password, std::int32_t& err);
  // Whether the login exists (err 0 either way unless the store fails).
  bool HasUser(const std::string& login, std::int32_t& err);
  bool CheckUser(const std::string& login, const std::string& password, std::int32_t& err);

 private:
  TSqlStore& store_;
  std::uint32_t iterations_;
};
