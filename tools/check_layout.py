#!/usr/bin/env python3
"""Checks the layout of the C and C++ sources: each file is as clang-format
formats it (.clang-format), and no line that holds a comment runs past 100
columns, counted as clang-format counts them (a wide character is two).

Usage: tools/check_layout.py [FILE...]   (every tracked source when none)
"""
import subprocess
import sys
import unicodedata

COMMENT_COLUMNS = 100


def columns(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def comment_start(line, in_block):
    """The column where a comment on this line starts, or None."""
    if in_block:
        return 0
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", i) or line.startswith("/*", i):
            return i
        i += 1
    return None


def long_comments(path, text):
    problems = []
    in_block = False
    for number, line in enumerate(text.splitlines(), 1):
        start = comment_start(line, in_block)
        if start is not None and columns(line) > COMMENT_COLUMNS:
            problems.append(f"{path}:{number}: a comment past {COMMENT_COLUMNS} columns")
        if in_block:
            in_block = "*/" not in line
        elif start is not None and line.startswith("/*", start):
            in_block = "*/" not in line[start + 2:]
    return problems


def main(files):
    if not files:
        listed = subprocess.run(["git", "ls-files", "*.c", "*.cpp", "*.h"], check=True,
                                capture_output=True, text=True).stdout
        files = listed.split()
    problems = []
    for path in files:
        with open(path, encoding="utf-8") as source:
            text = source.read()
        formatted = subprocess.run(["clang-format", "--style=file", path], check=True,
                                   capture_output=True, text=True).stdout
        if formatted != text:
            problems.append(f"{path}: not as clang-format lays it out (clang-format -i {path})")
        problems += long_comments(path, text)
    for problem in problems:
        print(problem)
    print(f"layout: {len(files)} files, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
