#!/usr/bin/env python3
"""Tells whether the header of an NSIS installer holds a text: the header
carries the installer's pages, the license page's text among them, as
UTF-16. Exit status 0 when it does, 1 when it does not.

Usage: installer_header_holds.py SETUP_EXE TEXT
"""
import lzma
import struct
import sys


def installer_header(path):
    data = open(path, "rb").read()
    signature = data.find(b"\xef\xbe\xad\xdeNullsoftInst")
    if signature < 4:
        sys.exit(f"{path}: not an NSIS installer")
    # flags, signature (16 bytes), header size, size of all that follows;
    # then the header block: its size (top bit: compressed) and LZMA data.
    header_size, = struct.unpack_from("<I", data, signature + 16)
    block = signature + 24
    block_size, = struct.unpack_from("<I", data, block)
    if not block_size & 0x80000000:
        return data[block + 4:block + 4 + block_size]
    compressed = data[block + 4:block + 4 + (block_size & 0x7FFFFFFF)]
    properties, dictionary = compressed[0], struct.unpack_from("<I", compressed, 1)[0]
    decompressor = lzma.LZMADecompressor(format=lzma.FORMAT_RAW, filters=[{
        "id": lzma.FILTER_LZMA1, "lc": properties % 9, "lp": properties // 9 % 5,
        "pb": properties // 45, "dict_size": dictionary}])
    return decompressor.decompress(compressed[5:], max_length=header_size)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(0 if sys.argv[2].encode("utf-16-le") in installer_header(sys.argv[1]) else 1)
