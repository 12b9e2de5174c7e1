// The signature trailer, signed by the project's script with the openssl tool.
#include "platform/http/exesign.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/launcher/standin/standin.h"

namespace {

// Runs VerifySignedImage on images signed by the real script, using one key set built on first use
// and shared by the calls. Signed writes the content to a file, has the script sign it in place
// and reads it back; the test then damages such images and checks the error code along with the
// refusal.
const UpdateStandinPki& Pki() {
  static UpdateStandinPki pki;
  return pki;
}

std::string Signed(const std::string& content, const std::string& key) {
  const std::string path = Pki().Path("image.bin");
  std::ofstream(path, std::ios::binary) << content;
  const std::string cmd = std::string(BRENMOOR_SOURCE_DIR) + "/scripts/sign_exe.sh " +
                          Pki().Path(key + ".key") + " " + path;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return UpdateStandinPki::Read(path);
}

TEST(VerifySignedImage, AcceptsOnlyAGoodSignatureOfATrustedKey) {
  // The literal is split because E is a hex digit and would otherwise join the \x7f escape.
  const std::string body = "\x7f" "ELF" + std::string(5000, '\x90');
  const std::string good = Signed(body, "sign");
  ASSERT_EQ(good.size(), body.size() + kSigTrailerSize);
  const std::vector<std::string> trusted = {UpdateStandinPki::Read(Pki().Path("sign.pub"))};
  // The other key comes first, so its id must be passed over before the match.
  const std::vector<std::string> both = {UpdateStandinPki::Read(Pki().Path("other.pub")),
                                         trusted[0]};
  int err = -1;
  EXPECT_TRUE(VerifySignedImage(good, trusted, err));
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(VerifySignedImage(good, both, err));

  std::string tampered = good;
  tampered[100] ^= 1;
  std::string badSig = good;
  // Only the signature changes; the id still matches, so the check gets as far as Verify.
  badSig[body.size() + 3] ^= 0x40;
  std::string forgedId = Signed(body, "other");  // other key's signature under the trusted id
  forgedId.replace(body.size() + 64, 8, good.substr(body.size() + 64, 8));
  // With the first byte cut, the trailer is still found but covers a body one byte short. The cut
  // trailer keeps its magic but has 79 bytes, one too few.
  const struct { const char* what; std::string image; std::vector<std::string> keys; int err; } cases[] = {
      {"unsigned", body, trusted, kSigErrNoTrailer},
      {"truncated", good.substr(0, good.size() - 1), trusted, kSigErrNoTrailer},
      {"first byte cut", good.substr(1), trusted, kSigErrMismatch},
      {"trailer cut", good.substr(body.size() + 1), trusted, kSigErrNoTrailer},
      {"tiny", "BRENSIG1", trusted, kSigErrNoTrailer},
      {"tampered body", tampered, trusted, kSigErrMismatch},
      {"bad signature", badSig, trusted, kSigErrMismatch},
      {"untrusted key", Signed(body, "other"), trusted, kSigErrUnknownKey},
      {"forged key id", forgedId, trusted, kSigErrMismatch},
      {"no key configured", good, {}, kSigErrNoKeys},
      {"key not Ed25519", good, {"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"},
       kSigErrBadKey},
  };
  for (const auto& c : cases) {
    // Every case expects a nonzero code, so a call that left err alone would fail.
    err = 0;
    EXPECT_FALSE(VerifySignedImage(c.image, c.keys, err)) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
  }
}

}  // namespace
