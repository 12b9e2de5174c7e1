// The update request, the message box of a short reply, and the verified,
// all-or-nothing replacement of the workstation executable.
#include "launcher/update.h"

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/msgbox.h"
#include "foundation/replacefile.h"
#include "foundation/sysinfo.h"
#include "launcher/inifile.h"
#include "launcher/jsontext.h"
#include "platform/http/exesign.h"

namespace {

std::string Utf8(const std::string& ansi) {
  std::string out;
  AnsiToUtf8(ansi, out);
  return out;
}

// What the user reads of a request that failed: the launcher's own text for
// the code, then the transfer's detail.
std::string RequestFailureText(int err, const std::string& detail) {
  static const struct {
    int code;
    std::string text;
  } kTexts[] = {
      {10054, "Соединение разорвано сервером"_w},
      {10060, "Истекло время ожидания ответа сервера"_w},
      {10061, "Сервер отверг запрос на подключение"_w},
      {kHttpErrNotHttps, "Адрес сервера обновлений должен начинаться с https://"_w},
      {kHttpErrTooLarge, "Ответ сервера превышает допустимый размер"_w},
      {kHttpErrTls, "Не удалось установить защищенное соединение с сервером"_w},
  };
  std::string text = "Ошибка связи с сервером обновлений"_w;
  for (const auto& t : kTexts)
    if (t.code == err) text = t.text;
  if (err > kHttpErrStatusBase) text = "Сервер обновлений отказал в запросе, код "_w + std::to_string(err - kHttpErrStatusBase);
  return text + " (" + detail + ")";
}

}  // namespace

void TUpdateJob::SetUpdateAddresses(const UpdateConfig& cfg) {
  FAdr1 = cfg.primary + kUpdatePath;
  FAdr2 = cfg.fallback + kUpdatePath;
  FLog = cfg.login;
  FPsw = cfg.password;
  FHttp = cfg.http;
  FSignKeys = cfg.signKeys;
}

std::string TUpdateJob::GetFirstMac() const {
  const auto list = ListMacAddresses(Adapters);
  return list && list->Count() > 0 ? list->FirstS() : std::string();
}

bool TUpdateJob::RequestAndReplaceExecutable() {
  std::int64_t stamp = QPCNow();
  Post(kMsgBuildRequest);
  // The account is single-byte text; the form carries UTF-8.
  FliQuery = {{"log", Utf8(FLog)}, {"psw", Utf8(FPsw)}};
  {
    TJsonObjeList req("");
    req.FEncode = jsoncoUTF;
    req.SValue("func", "NewExeVersion");
    const TIniFile ini(FPath + "Settings.ini");
    TJObjeList* params = req.GObjek("params");
    params->SValue("application", ini.ReadString("PROGRAM", "NAME", kWorkstationExe));
    params->SValue("version", ini.ReadString("PROGRAM", "VERSION", "002"));
    params->SValue("MAC", GetFirstMac());
    FliQuery.push_back({"text", req.AsJSON()});
  }
  Post(kMsgSendRequest);
  std::string reply;
  return PostUpdateRequest(reply, stamp) && reply.size() >= kMinExecutable && Replace(reply);
}

bool TUpdateJob::PostUpdateRequest(std::string& reply, std::int64_t& stamp) {
  std::string errText;
  int err = 0;
  bool ok = HttpPostForm(FAdr1, FliQuery, FHttp, reply, errText, err);
  if (!ok) {
    Post(kMsgPrimaryDown);
    ok = HttpPostForm(FAdr2, FliQuery, FHttp, reply, errText, err);
    if (!ok) Post(kMsgFallbackDown);
  }
  if (!ok || reply.size() < kMinExecutable) {
    std::string text;
    if (ok) Utf8ToAnsi(reply, true, text);
    else text = RequestFailureText(err, cp1251::Utf8To1251(errText));
    MessageInform(std::string(DurToStr(QPCElapsedNs(stamp)).view()) + std::string(10, ' ') + "\r\n" + text,
                  "GetVersion");
  }
  return ok;
}

// Writes the reply into the save's file, flushes it, and verifies what reached
// the disk, read back from the start of the file.
bool TUpdateJob::WriteVerified(FileSave& save, const std::string& reply) {
  const FHANDLE h = save.Handle();
  std::uint32_t err = 0;
  std::uint64_t ns = 0;
  std::string image(reply.size(), '\0');
  int sigErr = 0;
  return FWriteAll(h, reply.data(), reply.size(), err) && FFlush(h, ns) && FSeek64(h, 0) == 0 &&
         FReadAll(h, image.data(), image.size(), err) && VerifySignedImage(image, FSignKeys, sigErr);
}

// Any failure before the rename leaves the old executable untouched; a failed
// rename puts the backup back. "Received" is posted once the new file is
// complete and verified, and the end of the step ("replaced") follows it on
// every path, as the status bar has always shown it.
bool TUpdateJob::Replace(const std::string& reply) {
  FileSave save;
  std::uint32_t err = 0;
  if (!save.Begin(FPath + kWorkstationExe, err, NewFile::kProgram) || !WriteVerified(save, reply)) return false;
  Post(kMsgReceived);
  const bool done = PutInPlace(save);
  Post(kMsgReplaced);
  return done;
}

// The backup lies beside the file it keeps, which is the executable's own
// folder unless the executable's name is a link.
bool TUpdateJob::PutInPlace(FileSave& save) {
  const std::string& exe = save.Target();
  const std::string old = exe.substr(0, exe.find_last_of("\\/") + 1) + kWorkstationOld;
  const bool hadExe = FileExist(exe);
  std::uint32_t err = 0;
  if (hadExe) {
    FDelete(old);
    if (!FRename(exe, old, err)) return false;
  }
  if (!save.Commit(err)) {
    if (hadExe) FRename(old, exe, err);
    return false;
  }
  FDelete(old);
  return true;
}

void TUpdateJob::FreeHttpClient() {
  FliQuery.clear();
  FPsw.assign(FPsw.size(), '\0');
  FPsw.clear();
}
