// Ed25519 check of the signature trailer with OpenSSL.
#include "platform/http/exesign.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <cstring>
#include <memory>

namespace {

// Accepts an image only if its trailer carries an Ed25519 signature that one of the configured
// keys verifies. VerifySignedImage splits the image into body and trailer; for each PEM text
// ReadKey parses the key and KeyId derives its id, and Verify runs only when that id equals the
// trailer's.
constexpr std::string_view kMagic = "BRENSIG1";
constexpr std::size_t kSigSize = 64;
constexpr std::size_t kIdSize = 8;

// Frees the OpenSSL objects the signature check holds.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key ReadKey(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return nullptr;
  Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  // Other kinds of public key parse here too, so the type is checked; the caller sees the same
  // null as for unreadable PEM.
  if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

bool KeyId(EVP_PKEY* key, unsigned char id[kIdSize]) {
  unsigned char raw[32];
  std::size_t len = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key, raw, &len) != 1 || len != sizeof raw) return false;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(raw, len, digest);
  std::memcpy(id, digest, kIdSize);
  return true;
}

bool Verify(EVP_PKEY* key, std::string_view body, const unsigned char* sig) {
  std::unique_ptr<EVP_MD_CTX, KeyFree> ctx(EVP_MD_CTX_new());
  // Ed25519 does its own hashing, so the digest argument stays null and the whole body goes in one
  // call.
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1 &&
         EVP_DigestVerify(ctx.get(), sig, kSigSize,
                          reinterpret_cast<const unsigned char*>(body.data()), body.size()) == 1;
}

}  // namespace

bool VerifySignedImage(std::string_view image, const std::vector<std::string>& trustedKeysPem,
                       int& err) {
  err = 0;
  if (trustedKeysPem.empty()) {
    err = kSigErrNoKeys;
    return false;
  }
  // The size test keeps the subtraction below from wrapping: a bare "BRENSIG1" ends with the magic
  // but has 8 bytes, not 80.
  if (image.size() < kSigTrailerSize || !image.ends_with(kMagic)) {
    err = kSigErrNoTrailer;
    return false;
  }
  const std::string_view body = image.substr(0, image.size() - kSigTrailerSize);
  const auto* sig = reinterpret_cast<const unsigned char*>(image.data() + body.size());
  const unsigned char* id = sig + kSigSize;
  err = kSigErrUnknownKey;
  for (const std::string& pem : trustedKeysPem) {
    Key key = ReadKey(pem);
    unsigned char keyId[kIdSize];
    if (!key || !KeyId(key.get(), keyId)) {
      // A bad key ends the check at once, even if a later key would have matched.
      err = kSigErrBadKey;
      return false;
    }
    if (std::memcmp(keyId, id, kIdSize) != 0) continue;
    if (Verify(key.get(), body, sig)) {
      err = 0;
      return true;
    }
    // The loop goes on, and this code stands unless a later key verifies or cannot be read.
    err = kSigErrMismatch;
  }
  return false;
}
