# SPDX-License-Identifier: MIT
"""Loads of the bundled samples through calscodec against the cals program and Pillow reading the same page as G4 TIFF.

usage: /usr/bin/python3 bench/python/load_bench.py SAMPLES BUILD
(BUILD/python on PYTHONPATH is added here; the cals program is BUILD/bin/cals)
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def median_seconds(run, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main(samples, build):
    sys.path.insert(0, os.path.join(build, "python"))
    import calscodec
    import calscodec.pillow  # noqa: F401
    from PIL import Image

    Image.MAX_IMAGE_PIXELS = None  # the 120-Mpixel drawing is no bomb
    cals = os.path.join(build, "bin", "cals")
    pages = sorted(n for n in os.listdir(samples) if n.endswith((".cal", ".ct2", ".g4t")))
    print(f"{'page':<22} {'Mpixel':>7} {'calscodec':>10} {'plugin':>9} {'PIL G4 TIFF':>12} {'cals':>9}"
          f" {'TIFF/ours':>10} {'cals/ours':>10}")
    print(f"{'':<22} {'':>7} {'load ms':>10} {'open ms':>9} {'open ms':>12} {'conv ms':>9}")
    with tempfile.TemporaryDirectory() as scratch:
        for name in pages:
            path = os.path.join(samples, name)
            info = calscodec.info(path)
            tiff = os.path.join(scratch, name + ".tif")
            pbm = os.path.join(scratch, name + ".pbm")
            # The same stored lines as one G4 strip, as the cals program writes TIFF.
            subprocess.run([cals, "convert", "--raw", path, tiff], check=True)
            repeats = 5 if info["width"] * info["height"] > 50e6 else 15

            def pillow_open(p):
                with Image.open(p) as im:
                    im.load()

            ours = median_seconds(lambda: calscodec.load(path, upright=False), repeats)
            plugin = median_seconds(lambda: pillow_open(path), repeats)
            libtiff = median_seconds(lambda: pillow_open(tiff), repeats)
            program = median_seconds(
                lambda: subprocess.run([cals, "convert", "--raw", path, pbm], check=True), repeats)
            mpixel = info["width"] * info["height"] / 1e6
            print(f"{name:<22} {mpixel:7.1f} {ours * 1e3:10.1f} {plugin * 1e3:9.1f} {libtiff * 1e3:12.1f}"
                  f" {program * 1e3:9.1f} {libtiff / ours:10.2f} {program / ours:10.2f}")
    print("calscodec: calscodec.load(upright=False) to a bool array; plugin: Image.open + load through "
          "calscodec.pillow; PIL G4 TIFF: Image.open + load of the page as one G4 strip (libtiff); cals: the "
          "whole `cals convert --raw` process writing PBM. Medians; ratios above 1 mean calscodec is faster.")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
