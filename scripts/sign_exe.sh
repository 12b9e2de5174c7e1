#!/usr/bin/env bash
# Signs a build of the workstation for the launcher: appends the Ed25519 signature
# of the whole file, the key id (first 8 bytes of the SHA-256 of the raw public
# key) and the magic "BRENSIG1".
#   scripts/sign_exe.sh PRIVATE_KEY.pem FILE
# A key pair:  openssl genpkey -algorithm ed25519 -out key.pem
#              openssl pkey -in key.pem -pubout -out key.pub.pem   (goes to the launcher)
set -euo pipefail
key=$1 file=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl pkeyutl -sign -rawin -inkey "$key" -in "$file" -out "$tmp/sig"
openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | openssl dgst -sha256 -binary | head -c 8 >"$tmp/id"
[[ $(stat -c %s "$tmp/sig") == 64 && $(stat -c %s "$tmp/id") == 8 ]]
cat "$tmp/sig" "$tmp/id" >>"$file"
printf 'BRENSIG1' >>"$file"
