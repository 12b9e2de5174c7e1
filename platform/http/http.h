// HTTPS form posts on libcurl with OpenSSL, for the launcher's update request.
//
//   HttpOptions opt;  opt.caFile = "...";            // empty: the system store
//   std::string reply, text;  int err;
//   if (!HttpPostForm(url, {{"log", login}, {"psw", psw}, {"text", json}}, opt, reply, text, err)) ...
//
// Only https is spoken: TLS 1.2 or later, the certificate chain and the host name
// verified, no redirects followed, connect and total time-outs, and a reply size
// cap enforced while the body arrives (a reply of unknown length included) and
// on the length the headers state; a reply whose stated length is not one plain
// number (two lengths, "5abc") is refused. The
// reply comes back as raw bytes. Any failure (transport, TLS, a status other than
// 2xx, the cap) is false with an error code and a short Russian text (UTF-8)
// for the user that never holds the request's fields.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Certificate file and time limits of one request.
struct HttpOptions {
  std::string caFile;
  long connectTimeoutMs = 15000;
  long totalTimeoutMs = 180000;
  std::size_t maxReply = 64u << 20;
};

// One field of a form posted as multipart data.
struct FormField {
  std::string name;
  std::string value;
};

// Error codes besides the socket codes 10060 (time-out) and 10061 (refused).
inline constexpr int kHttpErrNotHttps = 30001;   // the address is not https
inline constexpr int kHttpErrTooLarge = 30002;   // the reply passed the cap
inline constexpr int kHttpErrTls = 30003;        // the peer's certificate or TLS failed
inline constexpr int kHttpErrTransport = 30004;  // any other transfer failure
inline constexpr int kHttpErrStatusBase = 31000; // + the HTTP status of a refused reply

// "name=value&..." with both sides URL-encoded (UTF-8 bytes as given).
std::string FormEncode(const std::vector<FormField>& fields);

bool HttpPostForm(const std::string& url, const std::vector<FormField>& fields,
                  const HttpOptions& options, std::string& reply, std::string& errText, int& err);
