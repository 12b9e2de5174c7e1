// The HTTPS client against the update service stand-in on loopback.
#include "platform/http/http.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/launcher/standin/standin.h"

namespace {

struct Post {
  bool ok;
  std::string reply, text;
  int err;
};

// A failure's text reaches the user: Russian, no word of another language
// but the names of the protocols.
bool Russian(const std::string& text) {
  bool cyrillic = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    cyrillic |= c == 0xD0 || c == 0xD1;
    std::size_t end = i;
    while (end < text.size() && (text[end] | 0x20) >= 'a' && (text[end] | 0x20) <= 'z') ++end;
    const std::string word = text.substr(i, end - i);
    if (!word.empty() && word != "https" && word != "HTTP") return false;
    i = word.empty() ? i + 1 : end;
  }
  return cyrillic;
}

Post Send(const std::string& url, HttpOptions opt = {}) {
  if (opt.caFile.empty()) opt.caFile = StandinPki().Path("ca.pem");
  Post p;
  p.ok = HttpPostForm(url,
                      {{"log", "supplier"}, {"psw", "s3cret-test"},
                       {"text", "{\"func\":\"NewExeVersion\",\"params\":{\"application\":"
                                "\"Brenmoor.exe\",\"version\":\"003\",\"MAC\":\"\"}}"}},
                      opt, p.reply, p.text, p.err);
  if (!p.ok) { EXPECT_TRUE(Russian(p.text)) << p.err << ": " << p.text; }
  return p;
}

TEST(FormEncode, EscapesEveryReservedByte) {
  EXPECT_EQ(FormEncode({{"log", "a b&c=d"}, {"text", "{\"x\":\"\xD0\x96+%\"}"}}),
            "log=a%20b%26c%3Dd&text=%7B%22x%22%3A%22%D0%96%2B%25%22%7D");
}

// The post as the service sees it: fields in order, headers, TLS version.
TEST(HttpPostForm, PostsFormOverTls) {
  UpdateStandin s(StandinPki(), {StandinEp("normal")});
  const Post p = Send(s.Url(0));
  ASSERT_TRUE(p.ok) << p.err << " " << p.text;
  EXPECT_EQ(p.reply, "Обновление не требуется");  // UTF-8 bytes, untouched
  const std::string log = s.Log();
  EXPECT_NE(log.find("\"fields\": [[\"log\", \"supplier\"], [\"psw\", \"s3cret-test\"], [\"text\", "
                     "\"{\\\"func\\\":\\\"NewExeVersion\\\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"Content-Type\": \"application/x-www-form-urlencoded; charset=UTF-8\""),
            std::string::npos);
  EXPECT_NE(log.find("\"Accept\": \"application/json\""), std::string::npos);
  EXPECT_TRUE(log.find("\"tls\": \"TLSv1.2\"") != std::string::npos ||
              log.find("\"tls\": \"TLSv1.3\"") != std::string::npos);
}

// Certificates the client must refuse; nothing reaches the service.
TEST(HttpPostForm, RefusesBadCertificates) {
  const struct { const char* cert; const char* host; } cases[] = {
      {"rogue", "localhost"},      // untrusted CA
      {"wrong", "localhost"},      // another host name
      {"expired", "localhost"},    // expired
  };
  for (const auto& c : cases) {
    UpdateStandin s(StandinPki(), {StandinEp("normal", c.cert)});
    const Post p = Send(s.Url(0, c.host));
    EXPECT_FALSE(p.ok) << c.cert;
    EXPECT_EQ(p.err, kHttpErrTls) << c.cert << p.text;
    EXPECT_EQ(s.Log(), "") << c.cert;
  }
}

TEST(HttpPostForm, RefusesPlainHttpAndRedirects) {
  UpdateStandin s(StandinPki(), {{{"mode", "\"normal\""}, {"tls", "false"}},
                          {{"mode", "\"redirect\""}, {"redirect_to_endpoint", "0"},
                           {"cert", "\"" + StandinPki().Path("localhost.pem") + "\""},
                           {"key", "\"" + StandinPki().Path("localhost.key") + "\""}}});
  const std::string plain = "http://localhost:" + std::to_string(s.Port(0)) + "/ZQSER/juery.php";
  // Bytes one bit away from ":" and "/" are no scheme separator.
  const std::string port = std::to_string(s.Port(1));
  for (const std::string& url : {plain, "HTTP://localhost:" + std::to_string(s.Port(0)) + "/",
                                 "https\x1a//localhost:" + port + "/", "https:\x0f/localhost:" + port + "/"}) {
    const Post p = Send(url);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.err, kHttpErrNotHttps) << url;
  }
  const Post p = Send(s.Url(1));
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.err, kHttpErrStatusBase + 302);
  const std::string log = s.Log();
  EXPECT_EQ(log.find("\"tls\": null"), std::string::npos) << "a request reached plain http";
  // An upper-case scheme is still https.
  EXPECT_FALSE(Send("HTTPS://localhost:" + std::to_string(s.Port(1)) + "/ZQSER/juery.php").err ==
               kHttpErrNotHttps);
}

TEST(HttpPostForm, FailuresOfTheService) {
  UpdateStandin s(StandinPki(), {StandinEp("status500"), StandinEp("close_after_headers"), StandinEp("close_mid_body"),
                          StandinEp("delay")});
  const struct { std::size_t ep; int err; } cases[] = {
      {0, kHttpErrStatusBase + 500}, {1, kHttpErrTransport}, {2, kHttpErrTransport}, {3, 10060}};
  for (const auto& c : cases) {
    HttpOptions opt;
    if (c.err == 10060) opt.totalTimeoutMs = 3000;  // the stand-in waits a minute
    const Post p = Send(s.Url(c.ep), opt);
    EXPECT_FALSE(p.ok) << c.ep;
    EXPECT_EQ(p.err, c.err) << c.ep << " " << p.text;
    EXPECT_EQ(p.reply, "");
  }
}

TEST(HttpPostForm, NoListener) {
  int port;
  {
    UpdateStandin gone(StandinPki(), {StandinEp("normal")});
    port = gone.Port(0);
  }
  EXPECT_EQ(Send("https://localhost:" + std::to_string(port) + "/").err, 10061);
}

TEST(HttpPostForm, ReplySizeCap) {
  UpdateStandin s(StandinPki(), {StandinEp("oversize")});
  HttpOptions capped;
  capped.maxReply = 1 << 20;
  const Post p = Send(s.Url(0), capped);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.err, kHttpErrTooLarge);
  EXPECT_EQ(p.reply, "");
}

TEST(HttpPostForm, ReplyAtExactLengths) {
  for (int len : {4095, 4096, 4097}) {
    UpdateStandin s(StandinPki(), {{{"mode", "\"length\""}, {"length", std::to_string(len)},
                             {"cert", "\"" + StandinPki().Path("localhost.pem") + "\""},
                             {"key", "\"" + StandinPki().Path("localhost.key") + "\""}}});
    HttpOptions opt;
    opt.maxReply = 4096;
    const Post p = Send(s.Url(0), opt);
    if (len > 4096) {
      EXPECT_FALSE(p.ok);
      EXPECT_EQ(p.err, kHttpErrTooLarge);
      continue;
    }
    ASSERT_TRUE(p.ok) << p.text;
    EXPECT_EQ(p.reply, std::string(len, 'A'));
  }
}

// A body whose length the headers state falsely, twice over or not as one
// plain number is no reply: a length past every number is no licence to read
// until the peer closes, and a number read from the front of "5abc" no licence
// to take five bytes for the whole.
TEST(HttpPostForm, RefusesALengthThatCannotBeTrusted) {
  const struct { const char* declared; int length; int err; } cases[] = {
      {R"(["99999999999999999999"])", 5, kHttpErrTooLarge},
      {R"(["5", "10"])", 10, kHttpErrTransport},
      {R"(["10", "5"])", 10, kHttpErrTransport},
      {R"(["5, 10"])", 10, kHttpErrTransport},
      {R"(["5abc"])", 10, kHttpErrTransport},
      {R"(["+5"])", 10, kHttpErrTransport},
      {R"([""])", 10, kHttpErrTransport},
  };
  for (const auto& c : cases) {
    StandinEndpoint ep = StandinEp("declared");
    ep["declared"] = c.declared;
    ep["length"] = std::to_string(c.length);
    UpdateStandin s(StandinPki(), {ep});
    const Post p = Send(s.Url(0));
    EXPECT_FALSE(p.ok) << c.declared;
    EXPECT_EQ(p.err, c.err) << c.declared << " " << p.text;
    EXPECT_EQ(p.reply, "") << c.declared;
  }
  // The same length twice is one length.
  StandinEndpoint ep = StandinEp("declared");
  ep["declared"] = R"(["5", "5"])";
  ep["length"] = "5";
  UpdateStandin s(StandinPki(), {ep});
  const Post p = Send(s.Url(0));
  EXPECT_TRUE(p.ok) << p.text;
  EXPECT_EQ(p.reply, "AAAAA");
}

}  // namespace
