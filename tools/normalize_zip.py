#!/usr/bin/env python3
"""Rewrites a ZIP archive so that its bytes depend on nothing but the files
in it: the entries sorted by name (a packer lists them in the order the file
system returns them), each with its name, its time and its data, the mode
0644 (0755 for programs and folders) and no owner or other extra field.

Usage: normalize_zip.py ARCHIVE
"""
import os
import sys
import zipfile


def normalized(info):
    entry = zipfile.ZipInfo(info.filename, info.date_time)
    entry.create_system = 3  # Unix, so that the mode below is read
    if info.is_dir():
        entry.external_attr = (0o40755 << 16) | 0x10
        entry.compress_type = zipfile.ZIP_STORED
    else:
        executable = (info.external_attr >> 16) & 0o111
        entry.external_attr = (0o100755 if executable else 0o100644) << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
    return entry


def main(path):
    with zipfile.ZipFile(path) as source:
        entries = [(normalized(info), source.read(info)) for info in source.infolist()]
    entries.sort(key=lambda entry: entry[0].filename)
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w", compresslevel=9) as target:
        for entry, data in entries:
            target.writestr(entry, data)
    os.replace(partial, path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
