#!/usr/bin/env bash
# Builds the Debian package, installs it, checks the installed program,
# desktop entry and icons, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps $(cat scripts/build-packages.txt) dpkg-dev desktop-file-utils file

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
package=orvanel
build="build-package"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANEL_BUILD_TESTS=OFF -DORVANEL_BUILD_BENCH=OFF
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/"$package"_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || { echo "package: no .deb was made in $build" >&2; exit 1; }
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

remove_package() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq "$package" >/dev/null || true
}
trap remove_package EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb"

passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
        passed=$((passed + 1))
    else
        echo "FAILED: $what" >&2
        failed=$((failed + 1))
    fi
}

help_works() {
    local output
    output=$(cd / && timeout 30 orvanel --help) && grep -q "manual to this script" <<<"$output"
}
depends_on_qt() {
    dpkg-deb --field "$deb" Depends | grep -q libqt5widgets5
}
icon_installed() {
    file "/usr/share/icons/hicolor/$1" | grep -Eq "$2"
}

check "orvanel --help from the PATH ($(command -v orvanel || echo "not found"))" help_works
check "the package's dependencies include the Qt libraries" depends_on_qt
check "the installed desktop entry is valid" desktop-file-validate /usr/share/applications/orvanel.desktop
check "the scalable icon is installed" icon_installed scalable/apps/orvanel.svg "SVG"
check "the 48x48 icon is installed" icon_installed 48x48/apps/orvanel.png "PNG image data, 48 x 48"
check "the 256x256 icon is installed" icon_installed 256x256/apps/orvanel.png "PNG image data, 256 x 256"

echo "package: $passed passed, $failed failed"
((failed == 0))
