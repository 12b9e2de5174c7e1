// The update job of the launcher: one request to the update service (primary
// endpoint, then the fallback), a short reply shown as a message, and a longer
// one, once its signature verifies, put in place of the workstation executable.
//
//   TUpdateJob job;
//   job.FPath = folder + "/";  job.Post = [&](std::uint32_t m) { PostToWindow(m); };
//   job.SetUpdateAddresses(cfg);
//   job.RequestAndReplaceExecutable();   // posts 2027 .. 2032 as it goes; true when replaced
//   job.FreeHttpClient();
//
// Only https is spoken (platform/http). The replacement is saved through
// FileSave (the file "Brenmoor.exe" leads to is replaced, a link stays), with
// the old file's mode and the execute bit from its first byte, flushed and
// verified, and renamed into place with the old file kept as "Brenmoor.OLD"
// beside it until the rename succeeded; any failure leaves the old executable
// where it was. No password is ever logged or shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/replacefile.h"
#include "launcher/updconfig.h"
#include "launcher/utf8ansi.h"
#include "platform/http/http.h"

// Status messages of the launcher window.
inline constexpr std::uint32_t kMsgExtractTls = 2025, kMsgInitConnection = 2026, kMsgBuildRequest = 2027,
                               kMsgSendRequest = 2028, kMsgPrimaryDown = 2029, kMsgFallbackDown = 2030,
                               kMsgReceived = 2031, kMsgReplaced = 2032, kMsgStartApp = 2033;

// A reply of this many bytes or more is an executable; a shorter one a message.
inline constexpr std::size_t kMinExecutable = 4096;

inline constexpr char kWorkstationExe[] = "Brenmoor.exe";
inline constexpr char kWorkstationOld[] = "Brenmoor.OLD";
inline constexpr char kUpdatePath[] = "ZQSER/juery.php";

// One run of the update: asks the server for a newer workstation, puts it in place and starts it.
class TUpdateJob {
 public:
  // Request addresses, account, the launcher's folder (with a trailing "/").
  std::string FAdr1, FAdr2, FLog, FPsw, FPath;
  std::vector<FormField> FliQuery;
  HttpOptions FHttp;
  std::vector<std::string> FSignKeys;

  // Posts a status message to the launcher window.
  std::function<void(std::uint32_t msg)> Post = [](std::uint32_t) {};
  AdapterSource Adapters = SystemAdapters;

  void SetUpdateAddresses(const UpdateConfig& cfg);
  // True when the new executable is in place. A file step that fails is shown
  // in a box with the system's code and text; the old executable stays.
  bool RequestAndReplaceExecutable();
  // True when one post succeeded; a reply shorter than an executable (or the
  // failure's text) is shown in the "GetVersion" box.
  bool PostUpdateRequest(std::string& reply, std::int64_t& stamp);
  // The first adapter address, or "".
  std::string GetFirstMac() const;
  // Drops the request fields, the password among them.
  void FreeHttpClient();

 private:
  bool Replace(const std::string& reply);
  bool WriteVerified(FileSave& save, const std::string& reply, std::uint32_t& err);
  bool PutInPlace(FileSave& save, std::uint32_t& err);
};
