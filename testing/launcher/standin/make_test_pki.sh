#!/usr/bin/env bash
# Makes the throw-away certificates and signing keys of one test run in DIR:
#   ca.pem            test root CA (the launcher's trust store)
#   localhost.pem/key server certificate for localhost and 127.0.0.1
#   wrong.pem/key     a certificate for wrong.invalid from the same CA
#   rogue.pem/key     a certificate for localhost from a second, untrusted CA
#   expired.pem/key   a certificate for localhost that expired yesterday
#   sign.key/sign.pub the trusted Ed25519 signing key, other.key/other.pub an untrusted one
# Nothing made here is ever committed.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
exec 2>pki.log

ca() {  # name
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" \
    -out "$1.pem" -days 2 -subj "/CN=Brenmoor test $1" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}
leaf() {  # name cn san ca [x509 dates args...]
  local name=$1 cn=$2 san=$3 issuer=$4
  shift 4
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$name.key" \
    -out "$name.csr" -subj "/CN=$cn"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
    "$san" >"$name.ext"
  openssl x509 -req -in "$name.csr" -CA "$issuer.pem" -CAkey "$issuer.key" -CAcreateserial \
    -extfile "$name.ext" -out "$name.pem" "$@"
}

ca ca
ca rogueca
leaf localhost localhost "DNS:localhost,IP:127.0.0.1" ca -days 1
leaf wrong wrong.invalid "DNS:wrong.invalid" ca -days 1
leaf rogue localhost "DNS:localhost,IP:127.0.0.1" rogueca -days 1
# An expired certificate: signed by a throw-away CA run with dates in the past.
mkdir -p expca/new
: >expca/index.txt
printf '[ca]\ndefault_ca=d\n[d]\ndatabase=expca/index.txt\nnew_certs_dir=expca/new\nserial=expca/serial\ndefault_md=sha256\npolicy=p\nunique_subject=no\ncopy_extensions=copy\n[p]\ncommonName=supplied\n' >expca.cnf
echo 01 >expca/serial
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout expired.key -out expired.csr \
  -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -addext extendedKeyUsage=serverAuth
openssl ca -batch -config expca.cnf -cert ca.pem -keyfile ca.key -in expired.csr -out expired.pem \
  -startdate 20200101000000Z -enddate 20200102000000Z -notext

for k in sign other; do
  openssl genpkey -algorithm ed25519 -out "$k.key"
  openssl pkey -in "$k.key" -pubout -out "$k.pub"
done
