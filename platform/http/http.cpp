// The HTTPS client: one easy handle per post, configured for the safe form only.
#include "platform/http/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where a response body goes, up to a limit, and the length the response's
// headers state for it.
struct Sink {
  std::string* body;
  std::size_t cap;
  bool overflow = false;
  bool badLength = false;
  std::string length;
};

// Stops the transfer as soon as the body would pass the cap: libcurl does not
// stop a reply of unknown length by itself.
std::size_t Write(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t len = size * n;
  if (len > sink->cap - sink->body->size()) {
    sink->overflow = true;
    return 0;
  }
  sink->body->append(data, len);
  return len;
}

// Only letters fold: a bit flip must not turn a control byte into ":" or "-".
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether a header line is of that (lower-case) name.
bool NameIs(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (AsciiLower(line[i]) != name[i]) return false;
  return true;
}

std::string_view Trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Stops a response whose stated body length is not one plain number: of two
// lengths ("5", "10" or "5, 10") libcurl 7 takes one without a word, and of
// "5abc" or "+5" the number it can read, so that a cut body would pass for the
// whole reply.
std::size_t Header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    sink->length.clear();  // an interim response's headers are its own
  } else if (NameIs(line, "content-length")) {
    const std::string_view value = Trimmed(line.substr(sizeof "content-length"));
    if (!AllDigits(value) || (!sink->length.empty() && sink->length != value)) {
      sink->badLength = true;
      return 0;
    }
    sink->length = value;
  }
  return line.size();
}

bool IsHttps(const std::string& url) {
  static constexpr char kScheme[] = "https://";
  if (url.size() < sizeof kScheme - 1) return false;
  for (std::size_t i = 0; i + 1 < sizeof kScheme; ++i)
    if (AsciiLower(url[i]) != kScheme[i]) return false;
  return true;
}

int ErrorOf(CURLcode rc) {
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return 10060;
    case CURLE_COULDNT_CONNECT: return 10061;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS: return kHttpErrTls;
    default: return kHttpErrTransport;
  }
}

// What the user reads of a failed transfer, in Russian as every text the
// user sees: libcurl's own texts are English. The library's code stays for
// whoever looks further.
std::string TransferText(CURLcode rc) {
  const char* text;
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: text = "имя сервера не найдено"; break;
    case CURLE_COULDNT_CONNECT: text = "сервер не принимает соединения"; break;
    case CURLE_OPERATION_TIMEDOUT: text = "истекло время ожидания"; break;
    case CURLE_PEER_FAILED_VERIFICATION: text = "сертификат сервера не прошёл проверку"; break;
    case CURLE_SSL_CACERT_BADFILE: text = "файл доверенных сертификатов не прочитан"; break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: text = "соединение прервано"; break;
    default: text = ErrorOf(rc) == kHttpErrTls ? "защищённое соединение не установлено" : "ошибка передачи"; break;
  }
  return std::string(text) + ", код " + std::to_string(static_cast<int>(rc));
}

// Frees the libcurl objects a request holds.
struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::string FormEncode(const std::vector<FormField>& fields) {
  GlobalInit();
  std::string out;
  for (const FormField& f : fields) {
    if (!out.empty()) out += '&';
    for (const std::string* part : {&f.name, &f.value}) {
      char* e = curl_easy_escape(nullptr, part->data(), static_cast<int>(part->size()));
      out += e ? e : "";
      curl_free(e);
      if (part == &f.name) out += '=';
    }
  }
  return out;
}

bool HttpPostForm(const std::string& url, const std::vector<FormField>& fields,
                  const HttpOptions& options, std::string& reply, std::string& errText, int& err) {
  reply.clear();
  errText.clear();
  err = 0;
  if (!IsHttps(url)) {
    err = kHttpErrNotHttps;
    errText = "разрешены только адреса https";
    return false;
  }
  GlobalInit();
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) {
    err = 8;
    return false;
  }
  CURL* c = curl.get();
  const std::string body = FormEncode(fields);
  std::unique_ptr<curl_slist, CurlFree> headers;
  for (const char* h : {"Content-Type: application/x-www-form-urlencoded; charset=UTF-8",
                        "Accept: application/json", "Accept-Charset: UTF-8", "Expect:"})
    headers.reset(curl_slist_append(headers.release(), h));
  Sink sink{&reply, options.maxReply, false, false, {}};

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
  // A stated length past the cap is refused before the body, and so is one
  // past every number, which libcurl would otherwise drop and then read the
  // body up to whenever the peer closes.
  const std::size_t maxLength = std::min<std::size_t>(options.maxReply, INT64_MAX);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxLength));

  const CURLcode rc = curl_easy_perform(c);
  if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
    err = kHttpErrTooLarge;
    errText = "ответ больше допустимого";
  } else if (sink.badLength) {
    err = kHttpErrTransport;
    errText = "длина ответа указана неверно";
  } else if (rc != CURLE_OK) {
    err = ErrorOf(rc);
    errText = TransferText(rc);
  } else {
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) return true;
    err = kHttpErrStatusBase + static_cast<int>(status);
    errText = "код ответа HTTP " + std::to_string(status);
  }
  reply.clear();
  return false;
}
