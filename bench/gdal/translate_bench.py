# gdal_translate of the same CALS Type 1 file through our CALSG4 driver and through GDAL's own CALS driver: wall time and peak memory of each whole process.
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


def main():
    samples, plugin_dir = sys.argv[1], sys.argv[2]
    os.environ["GDAL_DRIVER_PATH"] = plugin_dir
    print(f"gdal_translate, median of {RUNS} runs (wall ms, peak MiB); same input, same output options")
    print(f"{'file':<16} {'to':<6} " + " ".join(f"{d + ' ms':>11} {d + ' MiB':>11}" for d in DRIVERS) + "   ratio")
    with tempfile.TemporaryDirectory() as tmp:
        for name in FILES:
            source = os.path.join(samples, name)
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
