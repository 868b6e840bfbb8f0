#!/usr/bin/env python3
"""Writes packaging/THIRD-PARTY-NOTICES.txt: what the Windows program links
statically besides the project's own code, with each part's version,
license, copyright lines and the full texts of the licenses named.

The parts are read from the link map of orvanel.exe (which archive members
the linker took), their details from the qt_attribution.json files and
license files in Qt's source (the Debian source package that
scripts/windows/build-qt builds from), from mimalloc's Debian source package
(that scripts/windows/build-mimalloc builds from) and, for the compiler's
runtime, from the Debian packages of mingw-w64.

    tools/gen_notices.py --qt-source QT_PREFIX/source --mimalloc-source MIMALLOC_PREFIX/source \
                         --link-map build-windows/src/orvanel.map
    tools/gen_notices.py ... --check     # fails if the file in the tree is not what it would write

The exact Debian versions of the source packages are left as
@QT_DEBIAN_SOURCE@ and @MIMALLOC_DEBIAN_SOURCE@ for the packaging to fill in
from the source packages that the build really used.
"""
import argparse
import difflib
import glob
import json
import os
import pathlib
import re
import sys
import tarfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "packaging" / "THIRD-PARTY-NOTICES.txt"
QT_VERSION = "5.15.8"

# Qt's third-party parts: the attribution ids of each, and the archive members
# of the link map that show it was linked. Members are matched by name in
# Qt's libraries (Qt's own sources include some of the parts' files). Parts
# that scripts/windows/build-qt configures Qt without (OpenGL and Vulkan
# headers, libjpeg, the D-Bus headers) have no entry: enabling one there
# needs its entry here.
QT_PARTS = [
    (["zlib"], r"libQt5Core\.a\((adler32|compress|crc32|deflate|gzlib|gzread|gzwrite|infback|inffast|inflate|inftrees|trees|uncompr|zutil)\.o\)"),
    (["libpng"], r"libqtlibpng\.a\("),
    (["freetype"], r"libqtfreetype\.a\("),
    (["freetype-zlib"], r"libqtfreetype\.a\(ftgzip\.o\)"),
    (["freetype-bdf"], r"libqtfreetype\.a\(bdf\.o\)"),
    (["freetype-pcf"], r"libqtfreetype\.a\(pcf\.o\)"),
    (["harfbuzz-ng"], r"libqtharfbuzz\.a\("),
    (["harfbuzz"], r"libQt5\w+\.a\(harfbuzz-[\w-]+\.o\)"),
    (["pcre2", "pcre2-sljit"], r"libqtpcre2\.a\("),
    (["doubleconversion"], r"libQt5Core\.a\((bignum|bignum-dtoa|cached-powers|double-to-string|fast-dtoa|fixed-dtoa|string-to-double|strtod)\.o\)"),
    (["easing"], r"libQt5Core\.a\(qeasingcurve\.o\)"),
    (["freebsd"], r"libQt5Core\.a\(qlocale_tools\.o\)"),
    (["md4", "md5", "rfc6234", "sha1", "sha3_endian", "sha3_keccak"], r"libQt5Core\.a\(qcryptographichash\.o\)"),
    (["tinycbor"], r"libQt5Core\.a\(qcbor\w*\.o\)"),
    (["qbig5codecs"], r"libQt5Core\.a\(qbig5codec\.o\)"),
    (["qeucjpcodec"], r"libQt5Core\.a\(qeucjpcodec\.o\)"),
    (["qeuckrcodec"], r"libQt5Core\.a\(qeuckrcodec\.o\)"),
    (["qjiscodec"], r"libQt5Core\.a\(qjiscodec\.o\)"),
    (["qsjiscodec"], r"libQt5Core\.a\(qsjiscodec\.o\)"),
    (["qtsciicodec"], r"libQt5Core\.a\(qtsciicodec\.o\)"),
    (["qbkcodec"], r"libQt5Core\.a\(qgb18030codec\.o\)"),
    (["psl"], r"libQt5Core\.a\(qtldurl\.o\)"),
    # qstring.cpp includes qchar.cpp
    (["unicode-character-database"], r"libQt5Core\.a\((qchar|qstring)\.o\)"),
    (["unicode-cldr"], r"libQt5Core\.a\((qlocale|qtimezoneprivate)\.o\)"),
    (["md4c"], r"libQt5Gui\.a\((md4c|qtextmarkdownimporter)\.o\)"),
    (["grayraster"], r"libQt5Gui\.a\(qgrayraster\.o\)"),
    (["smooth-scaling-algorithm"], r"libQt5Gui\.a\(qimagescale\w*\.o\)"),
    (["webgradients"], r"libQt5Gui\.a\(qbrush\.o\)"),
    (["xserverhelper"], r"libQt5Gui\.a\(qregion\.o\)"),
    (["aglfn"], r"libQt5Gui\.a\(qfontsubset\.o\)"),
]

# Where the archives that the program may link come from: Qt's prefix (Qt's
# own libraries and plugins, and the third-party libraries that Qt builds,
# named libqt*.a), mimalloc's prefix, the project's build, and the compiler:
# the mingw-w64 runtime with Windows' import libraries, and GCC's runtime.
COMPILER_ARCHIVES = r"^/usr/(x86_64-w64-mingw32/lib|lib/gcc/x86_64-w64-mingw32/[^/]+)/lib[^/]+\.a$"
OWN_ARCHIVES = r"(^|/)liborvanel_\w+\.a$"
MIMALLOC_ARCHIVE = "libmimalloc-static.a"


def read_link_map(path):
    """The archive members that the linker took, as 'libX.a(member.o)', and
    the archives they came from, by full path."""
    members = set()
    archives = set()
    for line in pathlib.Path(path).read_text(errors="replace").splitlines():
        match = re.match(r"^(\S+\.a)\(([^)]+)\)", line)
        if match:
            archives.add(os.path.normpath(match.group(1)))
            members.add(f"{os.path.basename(match.group(1))}({match.group(2)})")
    return members, archives


def check_archives_known(archives, qt_prefix, mimalloc_prefix):
    """Every archive linked is covered by an entry: a part of another origin
    needs its entry here before the notices can be written."""
    unknown = []
    for archive in sorted(archives):
        name = os.path.basename(archive)
        if re.search(COMPILER_ARCHIVES, archive) or re.search(OWN_ARCHIVES, archive):
            continue
        if name == MIMALLOC_ARCHIVE:
            if mimalloc_prefix is None:
                sys.exit("gen_notices: orvanel.exe links mimalloc; give its source package with --mimalloc-source")
            if os.path.realpath(archive).startswith(mimalloc_prefix + os.sep):
                continue
        if os.path.realpath(archive).startswith(qt_prefix + os.sep):
            # Qt's own code, unless it is one of the libraries Qt bundles.
            if not name.startswith("libqt") or name == "libqtmain.a":
                continue
            if any(re.search(pattern, f"{name}(") for _, pattern in QT_PARTS):
                continue
        unknown.append(archive)
    if unknown:
        sys.exit("gen_notices: orvanel.exe links parts that the notices do not know; give each an entry "
                 "in tools/gen_notices.py:\n  " + "\n  ".join(unknown))


def read_qt_source(source_dir):
    """Debian's qtbase source package: the attribution entries and
    the license files of the original tarball, and Debian's copyright file."""
    if not glob.glob(os.path.join(source_dir, "qtbase-opensource-src_*.dsc")):
        sys.exit(f"gen_notices: no qtbase source package in {source_dir}")
    files = {}
    orig = next(pathlib.Path(source_dir).glob("qtbase-opensource-src_*.orig.tar.*"))
    with tarfile.open(orig) as tar:
        for member in tar:
            name = member.name.split("/", 1)[-1]
            base = os.path.basename(name)
            if member.isfile() and (base == "qt_attribution.json" or re.search(r"LICEN[CS]E|COPYING", base)):
                files[name] = tar.extractfile(member).read().decode("utf-8", errors="replace")
    debian = next(pathlib.Path(source_dir).glob("qtbase-opensource-src_*.debian.tar.*"))
    with tarfile.open(debian) as tar:
        debian_copyright = tar.extractfile("debian/copyright").read().decode("utf-8")
    attributions = {}
    for name, text in files.items():
        if not name.endswith("qt_attribution.json"):
            continue
        entries = json.loads(text, strict=False)
        for entry in entries if isinstance(entries, list) else [entries]:
            entry["_dir"] = os.path.dirname(name)
            attributions[entry["Id"]] = entry
    return files, attributions, debian_copyright


def read_mimalloc_source(source_dir):
    """Debian's mimalloc source package: its upstream version, the license
    file of the original tarball and Debian's copyright file."""
    dsc = sorted(pathlib.Path(source_dir).glob("mimalloc_*.dsc"))
    if not dsc:
        sys.exit(f"gen_notices: no mimalloc source package in {source_dir}")
    version = re.search(r"^Version: (?:\d+:)?([^+~-]+)", dsc[0].read_text(), re.M).group(1)
    orig = next(pathlib.Path(source_dir).glob("mimalloc_*.orig.tar.*"))
    with tarfile.open(orig) as tar:
        member = next(m for m in tar if m.isfile() and m.name.split("/", 1)[-1] == "LICENSE")
        license_file = tar.extractfile(member).read().decode("utf-8")
    debian = next(pathlib.Path(source_dir).glob("mimalloc_*.debian.tar.*"))
    with tarfile.open(debian) as tar:
        debian_copyright = tar.extractfile("debian/copyright").read().decode("utf-8")
    return version, license_file, debian_copyright


def debian_stanza_copyright(copyright_text, files_line):
    """The Copyright field of the stanza of a DEP-5 file that starts with files_line."""
    stanza = copyright_text.split("\n" + files_line + "\n", 1)[1].split("\n\n", 1)[0]
    lines = []
    for line in stanza.splitlines():
        if line.startswith("Copyright:"):
            lines.append(line[len("Copyright:"):].strip())
        elif lines and line.startswith(" ") and not line.strip().startswith("License"):
            lines.append(line.strip())
        elif lines:
            break
    return lines


def section_between(text, start, end):
    begin = text.index(start)
    return text[begin:text.index(end, begin)].rstrip() + "\n"


def heading(text, underline):
    return f"{text}\n{underline * len(text)}\n"


def generate(qt_source, mimalloc_source, link_map):
    members, archives = read_link_map(link_map)
    mimalloc_prefix = os.path.realpath(os.path.join(mimalloc_source, os.pardir)) if mimalloc_source else None
    check_archives_known(archives, os.path.realpath(os.path.join(qt_source, os.pardir)), mimalloc_prefix)
    files, attributions, debian_copyright = read_qt_source(qt_source)
    with_mimalloc = any(member.startswith(MIMALLOC_ARCHIVE + "(") for member in members)
    out = []
    texts = []  # (title, text) of every license named, in order of first use

    def license_text(title, text):
        if all(title != existing for existing, _ in texts):
            texts.append((title, text.rstrip() + "\n"))

    out.append(heading("Orvanel CSV Editor: third-party notices", "="))
    out.append(
        "Orvanel's own code is under the MIT License (the file LICENSE).\n"
        "This file names every part of other authors that is built into the\n"
        "Windows program orvanel.exe, and what the Linux package uses at run\n"
        "time, with the full text of each license named; the texts follow at\n"
        "the end.\n\n")

    out.append(heading("1. The Windows program (orvanel.exe)", "-"))
    if with_mimalloc:
        out.append(
            "orvanel.exe contains, linked statically, the Qt libraries below with\n"
            "the third-party code that Qt itself contains, the memory allocator\n"
            "mimalloc, and the runtime of the mingw-w64 compiler.\n\n")
    else:
        out.append(
            "orvanel.exe contains, linked statically, the Qt libraries below with\n"
            "the third-party code that Qt itself contains, and the runtime of the\n"
            "mingw-w64 compiler.\n\n")

    qt_lines = debian_stanza_copyright(debian_copyright, "Files: *")
    out.append(heading(f"Qt {QT_VERSION} (qtbase: Qt Core, Qt Gui, Qt Widgets, platform plugins)", "~"))
    out.append(
        "License: GNU Lesser General Public License v3 (LGPL-3.0-only), which\n"
        "builds on the GNU General Public License v3; both texts are below.\n"
        "Copyright:\n" + "".join(f"  {line}\n" for line in qt_lines) +
        "  and the other contributors to Qt\n"
        "Source: Qt's source is Debian's source package @QT_DEBIAN_SOURCE@.\n"
        "  Every release of Orvanel carries that package (its .dsc and the files\n"
        "  it names) beside the program, in the folder qt-source/ of the\n"
        "  release, and so does https://snapshot.debian.org/.\n"
        "  scripts/windows/build-qt in Orvanel's source archive builds the Qt\n"
        "  of orvanel.exe from it, with the configure options that the script\n"
        "  shows and the patches of scripts/windows/qt-patches/, which\n"
        "  qt-source/ carries too (they let Qt build without QSettings).\n"
        "Relinking: Orvanel's complete source is released with each version\n"
        "  (orvanel-VERSION-source.tar.gz). To run the program with a changed\n"
        "  Qt, build that Qt statically and build Orvanel against it with\n"
        "  scripts/build-windows, or with the CMake commands of README.md\n"
        "  ('Building for Windows'), passing the changed Qt as\n"
        "  CMAKE_PREFIX_PATH. README.txt beside the program says the same.\n\n")
    license_text("GNU Lesser General Public License, version 3", files["LICENSE.LGPL3"])
    license_text("GNU General Public License, version 3", files["LICENSE.GPL3"])

    out.append(heading("Third-party code inside Qt", "~"))
    out.append("Each of these is part of the Qt libraries above and is built into\n"
               "orvanel.exe with them.\n\n")
    for ids, pattern in QT_PARTS:
        if not any(re.search(pattern, member) for member in members):
            continue
        for part_id in ids:
            entry = attributions[part_id]
            version = entry.get("Version")
            title = entry["Name"] + (f", version {version}" if version else "")
            out.append(f"* {title}\n")
            license_name = entry.get("License") or "see the copyright lines"
            out.append(f"  License: {license_name}" +
                       (f" ({entry['LicenseId']})" if entry.get("LicenseId") not in (None, "NONE") else "") + "\n")
            copyright_text = entry.get("Copyright", "").strip()
            if copyright_text:
                out.append("  Copyright:\n" + "".join(f"    {line.strip()}\n" for line in copyright_text.splitlines() if line.strip()))
            license_file = entry.get("LicenseFile")
            if license_file:
                path = os.path.normpath(os.path.join(entry["_dir"], license_file))
                if path not in files:
                    sys.exit(f"gen_notices: {part_id}: no license file {path} in Qt's source")
                license_title = f"{entry['Name']}: {license_name}"
                license_text(license_title, files[path])
                out.append(f"  License text: \"{license_title}\" below.\n")
            out.append("\n")

    if with_mimalloc:
        version, license_file, mimalloc_copyright = read_mimalloc_source(mimalloc_source)
        out.append(heading(f"mimalloc {version}", "~"))
        out.append(
            "The memory allocator that C++'s new and delete of orvanel.exe use.\n"
            "License: MIT License (MIT); its text is below.\n"
            "Copyright:\n" +
            "".join(f"  {line}\n" for line in debian_stanza_copyright(mimalloc_copyright, "Files: *")) +
            "Source: Debian's source package @MIMALLOC_DEBIAN_SOURCE@.\n"
            "  Every release of Orvanel carries that package (its .dsc and the files\n"
            "  it names) beside the program, in the folder mimalloc-source/ of the\n"
            "  release. scripts/windows/build-mimalloc in Orvanel's source archive\n"
            "  builds the library of orvanel.exe from it, unchanged.\n\n")
        license_text("mimalloc: MIT License", license_file)

    out.append(heading("The mingw-w64 runtime", "~"))
    out.append(
        "The C runtime start-up code, libmingwex and winpthreads of the\n"
        "mingw-w64 project (Debian package mingw-w64-x86-64-dev), linked\n"
        "statically. Their copyright lines and licenses are Debian's copyright\n"
        "file of that package, reproduced in full below as \"mingw-w64\".\n\n")
    license_text("mingw-w64", pathlib.Path("/usr/share/doc/mingw-w64-x86-64-dev/copyright").read_text())

    out.append(heading("The GCC runtime", "~"))
    gcc_copyright = pathlib.Path("/usr/share/doc/gcc-mingw-w64-base/copyright").read_text()
    out.append(
        "libstdc++ and libgcc of GCC 12 (Debian packages\n"
        "g++-mingw-w64-x86-64-posix and gcc-mingw-w64-x86-64-posix), linked\n"
        "statically.\n"
        "License: GNU General Public License v3 or later with the GCC Runtime\n"
        "  Library Exception 3.1; both texts are below.\n"
        "Copyright: Free Software Foundation, Inc.\n\n")
    license_text("GCC Runtime Library Exception, version 3.1",
                 section_between(gcc_copyright, "GCC RUNTIME LIBRARY EXCEPTION", "\nlibquadmath/"))

    out.append(heading("2. The Linux package", "-"))
    out.append(
        "The Debian package links at run time to these libraries of Debian,\n"
        "installed from their own packages, each with its copyright file in\n"
        "/usr/share/doc/PACKAGE/copyright:\n"
        "* Qt 5 (libqt5core5a, libqt5gui5, libqt5widgets5): LGPL-3.0, GPL-2.0 or\n"
        "  GPL-3.0, Copyright The Qt Company Ltd. and other contributors.\n"
        "* mimalloc (libmimalloc2.0), the memory allocator: MIT,\n"
        "  Copyright 2018-2023 Microsoft Corporation, Daan Leijen.\n"
        "* The GCC runtime (libstdc++6, libgcc-s1): GPL-3.0-or-later with the\n"
        "  GCC Runtime Library Exception 3.1.\n"
        "* The GNU C Library (libc6): LGPL-2.1-or-later.\n\n")

    out.append(heading("3. Data", "-"))
    out.append(
        "The GBK decoding table (src/format/gbk_table.inc) is generated by\n"
        "tools/gen_gbk_table.py from the GBK codec of Python's standard library\n"
        "(CPython) and agrees with glibc's iconv on every byte pair. It holds\n"
        "the facts of the character set, one character for each byte pair, and\n"
        "no code of either.\n\n")

    out.append(heading("4. License texts", "-"))
    for title, text in texts:
        out.append(f"\n{'=' * 78}\n{title}\n{'=' * 78}\n\n{text}")
    result = "".join(out)
    stray = set(re.findall(r"@[A-Za-z0-9_]+@", result)) - {"@QT_DEBIAN_SOURCE@", "@MIMALLOC_DEBIAN_SOURCE@"}
    if stray:
        sys.exit(f"gen_notices: the texts hold {sorted(stray)}, which the packaging would replace")
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--qt-source", required=True, help="folder with Debian's qtbase source package")
    parser.add_argument("--mimalloc-source", help="folder with Debian's mimalloc source package, if orvanel.exe links it")
    parser.add_argument("--link-map", required=True, help="the link map of orvanel.exe")
    parser.add_argument("--check", action="store_true", help="compare with the file in the tree instead of writing it")
    args = parser.parse_args()
    text = generate(args.qt_source, args.mimalloc_source, args.link_map)
    if args.check:
        current = OUTPUT.read_text() if OUTPUT.exists() else ""
        if current != text:
            sys.stdout.writelines(difflib.unified_diff(current.splitlines(True), text.splitlines(True),
                                                       str(OUTPUT), "what is linked now"))
            sys.exit(f"{OUTPUT} does not match what orvanel.exe links; run tools/gen_notices.py to update it")
        print(f"{OUTPUT}: matches what orvanel.exe links")
        return
    OUTPUT.write_text(text)
    print(f"{OUTPUT}: written")


if __name__ == "__main__":
    main()
