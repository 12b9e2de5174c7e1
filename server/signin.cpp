// The user statements of the sign-in and the procedures the workstation calls.
#include "server/signin.h"

#include "dbclient/wire/logins.h"
#include "server/access.h"
#include "server/users.h"

namespace {

// The statement without the sign-in's checks: ALTER needs the user, CREATE its absence.
bool ApplyUserStatement(TUserStore& users, const TUserStmt& u, bool write, std::int32_t& err) {
  bool has = users.HasUser(u.login, err);
  if (err) return false;
  if (!u.create && !has) err = kErrNoSuchUser;
  if (u.create && has) err = kErrUserExists;
  return err == 0 && (write ? users.AddUser(u.login, u.password, err) : users.HashAhead(u.password, err));
}

}  // namespace

bool RunUserStatement(TSqlStore& store, const TUserStmt& u, std::string_view login, std::string_view role,
                      std::int32_t& err, std::uint32_t iterations, TPasswordHashes* hashes, bool write) {
  err = 0;
  TUserStore users(store, iterations, hashes);
  if (role == kRoleAdmin) return ApplyUserStatement(users, u, write, err);
  if (role != kRoleGuest) {
    if (u.create || u.login != login) {
      err = kErrSyntax;
      return false;
    }
    return ApplyUserStatement(users, u, write, err);
  }
  std::vector<TSqlRow> rows;
  if (!store.Run("select Kyy, dsb from main.ListLICBas where Num = ?", {TSqlValue::MakeText(u.login)}, err, &rows))
    return false;
  // One answer for every refused login, so that the answer tells nothing about the account.
  if (rows.size() != 1 || !u.hasTag || rows[0][0].i != u.tag || IsReservedLogin(u.login) || rows[0][1].i != 0) {
    err = kErrUnknownUser;
    return false;
  }
  return users.CheckAccount(rows[0][0].i, u.password, err) && ApplyUserStatement(users, u, write, err);
}

bool RunCall(const TSqlText& call, std::int32_t& err) {
  err = call.call == "SET_TRANSACTION" || call.call == "CLOSE_FORM_CLIENT" ? 0 : kErrSyntax;
  return err == 0;
}
