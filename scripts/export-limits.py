#!/usr/bin/env python3
"""Runs swfprobe's whole-movie exports over movies as a user's machine would bound them: `export-all`, `fla`,
`export FILE svg all` and `frame FILE 0 N OUT --svg` (N the movie's last frame), each in a 1 GiB address space,
and reports every run that took longer than 10 s, failed for want of memory or crashed, and every one whose files
are larger than RATIO times what the movie's data can describe (its uncompressed size plus the inflated colour data
of its lossless bitmaps) plus 1 MiB. The frame files of export-all, one for each frame the movie shows, are bounded
each on its own: every frame shows what the data describes. Script files (.as) are bounded each by the text one
decompile of all the movie's bytes may make (4 MiB and 4096 characters a byte, at most 64 MiB). Prints the largest
figures at the end, and with --log one line a run (movie, form, exit, seconds, bytes written, largest frame file,
largest script file, bytes described); exits 1 when any run was over a limit. Movies are the corpus manifest's (every one, or every EVERY-th) unless paths are given.
Usage: export-limits.py SWFPROBE [--corpus DIR] [--every EVERY] [--jobs N] [--ratio RATIO] [--log TSV] [MOVIE...]"""
import argparse
import concurrent.futures
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

from swf_tags import tags

TIME_LIMIT = 10.0
ADDRESS_SPACE_KB = 1 << 20
SLACK = 1 << 20
SCRIPT_FLOOR, SCRIPT_PER_BYTE, SCRIPT_CEILING = 4 << 20, 4096, 64 << 20


def uncompressed(data):
    """The movie's uncompressed file (FWS), or None for what is no plain or zlib movie."""
    if len(data) < 8 or data[1:3] != b"WS" or data[0:1] not in (b"F", b"C"):
        return None
    if data[0:1] == b"F":
        return data
    inflater = zlib.decompressobj()
    try:
        body = inflater.decompress(data[8:], 256 << 20)
    except zlib.error:
        body = b""
    return b"FWS" + data[3:8] + body


def described_size(path):
    """What the movie's data can describe: its uncompressed bytes and the inflated data of its lossless bitmaps."""
    with open(path, "rb") as f:
        data = f.read()
    fws = uncompressed(data)
    if fws is None:
        return len(data), 0
    size = len(fws)
    frames = 0
    for code, body in tags(fws):
        if code == 1:
            frames += 1
        elif code in (20, 36) and len(body) >= 7:
            start = 8 if body[2] == 3 else 7
            try:
                size += len(zlib.decompressobj().decompress(body[start:], 1 << 30))
            except zlib.error:
                pass
    return size, frames


def run(swfprobe, args, out):
    command = "ulimit -v %d; exec \"$0\" \"$@\"" % ADDRESS_SPACE_KB
    start = time.monotonic()
    try:
        done = subprocess.run(["bash", "-c", command, swfprobe] + args, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=TIME_LIMIT * 3)
        code, err = done.returncode, done.stdout[-4000:].decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        code, err = "timeout", ""
    seconds = time.monotonic() - start
    written = frame = script = 0
    for folder, _, files in os.walk(out):
        for name in files:
            try:
                size = os.path.getsize(os.path.join(folder, name))
            except OSError:
                continue
            if os.path.relpath(folder, out) == "frame" and name.startswith("frame") and name.endswith(".swf"):
                frame = max(frame, size)
            elif name.endswith(".as"):
                script = max(script, size)
            else:
                written += size
    if os.path.isfile(out):
        written = os.path.getsize(out)
    return code, seconds, written, frame, script, err


def check_movie(swfprobe, path, scratch):
    described, frames = described_size(path)
    results = []
    work = tempfile.mkdtemp(dir=scratch)
    try:
        forms = [
            ("export-all", ["export-all", path, work + "/all"], work + "/all"),
            ("fla", ["fla", path, work + "/fla"], work + "/fla"),
            ("svg", ["export", path, "svg", "all", work + "/svg"], work + "/svg"),
            ("frame", ["frame", path, "0", str(max(frames, 1)), work + "/frame.svg", "--svg"], work + "/frame.svg"),
        ]
        os.makedirs(work + "/svg")
        for name, args, out in forms:
            results.append((name,) + run(swfprobe, args, out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return path, described, os.path.getsize(path), results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("swfprobe")
    parser.add_argument("movies", nargs="*")
    parser.add_argument("--corpus", default=os.path.join(os.path.dirname(__file__), "..", "..", "shared", "corpus"))
    parser.add_argument("--every", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--ratio", type=float, default=64.0)
    parser.add_argument("--log")
    options = parser.parse_intermixed_args()
    movies = options.movies
    if not movies:
        with open(os.path.join(options.corpus, "MANIFEST.tsv"), newline="") as manifest:
            rows = list(csv.DictReader(manifest, delimiter="\t"))
        movies = [os.path.join(options.corpus, row["local_path"]) for n, row in enumerate(rows)
                  if n % options.every == 0 and not row["duplicate_of"]]
    scratch = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    over = 0
    slowest = {}
    largest = {}
    failed = {}
    log = open(options.log, "w") if options.log else None
    try:
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            jobs = [pool.submit(check_movie, options.swfprobe, movie, scratch) for movie in movies]
            for job in concurrent.futures.as_completed(jobs):
                path, described, size, results = job.result()
                script_bound = min(SCRIPT_CEILING, SCRIPT_FLOOR + SCRIPT_PER_BYTE * size)
                for name, code, seconds, written, frame, script, err in results:
                    if log:
                        log.write("%s\t%s\t%s\t%.2f\t%d\t%d\t%d\t%d\n" % (path, name, code, seconds, written, frame,
                                                                         script, described))
                    ratio = max(written, frame) / max(described, 1)
                    if seconds > slowest.get(name, (0, ""))[0]:
                        slowest[name] = (seconds, path)
                    if ratio > largest.get(name, (0, "", 0))[0]:
                        largest[name] = (ratio, path, written)
                    problems = []
                    if code == "timeout" or seconds > TIME_LIMIT:
                        problems.append("%.1f s" % seconds)
                    if code != "timeout" and (code < 0 or "memory" in err):
                        problems.append("exit %s %s" % (code, err.strip()[-200:]))
                    if code != 0:
                        failed[name] = failed.get(name, 0) + 1
                    if max(written, frame) > options.ratio * described + SLACK:
                        problems.append("%d bytes (a frame file %d) from %d (%.0f x)" % (written, frame, described,
                                                                                       ratio))
                    if script > script_bound:
                        problems.append("a script file of %d bytes from a movie of %d" % (script, size))
                    if problems:
                        over += 1
                        print("OVER %s %s: %s" % (name, path, "; ".join(problems)), flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        if log:
            log.close()
    print("movies: %d, runs over a limit: %d" % (len(movies), over))
    for name in ("export-all", "fla", "svg", "frame"):
        if name in slowest:
            print("%-10s slowest %.2f s (%s); largest output %.1f x described, %d bytes (%s); non-zero exits %d"
                  % (name, slowest[name][0], slowest[name][1], largest.get(name, (0, "", 0))[0],
                     largest.get(name, (0, "", 0))[2], largest.get(name, (0, "", 0))[1], failed.get(name, 0)))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
