#!/usr/bin/env bash
# Builds the Debian package, installs it, checks the installed program,
# desktop entry and icons, and removes the package again.
set -euo pipefail
scripts/install-deps $(cat scripts/build-packages.txt) dpkg-dev desktop-file-utils file

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
package=orvanel
build=build-package

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANEL_BUILD_TESTS=OFF
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/"$package"_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || { echo "no package was made in $build" >&2; exit 1; }
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

remove_package() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq "$package" >/dev/null || true
}
trap remove_package EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb"

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

help_text() {
    local output
    output=$(cd / && timeout 30 orvanel --help) && grep -q "manual to this script" <<<"$output"
}
check "orvanel --help from the PATH ($(command -v orvanel || echo missing))" help_text
check "the package depends on the Qt libraries" \
    bash -c "dpkg-deb --field '$deb' Depends | grep -q libqt5widgets5"
check "the desktop entry is valid" desktop-file-validate /usr/share/applications/orvanel.desktop
for icon in scalable/apps/orvanel.svg 48x48/apps/orvanel.png 256x256/apps/orvanel.png; do
    check "icon $icon is installed" bash -c "file /usr/share/icons/hicolor/$icon | grep -Eq 'SVG|PNG image'"
done

if ((failures)); then
    echo "package stage: FAILED ($failures checks)"
    exit 1
fi
echo "package stage: all checks passed"
