# SPDX-License-Identifier: MIT
"""calscodec.batch.convert: local processes, a Dask LocalCluster of four worker processes, a worker killed mid-run."""

import contextlib
import json
import logging
import os
import signal

import numpy as np
import psutil
import pytest
from distributed import Client, LocalCluster

import calscodec
import calscodec.batch

FORMATS = ("cals1", "cals2", "g4tiled")
SUFFIX = {"cals1": ".cal", "cals2": ".ct2", "g4tiled": ".g4t"}


def _outputs_match(records, expect_upright=False):
    for r in records:
        assert r["ok"], r
        stored = calscodec.load_page(r["input"], upright=False)
        if expect_upright:
            assert np.array_equal(calscodec.load(r["output"], upright=False),
                                  calscodec.load(r["input"])[:, :calscodec.info(r["output"])["width"]]), r
        else:
            out = calscodec.load_page(r["output"], upright=False)
            assert np.array_equal(out.pixels, stored.pixels), r
            assert out.info["view_perspective"] == stored.info["view_perspective"], r


def _no_partial_files(folder):
    return [os.path.join(d, f) for d, _, files in os.walk(folder) for f in files if f.endswith(".part")]


def test_local_processes_keep_folders_and_report(tmp_path, page):
    src = tmp_path / "in"
    (src / "a" / "b").mkdir(parents=True)
    calscodec.save(src / "a" / "one.cal", page(40, 64, seed=1), "cals1", view_perspective=6,
                   records={"srcdocid": "BOX 9", "doccls": "PUBLIC", "notes": "kept"})
    calscodec.save(src / "a" / "b" / "two.g4t", page(50, 72, seed=2), "g4tiled")
    calscodec.save(src / "same.cal", page(30, 40, seed=3), "cals1", view_perspective=2)
    calscodec.save(src / "same.ct2", page(31, 41, seed=4), "cals2")
    (src / "a" / "notes.txt").write_text("not a raster\n" * 300)
    report = tmp_path / "report.jsonl"
    # What a task killed while writing leaves, and files of others that look alike.
    (tmp_path / "out" / "a").mkdir(parents=True)
    left = tmp_path / "out" / "a" / "one.ct2.0123456789abcdef0123456789abcdef.part"
    others = [tmp_path / "out" / "a" / n for n in ("one.ct2.part", "other.ct2.0123456789abcdef0123456789abcdef.part")]
    for f in [left] + others:
        f.write_bytes(b"partial")

    records = calscodec.batch.convert(src, tmp_path / "out", "cals2", report=report, workers=2, timeout=60)
    assert not left.exists() and all(f.exists() for f in others)
    for f in others:
        f.unlink()

    names = {os.path.relpath(r["input"], src): os.path.relpath(r["output"], tmp_path / "out") for r in records}
    assert names == {"a/one.cal": "a/one.ct2", "a/b/two.g4t": "a/b/two.ct2", "a/notes.txt": "a/notes.ct2",
                     "same.cal": "same.cal.ct2", "same.ct2": "same.ct2.ct2"}
    assert [r["input"] for r in records] == sorted(r["input"] for r in records)
    failed = [r for r in records if not r["ok"]]
    assert [(os.path.basename(r["input"]), r["status"]) for r in failed] == [("notes.txt", -9)]
    assert not os.path.exists(failed[0]["output"])
    _outputs_match([r for r in records if r["ok"]])
    kept = calscodec.info(tmp_path / "out" / "a" / "one.ct2")["records"]
    assert (kept["srcdocid"], kept["doccls"], kept["notes"], kept["rtype"]) == ("BOX 9", "PUBLIC", "kept", "2")
    lines = [json.loads(line) for line in report.read_text().splitlines()]
    assert sorted(lines, key=lambda r: r["input"]) == records
    assert os.getpid() not in {r["pid"] for r in records}

    # The binary G4 raster records no orientation: pages are turned upright.
    upright = calscodec.batch.convert([src / "a" / "one.cal", src / "same.cal"], tmp_path / "g4", "g4tiled")
    assert [os.path.relpath(r["output"], tmp_path / "g4") for r in upright] == ["a/one.g4t", "same.g4t"]
    _outputs_match(upright, expect_upright=True)


@pytest.fixture(scope="module")
def archive(tmp_path_factory, page):
    """200 pages in ten folders, in all three formats and several orientations."""
    root = tmp_path_factory.mktemp("archive")
    base = page(900, 1300, seed=7)
    for n in range(200):
        fmt = FORMATS[n % 3]
        folder = root / f"box{n % 10}"
        folder.mkdir(exist_ok=True)
        vp = 1 if fmt == "g4tiled" else n % 8 + 1
        calscodec.save(folder / f"page{n:03}{SUFFIX[fmt]}", np.roll(base, n * 37, axis=1), fmt, view_perspective=vp)
    return root


@pytest.fixture(scope="module")
def page():
    from conftest import make_page
    return make_page


@contextlib.contextmanager
def local_cluster(scratch):
    """Four worker processes on 127.0.0.1, no dashboard, scratch space in the test's folder;
    every process is stopped on the way out."""
    cluster = LocalCluster(n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
                           dashboard_address=None, local_directory=str(scratch), silence_logs=logging.ERROR)
    client = Client(cluster, timeout=30)
    started = set()
    try:
        client.wait_for_workers(4, timeout=30)
        started = set(client.run(os.getpid).values())
        yield client, started
    finally:
        live = started | set(client.run(os.getpid).values())
        client.close(timeout=30)
        cluster.close(timeout=30)
        for pid in live:
            with contextlib.suppress(psutil.NoSuchProcess):
                psutil.Process(pid).wait(timeout=10)
        assert not [p for p in live if psutil.pid_exists(p)], "worker processes left running"


def _check_archive_result(records, archive, out):
    inputs = sorted(os.path.join(d, f) for d, _, files in os.walk(archive) for f in files)
    assert [r["input"] for r in records] == inputs
    assert len({r["output"] for r in records}) == 200
    written = sorted(os.path.join(d, f) for d, _, files in os.walk(out) for f in files)
    assert written == sorted(r["output"] for r in records)
    assert not _no_partial_files(out)
    _outputs_match(records)


def test_cluster_converts_every_file_once(tmp_path, archive):
    with local_cluster(tmp_path / "dask-scratch") as (client, workers):
        records = calscodec.batch.convert(archive, tmp_path / "out", "cals2", client=client, timeout=90)
    _check_archive_result(records, archive, tmp_path / "out")
    assert {r["pid"] for r in records} <= workers


class KillingReport:
    """A report sink that kills, by PID, the worker of the 20th record, while the batch goes on."""

    def __init__(self):
        self.lines = []
        self.killed = None

    def write(self, text):
        self.lines.append(json.loads(text))
        if len(self.lines) == 20:
            self.killed = self.lines[-1]["pid"]
            os.kill(self.killed, signal.SIGKILL)

    def flush(self):
        pass


def test_cluster_survives_a_worker_killed_mid_run(tmp_path, archive):
    report = KillingReport()
    with local_cluster(tmp_path / "dask-scratch") as (client, workers):
        records = calscodec.batch.convert(archive, tmp_path / "out", "cals1", client=client, report=report,
                                          timeout=90)
        assert report.killed in workers
        assert not psutil.pid_exists(report.killed) or psutil.Process(report.killed).status() == "zombie"
    _check_archive_result(records, archive, tmp_path / "out")
    assert sorted(report.lines, key=lambda r: r["input"]) == records
    # The lost worker's tasks ran again on the others (or on its replacement).
    after_kill = {r["pid"] for r in report.lines[20:]}
    assert report.killed not in after_kill and after_kill


def test_an_output_is_durable_before_it_gets_its_name(tmp_path, page, monkeypatch):
    src = tmp_path / "one.cal"
    calscodec.save(src, page(20, 32, seed=5), "cals1")
    dst = tmp_path / "out" / "one.ct2"
    events = []
    real_fsync, real_replace = os.fsync, os.replace

    def fsync(fd):
        events.append(("fsync", os.path.realpath(f"/proc/self/fd/{fd}")))
        real_fsync(fd)

    def replace(a, b):
        events.append(("replace", os.fspath(b)))
        real_replace(a, b)

    monkeypatch.setattr(calscodec.batch.os, "fsync", fsync)
    monkeypatch.setattr(calscodec.batch.os, "replace", replace)
    record = calscodec.batch.convert_file(str(src), str(dst), "cals2")
    assert record["ok"], record
    kinds = [e[0] for e in events]
    assert kinds == ["fsync", "replace", "fsync"], events
    assert events[0][1].endswith(".part")  # the data, under its temporary name
    assert events[2][1] == str(dst.parent)  # then the folder that now holds the name
