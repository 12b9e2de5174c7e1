// The update request, the message box of a short reply, and the verified,
// all-or-nothing replacement of the workstation executable.
#include "launcher/update.h"

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/files.h"
#include "foundation/msgbox.h"
#include "foundation/replacefile.h"
#include "foundation/syserr.h"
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

// The box of a file step that failed: the executable was not replaced.
void ShowReplaceFailure(std::uint32_t err) {
  const auto code = static_cast<std::int32_t>(err);
  MessageError(std::string("Файл "_w) + kWorkstationExe + " не заменен"_w + std::string(10, ' ') + "\r\n" +
                   "Ошибка ["_w + std::to_string(code) + "]: " + ErrorText(code),
               "Обновление"_w);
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
// the disk, read back from the start of the file. err is 0 when every file
// step went well and only the signature refused the build.
bool TUpdateJob::WriteVerified(FileSave& save, const std::string& reply, std::uint32_t& err) {
  const FHANDLE h = save.Handle();
  std::uint64_t ns = 0;
  std::string image(reply.size(), '\0');
  int sigErr = 0;
  if (!FWriteAll(h, reply.data(), reply.size(), err)) return false;
  if (!FFlush(h, ns) || FSeek64(h, 0) != 0) {
    err = SysLastError();
    return false;
  }
  return FReadAll(h, image.data(), image.size(), err) && VerifySignedImage(image, FSignKeys, sigErr);
}

// Any failure leaves the old executable under its name, and a failed file
// step is shown. "Received" is posted once the new file is complete and
// verified, and the end of the step ("replaced") follows it on every path, as
// the status bar has always shown it.
bool TUpdateJob::Replace(const std::string& reply) {
  FileSave save;
  std::uint32_t err = 0;
  if (!save.Begin(FPath + kWorkstationExe, err, NewFile::kProgram) || !WriteVerified(save, reply, err)) {
    if (err != 0) ShowReplaceFailure(err);
    return false;
  }
  Post(kMsgReceived);
  const bool done = PutInPlace(save, err);
  if (!done) ShowReplaceFailure(err);
  Post(kMsgReplaced);
  return done;
}

// The executable's name holds a whole program at every moment: the old one is
// copied to the backup while it stays in place, and the new one takes its name
// in one rename. The backup lies beside the file it keeps, which is the
// executable's own folder unless the executable's name is a link; it goes once
// the replacement has ended either way, since the name then holds a program.
bool TUpdateJob::PutInPlace(FileSave& save, std::uint32_t& err) {
  const std::string& exe = save.Target();
  const std::string old = exe.substr(0, exe.find_last_of("\\/") + 1) + kWorkstationOld;
  FDelete(old);
  if (FileExist(exe) && !FCopy(exe, old)) {
    err = SysLastError();
    return false;
  }
  const bool done = save.Commit(err);
  FDelete(old);
  return done;
}

void TUpdateJob::FreeHttpClient() {
  FliQuery.clear();
  FPsw.assign(FPsw.size(), '\0');
  FPsw.clear();
}
