#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""archive-bench SAMPLES_DIR BUILD_DIR: batch migration throughput of cals against GraphicsMagick in parallel,
Type 1 to PDF and TIFF against gm convert and img2pdf, and how soon a walk of 10,000 files starts converting.

Every contender runs in turn, round after round; medians count. GraphicsMagick runs one process per file
through xargs -P, as a site would run it over an archive. No asserts: the numbers are for reading.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PAGES = 600
ROUNDS = 3


def timed(argv, **kw):
    t0 = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
    return time.perf_counter() - t0


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def main():
    samples, build = sys.argv[1], sys.argv[2]
    cals = os.path.join(build, "bin", "cals")
    gm = shutil.which("gm")
    img2pdf = shutil.which("img2pdf")
    cores = os.cpu_count() or 1
    work = tempfile.mkdtemp(prefix="archive-bench-")
    try:
        src = os.path.join(work, "in")
        os.makedirs(src)
        pages = [os.path.join(samples, "text300.cal"), os.path.join(samples, "text200.cal")]
        files = []
        for i in range(PAGES):
            f = os.path.join(src, "page%03d.cal" % i)
            shutil.copyfile(pages[i % 2], f)
            files.append(f)
        listing = os.path.join(work, "list")
        with open(listing, "w") as out:
            out.write("\n".join(files) + "\n")

        print("batch: %d CALS Type 1 pages (text 200 and 300 dpi), pages per second, median of %d rounds"
              % (PAGES, ROUNDS))
        gm_args = {"png": [], "tiff": ["-compress", "Group4"], "pdf": ["-compress", "Group4"]}
        extension = {"png": "png", "tiff": "tif", "pdf": "pdf"}
        for kind in ("png", "tiff", "pdf"):
            results = {}
            for _ in range(ROUNDS):
                for jobs in (1, 4, cores):
                    out = os.path.join(work, "out")
                    fresh(out)
                    t = timed([cals, "convert", "--format", kind, "-o", out, "-j", str(jobs)] + files)
                    results.setdefault("cals -j %d" % jobs, []).append(t)
                if gm:
                    for jobs in (4, cores):
                        out = os.path.join(work, "gm")
                        fresh(out)
                        script = ('xargs -P %d -I{} sh -c '
                                  '\'%s convert "$1" %s "%s/$(basename "$1" .cal).%s"\' _ {} < %s'
                                  % (jobs, gm, " ".join(gm_args[kind]), out, extension[kind], listing))
                        results.setdefault("gm, xargs -P %d" % jobs, []).append(timed(["sh", "-c", script]))
            one = statistics.median(results["cals -j 1"])
            for name, times in results.items():
                t = statistics.median(times)
                print("  %-5s %-18s %7.1f pages/s  %5.2fx cals -j 1" % (kind, name, PAGES / t, one / t))

        print("one page: text300.cal (2592 x 3300 at 300 dpi), milliseconds, median of 9 runs")
        page = os.path.join(samples, "text300.cal")
        tif = os.path.join(work, "page.tif")
        subprocess.run([cals, "convert", page, tif], check=True)
        contenders = [
            ("to PDF: cals", [cals, "convert", page, os.path.join(work, "c.pdf")]),
            ("to TIFF: cals", [cals, "convert", page, os.path.join(work, "c.tif")]),
        ]
        if gm:
            contenders += [
                ("to PDF: gm convert", [gm, "convert", page, "-compress", "Group4", os.path.join(work, "g.pdf")]),
                ("to TIFF: gm convert", [gm, "convert", page, "-compress", "Group4", os.path.join(work, "g.tif")]),
            ]
        if img2pdf:
            contenders.append(("G4 TIFF to PDF: img2pdf", [img2pdf, "-o", os.path.join(work, "i.pdf"), tif]))
        times = {name: [] for name, _ in contenders}
        for _ in range(9):
            for name, argv in contenders:
                times[name].append(timed(argv) * 1000)
        for name, _ in contenders:
            print("  %-26s %7.1f ms" % (name, statistics.median(times[name])))

        print("walk: -r over 10,000 files in 100 folders to PBM, all cores")
        tree = os.path.join(work, "tree")
        tiny = b"P4\n8 8\n" + bytes(8)
        for d in range(100):
            os.makedirs(os.path.join(tree, "f%02d" % d))
            for i in range(100):
                with open(os.path.join(tree, "f%02d" % d, "p%02d.pbm" % i), "wb") as f:
                    f.write(tiny)
        out = os.path.join(work, "tree-out")
        fresh(out)
        t0 = time.perf_counter()
        run = subprocess.Popen([cals, "convert", "-r", "--format", "pbm", "-o", out, tree],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        first = None
        while run.poll() is None:
            if first is None and os.path.exists(os.path.join(out, "f00", "p00.pbm")):
                first = time.perf_counter() - t0
            time.sleep(0.0005)
        total = time.perf_counter() - t0
        converted = sum(len(fs) for _, _, fs in os.walk(out))
        print("  first output after %.1f ms, all %d after %.1f ms" % ((first or total) * 1000, converted, total * 1000))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
