# SPDX-License-Identifier: MIT
"""calscodec.info, load and save: round trips, agreement with the cals program, orientations, errors, threads."""

import concurrent.futures
import io
import os
import pathlib
import pickle
import shutil
import subprocess
import sys

import numpy as np
import pytest

import calscodec
from conftest import child_env
from calscodec import _native

FORMATS = [("cals1", 50, "CALS Raster"), ("cals2", 130, "CCITT G4,Tiled"), ("g4tiled", 129, "CCITT G4")]


class Sink:
    """Where a save goes and where the following load reads it from."""

    def __init__(self, kind, tmp_path, suffix):
        self.kind = kind
        self.path = tmp_path / f"page{suffix}"

    def target(self):
        return {"str": str(self.path), "pathlike": self.path, "bytesio": io.BytesIO()}[self.kind]

    def source(self, target):
        if self.kind == "bytesio":
            return io.BytesIO(target.getvalue())
        return target


@pytest.mark.parametrize("fmt,host_id,compression", FORMATS)
@pytest.mark.parametrize("kind", ["str", "pathlike", "bytesio"])
@pytest.mark.parametrize("height,width", [(7, 16), (600, 1030), (1100, 517)])
def test_round_trip(tmp_path, page, fmt, host_id, compression, kind, height, width):
    # Sizes: a few lines; tiles across both edges; a width no multiple of 8
    # past a tile edge (the binary G4 raster widens it to 520 with white).
    pixels = page(height, width, seed=height)
    sink = Sink(kind, tmp_path, ".x")
    target = sink.target()
    calscodec.save(target, pixels, fmt, dpi=300, view_perspective=1)
    info = calscodec.info(sink.source(target))
    back = calscodec.load(sink.source(target))
    stored_width = -(-width // 8) * 8 if fmt == "g4tiled" else width
    assert (info["format"], info["format_name"], info["compression"]) == (host_id, fmt, compression)
    assert ((info["width"], info["height"], info["dpi"], info["view_perspective"])
            == (stored_width, height, (300, 300), 1))
    assert back.dtype == np.bool_ and back.shape == (height, stored_width)
    assert np.array_equal(back[:, :width], pixels)
    assert not back[:, width:].any()
    if kind != "bytesio":
        assert not [p for p in tmp_path.iterdir() if p != sink.path], "a save left other files behind"


def test_views_save_as_their_pixels(page):
    # Strided, transposed and Fortran-ordered arrays are saved as they read.
    base = page(120, 200)
    for view in (base[::2, ::3], base.T, np.asfortranarray(base), base[:, 5:]):
        coded = io.BytesIO()
        calscodec.save(coded, view, "cals2")
        coded.seek(0)
        assert np.array_equal(calscodec.load(coded), view)


def test_file_objects_are_read_from_their_position(tmp_path, page):
    pixels = page(40, 64)
    coded = io.BytesIO()
    calscodec.save(coded, pixels, "cals1")
    prefixed = io.BytesIO(b"junk" + coded.getvalue())
    prefixed.seek(4)
    assert np.array_equal(calscodec.load(prefixed), pixels)
    path = tmp_path / "page.cal"
    path.write_bytes(coded.getvalue())
    with open(path, "rb") as f:
        assert calscodec.info(f)["width"] == 64
    with open(tmp_path / "out.cal", "wb") as f:
        calscodec.save(f, pixels, "cals1")
    assert (tmp_path / "out.cal").read_bytes() == coded.getvalue()


def test_samples_match_the_cals_program(sample_files, cals_convert):
    for path in sample_files:
        page = calscodec.load_page(path)
        assert np.array_equal(page.pixels, cals_convert(path)), path
        assert np.array_equal(calscodec.load(path, upright=False), cals_convert(path, "--raw")), path
        assert page.info["dpi"][0] in (200, 300, 400), path


@pytest.mark.parametrize("fmt", ["cals1", "cals2"])
@pytest.mark.parametrize("view_perspective", range(1, 9))
def test_view_perspectives_match_the_cals_program(tmp_path, page, cals_convert, fmt, view_perspective):
    # An asymmetric page, so that every turn and mirror shows.
    stored = page(90, 150, seed=view_perspective)
    path = str(tmp_path / f"vp{view_perspective}.{'cal' if fmt == 'cals1' else 'ct2'}")
    calscodec.save(path, stored, fmt, view_perspective=view_perspective)
    info = calscodec.info(path)
    assert info["view_perspective"] == view_perspective
    assert info["exif_orientation"] == {1: 1, 2: 2, 3: 3, 4: 4, 5: 7, 6: 6, 7: 5, 8: 8}[view_perspective]
    assert np.array_equal(calscodec.load(path, upright=False), stored)
    assert np.array_equal(calscodec.load(path), cals_convert(path))


@pytest.mark.parametrize("view_perspective", range(1, 9))
def test_g4tiled_saves_pages_upright(tmp_path, page, cals_convert, view_perspective):
    # The format records no orientation: the page itself is turned, and a
    # turned width of 90 is widened to 96.
    stored = page(90, 152, seed=view_perspective)
    reference, tiled = str(tmp_path / "page.cal"), str(tmp_path / "page.g4t")
    calscodec.save(reference, stored, "cals1", view_perspective=view_perspective)
    calscodec.save(tiled, stored, "g4tiled", view_perspective=view_perspective)
    expected = cals_convert(reference)
    got = calscodec.load(tiled, upright=False)
    assert calscodec.info(tiled)["view_perspective"] == 1
    assert got.shape == (expected.shape[0], -(-expected.shape[1] // 8) * 8)
    assert np.array_equal(got[:, :expected.shape[1]], expected)
    assert not got[:, expected.shape[1]:].any()


RECORDS = {"srcdocid": "AB-12 rev 3", "figid": "F.7", "doccls": "CONFIDENTIAL", "notes": "x" * 121}


@pytest.mark.parametrize("fmt,rtype", [("cals1", "1"), ("cals2", "2")])
@pytest.mark.parametrize("kind", ["str", "bytesio"])
def test_header_records_round_trip(tmp_path, page, fmt, rtype, kind):
    sink = Sink(kind, tmp_path, ".x")
    target = sink.target()
    calscodec.save(target, page(20, 33), fmt, dpi=240, view_perspective=6, records=RECORDS)
    records = calscodec.info(sink.source(target))["records"]
    assert records == {"srcdocid": "AB-12 rev 3", "dstdocid": "NONE", "txtfilid": "NONE", "figid": "F.7",
                       "srcgph": "NONE", "doccls": "CONFIDENTIAL", "rtype": rtype, "rorient": "270,270",
                       "rpelcnt": "000033,000020", "rdensty": "0240", "notes": "x" * 121}
    assert calscodec.load_page(sink.source(target)).info["records"] == records


def test_sample_records(sample_files):
    for path in sample_files:
        info = calscodec.info(path)
        if info["format_name"] == "g4tiled":
            assert info["records"] is None, path
            continue
        records = info["records"]
        assert records["rtype"] == {"cals1": "1", "cals2": "2"}[info["format_name"]], path
        assert records["rpelcnt"] == f"{info['width']:06},{info['height']:06}", path
        assert int(records["rdensty"]) == info["dpi"][0], path


def _save(array=None, dst=None, **kw):
    return lambda tmp: calscodec.save(io.BytesIO() if dst is None else dst,
                                      np.ones((8, 8), bool) if array is None else array, **kw)


def _truncated(tmp):
    coded = io.BytesIO()
    calscodec.save(coded, np.ones((200, 300), bool), "cals1")
    return calscodec.load(io.BytesIO(coded.getvalue()[:2100]))


def _not_cals(tmp):
    (tmp / "note.cal").write_bytes(b"this is not a raster file at all" * 100)
    return calscodec.load(tmp / "note.cal")


ERRORS = [
    # (what, call, exception, words of the message, host status)
    ("uint8 array", _save(np.ones((8, 8), np.uint8)), TypeError, "dtype bool", None),
    ("list", _save([[True]]), TypeError, "numpy.ndarray", None),
    ("3-D array", _save(np.ones((2, 8, 8), bool)), ValueError, "2-D", None),
    ("1-D array", _save(np.ones(8, bool)), ValueError, "2-D", None),
    ("no rows", _save(np.ones((0, 8), bool)), ValueError, "empty", None),
    ("no columns", _save(np.ones((8, 0), bool)), ValueError, "empty", None),
    ("unknown format", _save(format="tiff"), ValueError, "unknown format", None),
    ("format not a str", _save(format=50), TypeError, "format", None),
    ("dpi 0", _save(dpi=0), ValueError, "dpi", None),
    ("dpi past 16 bits", _save(dpi=65536), ValueError, "dpi", None),
    ("dpi float", _save(dpi=300.0), TypeError, "dpi", None),
    ("dpi bool", _save(dpi=True), TypeError, "dpi", None),
    ("view perspective 0", _save(view_perspective=0), ValueError, "view_perspective", None),
    ("view perspective 9", _save(view_perspective=9), ValueError, "view_perspective", None),
    ("target without write", _save(dst=object()), TypeError, "writable", None),
    ("width past CALS", _save(np.ones((1, 100000), bool)), calscodec.Error, "", -17),
    # A strided view: 2**31 columns of one row cost no memory.
    ("width past any bitmap", _save(np.lib.stride_tricks.as_strided(np.ones(1, bool), (1, 2**31), (0, 0))),
     ValueError, "larger than any bitmap", None),
    ("source an int", lambda tmp: calscodec.load(3), TypeError, "path or a binary file", None),
    ("text-mode source", lambda tmp: calscodec.info(io.StringIO("srcdocid: x")), TypeError, "binary", None),
    ("missing file", lambda tmp: calscodec.load(tmp / "missing.cal"), calscodec.Error, "missing.cal", -10),
    ("not a raster", _not_cals, calscodec.Error, "note.cal", -9),
    ("empty bytes", lambda tmp: calscodec.info(io.BytesIO()), calscodec.Error, "", -9),
    ("truncated data", _truncated, calscodec.Error, "", None),
    ("record not settable", _save(records={"rtype": "1"}), ValueError, "not a settable header record", None),
    ("record not ASCII", _save(records={"notes": "caf\u00e9"}), ValueError, "printable 7-bit ASCII", None),
    ("record too long", _save(records={"notes": "x" * 122}), ValueError, "the record holds 121", None),
    ("record with leading colon", _save(records={"figid": ":7"}), ValueError, "may not begin", None),
    ("record value not a str", _save(records={"figid": 7}), TypeError, "str values", None),
    ("records not a mapping", _save(records=[("figid", "7")]), TypeError, "mapping", None),
    ("records in g4tiled", _save(format="g4tiled", records={"figid": "7"}), ValueError, "no text header", None),
    ("folder as target", lambda tmp: calscodec.save(tmp, np.ones((8, 8), bool)), calscodec.Error, "", -14),
]


@pytest.mark.parametrize("what,call,exception,words,status", ERRORS, ids=[e[0] for e in ERRORS])
def test_errors(tmp_path, what, call, exception, words, status):
    with pytest.raises(exception) as caught:
        call(tmp_path)
    assert words in str(caught.value)
    if exception is calscodec.Error:
        error = caught.value
        assert isinstance(error, OSError)
        assert isinstance(error.status, int) and error.status < 0
        if status is not None:
            assert error.status == status
        assert error.message == _native.status_message(error.status)
        assert f"(status {error.status})" in str(error)
        again = pickle.loads(pickle.dumps(error))
        assert (type(again), again.status, str(again)) == (calscodec.Error, error.status, str(error))


# Files of no supported format, as `cals info` calls them: one too short
# for any header (a spreadsheet or calendar .cal) is no CALS or G4 raster
# file, as a longer file of text is; a header cut short is truncated.
FOREIGN = [
    # (what, bytes, status, what `cals info` says after "FILE: ")
    ("empty", b"", -9, "not a CALS or G4 raster file"),
    ("calendar line", b"BEGIN:VCALENDAR\r\n", -9, "not a CALS or G4 raster file"),
    ("40 bytes", b"x" * 40, -9, "not a CALS or G4 raster file"),
    ("spreadsheet", b"date,amount\n2026-12-01,17.50\n2026-12-02,4.25\n2026-12-03,99.00\n", -9,
     "not a CALS or G4 raster file"),
    ("header cut short", b"srcdocid: NONE" + b" " * 100, -7, "read failed or file truncated (status -7)"),
    ("text", b"this is not a raster file at all" * 100, -9, "not a recognised file of this format (status -9)"),
]


@pytest.mark.parametrize("what,data,status,cals_says", FOREIGN, ids=[f[0] for f in FOREIGN])
def test_foreign_files_fail_as_cals_info_says(tmp_path, what, data, status, cals_says):
    path = tmp_path / "foreign.cal"
    path.write_bytes(data)
    said = subprocess.run([os.environ["CALS_PROGRAM"], "info", str(path)], capture_output=True, text=True,
                          timeout=60)
    assert (said.returncode, said.stderr) == (1, f"{path}: {cals_says}\n")
    for request in (lambda: calscodec.info(path), lambda: calscodec.load(path),
                    lambda: calscodec.load_page(io.BytesIO(data))):
        with pytest.raises(calscodec.Error) as caught:
            request()
        assert (caught.value.status, caught.value.message) == (status, _native.status_message(status))


def test_threads_load_and_save_at_once(sample_files, page):
    expected = {p: calscodec.load(p) for p in sample_files}
    pages = [page(300 + n, 700, seed=n) for n in range(8)]

    def work(n):
        path = sample_files[n % len(sample_files)]
        coded = io.BytesIO()
        calscodec.save(coded, pages[n % 8], ("cals1", "cals2", "g4tiled")[n % 3])
        coded.seek(0)
        back = calscodec.load(coded)
        return (np.array_equal(calscodec.load(path), expected[path])
                and np.array_equal(back[:, :700], pages[n % 8]))

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        assert all(pool.map(work, range(32)))


def test_codec_comes_from_the_package_folder():
    # The real run-time path: the host layer found the module beside the
    # kernel library shipped in the package, and the fax coder beside it.
    package = pathlib.Path(calscodec.__file__).resolve().parent
    module = pathlib.Path(_native.module_path())
    assert module == package / "liborbimatix-codec-cals.so"
    assert (package / "liborbimatix-codec-fax.so").is_file()
    maps = pathlib.Path("/proc/self/maps").read_text()
    assert str(package / "liborbimatix-kernel.so.1") in maps
    assert str(package / "liborbimatix-codec-fax.so") in maps


MISSING_PROBE = """
import sys, calscodec
for call in (calscodec.info, calscodec.load):
    try:
        call(sys.argv[1])
        print(call.__name__, "ok")
    except calscodec.Error as e:
        print(call.__name__, e.status, e.message.splitlines()[0])
"""


@pytest.mark.parametrize("removed,expected", [
    # Without the codec module nothing works, and the error lists the attempts.
    ("liborbimatix-codec-cals.so", ["info None the CALS codec module was not found; looked for:",
                                    "load None the CALS codec module was not found; looked for:"]),
    # Without the fax coder a file identifies but does not decode.
    ("liborbimatix-codec-fax.so", ["info ok", "load -357 " + _native.status_message(-357)]),
])
def test_a_package_without_its_modules_says_so(tmp_path, sample_files, removed, expected):
    package = pathlib.Path(calscodec.__file__).resolve().parent
    copy = tmp_path / "calscodec"
    shutil.copytree(package, copy, ignore=shutil.ignore_patterns(removed, "__pycache__"))
    env = child_env(PYTHONPATH=str(tmp_path))
    out = subprocess.run([sys.executable, "-c", MISSING_PROBE, sample_files[0]], env=env, capture_output=True,
                         text=True, timeout=60, check=True).stdout.splitlines()
    assert out == expected


class StridedReader:
    """A binary file object whose read() gives a memoryview that is not contiguous."""

    def __init__(self, data):
        self.data = data

    def read(self):
        doubled = bytearray(len(self.data) * 2)
        doubled[::2] = self.data
        return memoryview(doubled)[::2]


def test_memoryview_with_strides_is_read_as_its_elements(page):
    pixels = page(7, 16, seed=3)
    target = io.BytesIO()
    calscodec.save(target, pixels, "cals1", dpi=300, view_perspective=1)
    assert np.array_equal(calscodec.load(StridedReader(target.getvalue())), pixels)
