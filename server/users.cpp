// The server's accounts: salted PBKDF2 password hashes in the table _USERS.
#include "server/users.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>

namespace {

// Turns passwords into salted hashes and keeps them in SQL tables, one for logins and one for
// account keys. Setting a password goes through Store, which takes a new salt and hash from Fresh;
// checking one goes through Check, which reads the row and has Derive repeat the hash with the
// row's own salt and work factor. Both use the TPasswordHashes behind hashes_, so a hash made
// earlier there can be reused. Methods that touch a table run Prepare first, so callers need no
// setup call.
constexpr int kSaltSize = 16;
constexpr int kHashSize = 32;

bool Derive(const std::string& password, const std::string& salt, std::int64_t iterations,
            std::string& hash) {
  hash.assign(kHashSize, '\0');
  // The range is tested before the cast to int, because the count may come from a table row as 64
  // bits. For 0 or 10000001 the && stops here, and hash is left as 32 zero bytes with a false
  // result.
  return iterations > 0 && iterations <= 10000000 &&
         PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                           kHashSize, reinterpret_cast<unsigned char*>(hash.data())) == 1;
}

}  // namespace

bool TPasswordHashes::Derive(const std::string& password, const std::string& salt, std::int64_t iterations,
                             std::string& hash) {
  // The fresh flag is not looked at: an equal password, salt and count give the same hash whoever
  // made it. The entry stays in the list, so it can serve again.
  for (const TMade& m : made_)
    if (m.password == password && m.salt == salt && m.iterations == iterations) return hash = m.hash, true;
  if (!::Derive(password, salt, iterations, hash)) return false;
  // Marked false so that Fresh never hands out this salt, which may already belong to a stored
  // row.
  made_.push_back({false, password, salt, iterations, hash});
  return true;
}

bool TPasswordHashes::Fresh(const std::string& password, std::int64_t iterations, std::string& salt,
                            std::string& hash) {
  // A salt is never stored twice: the one made ahead is taken.
  const auto it = std::find_if(made_.begin(), made_.end(), [&](const TMade& m) {
    return m.fresh && m.password == password && m.iterations == iterations;
  });
  if (it == made_.end()) {
    salt.assign(kSaltSize, '\0');
    return RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) == 1 &&
           ::Derive(password, salt, iterations, hash);
  }
  // Both strings are copied out before erase, which invalidates the iterator.
  salt = it->salt;
  hash = it->hash;
  made_.erase(it);
  return true;
}

// Goes through Fresh, so a pair already waiting for this password and count is taken out and put
// back. Two calls in a row therefore leave one entry and derive one hash.
bool TPasswordHashes::Ahead(const std::string& password, std::int64_t iterations) {
  std::string salt, hash;
  if (!Fresh(password, iterations, salt, hash)) return false;
  made_.push_back({true, password, salt, iterations, hash});
  return true;
}

bool TUserStore::Prepare(std::int32_t& err) {
  return store_.Run(
             "create table if not exists _USERS (LOGIN text primary key, SALT blob not null, "
             "HASH blob not null, ITER integer not null)",
             {}, err) &&
         store_.Run(
             "create table if not exists _ACCOUNTS (KYY integer primary key, SALT blob not null, "
             "HASH blob not null, ITER integer not null)",
             {}, err) &&
         store_.Run("create table if not exists _ROLES (LOGIN text primary key, ROLE text not null)", {}, err);
}

// The table and column names are joined into the SQL text, since SQL parameters can stand only for
// values; callers must pass fixed names, while key, salt and hash are bound. The work factor is
// written with the row, so rows made with another one can still be checked.
bool TUserStore::Store(const char* table, const char* keyCol, const TSqlValue& key, const std::string& password,
                       std::int32_t& err) {
  err = 0;
  std::string salt, hash;
  if (!hashes_->Fresh(password, iterations_, salt, hash)) {
    err = kErrStore;
    return false;
  }
  return Prepare(err) && store_.Run(std::string("insert or replace into ") + table + " (" + keyCol +
                                        ", SALT, HASH, ITER) values (?, ?, ?, ?)",
                                    {key, TSqlValue::MakeBlob(salt), TSqlValue::MakeBlob(hash),
                                     TSqlValue::MakeInt(iterations_)},
                                    err);
}

bool TUserStore::Check(const char* table, const char* keyCol, const TSqlValue& key, const std::string& password,
                       std::int32_t& err) {
  std::vector<TSqlRow> rows;
  if (!Prepare(err) ||
      !store_.Run(std::string("select SALT, HASH, ITER from ") + table + " where " + keyCol + " = ?", {key}, err,
                  &rows))
    return false;
  // The key is the table's primary key, so there is either no row or exactly one.
  if (rows.empty()) {
    err = kErrUnknownUser;
    return false;
  }
  const TSqlRow& r = rows.front();
  std::string hash;
  // Uses the row's ITER, not iterations_: a row stored with 1000 is checked with 1000 even when
  // new hashes use 100000.
  if (!hashes_->Derive(password, r[0].s, r[2].i, hash)) {
    err = kErrStore;
    return false;
  }
  // The sizes must be compared first, because CRYPTO_memcmp reads hash.size() bytes from both
  // buffers.
  if (r[1].s.size() != hash.size() || CRYPTO_memcmp(hash.data(), r[1].s.data(), hash.size()) != 0) {
    err = kErrWrongPassword;
    return false;
  }
  return true;
}

bool TUserStore::AddUser(const std::string& login, const std::string& password, std::int32_t& err) {
  if (login.empty()) {
    err = kErrStore;
    return false;
  }
  return Store("_USERS", "LOGIN", TSqlValue::MakeText(login), password, err);
}

bool TUserStore::CheckUser(const std::string& login, const std::string& password, std::int32_t& err) {
  return Check("_USERS", "LOGIN", TSqlValue::MakeText(login), password, err);
}

// Uses the same hashes_ and iterations_ as Store, which is what lets a later AddUser with this
// password find the pair.
bool TUserStore::HashAhead(const std::string& password, std::int32_t& err) {
  if (hashes_->Ahead(password, iterations_)) return true;
  err = kErrStore;
  return false;
}

bool TUserStore::HasUser(const std::string& login, std::int32_t& err) {
  std::vector<TSqlRow> rows;
  return Prepare(err) &&
         store_.Run("select 1 from _USERS where LOGIN = ?", {TSqlValue::MakeText(login)}, err, &rows) &&
         !rows.empty();
}

// Gives an empty string both for a login without a role and for a failed read, as err stays local.
std::string TUserStore::Role(const std::string& login) {
  std::vector<TSqlRow> rows;
  std::int32_t err = 0;
  if (!Prepare(err) || !store_.Run("select ROLE from _ROLES where LOGIN = ?", {TSqlValue::MakeText(login)}, err,
                                   &rows) ||
      rows.empty())
    return {};
  return rows[0][0].s;
}

bool TUserStore::SetRole(const std::string& login, std::string_view role, std::int32_t& err) {
  return Prepare(err) && store_.Run("insert or replace into _ROLES (LOGIN, ROLE) values (?, ?)",
                                    {TSqlValue::MakeText(login), TSqlValue::MakeText(std::string(role))}, err);
}

bool TUserStore::SetAccountPassword(std::int64_t account, const std::string& password, std::int32_t& err) {
  return Store("_ACCOUNTS", "KYY", TSqlValue::MakeInt(account), password, err);
}

bool TUserStore::CheckAccount(std::int64_t account, const std::string& password, std::int32_t& err) {
  if (Check("_ACCOUNTS", "KYY", TSqlValue::MakeInt(account), password, err)) return true;
  if (err == kErrUnknownUser) err = kErrWrongPassword;  // an account without a password admits nobody
  return false;
}
