#!/usr/bin/env python3
"""Seeds for the fuzz targets from the shared corpus, read in place: writes into OUT (a folder of the fuzz build,
never the repository) the uncompressed form of small movies (OUT/movies, OUT/as2) and the bare ABC blocks of their
DoABC tags (OUT/abc). Byte mutation of a compressed movie only breaks its inflation, so the seeds are inflated.
EVERY takes every so many movies of the manifest only (1: all), for short runs.
Usage: fuzz-seeds.py CORPUS_DIR OUT [MAX_BYTES] [EVERY]"""
import csv
import os
import sys
import zlib

from swf_tags import tags


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    limit = int(sys.argv[3]) if len(sys.argv) > 3 else 64 * 1024
    every = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    for sub in ("movies", "as2", "abc"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    with open(os.path.join(corpus, "MANIFEST.tsv"), newline="") as manifest:
        rows = list(csv.DictReader(manifest, delimiter="\t"))
    for n, row in enumerate(rows):
        if n % every or row["duplicate_of"] or row["signature"] not in ("FWS", "CWS"):
            continue
        try:
            with open(os.path.join(corpus, row["local_path"]), "rb") as f:
                data = f.read()
            fws = b"FWS" + data[3:8] + (zlib.decompress(data[8:]) if data[:3] == b"CWS" else data[8:])
        except (OSError, zlib.error):
            continue
        if len(fws) > limit or len(fws) < 21:
            continue
        name = row["sha256"][:16]
        with open(os.path.join(out, "movies", name), "wb") as f:
            f.write(fws)
        if row["script"] == "AS1/2":
            with open(os.path.join(out, "as2", name), "wb") as f:
                f.write(fws)
        for k, (code, body) in enumerate(tags(fws)):
            if code == 82 and len(body) > 4:
                block = body[4:]
                block = block[block.find(b"\0") + 1:]
            elif code == 72:
                block = body
            else:
                continue
            with open(os.path.join(out, "abc", "%s-%d" % (name, k)), "wb") as f:
                f.write(block)


if __name__ == "__main__":
    main()
