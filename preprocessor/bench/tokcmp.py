#!/usr/bin/env python3
"""Compares two preprocessed texts token by token: line markers ("# <n> ...")
and white space are ignored, adjacent string literals stay separate tokens.
Prints the first difference with some context; exit status 1 when the texts
differ. Usage: tokcmp.py A B"""
import re
import sys

TOKEN = re.compile(r"""
    [A-Za-z_][A-Za-z0-9_]*                      # identifier
  | \.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.])*       # number
  | L?"(?:\\.|[^"\\\n])*"?                      # string literal
  | L?'(?:\\.|[^'\\\n])*'?                      # character constant
  | <<=|>>=|\.\.\.|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||[-+*/%&|^]=|\#\#
  | \S                                          # any other character
""", re.X)
MARKER = re.compile(r"^\s*#\s*(?:line\s+)?\d+")


def tokens(path):
    out = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if MARKER.match(line):
                continue
            out.extend(TOKEN.findall(line))
    return out


def main():
    a, b = tokens(sys.argv[1]), tokens(sys.argv[2])
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            print("token %d: %r != %r" % (i, x, y))
            print("  A: %s" % " ".join(a[max(0, i - 8):i + 8]))
            print("  B: %s" % " ".join(b[max(0, i - 8):i + 8]))
            return 1
    if len(a) != len(b):
        print("lengths differ: %d and %d tokens" % (len(a), len(b)))
        return 1
    print("%d tokens agree" % len(a))
    return 0


sys.exit(main())
