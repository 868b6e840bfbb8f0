#!/usr/bin/env python3
"""Prints the working folder ("Start in") that a Windows shortcut (.lnk)
holds, as it is written there, environment variables unexpanded.

Usage: shortcut_working_folder.py LNK
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 0x1, 0x2, 0x4, 0x8, 0x10
IS_UNICODE = 0x80


def working_folder(data):
    flags = struct.unpack_from("<I", data, 20)[0]
    offset = 76  # the header
    if flags & HAS_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if flags & HAS_LINK_INFO:
        offset += struct.unpack_from("<I", data, offset)[0]
    unit = 2 if flags & IS_UNICODE else 1
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR):
        if not flags & flag:
            continue
        length = struct.unpack_from("<H", data, offset)[0]
        text = data[offset + 2:offset + 2 + length * unit]
        offset += 2 + length * unit
        if flag == HAS_WORKING_DIR:
            # The format's strings end without a NUL, but wine counts and
            # writes one.
            return text.decode("utf-16-le" if unit == 2 else "mbcs" if sys.platform == "win32" else "latin-1").rstrip("\0")
    return ""


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as link:
        print(working_folder(link.read()))
