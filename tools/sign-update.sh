#!/usr/bin/env bash
# Signs an update package for release: writes <package>.sig (64 raw bytes,
# Ed25519 over the package's exact bytes) and prints the base64 text the
# update service sends as "selective_signature", plus the SHA-256 it sends
# as "selective_sha256".
#
#   tools/sign-update.sh <private-key.pem> <package.zip>
#
# The release private key is kept offline and never enters this repository.
# A key pair is made with:
#   openssl genpkey -algorithm ed25519 -out release-private.pem
#   openssl pkey -in release-private.pem -pubout -out release-public.pem
# and the public half is given to the build as
#   cmake -DKERNOVA_UPDATE_PUBLIC_KEY=/path/release-public.pem ...
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <private-key.pem> <package>" >&2
  exit 1
fi
key=$1
package=$2
openssl pkeyutl -sign -inkey "$key" -rawin -in "$package" -out "$package.sig"
pub=$(mktemp)
trap 'rm -f "$pub"' EXIT
openssl pkey -in "$key" -pubout -out "$pub"
openssl pkeyutl -verify -pubin -inkey "$pub" -rawin -in "$package" -sigfile "$package.sig" >/dev/null
echo "selective_signature: $(base64 -w0 "$package.sig")"
echo "selective_sha256: $(sha256sum "$package" | cut -d' ' -f1 | tr a-f A-F)"
