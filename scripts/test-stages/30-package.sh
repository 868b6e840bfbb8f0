#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian and its AppStream
# metainfo with appstreamcli, installs it, checks the installed program,
# desktop entry, icons and documents, and removes the package again. That a
# second build in another folder gives the same bytes, 60-release.sh checks
# on the two releases it makes.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps $(cat scripts/build-packages.txt) dpkg-dev desktop-file-utils file lintian appstream git

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
package=orvanel
component=org.orvanel.Orvanel
# What a release does: every time stamp in the package is the commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

build_deb() {
    local build=$1
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANEL_BUILD_TESTS=OFF -DORVANEL_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" >/dev/null
    rm -f "$build"/*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
    local debs=("$build"/"$package"_*.deb)
    [[ -f ${debs[0]} ]] || { echo "package: no .deb was made in $build" >&2; exit 1; }
    echo "${debs[0]}"
}
deb=$(build_deb build-package)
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
# The Qt the package was built against, to the patch release, as its grid
# reads Qt's private table model; the installed libqt5core5a provides it.
depends_on_qt_abi() {
    local abi
    abi=qtbase-abi-$(dpkg-query -W -f '${Version}' libqt5core5a | sed -E 's/^([0-9]+)\.([0-9]+)\.([0-9]+).*/\1-\2-\3/')
    dpkg-deb --field "$deb" Depends | tr ',' '\n' | grep -qx " *$abi *"
}
copyright_names_dependencies() {
    local dependency missing=0
    # qtbase-abi-* is no package of its own but the ABI that libqt5core5a provides.
    for dependency in $(dpkg-deb --field "$deb" Depends | tr ',|' '\n\n' | sed -E 's/\(.*//; s/ //g' |
        grep -v '^qtbase-abi-'); do
        grep -q "$dependency" /usr/share/doc/$package/copyright || { echo "not in copyright: $dependency" >&2; missing=1; }
    done
    return $missing
}
icon_installed() {
    file "/usr/share/icons/hicolor/$1" | grep -Eq "$2"
}
gzip_without_name_or_time() {
    # Bytes 4-7 of a gzip header hold the time stamp, bit 3 of byte 3 says
    # whether a file name follows.
    local header
    header=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [[ ${header:0:4} == 1f8b && $((0x${header:6:2} & 8)) == 0 && ${header:8:8} == 00000000 ]]
}
lintian_clean() {
    lintian --fail-on error,warning "$deb"
}
metainfo_valid() {
    appstreamcli validate --no-net "/usr/share/metainfo/$component.metainfo.xml"
}
launchable_is_installed() {
    local launchable
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "/usr/share/metainfo/$component.metainfo.xml")
    [[ $launchable == "$component.desktop" && -f /usr/share/applications/$launchable ]]
}

check "orvanel --help from the PATH ($(command -v orvanel || echo "not found"))" help_works
check "the package's dependencies include the Qt libraries" depends_on_qt
check "the package depends on the ABI of the Qt it was built against" depends_on_qt_abi
check "lintian finds no error and no warning" lintian_clean
check "the copyright file is machine-readable and names every dependency" copyright_names_dependencies
check "the copyright file is DEP-5" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' /usr/share/doc/$package/copyright
check "the Debian changelog is installed, compressed without name or time" gzip_without_name_or_time /usr/share/doc/$package/changelog.Debian.gz
check "the manual page is installed, compressed without name or time" gzip_without_name_or_time /usr/share/man/man1/orvanel.1.gz
check "the AppStream metainfo validates" metainfo_valid
check "the metainfo launches the installed desktop entry" launchable_is_installed
check "the installed desktop entry is valid" desktop-file-validate /usr/share/applications/$component.desktop
check "the scalable icon is installed" icon_installed scalable/apps/orvanel.svg "SVG"
check "the 48x48 icon is installed" icon_installed 48x48/apps/orvanel.png "PNG image data, 48 x 48"
check "the 256x256 icon is installed" icon_installed 256x256/apps/orvanel.png "PNG image data, 256 x 256"

echo "package: $passed passed, $failed failed"
((failed == 0))
