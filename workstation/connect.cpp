// Connecting with the sign-in record; see connect.h.
#include "workstation/connect.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <mutex>

#include "dbclient/wire/logins.h"
#include "dbclient/zuv.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/files.h"
#include "foundation/patterns.h"
#include "foundation/replacefile.h"
#include "foundation/shortstr.h"
#include "foundation/syserr.h"
#include "localdata/recutil.h"

// Opens and closes database connections from a sign-in record and keeps a file of the logins used.
// RegisterInDatabase can fill the record through the installed dialog, then checks it, splits its
// server entry, connects, writes the outcome back into the record and registers the handle under
// each cluster tag. InitConnectTypes describes that record for the registry; its descriptor, the
// user count and the dialog share gMu. The login list works apart from this: it is read whole,
// reordered and replaced.
std::atomic<std::int32_t> CurrentConnection{0};
std::atomic<bool> Connected{false};

namespace {

constexpr std::int32_t kCancelled = 9999993;
constexpr std::int32_t kReserved = 9999987;
constexpr std::int32_t kException = 9999989;

std::mutex gMu;
std::unique_ptr<FISA> gRebok;
int gUsers = 0;
TEnterDialog gDialog;

}  // namespace

void InitConnectTypes() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gUsers++ > 0) return;
  // Still set after a Done and a new Init, so the same descriptor is registered again.
  if (!gRebok) {
    gRebok = std::make_unique<FISA>();
    gRebok->tit = "REBOK";
    AppendRecordField(*gRebok, "WS", fbtChar, 1);
    AppendRecordField(*gRebok, "LOG", fbtStrn, 65);
    AppendRecordField(*gRebok, "PSW", fbtStrn, 65);
    for (const char* name : {"DAN", "SEN", "NEN", "TAG"}) AppendRecordField(*gRebok, name, fbtStrn, 79);
    for (const char* name : {"KOD", "ERR", "HND"}) AppendRecordField(*gRebok, name, fbtLint, 4);
  }
  RegisterStructure(gRebok.get(), "REBOK", "OSETR", "ZUV",
                    cp1251::kText<"Регистратор пользователя в БД - открытие соединения">);
}

// The descriptor stays: the registry keeps its address.
void DoneConnectTypes() {
  std::lock_guard<std::mutex> lock(gMu);
  if (gUsers > 0) --gUsers;
}

const FISA* RebokType() {
  std::lock_guard<std::mutex> lock(gMu);
  return gRebok.get();
}

void SetEnterDialog(TEnterDialog dialog) {
  std::lock_guard<std::mutex> lock(gMu);
  gDialog = std::move(dialog);
}

bool RunEnterDialog(REBOK& rec) {
  TEnterDialog dialog;
  {
    std::lock_guard<std::mutex> lock(gMu);
    // The dialog is copied under the lock but run outside it, so a long dialog blocks nobody and
    // may itself call functions that lock gMu.
    dialog = gDialog;
  }
  if (!dialog) return false;
  // The dialog edits a copy, so a cancelled one leaves rec as it was.
  REBOK edited = rec;
  if (!dialog(edited)) return false;
  rec = edited;
  return true;
}

bool AskRebok(REBOK& rec) { return RunEnterDialog(rec); }

bool CheckRebok(const REBOK& rec, std::int32_t& err) {
  // Later checks overwrite earlier ones, so the last has priority: with both psw and dan empty the
  // code is 200006. Nothing here clears err, so it must be 0 on entry.
  if (rec.psw.view().empty()) err = 200010;
  if (rec.log.view().empty()) err = 200009;
  if (rec.nen.view().empty()) err = 200008;
  if (rec.sen.view().empty()) err = 200007;
  if (rec.dan.view().empty()) err = 200006;
  return err == 0;
}

bool RegisterInDatabase(REBOK& rec, bool ask, std::int32_t& handle, std::int32_t& err, bool refuseReserved) {
  if (ask) {
    // The old password is dropped before the dialog opens, and stays dropped if the user cancels.
    rec.psw.assign("");
    if (!AskRebok(rec)) {
      err = kCancelled;
      return false;
    }
    // Applies only to a login from the dialog; with ask false a reserved login passes.
    if (refuseReserved && IsReservedLogin(rec.log.view())) {
      err = kReserved;
      return false;
    }
  }
  if (!CheckRebok(rec, err)) return false;
  try {
    TPRONIP transport = nepPipeN;
    std::string server;
    SplitServerEntry(rec.sen.view(), transport, server);
    std::int32_t kod = 0, e = 0;
    const std::int32_t h =
        ZuvConnToDB(rec.dan.view(), server, rec.nen.view(), transport, rec.log.view(), rec.psw.view(), kod, e);
    // The record gets the raw codes and the handle on failure too, while err gets the public code.
    rec.kod = kod;
    rec.err = e;
    rec.hnd = h;
    if (h != 0) {
      err = 0;
      // The loop takes each tag before a comma and the line after it takes the rest: "A,B"
      // registers A, then B. An empty last tag is skipped.
      std::string_view tags = rec.tag.view();
      for (std::size_t comma; (comma = tags.find(',')) != std::string_view::npos; tags.remove_prefix(comma + 1))
        RegHandleInClusters(tags.substr(0, comma), rec.dan.view(), h);
      if (!tags.empty()) RegHandleInClusters(tags, rec.dan.view(), h);
    } else {
      err = PubErrorCode(e);
    }
    handle = h;
  } catch (const std::exception&) {
    err = kException;
  }
  return err == 0;
}

void RegHandleInClusters(std::string_view cluster, std::string_view, std::int32_t handle) {
  AddConnCluster(handle, ShortStr(cluster));
}

bool DisconnectDatabase(std::int32_t& handle, std::int32_t& err) {
  // With no connection the result is false and err is left as it was.
  if (handle == 0) return false;
  std::int32_t e = 0;
  ZuvDisConnDB(handle, e);
  // On a failed close the handle is kept, so the caller still holds it.
  if (e != 0) {
    err = PubErrorCode(e);
    return false;
  }
  handle = 0;
  err = 0;
  return true;
}

bool CheckSingleRow(std::int32_t rows, std::int32_t& err) {
  err = rows == 0 ? kNoRow : rows > 1 ? kManyRows : 0;
  return err == 0;
}

void SplitServerEntry(std::string_view entry, TPRONIP& transport, std::string& name) {
  PBL caps;
  // "SRV(X)" gives the name "SRV" and the transport named "X"; text after the bracket is ignored.
  // Without brackets the whole entry is the name.
  if (MatchA(entry, "%(%)%", caps)) {
    name = caps.v[0].s;
    transport = PronipOfName(caps.v[1].s);
  } else {
    name = std::string(entry);
    transport = nepPipeN;
  }
}

bool LoadLogsList(const std::string& file, std::vector<std::string>& logins, std::uint32_t& err) {
  logins.clear();
  err = 0;
  std::string text;  // a missing file is an empty list
  if (FileExist(file) && !FReadFile(file, text, UINT32_MAX, err)) return false;
  // "a\r\nb" gives "a" and "b". A line break at the very end adds no entry, but a blank line
  // between others adds an empty one.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    logins.emplace_back(line);
    at = end + 1;
  }
  return true;
}

std::vector<std::string> LoadLogsList(const std::string& file) {
  std::vector<std::string> logins;
  std::uint32_t err = 0;
  // The error is dropped: an unreadable file gives an empty list, just as a missing one does.
  LoadLogsList(file, logins, err);
  return logins;
}

bool RememberLogin(const std::string& file, const std::string& login, std::uint32_t& err) {
  std::vector<std::string> logins;
  if (!LoadLogsList(file, logins, err)) return false;  // a list not read whole is never written over
  // Every earlier copy goes before the login is put in front: a, b, c with b gives b, a, c. The
  // comparison is case-sensitive.
  logins.erase(std::remove(logins.begin(), logins.end(), login), logins.end());
  logins.insert(logins.begin(), login);
  std::string text;
  for (const std::string& l : logins) text += l + "\r\n";
  return ReplaceFileText(file, text, err, NewFile::kOwnerOnly);  // it names who signs in here
}
