// The workstation's tables, domains, indexes and the guard of the account table's password column.
#include "server/wsschema.h"

#include "server/catalog.h"
#include "server/cursor.h"

namespace {

// A table of the system's schema: its name and columns.
struct TableDef {
  // CreateWorkstationSchema compares this text exactly, case included, to find the table that gets
  // the extra price columns; another spelling of LISTBODYPRLBas would leave them out.
  const char* name;
  // One string of column definitions with no comma at its end, since further columns may be
  // appended with a leading comma. A CLASS or BITSET type is followed by the name of its domain,
  // which has to be listed in kDomains.
  const char* columns;  // dialect types
};

// The application side's tables all begin with the row state, the key and the relation field.
#define APL_HEAD "WS CHAR, KYY LONGINT PRIMARY KEY, QRL LONGINT REMOTE KEY, "

// Neighbouring literals are joined by the compiler, so each piece but the last must end in a comma
// and a space, or two columns run into one. APL_HEAD is a macro for the same reason: it joins the
// literal after it. Price lists, orders and invoices are split into a head table and a body table,
// whose pHEADPRL, pHEADORD or pHEADEPD holds the head's Kyy. Those are plain LONGINT without a
// FOREIGN KEY mark, and the demo filler stores order and invoice lines before their head.
const TableDef kTables[] = {
    {"ListLICBas",
     "Kyy LONGINT PRIMARY KEY, Num STRING(64), Pas STRING(64), TypLIC CLASS TYPLIC, fur LONGINT, "
     "pCLT LONGINT FOREIGN KEY, pUL LONGINT FOREIGN KEY, dsb BOOLEAN, reg TIMESTAMP, clo TIMESTAMP"},
    {"ListStoresBas",
     "Kyy LONGINT PRIMARY KEY, Nam STRING(128), pFAdr LONGINT, FAdr STRING(255), DAct DATE, pUL LONGINT FOREIGN KEY"},
    {"ListULBas",
     "Kyy LONGINT PRIMARY KEY, Nam STRING(128), pUAdr LONGINT, pFAdr LONGINT, UAdr STRING(255), FAdr STRING(255), "
     "INN STRING(20), pNet LONGINT FOREIGN KEY"},
    {"LISTSETSELBas",
     "Kyy LONGINT PRIMARY KEY, ySEL BOOLEAN, pSELID LONGINT FOREIGN KEY, yGENWAY BOOLEAN, GENWAY STRING(255), "
     "ORDMINSUM DOUBLE, ySNDERR BOOLEAN, LSTMAIL STRING(255), COMM STRING(150), yPRL BOOLEAN, SRCPRL CLASS TESRC, "
     "WAYSRCPRL STRING(255), MSKPRL STRING(32), STRUPRL CLASS TESTRUSRC, SetPRL BITSET(4) TESetPRL, SERNUM LONGINT, "
     "SETMULPRL BLOB, SETONEPRL BLOB, yFLS BOOLEAN, SETUPD CLASS TESETUPD, WAYSRCFLS STRING(255), "
     "FLNFLS STRING(32), mMOD TIMESTAMP, CRCFLS INT64, SetCLT BITSET(4) TESetCLT, SETFLS BLOB, yORD BOOLEAN, "
     "WAYSRCFLO STRING(255), MSKFLO STRING(32), SETORD BLOB, yINV BOOLEAN, yTWO BOOLEAN, WAYSRCFLIH STRING(255), "
     "MSKFLIH STRING(32), WAYSRCFLIB STRING(255), MSKFLIB STRING(32), WAYSRCFLIE STRING(255), "
     "WAYSRCFLID STRING(255), SETFLI BITSET(4) TESetFLI, SETINVH BLOB, SETINVB BLOB, yREF BOOLEAN, "
     "WAYSRCFLR STRING(255), MSKFLR STRING(32), WAYSRCFLRE STRING(255), WAYSRCFLRD STRING(255), "
     "SetFLR BITSET(4) TESetFLR, SETREF BLOB"},
    {"LISTCLTSELBas",
     "Kyy LONGINT PRIMARY KEY, yON BOOLEAN, yFND BOOLEAN, yHdFl BOOLEAN, SLULCOD STRING(32), SLULNAM STRING(100), "
     "SLULINN STRING(20), SLKAD STRING(32), SLFADR STRING(100), pBUYID LONGINT, PSELID LONGINT, COMM STRING(100), "
     "mUpd TIMESTAMP"},
    {"LISTCLTPRLBas",
     "Kyy LONGINT PRIMARY KEY, pSELID LONGINT, pCLTSEL LONGINT, pPRL LONGINT, ORDMINSUM DOUBLE, NAC DOUBLE, "
     "yDemo BOOLEAN"},
    {"LISTPRLBas",
     "Kyy LONGINT PRIMARY KEY, pSELID LONGINT, pSETPRL LONGINT, COLNAM STRING(32), PRLNAM STRING(32), "
     "SERNUM LONGINT, yMAIN BOOLEAN, yDEMO BOOLEAN"},
    {"LISTSETPRLBas",
     "Kyy LONGINT PRIMARY KEY, FLNPRL STRING(32), TYPPRL CLASS TYPPRL, pHEADPRL LONGINT, yON BOOLEAN"},
    {"LISTHEADPRLBas",
     "Kyy LONGINT PRIMARY KEY, pPRLQoz LONGINT, STSPRL CLASS STSPRL, mMOD TIMESTAMP, mSND TIMESTAMP"},
    {"LISTBODYPRLBas",
     "Kyy LONGINT PRIMARY KEY, pHEADPRL LONGINT, Num STRING(32), Name STRING(128), MNF STRING(80), "
     "PRC DOUBLE, UBF DATE, PRCMIN DOUBLE, PRCMAX DOUBLE, ATTR STRING(32), yKIZ BOOLEAN"},
    {"LISTHEADORDBas",
     "Kyy LONGINT PRIMARY KEY, NUMORD LONGINT, mEXPORD TIMESTAMP, mSNDORD TIMESTAMP, STSORD CLASS STSORD, "
     "pSELID LONGINT, pCLTSEL LONGINT, pSNDID LONGINT, pBUYID LONGINT, SLULNAME STRING(255), SLKAD STRING(32), "
     "Comm STRING(255), TOTSUM SINGLE"},
    {"LISTBODYORDBas",
     "Kyy LONGINT PRIMARY KEY, pHEADORD LONGINT, Num STRING(32), Name STRING(128), MNF STRING(80), UBF DATE, "
     "PCS LONGINT, PRCOUT DOUBLE, PRC DOUBLE, yKIZ BOOLEAN"},
    {"LISTHEADEPDBas",
     "Kyy LONGINT PRIMARY KEY, pSELID LONGINT, pBUYID LONGINT, SLKAD STRING(32), pCLTSEL LONGINT, ZQKAD LONGINT, "
     "STSEPD CLASS STSEPD, EPDCOMM STRING(100), NUMORD LONGINT, NUMEPD STRING(16), dEPD DATE, TOTSUMNVT SINGLE, "
     "TOTSUMVAT SINGLE, TOTSUM SINGLE, mIMP TIMESTAMP, mSND TIMESTAMP, TYPEPD CLASS TYPEPD, FQREC WORD, "
     "QREC WORD, FLNH STRING(50), FLNB STRING(50)"},
    {"LISTBODYEPDBas",
     "Kyy LONGINT PRIMARY KEY, pHEADEPD LONGINT, Num STRING(32), Name STRING(128), MNF STRING(80), OUTPCS LONGINT, "
     "DELPCS LONGINT, PRCOUT SINGLE, PRCOUTNVT SINGLE, PRCOUTVAT SINGLE, PRCREG SINGLE, MNFPRC SINGLE, "
     "MNFPRCNVT SINGLE, SUM SINGLE, SUMNVT SINGLE, SUMVAT SINGLE, VAT SINGLE, SUM10 SINGLE, SUM20 SINGLE, "
     "yKIZ BOOLEAN, GTIN STRING(14), GNVLS BOOLEAN"},
    {"DKLSRCMDd", APL_HEAD "SRV STRING(16), TAG STRING(16), PARAM STRING(255), WAIT BOOLEAN, MOM TIMESTAMP"},
    {"DKLSRMSGd", APL_HEAD "NUM LONGINT, MES STRING(255)"},
    {"DKLSRMSGt", APL_HEAD "NUM LONGINT, MES STRING(255)"},
    {"KLTHRLSTd", APL_HEAD "IDE LONGINT, CAP STRING(32), MOM TIMESTAMP"},
    {"DKLSRSIGd", APL_HEAD "TAG STRING(16), CNT LONGINT, PARAM STRING(255)"},
};

// These statements run one at a time after the tables exist. The index on pSELID and SLKAD serves
// look-ups by supplier alone as well as by supplier and code; it isn't unique, and the demo data
// has two buyers of supplier 100 under K-002. The index on SRV and KYY can give one SRV's rows in
// key order without a sort. The password guard takes two triggers because an insert trigger
// doesn't see updates; abort makes the offending statement fail and undoes its changes.
const char* const kIndexes[] = {
    "create index LISTCLTSELBas_SEL on LISTCLTSELBas (pSELID, SLKAD)",
    // A buyer holds at most one price-list assignment, also when two saves assign at once.
    "create unique index LISTCLTPRLBas_CLT on LISTCLTPRLBas (pCLTSEL)",
    "create index LISTBODYPRLBas_HEAD on LISTBODYPRLBas (pHEADPRL)",
    "create index LISTHEADORDBas_SEL on LISTHEADORDBas (pSELID)",
    "create index LISTBODYORDBas_HEAD on LISTBODYORDBas (pHEADORD)",
    "create index LISTHEADEPDBas_SEL on LISTHEADEPDBas (pSELID)",
    "create index LISTBODYEPDBas_HEAD on LISTBODYEPDBas (pHEADEPD)",
    "create index ListLICBas_NUM on ListLICBas (Num)",
    "create index DKLSRCMDd_SRV on DKLSRCMDd (SRV)",
    "create index DKLSRCMDd_SKY on DKLSRCMDd (SRV, KYY)",
    "create index DKLSRMSGd_NUM on DKLSRMSGd (NUM)",
    // The password column stays empty: the hash lives apart from the rows.
    "create trigger ListLICBas_Pas_new before insert on ListLICBas when coalesce(NEW.Pas, '') <> '' "
    "begin select raise(abort, 'Pas is not stored'); end",
    "create trigger ListLICBas_Pas_set before update of Pas on ListLICBas when coalesce(NEW.Pas, '') <> '' "
    "begin select raise(abort, 'Pas is not stored'); end",
};

using Values = std::vector<std::pair<std::string, std::string>>;

// Each entry is a domain's name and its values, every value with its caption. Treat the order of
// the values as part of the data: rows hold plain numbers in CLASS columns, and the demo writes
// TYPEPD 1 for refusals and TYPPRL 1 for the list with several prices, where REFUSE and MULT stand
// second. A new value therefore belongs at the end of its list.
const std::pair<const char*, Values> kDomains[] = {
    {"TESTRUSRC", {{"common", "Общая структура"}, {"unique", "Уникальная структура"}}},
    {"TESRC", {{"SRCFLD", "Файлы в одной папке"}, {"SRCFLN", "Файлы в разных папках"}}},
    {"TESETUPD",
     {{"suHand", "Ручная синхронизация"}, {"suFile", "Синхронизация через файл"},
      {"suHdFl", "Приоритет ручной настройки"}, {"suFlHd", "Приоритет настройки через файл"}}},
    {"TESetPRL",
     {{"spDelMultMAIN", "Удалять строки с разными признаками [Базовый]"},
      {"spDelMultDEMO", "Удалять строки с разными признаками [Демонстрационный]"},
      {"spDelMAIN", "Удалять строки с признаками [Базовый]"},
      {"spAddRelOfc", "Назначать офисам прайс-лист"},
      {"spAddPRLWRK", "Возможен заказ по назначенному прайс-листу"},
      {"spNOMESSOLDFLP", "Не отправлять сообщения об устаревшем прайс-листе"},
      {"spNOMESSERRREAD", "Не отправлять сообщения об ошибках чтения"}}},
    {"TESetCLT",
     {{"scDelNullKADSL", "Удалять пустые КАД по БД поставщика"},
      {"scDelDoubKADSL", "Удалять задублированные КАД по БД поставщика"},
      {"scDelDoubKADZQ", "Удалять задублированные КАД по БД ЩЮ"},
      {"scSndNullKADZQ", "Выкл. уведомление об отсутствии привязки к базе ЩЮ"},
      {"scAddKadOfc", "Добавлять коды адресов офисов"}}},
    {"TESetFLR", {{"srNOMESSERRREAD", "Не отправлять сообщения об ошибках чтения"}}},
    {"TESetFLI", {{"siNOMESSERRREAD", "Не отправлять сообщения об ошибках чтения"}}},
    // Domains the workstation names without values; these are the project's.
    {"TYPEPD", {{"INVOICE", "Накладная"}, {"REFUSE", "Отказ/Извещение"}}},
    {"TYPPRL", {{"ONE", "Одна колонка цен"}, {"MULT", "Несколько колонок цен"}}},
    {"STSORD",
     {{"NEW", "Новая"}, {"EXPORTED", "Выгружена поставщику"}, {"RECEIVED", "Получена поставщиком"},
      {"EXPERROR", "Ошибка выгрузки"}, {"CANCELLED", "Отменена"}, {"RESEND", "Повторная выгрузка"}}},
    {"STSEPD",
     {{"LOADED", "Загружена"}, {"REREAD", "Повторная обработка"}, {"DONE", "Обработана"},
      {"FAILED", "Ошибка обработки"}}},
    {"STSPRL", {{"LOADED", "Загружен"}, {"READERROR", "Ошибка чтения"}, {"SENT", "Отправлен"}}},
    {"TYPLIC", {{"SUPPLIER", "Поставщик"}}},
};

}  // namespace

// Looks for one table of the supplier's data and one of the application side's. Two are enough as
// a sign, because CreateWorkstationSchema makes all tables in one transaction. Whatever makes
// FindTable return false counts as no schema, and the code behind it is dropped with the local
// err.
bool HasWorkstationSchema(TSqlStore& store) {
  TTableInfo info;
  std::int32_t err = 0;
  return FindTable(store, "ListLICBas", info, err) && FindTable(store, "DKLSRCMDd", info, err);
}

// Builds tables, then indexes and triggers, then domains, inside one transaction, so a failure
// halfway leaves no partial schema for HasWorkstationSchema to take for a whole one. It must not
// be called with a transaction already open, as begin doesn't nest. The demo data is seeded
// afterwards in a transaction of its own.
bool CreateWorkstationSchema(TSqlStore& store, std::int32_t& err) {
  if (!store.Run("begin", {}, err)) return false;
  bool ok = true;
  for (const TableDef& t : kTables) {
    // A copy, because the definition in kTables is constant and the price-list lines need more
    // columns: PRC1 to PRC199 join the 11 listed ones, making 210. PRC without a number is one of
    // the 11.
    std::string cols = t.columns;
    // The price-list lines carry 199 further price columns.
    if (std::string_view(t.name) == "LISTBODYPRLBas")
      for (int n = 1; n <= 199; ++n) cols += ", PRC" + std::to_string(n) + " DOUBLE";
    // Once ok is false, the test before && keeps this and all later steps from running. The loops
    // still go round, but err keeps the code of the first step that failed.
    ok = ok && CreateDialectTable(store, t.name, cols, err);
  }
  for (const char* ddl : kIndexes) ok = ok && store.Run(ddl, {}, err);
  // Domains come last, after the tables whose CLASS and BITSET columns name them.
  for (const auto& [name, values] : kDomains) ok = ok && CreateDomain(store, name, values, err);
  // The result of commit or rollback goes here and not into err, so that a rollback that succeeds
  // doesn't wipe out the reason for it.
  std::int32_t e = 0;
  store.Run(ok ? "commit" : "rollback", {}, e);
  // True only if every step worked and the commit did too; a schema that was built but not
  // committed counts as a failure.
  return ok && e == 0;
}
