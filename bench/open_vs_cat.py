#!/usr/bin/env python3
"""Times opening a 1 GB sound against reading the same file with
`cat FILE | wc -c`, in the same run, and prints the ratios: a wave file in
the working format (16-bit 44,100 Hz stereo, 1 h 41 min) and the layered
document of the same sound. Both sides read from the page cache (one
untimed round each first).

    bench/open_vs_cat.py [BUILD_DIR] [--runs N] [--megabytes M]

BUILD_DIR holds bench/open_tool and bench/save_tool (default: build). Each
side runs N times (default 5), alternating, and the median wall time
counts. Aim: at most 1.5 for both.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command, shell=False):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, shell=shell)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--megabytes", type=int, default=1000)
    args = parser.parse_args()

    open_tool = os.path.join(args.build_dir, "bench/open_tool")
    save_tool = os.path.join(args.build_dir, "bench/save_tool")
    for tool in (open_tool, save_tool):
        if not os.access(tool, os.X_OK):
            sys.exit(f"{tool} not found: build the bench targets first")

    seconds = args.megabytes * 1_000_000 / 176_400
    with tempfile.TemporaryDirectory(prefix="wavedesk-bench-", dir=os.environ.get("TMPDIR", "/var/tmp")) as work:
        wave = os.path.join(work, "long.wav")
        document = os.path.join(work, "long.tvf")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        f"sine=frequency=440:sample_rate=44100:duration={seconds:.3f}",
                        "-ac", "2", "-c:a", "pcm_s16le", wave], check=True)
        subprocess.run([save_tool, wave, document], check=True)
        print(f"{'file':36} {'size':>8} {'ours / cat|wc':>14}")
        for label, path in (("working-format wave", wave), ("layered document", document)):
            ours_command = [open_tool, path]
            cat_command = f"cat '{path}' | wc -c"
            timed(ours_command)
            timed(cat_command, shell=True)
            ours, theirs = [], []
            for _ in range(args.runs):
                ours.append(timed(ours_command))
                theirs.append(timed(cat_command, shell=True))
            a, b = statistics.median(ours), statistics.median(theirs)
            size = os.path.getsize(path) / 1e9
            print(f"{label:36} {size:6.2f}GB {a / b:14.2f}")


if __name__ == "__main__":
    main()
