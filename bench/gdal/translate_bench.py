# gdal_translate of one CALS Type 1 file through our CALSG4 driver and GDAL's own CALS driver: wall time, peak memory.
# SPDX-License-Identifier: MIT
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 5
FILES = ["text200.cal", "text300.cal", "drawing400.cal"]
OUTPUTS = [("GTiff", "tif", ["-co", "COMPRESS=CCITTFAX4"]), ("PNG", "png", [])]
DRIVERS = ["CALSG4", "CALS"]


def timed(args):
    """Wall seconds and peak resident MiB of one process."""
    start = time.perf_counter()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {' '.join(args)}\n{process.stderr.read().decode()}")
    return seconds, usage.ru_maxrss / 1024


def make_large_drawing(path):
    """A 16000 x 24000 (384-Mpixel) Type 1 page of lines, saved by our driver, built in bands of rows."""
    # Imported here only: the timed processes are forked from this one, and
    # a child's peak memory counts what its parent held at the fork.
    import numpy as np
    from osgeo import gdal

    gdal.UseExceptions()
    height, width, band_rows = 24000, 16000, 1000
    page = gdal.GetDriverByName("MEM").Create("", width, height, 1, gdal.GDT_Byte)
    x = np.arange(width)
    for top in range(0, height, band_rows):
        y = np.arange(top, top + band_rows)[:, None]
        black = (((x // 7 + y // 11) % 13) == 0) | (((x - y) % 509) == 0)
        page.GetRasterBand(1).WriteArray(np.where(black, 0, 255).astype(np.uint8), 0, top)
    gdal.GetDriverByName("CALSG4").CreateCopy(path, page, options=["FORMAT=TYPE1", "DPI=400"])


def main():
    if sys.argv[1] == "--make-large":
        make_large_drawing(sys.argv[2])
        return
    samples, plugin_dir = sys.argv[1], sys.argv[2]
    os.environ["GDAL_DRIVER_PATH"] = plugin_dir
    print(f"gdal_translate, median of {RUNS} runs (wall ms, peak MiB); same input, same output options")
    print(f"{'file':<16} {'to':<6} " + " ".join(f"{d + ' ms':>11} {d + ' MiB':>11}" for d in DRIVERS) + "   ratio")
    with tempfile.TemporaryDirectory() as tmp:
        # Made by another process, for the same reason.
        large = os.path.join(tmp, "large384.cal")
        subprocess.run([sys.executable, __file__, "--make-large", large], check=True)
        for name, source in [(n, os.path.join(samples, n)) for n in FILES] + [("large384.cal", large)]:
            for output, extension, options in OUTPUTS:
                row = {}
                for driver in DRIVERS:
                    out = os.path.join(tmp, f"{driver}.{extension}")
                    args = ["gdal_translate", "-q", "-if", driver, "-of", output, *options, source, out]
                    runs = [timed(args) for _ in range(RUNS)]
                    row[driver] = (statistics.median(r[0] for r in runs) * 1000, max(r[1] for r in runs))
                cells = " ".join(f"{row[d][0]:>11.1f} {row[d][1]:>11.1f}" for d in DRIVERS)
                print(f"{name:<16} {output:<6} {cells}   {row['CALS'][0] / row['CALSG4'][0]:.2f}x")


if __name__ == "__main__":
    main()
