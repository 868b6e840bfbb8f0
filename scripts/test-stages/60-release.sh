#!/usr/bin/env bash
# Makes the release twice, into two folders, and checks that it holds every
# file and that both runs gave the same bytes (the same SHA256SUMS, and the
# same Debian package, each built in a folder of its own); then a release
# signed with a certificate made for the test.
set -euo pipefail
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-release-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

bash scripts/release "$scratch/first" >/dev/null
bash scripts/release "$scratch/second" >/dev/null

version=$(sed -nE 's/^project\(Orvanel VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
failed=0
for file in "orvanel_$version-1_amd64.deb" "orvanel-$version-win64.zip" "orvanel-$version-win64-setup.exe" \
            "orvanel-$version-source.tar.gz" SHA256SUMS; do
    [[ -f $scratch/first/$file ]] || { echo "FAILED: the release has no $file" >&2; failed=1; }
done
ls "$scratch"/first/qt-source/qtbase-opensource-src_*.dsc >/dev/null || { echo "FAILED: the release has no Qt source" >&2; failed=1; }
for qt_patch in scripts/windows/qt-patches/*.patch; do
    cmp -s "$qt_patch" "$scratch/first/qt-source/$(basename "$qt_patch")" ||
        { echo "FAILED: the release's Qt source lacks $qt_patch" >&2; failed=1; }
done
ls "$scratch"/first/mimalloc-source/mimalloc_*.dsc >/dev/null || { echo "FAILED: the release has no mimalloc source" >&2; failed=1; }
(cd "$scratch/first" && sha256sum --quiet -c SHA256SUMS) || { echo "FAILED: SHA256SUMS does not match the files" >&2; failed=1; }
if cmp -s "$scratch/first/SHA256SUMS" "$scratch/second/SHA256SUMS"; then
    echo "ok: two releases of the same commit are the same, byte for byte"
else
    echo "FAILED: two releases of the same commit differ:" >&2
    diff "$scratch/first/SHA256SUMS" "$scratch/second/SHA256SUMS" >&2 || true
    failed=1
fi
deb=orvanel_$version-1_amd64.deb
if cmp "$scratch/first/$deb" "$scratch/second/$deb"; then
    echo "ok: a second build in another folder gives the same Debian package, byte for byte"
else
    echo "FAILED: a second build in another folder gives another Debian package" >&2
    failed=1
fi
cat "$scratch/first/SHA256SUMS"

# A signed release, with a certificate made for the test: osslsigncode
# accepts the program, the uninstaller inside the installer and the
# installer against it, and the program with its signature taken off is the
# unsigned release's, byte for byte.
scripts/install-deps openssl osslsigncode p7zip-full
openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Orvanel release test" -days 2 \
    -keyout "$scratch/key.pem" -out "$scratch/cert.pem" 2>/dev/null
if bash scripts/release --sign-cert "$scratch/cert.pem" --sign-key "$scratch/key.pem" "$scratch/refused" >/dev/null 2>&1; then
    echo "FAILED: the release signed without a timestamp server" >&2
    exit 1
fi
echo "ok: signing without a timestamp server is refused"
bash scripts/release --sign-cert "$scratch/cert.pem" --sign-key "$scratch/key.pem" --unstamped "$scratch/signed" >/dev/null
for release in first signed; do
    mkdir -p "$scratch/$release-files"
    (cd "$scratch/$release-files" &&
        7z e -y "../$release/orvanel-$version-win64.zip" orvanel.exe -r >/dev/null &&
        7z e -y -ouninstaller "../$release/orvanel-$version-win64-setup.exe" Uninstall.exe >/dev/null)
done
signed=$scratch/signed-files
for file in "$signed/orvanel.exe" "$signed/uninstaller/Uninstall.exe" "$scratch/signed/orvanel-$version-win64-setup.exe"; do
    if osslsigncode verify -CAfile "$scratch/cert.pem" -in "$file" >/dev/null; then
        echo "ok: $(basename "$file") of the signed release is signed with the certificate"
    else
        echo "FAILED: $(basename "$file") of the signed release does not verify" >&2
        failed=1
    fi
done
if ! osslsigncode verify -CAfile "$scratch/cert.pem" -in "$scratch/first-files/orvanel.exe" >/dev/null 2>&1; then
    echo "ok: orvanel.exe of the unsigned release carries no signature"
else
    echo "FAILED: orvanel.exe of the unsigned release is signed" >&2
    failed=1
fi
osslsigncode remove-signature -in "$signed/orvanel.exe" -out "$scratch/unsigned-again.exe" >/dev/null
if cmp -s "$scratch/unsigned-again.exe" "$scratch/first-files/orvanel.exe"; then
    echo "ok: the signed orvanel.exe with its signature taken off is the unsigned one, byte for byte"
else
    echo "FAILED: the signed orvanel.exe with its signature taken off differs from the unsigned one" >&2
    failed=1
fi
((failed == 0))
