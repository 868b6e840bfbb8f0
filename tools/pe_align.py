#!/usr/bin/env python3
"""Pads a Windows program (PE file) with zeros to a multiple of 8 bytes and
sets its header's checksum to match, in place.

Authenticode signing pads a file so before it appends the signature, and
taking the signature off again (osslsigncode remove-signature) leaves the
padding and a checksum computed anew: a program padded so at build time is,
signed and unsigned again, the same bytes.

Usage: tools/pe_align.py FILE
"""
import array
import struct
import sys


def checksum(data, at):
    """The PE checksum: the one's complement sum of the file's 16-bit words,
    the checksum field itself left out, plus the file's length."""
    words = array.array("H", data + b"\0" * (len(data) % 2))
    if sys.byteorder != "little":
        words.byteswap()
    total = sum(words) - words[at // 2] - words[at // 2 + 1]
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    with open(path, "rb") as file:
        data = bytearray(file.read())
    if data[:2] != b"MZ":
        sys.exit(f"{path}: not a Windows program")
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a Windows program")
    data += b"\0" * (-len(data) % 8)
    at = header + 24 + 64  # the optional header's CheckSum
    struct.pack_into("<I", data, at, checksum(bytes(data), at))
    with open(path, "wb") as file:
        file.write(data)


if __name__ == "__main__":
    main()
