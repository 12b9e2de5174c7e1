// The server's accounts: logins with salted password hashes.
//
// A password is never stored, logged or compared as text: AddUser keeps a random
// salt and the PBKDF2-HMAC-SHA256 hash of the password with that salt, and
// CheckUser hashes the offered password the same way and compares the hashes
// in constant time.
//   TUserStore users(store);  users.AddUser("IVANOV", pass, err);
//   users.CheckUser("IVANOV", offered, err);   // err 101 unknown, 102 wrong password
// Besides the database users (logins that connect) the store keeps the
// passwords of the rows of the account table, by the row's key, the same way:
// the sign-in checks a typed password against them before it registers a user.
// A user may carry a role (access.h): kRoleGuest marks the one that looks
// accounts up, kRoleAdmin the one that manages them.
// These are the server's own statements: while a TUserStore lives, its store
// runs them unchecked by the session's role.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/sqlstore.h"


// The password hashes one statement makes, each made once. A hash takes its
// work factor's time, which no writer should wait for: made while the
// statement is first checked outside its write transaction, they serve it
// again in its turn as long as what they were made from (the salt stored with
// an account, the work factor) is unchanged; anything else is hashed anew.
// The passwords they hash live no longer than the statement.
class TPasswordHashes {
 public:
  // The hash of password with salt and iterations; false when it cannot be made.
  bool Derive(const std::string& password, const std::string& salt, std::int64_t iterations, std::string& hash);
  // A new random salt and the hash of password with it, to be stored once:
  // the one made ahead for this password and work factor, taken, else one
  // made now; false when it cannot be made.
  bool Fresh(const std::string& password, std::int64_t iterations, std::string& salt, std::string& hash);
  // Makes one such salt and hash ahead for the next Fresh.
  bool Ahead(const std::string& password, std::int64_t iterations);

 private:
  // One hash made: for a stored salt (Derive), or with a salt of its own
  // made ahead for the next Fresh (fresh).
  struct TMade {
    bool fresh;
    std::string password, salt;
    std::int64_t iterations;
    std::string hash;
  };
  std::vector<TMade> made_;
};

// The server's users with their salted password hashes.
class TUserStore {
 public:
  // iterations: the PBKDF2 work factor for new hashes (stored with each hash);
  // hashes, when given, the hashes its statement made before (else its own).
  explicit TUserStore(TSqlStore& store, std::uint32_t iterations = 100000, TPasswordHashes* hashes = nullptr)
      : store_(store), own_(store), iterations_(iterations), hashes_(hashes ? hashes : &ownHashes_) {}

  // Creates the account table when missing.
  bool Prepare(std::int32_t& err);
  // Adds the login or replaces its password.
  bool AddUser(const std::string& login, const std::string& password, std::int32_t& err);
  bool CheckUser(const std::string& login, const std::string& password, std::int32_t& err);
  // Makes the hash AddUser would store for password, without storing it.
  bool HashAhead(const std::string& password, std::int32_t& err);
  // True when the login is a database user; false with err 0 when it is none.
  bool HasUser(const std::string& login, std::int32_t& err);
  // The user's role ("" when none) and its setter.
  std::string Role(const std::string& login);
  bool SetRole(const std::string& login, std::string_view role, std::int32_t& err);

  // Passwords of the account rows, by the row's key; err 102 when the password
  // differs or the account has none.
  bool SetAccountPassword(std::int64_t account, const std::string& password, std::int32_t& err);
  bool CheckAccount(std::int64_t account, const std::string& password, std::int32_t& err);

 private:
  // Stores a new salt and hash under key in table.
  bool Store(const char* table, const char* keyCol, const TSqlValue& key, const std::string& password,
             std::int32_t& err);
  // Compares with the hash under key; err 101 when there is none, 102 when it differs.
  bool Check(const char* table, const char* keyCol, const TSqlValue& key, const std::string& password,
             std::int32_t& err);

  TSqlStore& store_;
  TSqlStore::TOwn own_;
  std::uint32_t iterations_;
  TPasswordHashes ownHashes_;
  TPasswordHashes* hashes_;
};
