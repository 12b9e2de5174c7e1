// The structure export; see strexport.h.
#include "workstation/strexport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "dbclient/wire/sqldialect.h"
#include "dbclient/wire/valtext.h"
#include "foundation/cp1251.h"
#include "foundation/dates.h"
#include "foundation/errtext.h"
#include "foundation/logfile.h"
#include "foundation/patterns.h"
#include "foundation/strings.h"
#include "localdata/frames.h"
#include "localdata/ubina.h"

namespace {

std::mutex gMu;
std::uint8_t gMode = 0;
ExportContext* gContext = nullptr;
// Appended to by DeclareSystemTable in the order of the calls; a table declared twice stands here
// twice.
std::string gDeclared;
std::function<void(const std::string&)> gLineHook, gStampedHook;

// ---- rows of the catalogue cursors ----------------------------------------------------------

const FIPRA* Column(const FISA& x, std::string_view name) {
  // Only the field's own name is upper-cased, so callers must pass name in upper case. A missing
  // column gives null, which IntAt and TextAt read as 0 and as empty text.
  for (const FIPRA& f : x.paf)
    if (UpStr(f.tit) == name) return &f;
  return nullptr;
}

std::int64_t IntAt(const std::uint8_t* row, const FIPRA* f) {
  if (!f || f->lenf == 0 || f->tfbs == fbtStrn) return 0;
  // The bytes go into the low end of a zeroed 64-bit value on a little-endian machine, without
  // sign extension: a 4-byte field of FF FF FF FF gives 4294967295, not -1.
  const std::size_t n = std::min<std::size_t>(f->lenf, 8);
  std::uint64_t v = 0;
  std::memcpy(&v, row + f->ofset - 1, n);
  return static_cast<std::int64_t>(v);
}

std::string TextAt(const std::uint8_t* row, const FIPRA* f) {
  if (!f || f->tfbs != fbtStrn || f->lenf == 0) return {};
  // ofset counts from 1. The text starts with its length byte, and the count is held to the
  // field's room: in a field of 21 bytes a length byte of 40 still gives 20 characters.
  const std::uint8_t* p = row + f->ofset - 1;
  return std::string(reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], f->lenf - 1u));
}

// Every row of a SELECT on the connection; false when the cursor did not open,
// and false with the scan's code in err when the rows ended before the last.
template <class F>
bool ForEachRow(std::int32_t conn, const std::string& select, F each, std::int32_t& err) {
  BDSK dat;
  err = 0;
  if (!SelectUbnNyr(conn, select, dat, 0)) return false;
  // A SELECT without rows is a success: no scan starts and err comes from the open cursor's state.
  if (dat.rq > 0) {
    if (BegScanUbn(dat, 10)) {
      while (const std::uint8_t* row = NextScanUbn(dat)) each(*dat.jes->fids, row);
      EndScanUbn(dat);
    }
    // The loop above ends in the same way after the last row and after a failed read; only this
    // code tells the two apart.
    err = dat.jes->eFrame;
  }
  CloseUbnNyr(dat);
  return err == 0;
}

std::string ErrorLine(std::int32_t err) { return "Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(err); }

std::string Quoted(std::string_view text) {
  std::string s;
  SqlEscape(text, sqlQuoted, s);
  return s;
}

// A server field of the structure's newest description.
struct SrvField {
  std::string name;
  std::uint16_t len = 0;
  FINBAT base = fbtNone;
  LOGBAT kind = lbtNONE;
  // Set when a program field of this name is found; ExportStructureSQL writes DROP for the fields
  // where it stays false.
  bool used = false;
};

// False when the description could not be had; err is nonzero when its rows ended short.
bool ReadServerFields(std::int32_t conn, const std::string& name, std::vector<SrvField>& out, std::int32_t& err) {
  // A structure may have several descriptions. The rows come with the highest KYY first and only
  // the first is kept, so of 12 and 7 the key is 12. Without any row the result is false with err
  // 0, which the caller does not count as an error.
  std::int64_t key = -1;
  if (!ForEachRow(
          conn, "SELECT KYY FROM _STRUCTURES WHERE nam=" + Quoted(UpStr(name)) + " ORDER BY KYY DESC",
          [&](const FISA& x, const std::uint8_t* row) {
            if (key < 0) key = IntAt(row, Column(x, "KYY"));
          },
          err) ||
      key < 0)
    return false;
  return ForEachRow(
      conn, "SELECT * FROM _FIELDS WHERE sru=" + std::to_string(key) + " ORDER BY ord",
      [&](const FISA& x, const std::uint8_t* row) {
        SrvField f;
        // Upper case, because ExportStructureSQL looks the fields up by upper-cased names.
        f.name = UpStr(TextAt(row, Column(x, "NAM")));
        f.len = static_cast<std::uint16_t>(IntAt(row, Column(x, "LEN")));
        f.base = static_cast<FINBAT>(IntAt(row, Column(x, "TFBS")));
        f.kind = static_cast<LOGBAT>(IntAt(row, Column(x, "LOGF")));
        out.push_back(std::move(f));
      },
      err);
}

std::string Definition(const FIPRA& f) {
  std::string t;
  SqlTypeName(f, t);
  return t;
}

// A memo or blob that the server keeps as an 8-byte reference is the same field.
bool StoredAlike(const SrvField& s, const FIPRA& f) {
  // The lengths must agree and the program's field must be of the plain kind. An 8-byte fbtInt8
  // marked lbtMEMOF matches an 8-byte fbtMemo, but not an fbtBlob.
  if (s.len != f.lenf || s.base != fbtInt8 || f.logf != lbtNONE) return false;
  return (s.kind == lbtMEMOF && f.tfbs == fbtMemo) || (s.kind == lbtBLOBS && f.tfbs == fbtBlob);
}

bool Differs(const SrvField& s, const FIPRA& f) {
  // The three moment kinds count as a date-time whatever base type the server recorded for them. A
  // memo or blob reference still comes out as different here, so the caller also asks StoredAlike.
  const FINBAT type = s.kind == lbtMOMINP || s.kind == lbtMOMEDT || s.kind == lbtMOMDLT ? fbtDaTi : s.base;
  return s.len != f.lenf || FinbatOfTyp(f.tfbs, f.typ) != type || s.kind != f.logf;
}

}  // namespace

// ---- the catalogue ------------------------------------------------------------------------------

TSrvCatalogue::TSrvCatalogue(std::int32_t conn, std::string_view name) : TCatalogue(name), conn_(conn) {
  // The names are entered in upper case, the form in which ExportStructureSQL asks for them.
  TObjeList* structures = StructuresCat(*this);
  ForEachRow(
      conn_, "SELECT NAM FROM _STRUCTURES",
      [&](const FISA& x, const std::uint8_t* row) { structures->GetObjek(UpStr(TextAt(row, Column(x, "NAM")))); },
      error_);
  if (error_ != 0) ExportLine(*this, ErrorLine(error_));
}

TObjeList* TSrvCatalogue::MakeTableObj(std::string_view name) {
  TObjeList* t = TableCat(*this, name);
  t->GetObjek("INDEXES");
  return t;
}

bool TSrvCatalogue::TestTable(std::string_view name) {
  BDSK dat;
  // The condition is false for every row, so the cursor only shows whether the table can be
  // opened. Success also enters the table in the catalogue; failure enters nothing.
  if (!SelectUbnNyr(conn_, "SELECT * FROM " + std::string(name) + " WHERE 1=0", dat, 0)) return false;
  CloseUbnNyr(dat);
  MakeTableObj(name);
  return true;
}

// ---- the process-wide state ---------------------------------------------------------------------

std::uint8_t ExportMode() {
  std::lock_guard<std::mutex> lock(gMu);
  return gMode;
}
void SetExportMode(std::uint8_t mode) {
  std::lock_guard<std::mutex> lock(gMu);
  gMode = mode;
}
ExportContext* CurrentExportContext() {
  std::lock_guard<std::mutex> lock(gMu);
  return gContext;
}
void SetExportContext(ExportContext* ctx) {
  std::lock_guard<std::mutex> lock(gMu);
  gContext = ctx;
}
// The reference is to the live string: later declarations and a clear show through it.
const std::string& DeclaredTables() { return gDeclared; }
void ClearDeclaredTables() { gDeclared.clear(); }

void SetExportLogHooks(std::function<void(const std::string&)> line,
                       std::function<void(const std::string&)> stamped) {
  // Both hooks are replaced together, so setting one alone removes the other.
  gLineHook = std::move(line);
  gStampedHook = std::move(stamped);
}

// ---- declaring ----------------------------------------------------------------------------------

bool DeclareSystemTable(std::int32_t, std::int32_t, const ShortStr&, const ShortStr& table, const ShortStr& cluster,
                        const FISA& structure, const std::vector<std::string>& keyExprs,
                        const std::vector<std::string>& indexNames, bool slave, bool temporary) {
  ExportContext* ctx = CurrentExportContext();
  if (ExportMode() != 1 || !ctx) return false;
  // The structure goes first: it stores the "key" value from which ExportTableSQL decides on
  // KeyIndex.
  ExportStructureSQL(*ctx, structure);
  ExportTableSQL(*ctx, table.str(), cluster.str(), keyExprs, indexNames, slave, temporary, structure.tit);
  // The name is noted even when the table gave no statement, for instance because it already
  // exists with its indexes.
  gDeclared += table.str() + ";";
  return true;
}

void ExportStructureSQL(ExportContext& ctx, const FISA& structure) {
  const std::string name = UpStr(structure.tit);
  // Tables may share a structure. Its node, made on the next line even if no statement follows,
  // marks it as done, so a second call changes nothing.
  if (ctx.structures.EsGibtObjek(name)) return;
  TObjeList* child = ctx.structures.GetObjek(name);
  // Used for new and known structures alike, since a new table needs the key even when its
  // structure is unchanged.
  auto noteKey = [child](const FIPRA& f) {
    if (f.logf == lbtKEY) child->SetValue("key", UpStr(f.tit));
  };
  if (!EsGibtStruCat(ctx.cat, name)) {
    std::string defs;
    for (const FIPRA& f : structure.paf) {
      // A field of length 0 is left out of the definitions and cannot become the key.
      if (f.lenf == 0) continue;
      noteKey(f);
      defs += (defs.empty() ? "" : ",") + Definition(f);
    }
    child->SetValue("new", "CREATE STRUCTURE " + structure.tit + " (" + defs + ")");
    return;
  }
  std::vector<SrvField> server;
  std::int32_t err = 0;
  const bool read = ReadServerFields(ctx.conn, structure.tit, server, err);
  if (err != 0) {  // half a description would drop the fields it lost
    ctx.error = true;
    OutExportLine(ctx, ErrorLine(err) + " [" + structure.tit + "]");
  }
  std::string changes, previous;
  auto add = [&changes](const std::string& piece) { changes += (changes.empty() ? "" : ",") + piece; };
  for (const FIPRA& f : structure.paf) {
    if (f.lenf == 0) continue;
    noteKey(f);
    if (!read) continue;
    const std::string upper = UpStr(f.tit);
    const auto s = std::find_if(server.begin(), server.end(), [&](const SrvField& x) { return x.name == upper; });
    if (s != server.end()) {
      s->used = true;
      // Holds the last program field that the server also has, so AFTER names a field already
      // there. With KYY matched and Code new, the piece is "ADD ... AFTER KYY"; with nothing
      // matched yet it ends in FIRST.
      previous = s->name;
      // A Name of 41 bytes against the server's 21 gives MODIFY; a memo kept as an 8-byte
      // reference differs in type but passes StoredAlike.
      if (Differs(*s, f) && !StoredAlike(*s, f)) add("MODIFY " + Definition(f));
    } else {
      add("ADD " + Definition(f) + (previous.empty() ? " FIRST" : " AFTER " + previous));
    }
  }
  for (const SrvField& s : server)
    if (!s.used) add("DROP " + s.name);
  if (!changes.empty()) child->SetValue("alt", "ALTER STRUCTURE " + structure.tit + " (" + changes + ")");
}

void ExportTableSQL(ExportContext& ctx, const std::string& table, const std::string& cluster,
                    const std::vector<std::string>& keyExprs, const std::vector<std::string>& indexNames, bool slave,
                    bool temporary, const std::string& structure) {
  TObjeList* tableNode = ctx.tables.GetObjek(table);
  TObjeList* indexes = tableNode->GetObjek("I");
  // This makes the structure's node if it is not there yet, and ExportStructureSQL skips a
  // structure that has a node. It must therefore run before this method, or the structure is never
  // compared and its key stays empty.
  TObjeList* structNode = ctx.structures.GetObjek(UpStr(structure));
  PBL caps;
  // A cluster text without brackets ends the export of this table silently, leaving nodes without
  // statements.
  if (!MatchA(cluster, "[%]", caps)) return;
  std::string space = caps.v[0].s;
  // "[MAIN]" gives the table space MAIN; "[ord2.blk,DATA]" gives DATA, the part after the comma.
  if (PBL parts; MatchA(space, "%.blk,%", parts)) space = parts.v[1].s;
  const std::size_t n = std::min(keyExprs.size(), indexNames.size());

  if (EsGibtTableCat(ctx.cat, table)) {
    TTableDB t(GetTableCat(ctx.cat, table));
    for (std::size_t i = 1; i < n; ++i) {
      // An index counts as present if its name is known or if any index has the same key
      // expression, ignoring case: a server index CMDSRV on SRV covers a declared SRV on "srv".
      bool covered = t.EsGibtIndex(indexNames[i]);
      SLNELES lc;
      for (TObjeList* x = t.GFirstIndex(lc); x && !covered; x = t.GNextIndex(lc))
        covered = UpStr(TIndexeDB(x).KeyExpr()) == UpStr(keyExprs[i]);
      if (covered) continue;
      std::string ts, fields, text;
      // The table space is the one the catalogue holds for the existing table, not the one from
      // cluster.
      SqlCreateIndex(indexNames[i], table, keyExprs[i], t.Tassa(), -1, ts, fields, text);
      indexes->GetObjek(indexNames[i])->SetValue("new", text);
    }
    // An existing table gets neither CREATE TABLE nor KeyIndex nor the SLAVE statement.
    return;
  }

  if (space.empty()) {
    if (temporary) {
      space = "TTSDEF";
    } else {
      // The export is marked failed but goes on, so the statements below are still collected, with
      // an empty table space.
      ctx.error = true;
      OutExportLine(ctx, "не задано TS для невременной таблицы ["_w + table + "]");
    }
  }
  std::string ts, text;
  bool grouped = false;
  // Fills ts, which the index statements below take as their table space.
  SqlCreateTable(structure, table, space, temporary, ts, grouped, text);
  tableNode->SetValue("new", text);
  const std::string key = structNode->GetValue("key");
  bool keyIndexed = false;
  for (std::size_t i = 1; i < n; ++i) {
    // Upper case, to be comparable with the key, which is stored that way.
    const std::string expr = UpStr(keyExprs[i]);
    std::string its, fields, itext;
    SqlCreateIndex(indexNames[i], table, expr, ts, -1, its, fields, itext);
    indexes->GetObjek(indexNames[i])->SetValue("new", itext);
    // Only the part before a backslash counts: "kyy\S=IDX" becomes "KYY" and serves as the index
    // of key KYY. An expression such as "KYY+NUM" does not, so KeyIndex is still added.
    if (!key.empty() && expr.substr(0, expr.find('\\')) == key) keyIndexed = true;
  }
  // A permanent table whose key no declared index covers gets one here; a temporary table or a
  // structure without a key gets none.
  if (!keyIndexed && !temporary && !key.empty())
    indexes->GetObjek("KeyIndex")
        ->SetValue("new", "CREATE INDEX KeyIndex ON " + table + " (" + key + ")" + " TABLESPACE " + ts +
                              " PCTFREE 50 PCTUSED 50");
  if (slave) tableNode->SetValue("alt", "ALTER TABLE " + table + " DIRECTION SLAVE RELSCHECK FALSE");
}

void OutExportLine(ExportContext& ctx, const std::string& text) { ExportLine(ctx.cat, text); }

void ExportLine(const TCatalogue& cat, const std::string& text) {
  // An empty text stays an empty line, without the catalogue's name.
  const std::string line = text.empty() ? text : cat.Name() + ": " + text;
  // Only this hook gets the shortened line; the file and the stamped hook receive it in full.
  if (gLineHook) gLineHook(line.substr(0, 255));
  LogToFile("ExportObjSQL.txt", line, 0);
  if (gStampedHook) gStampedHook(DaTiStrM(NowDaTi(), 1) + ": " + line);
}
