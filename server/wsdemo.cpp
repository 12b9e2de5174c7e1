// Demo data of the workstation, made by rule so that it is the same on every run.
#include "server/wsdemo.h"

#include <cstdio>
#include <memory>

#include "server/access.h"
#include "server/record.h"
#include "server/users.h"

// Fills an empty workstation store with rows computed by index arithmetic, using neither random
// numbers nor the current time. SeedWorkstationDemo opens one transaction and runs five fillers in
// turn; the first that fails ends the chain, and everything is rolled back. The fillers insert
// through Rows and choose the linking keys themselves. Later fillers repeat those keys as plain
// numbers, so a key changed in one place must be changed in the others too. Passwords are set by a
// separate call that walks this same account table once the rows exist.
const TDemoAccount kDemoAccounts[5] = {
    {"supplier1", 1, 100}, {"supplier2", 2, 200}, {"nosettings", 3, 300}, {"admin", 4, 100}, {"blocked", 5, 400},
};

namespace {

using V = TSqlValue;
V I(std::int64_t v) { return V::MakeInt(v); }
V R(double v) { return V::MakeReal(v); }
V T(std::string v) { return V::MakeText(std::move(v)); }

// Rows of one table through one prepared statement.
class Rows {
 public:
  // Table and column names are pasted into the SQL text, so they must come from this file's own
  // literals; only the values are bound. The constructor can't return a failed prepare, so Add
  // tests Ok() before it uses the statement.
  Rows(TSqlStore& store, const std::string& table, const std::vector<std::string>& cols, std::int32_t& err) {
    std::string sql = "insert into " + table + " (", marks;
    // Names and placeholders grow in the same loop and so stay equal in number: the columns Kyy
    // and Nam give "Kyy, Nam" and "?, ?".
    for (std::size_t i = 0; i < cols.size(); ++i) {
      sql += (i ? ", " : "") + cols[i];
      marks += i ? ", ?" : "?";
    }
    st_ = std::make_unique<TSqlStmt>(store, sql + ") values (" + marks + ")", err);
  }
  // Values are matched to the columns by position alone, so they must stand in the order of the
  // constructor's cols. After the step, err by itself decides whether the row counts as stored.
  bool Add(const std::vector<V>& values, std::int32_t& err) {
    if (!st_->Ok() || !st_->Bind(values, err)) return false;
    st_->Step(err);
    return err == 0;
  }

 private:
  std::unique_ptr<TSqlStmt> st_;
};

// Zero padding makes the text order equal the date order. Callers keep d within 1 to 28, so the
// day exists in whichever month they compute.
std::string Date(int y, int m, int d) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

// Spreads running numbers over valid times of one year: 28 days to a month, hours from 8 to 17.
// Moment(30, 75) gives month 1 + 1, day 1 + 2, hour 8 + 1 and minute 15, that is 2026-02-03
// 09:15:00. Days repeat after 336 and minutes after 600.
std::string Moment(int day, int minute) {
  char b[32];
  std::snprintf(b, sizeof b, "2026-%02d-%02d %02d:%02d:00", 1 + day / 28 % 12, 1 + day % 28, 8 + minute / 60 % 10,
                minute % 60);
  return b;
}

// The length of this list is written out as 12 in Good, and that of kMakers as 6 where PriceLists
// and Documents index it; change those numbers together with the lists.
const char* const kGoods[] = {"Аспирин", "Парацетамол", "Ибупрофен", "Но-шпа", "Валидол", "Корвалол", "Активированный уголь",
                              "Витамин C", "Нурофен", "Смекта", "Цитрамон", "Лоратадин"};
const char* const kMakers[] = {"Фармстандарт", "Озон", "Татхимфарм", "Berlin-Chemie", "Teva", "Гедеон Рихтер"};

// Good(7) takes the eighth name and the pack size 10 + 2 * 10 = 30. The 12 names and 5 sizes
// repeat together after 60, so a longer list holds the same name more than once and its lines
// differ by Num.
std::string Good(int i) { return std::string(kGoods[i % 12]) + " таб. №" + std::to_string(10 + i % 5 * 10); }

// Legal entities go in first, then the outlets whose pUL names them, then the accounts that name
// both, so each reference points to a row already there.
bool References(TSqlStore& s, std::int32_t& err) {
  Rows ul(s, "ListULBas", {"Kyy", "Nam", "pUAdr", "pFAdr", "UAdr", "FAdr", "INN", "pNet"}, err);
  const char* names[] = {"ООО \"Аптека Плюс\"", "АО \"Здоровье\"", "ИП Смирнова А.В.", "ООО \"Поставщик-1\"",
                         "ООО \"Поставщик-2\""};
  for (int i = 0; i < 5; ++i)
    if (!ul.Add({I(i + 1), T(names[i]), I(0), I(0), T("г. Самара, ул. Лесная, " + std::to_string(i + 1)),
                 T("г. Самара, ул. Лесная, " + std::to_string(i + 1)), T("63150" + std::to_string(10000 + i * 7)),
                 I(0)},
                err))
      return false;
  Rows st(s, "ListStoresBas", {"Kyy", "Nam", "pFAdr", "FAdr", "DAct", "pUL"}, err);
  // Keys 100 to 400 are the suppliers that kDemoAccounts refers to. Keys 11 to 17 return as the
  // buy numbers in Buyers and in buyOf of Documents; 18 is used by no buyer.
  struct { int kyy; const char* nam; int ul; } stores[] = {
      {100, "ООО \"Поставщик-1\"", 4}, {200, "ООО \"Поставщик-2\"", 5}, {300, "ИП Без настроек", 3},
      {400, "ООО \"Закрытый\"", 3},   {11, "Аптека №1", 1},          {12, "Аптека №2", 1},
      {13, "Аптека \"Здоровье\" \\ склад", 2}, {14, "Аптечный пункт", 2}, {15, "Аптека на Лесной", 3},
      {16, "Аптека у вокзала", 1}, {17, "Аптека №7", 2},           {18, "Склад Восток", 3},
  };
  for (const auto& x : stores)
    if (!st.Add({I(x.kyy), T(x.nam), I(0), T(std::string("г. Самара, ") + x.nam), T(Date(2025, 1 + x.kyy % 12, 10)),
                 I(x.ul)},
                err))
      return false;
  Rows lic(s, "ListLICBas", {"Kyy", "Num", "Pas", "TypLIC", "fur", "pCLT", "pUL", "dsb", "reg", "clo"}, err);
  // The login is compared as a std::string because comparing two char pointers would compare
  // addresses, not text.
  for (const TDemoAccount& a : kDemoAccounts)
    if (!lic.Add({I(a.kyy), T(a.login), T(""), I(0), I(0), I(a.supplier), I(a.supplier == 200 ? 5 : 4),
                  I(std::string(a.login) == "blocked"), T(Moment(static_cast<int>(a.kyy), 30)), V{}},
                 err))
      return false;
  return true;
}

// The column list and the values of the Add below run in parallel, 48 of each. A column put in or
// taken out here needs the same change at the same place there, or every later value lands in the
// wrong column.
bool Settings(TSqlStore& s, std::int32_t& err) {
  Rows set(s, "LISTSETSELBas",
           {"Kyy", "ySEL", "pSELID", "yGENWAY", "GENWAY", "ORDMINSUM", "ySNDERR", "LSTMAIL", "COMM", "yPRL", "SRCPRL",
            "WAYSRCPRL", "MSKPRL", "STRUPRL", "SetPRL", "SERNUM", "SETMULPRL", "SETONEPRL", "yFLS", "SETUPD",
            "WAYSRCFLS", "FLNFLS", "mMOD", "CRCFLS", "SetCLT", "SETFLS", "yORD", "WAYSRCFLO", "MSKFLO", "SETORD", "yINV",
            "yTWO", "WAYSRCFLIH", "MSKFLIH", "WAYSRCFLIB", "MSKFLIB", "WAYSRCFLIE", "WAYSRCFLID", "SETFLI", "SETINVH",
            "SETINVB", "yREF", "WAYSRCFLR", "MSKFLR", "WAYSRCFLRE", "WAYSRCFLRD", "SetFLR", "SETREF"},
           err);
  // The blobs hold the application side's settings texts in code page 866.
  auto blob = [](const char* text) { return V::MakeBlob(Utf8ToRecText(text)); };
  // sel / 100 gives the row keys 1 and 2. Suppliers 300 and 400 get no row here. The folders are
  // only named as text, each under a base that ends in the supplier's key; nothing is created on
  // disk.
  for (int sel : {100, 200}) {
    std::string base = "/srv/exchange/" + std::to_string(sel);
    if (!set.Add({I(sel / 100), I(1), I(sel), I(1), T(base), R(1000), I(1), T("orders@supplier" + std::to_string(sel / 100) + ".example"),
                  T("Рабочие настройки"), I(1), I(1), T(base + "/prl"), T("*.dbf"), I(0), I(0x13), I(3),
                  blob("Колонки: PRC1-PRC5"), blob("Колонка: PRC"), I(1), I(0), T(base + "/fls"), T("clients.dbf"),
                  T(Moment(3, 15)), I(0x1234ABCD), I(0x05), blob("Файл клиентов: clients.dbf"), I(1), T(base + "/ord"),
                  T("ord*.dbf"), blob("Заявки: ord*.dbf"), I(1), I(0), T(base + "/inv"), T("h*.dbf"), T(base + "/inv"),
                  T("b*.dbf"), T(base + "/inv/err"), T(base + "/inv/done"), I(1), blob("Шапка накладной"),
                  blob("Тело накладной"), I(1), T(base + "/ref"), T("r*.dbf"), T(base + "/ref/err"),
                  T(base + "/ref/done"), I(0), blob("Отказы: r*.dbf")},
                 err))
      return false;
  }
  return true;
}

// One number joins a price list's rows: l.kyy is the key in all three tables and also serves as
// pSETPRL and pHEADPRL. The lines then carry it as their pHEADPRL.
bool PriceLists(TSqlStore& s, std::int32_t& err) {
  Rows setprl(s, "LISTSETPRLBas", {"Kyy", "FLNPRL", "TYPPRL", "pHEADPRL", "yON"}, err);
  Rows prl(s, "LISTPRLBas", {"Kyy", "pSELID", "pSETPRL", "COLNAM", "PRLNAM", "SERNUM", "yMAIN", "yDEMO"}, err);
  Rows head(s, "LISTHEADPRLBas", {"Kyy", "pPRLQoz", "STSPRL", "mMOD", "mSND"}, err);
  struct { int kyy, sel; const char* file; int type, on; const char* col; const char* name; int sernum, main, demo; } lists[] = {
      {1, 100, "price_main.dbf", 0, 1, "PRC", "Основной", 0, 1, 0},
      {2, 100, "price_mult.dbf", 1, 1, "PRC3", "Оптовый", 3, 0, 0},
      {3, 100, "price_old.dbf", 0, 0, "PRC", "Архивный", 0, 0, 1},
      {4, 200, "price_200.dbf", 0, 1, "PRC", "Основной", 0, 1, 0},
  };
  for (const auto& l : lists)
    if (!setprl.Add({I(l.kyy), T(l.file), I(l.type), I(l.kyy), I(l.on)}, err) ||
        !prl.Add({I(l.kyy), I(l.sel), I(l.kyy), T(l.col), T(l.name), I(l.sernum), I(l.main), I(l.demo)}, err) ||
        !head.Add({I(l.kyy), I(5000 + l.kyy), I(l.kyy == 3 ? 1 : 0), T(Moment(l.kyy, 40)), T(Moment(l.kyy, 55))}, err))
      return false;
  std::vector<std::string> cols = {"pHEADPRL", "Num", "Name", "MNF", "PRC", "UBF", "PRCMIN", "PRCMAX", "ATTR", "yKIZ"};
  // Only the first five of the numbered price columns are filled. This loop and the one that
  // appends their values must run to the same n, for the statement binds by position.
  for (int n = 1; n <= 5; ++n) cols.push_back("PRC" + std::to_string(n));
  Rows body(s, "LISTBODYPRLBas", cols, err);
  for (const auto& l : lists) {
    int lines = l.sel == 100 ? 300 : 20;
    for (int i = 0; i < lines; ++i) {
      double prc = 10 + (i * 37 % 900) + 0.5;
      std::vector<V> v = {I(l.kyy), T("A" + std::to_string(10000 + i)), T(Good(i)), T(kMakers[i % 6]), R(prc),
                          T(Date(2027 + i % 3, 1 + i % 12, 1 + i % 28)), i % 10 == 0 ? R(prc * 1.05) : V{},
                          i % 10 == 5 ? R(prc * 1.02) : V{}, T(i % 4 == 0 ? "акция" : ""), I(i % 7 == 0)};
      // Only the list of type 1 has numbered prices, each 2 percent of the base price below the
      // one before: 10.5 gives 10.29 in PRC1 and 9.45 in PRC5.
      for (int n = 1; n <= 5; ++n) v.push_back(l.type == 1 ? R(prc * (1 - 0.02 * n)) : V{});
      if (!body.Add(v, err)) return false;
    }
  }
  return true;
}

bool Buyers(TSqlStore& s, std::int32_t& err) {
  Rows b(s, "LISTCLTSELBas",
         {"Kyy", "yON", "yFND", "yHdFl", "SLULCOD", "SLULNAM", "SLULINN", "SLKAD", "SLFADR", "pBUYID", "PSELID", "COMM",
          "mUpd"},
         err);
  // Six buyers of 100 (one without a central link, two sharing a delivery code), two of 200.
  struct { int kyy, sel, buy; const char* kad; const char* nam; } buyers[] = {
      {1, 100, 11, "K-001", "ООО \"Аптека Плюс\""}, {2, 100, 12, "K-002", "ООО \"Аптека Плюс\""},
      {3, 100, 13, "K-002", "АО \"Здоровье\""},     {4, 100, 0, "K-004", "ИП Смирнова А.В."},
      {5, 100, 14, "K-005", "АО \"Здоровье\""},     {6, 100, 15, "K-006", "ИП Смирнова А.В."},
      {7, 200, 16, "B-1", "ООО \"Аптека Плюс\""},   {8, 200, 17, "B-2", "АО \"Здоровье\""},
  };
  for (const auto& x : buyers)
    if (!b.Add({I(x.kyy), I(x.kyy != 6), I(x.kyy % 2), I(0), T("UL-" + std::to_string(x.kyy)), T(x.nam),
                T("6315" + std::to_string(100000 + x.kyy)), T(x.kad), T("г. Самара, точка " + std::to_string(x.kyy)),
                I(x.buy), I(x.sel), T(x.kyy == 4 ? "Нет привязки к базе" : ""), T(Moment(x.kyy, 5))},
               err))
      return false;
  Rows a(s, "LISTCLTPRLBas", {"Kyy", "pSELID", "pCLTSEL", "pPRL", "ORDMINSUM", "NAC", "yDemo"}, err);
  // A buyer may appear here once only: the unique index on pCLTSEL refuses a second row, which
  // would roll back the whole seeding. Buyers 4 and 6 stay without a list. The loop writes
  // supplier 100 as a constant, so a buyer of 200 can't simply be added.
  struct { int kyy, clt, prl; double min, nac; int demo; } assigned[] = {
      {1, 1, 1, 1500, 10, 0}, {2, 2, 2, 2000, 5, 0}, {3, 3, 1, 0, 0, 0}, {4, 5, 2, 500, 12.5, 1}};
  for (const auto& x : assigned)
    if (!a.Add({I(x.kyy), I(100), I(x.clt), I(x.prl), R(x.min), R(x.nac), I(x.demo)}, err)) return false;
  return true;
}

bool Documents(TSqlStore& s, bool large, std::int32_t& err) {
  Rows oh(s, "LISTHEADORDBas",
          {"Kyy", "NUMORD", "mEXPORD", "mSNDORD", "STSORD", "pSELID", "pCLTSEL", "pSNDID", "pBUYID", "SLULNAME", "SLKAD",
           "Comm", "TOTSUM"},
          err);
  Rows ob(s, "LISTBODYORDBas", {"pHEADORD", "Num", "Name", "MNF", "UBF", "PCS", "PRCOUT", "PRC", "yKIZ"}, err);
  Rows eh(s, "LISTHEADEPDBas",
          {"Kyy", "pSELID", "pBUYID", "SLKAD", "pCLTSEL", "ZQKAD", "STSEPD", "EPDCOMM", "NUMORD", "NUMEPD", "dEPD",
           "TOTSUMNVT", "TOTSUMVAT", "TOTSUM", "mIMP", "mSND", "TYPEPD", "FQREC", "QREC", "FLNH", "FLNB"},
          err);
  Rows eb(s, "LISTBODYEPDBas",
          {"pHEADEPD", "Num", "Name", "MNF", "OUTPCS", "DELPCS", "PRCOUT", "PRCOUTNVT", "PRCOUTVAT", "PRCREG", "MNFPRC",
           "MNFPRCNVT", "SUM", "SUMNVT", "SUMVAT", "VAT", "SUM10", "SUM20", "yKIZ", "GTIN", "GNVLS"},
          err);
  // Both arrays are indexed by the buyer's key, with entry 0 as filler, and repeat the buy and kad
  // values of the table in Buyers; keep them in step.
  const int buyOf[] = {0, 11, 12, 13, 0, 14, 15, 16, 17};
  const char* kadOf[] = {"", "K-001", "K-002", "K-002", "K-004", "K-005", "K-006", "B-1", "B-2"};
  // Orders 1..40 of 100, 41..43 of 200; order k has 3 + k % 10 lines.
  for (int k = 1; k <= 43; ++k) {
    // Orders of 100 go round buyers 1 to 6, so order 7 is buyer 1 again; order 41 goes to buyer 8
    // and 42 to buyer 7.
    int sel = k <= 40 ? 100 : 200, clt = k <= 40 ? 1 + (k - 1) % 6 : 7 + k % 2, lines = 3 + k % 10;
    if (large && k == 1) lines = 100000;
    double total = 0;
    for (int i = 0; i < lines; ++i) {
      double prc = 10 + ((k * 13 + i * 37) % 900) + 0.5;
      int pcs = 1 + (k + i) % 9;
      // The order's total is built from PRC, not from the PRCOUT that is 10 percent higher. The
      // head row needs this sum, which is why the lines are stored before it.
      total += prc * pcs;
      if (!ob.Add({I(k), T("A" + std::to_string(10000 + (k * 7 + i) % 300)), T(Good(k + i)), T(kMakers[(k + i) % 6]),
                   T(Date(2027, 1 + i % 12, 1 + k % 28)), I(pcs), R(prc * 1.1), R(prc), I(i % 7 == 0)},
                  err))
        return false;
    }
    if (!oh.Add({I(k), I(70000 + k), T(Moment(k, 10)), T(Moment(k, 5)), I(k % 5), I(sel), I(clt), I(buyOf[clt]),
                 I(buyOf[clt]), T(k % 2 ? "ООО \"Аптека Плюс\"" : "АО \"Здоровье\""), T(kadOf[clt]),
                 T(k % 9 == 0 ? "Срочно" : ""), R(total)},
                err))
      return false;
  }
  // Invoices 1..25 and refusals 26..35 of 100 (by the orders' numbers), 36..37 of 200.
  for (int k = 1; k <= 37; ++k) {
    // Invoices 36 and 37 belong to orders 41 and 42. The buyer is worked out with the same formula
    // as for the orders, so a document and its order name the same one.
    int order = k <= 35 ? k : 41 + (k - 36), clt = order <= 40 ? 1 + (order - 1) % 6 : 7 + order % 2;
    bool refusal = k > 25 && k <= 35;
    int lines = 2 + k % 5;
    double nvt = 0;
    for (int i = 0; i < lines; ++i) {
      double prc = 20 + ((k * 11 + i * 29) % 500);
      int pcs = 1 + (k + i) % 6;
      nvt += prc * pcs;
      if (!eb.Add({I(k), T("A" + std::to_string(10000 + (k * 5 + i) % 300)), T(Good(k * 3 + i)),
                   T(kMakers[(k + i) % 6]), I(refusal ? 0 : pcs), I(refusal ? pcs : 0), R(prc * 1.1), R(prc),
                   R(prc * 0.1), R(prc * 0.8), R(prc * 0.9), R(prc * 0.82), R(prc * pcs * 1.1), R(prc * pcs),
                   R(prc * pcs * 0.1), R(10), R(prc * pcs * 1.1), R(0), I(i % 3 == 0),
                   T("0460" + std::to_string(1000000000 + k * 100 + i)), I(i % 4 == 0)},
                  err))
        return false;
    }
    // The totals follow from the net sum of the lines: document 1 has 62 + 180 + 356 = 598, so
    // 59.8 of VAT and 657.8 in all.
    if (!eh.Add({I(k), I(order <= 40 ? 100 : 200), I(buyOf[clt]), T(kadOf[clt]), I(clt), I(buyOf[clt]), I(k % 4),
                 T(k % 6 == 0 ? "Расхождение по количеству" : ""), I(70000 + order),
                 T(refusal ? "" : "Н-" + std::to_string(900 + k)), T(Date(2026, 1 + k % 12, 1 + k % 28)), R(nvt),
                 R(nvt * 0.1), R(nvt * 1.1), T(Moment(k, 20)), T(Moment(k, 25)), I(refusal ? 1 : 0), I(lines),
                 I(lines), T("h" + std::to_string(k) + ".dbf"), T("b" + std::to_string(k) + ".dbf")},
                err))
      return false;
  }
  return true;
}

}  // namespace

// The store must have the schema and none of these rows, since the keys are fixed and a second run
// would collide with the first. Each filler's statements are destroyed when it returns, before the
// transaction ends.
bool SeedWorkstationDemo(TSqlStore& store, bool large, std::int32_t& err) {
  if (!store.Run("begin", {}, err)) return false;
  bool ok = References(store, err) && Settings(store, err) && PriceLists(store, err) && Buyers(store, err) &&
            Documents(store, large, err);
  // Ending the transaction reports into its own variable, so that a rollback can't overwrite the
  // code of the row that failed.
  std::int32_t e = 0;
  store.Run(ok ? "commit" : "rollback", {}, e);
  return ok && e == 0;
}

// A demo login missing from the map is passed over, and a map entry that names no demo account is
// ignored. No transaction is opened here, so what was set before a failure isn't undone by this
// function.
bool SetDemoPasswords(TSqlStore& store, const std::map<std::string, std::string>& passwords,
                      const std::string& guestLogin, const std::string& guestPassword, std::int32_t& err,
                      std::uint32_t iterations) {
  TUserStore users(store, iterations);
  for (const TDemoAccount& a : kDemoAccounts) {
    auto it = passwords.find(a.login);
    if (it != passwords.end() && !users.SetAccountPassword(a.kyy, it->second, err)) return false;
  }
  // The user comes before the role, since SetRole names the login that AddUser has just made.
  return users.AddUser(guestLogin, guestPassword, err) && users.SetRole(guestLogin, kRoleGuest, err);
}
