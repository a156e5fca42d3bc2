#!/usr/bin/python3
"""Parses exported SWF files as `swfparser -t` does (python3-yaswfp) and names each one it cannot read.

usage: swfparser_check.py LIST (LIST: lines "SOURCE<tab>FILE", FILE exported from the movie SOURCE)

A file fails when the parser raises, or when it keeps a top-level tag of a kind as unreadable (a FailingObject)
that it reads in its source movie. Prints one line per failing file, "fail PATH REASON", and exits 0 once every
file was tried.
"""
import sys

from yaswfp import swfparser


def read(path):
    """The parse that `swfparser -t` runs before it prints the tags."""
    return swfparser.parsefile(path)


def kind(name):
    """A tag name with the version of a shape left out: the FLA library writes every DefineShape, DefineShape2
    and DefineShape3 with bitmap fills as a DefineShape2, which fails where its source shape fails."""
    return "DefineShape" if name in ("DefineShape", "DefineShape2", "DefineShape3") else name


def failing(tags):
    """The kinds of the tags the parser kept as unreadable, in sprites too."""
    names = set()
    for tag in tags:
        if type(tag).__name__ == "FailingObject":
            names.add(kind(tag.name))
        names |= failing(getattr(tag, "ControlTags", None) or [])
    return names


def main():
    with open(sys.argv[1], encoding="utf-8") as listing:
        pairs = [line.rstrip("\n").split("\t", 1) for line in listing if "\t" in line]
    sources = {}
    for source, path in pairs:
        try:
            swf = read(path)
        except Exception as error:
            print("fail", path, type(error).__name__, str(error).replace("\n", " ")[:200])
            continue
        unreadable = {kind(tag.name) for tag in swf.tags if type(tag).__name__ == "FailingObject"}
        if not unreadable:
            continue
        if source not in sources:  # read only when a file needs it: most do not
            try:
                sources[source] = failing(read(source).tags)
            except Exception:
                sources[source] = None  # the source itself does not read: any tag may fail
        if sources[source] is not None and unreadable - sources[source]:
            print("fail", path, "unreadable", ",".join(sorted(unreadable - sources[source])))

if __name__ == "__main__":
    main()
