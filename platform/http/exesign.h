// The signature of a downloaded executable: an Ed25519 signature appended to the
// file in a fixed trailer that stays in the written file:
//
//   P | signature (64 bytes, over every byte of P) | key id (8) | "BRENSIG1"
//
// where the key id is the first 8 bytes of the SHA-256 of the raw 32-byte public
// key. VerifySignedImage checks a whole file image against the trusted public
// keys (PEM texts); with no key trusted nothing verifies. scripts/sign_exe.sh
// signs a build with the openssl tool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kSigTrailerSize = 64 + 8 + 8;

// Error codes of the check.
inline constexpr int kSigErrNoKeys = 30101;     // no trusted key configured
inline constexpr int kSigErrBadKey = 30102;     // a configured key is not an Ed25519 public key
inline constexpr int kSigErrNoTrailer = 30103;  // unsigned or cut short
inline constexpr int kSigErrUnknownKey = 30104; // signed by a key that is not trusted
inline constexpr int kSigErrMismatch = 30105;   // the signature does not verify

bool VerifySignedImage(std::string_view image, const std::vector<std::string>& trustedKeysPem,
                       int& err);
