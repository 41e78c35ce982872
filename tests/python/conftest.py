# SPDX-License-Identifier: MIT
"""Shared fixtures of the Python tests: the samples, the cals program as the reference, PBM reading, test pages."""

import gzip
import os
import subprocess

import numpy as np
import pytest


def _required_path(variable):
    value = os.environ.get(variable)
    if not value or not os.path.exists(value):
        raise RuntimeError(f"{variable} must name an existing path (ctest sets it); got {value!r}")
    return value


@pytest.fixture(scope="session")
def samples():
    return _required_path("CALS_SAMPLES")


@pytest.fixture(scope="session")
def sample_files(samples):
    names = sorted(n for n in os.listdir(samples) if n.endswith((".cal", ".ct2", ".g4t")))
    assert len(names) >= 5, names
    return [os.path.join(samples, n) for n in names]


def child_env(**variables):
    """An environment for a child interpreter: PATH, the sanitizer settings a
    sanitizer build preloads (none otherwise), and the given variables."""
    kept = ("PATH", "LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")
    return {**{k: os.environ[k] for k in kept if k in os.environ}, "PYTHONDONTWRITEBYTECODE": "1", **variables}


def read_pbm(path):
    """A P4 file (optionally gzip'd) as a bool array, True = black."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P4", fields
    width, height = int(fields[1]), int(fields[2])
    rows = np.frombuffer(data, np.uint8, count=height * ((width + 7) // 8), offset=pos + 1)
    return np.unpackbits(rows.reshape(height, -1), axis=1, count=width).view(np.bool_)


@pytest.fixture(scope="session")
def cals_convert(tmp_path_factory):
    """Runs `cals convert SRC out.pbm [args]` and returns the PBM's pixels."""
    program = _required_path("CALS_PROGRAM")
    out_dir = tmp_path_factory.mktemp("cals-convert")

    def convert(src, *args):
        out = str(out_dir / (os.path.basename(src) + ".pbm"))
        subprocess.run([program, "convert", *args, src, out], check=True, capture_output=True, timeout=60)
        return read_pbm(out)

    return convert


def make_page(height, width, seed=0):
    """A page with structure the coder must keep: random specks, a solid bar, lines and a corner mark."""
    rng = np.random.default_rng(seed)
    page = rng.random((height, width)) < 0.08
    page[height // 3: height // 3 + 5, :] = True
    page[:, width // 2] = True
    page[:3, :4] = True
    page[-1, -1] = True
    return page


@pytest.fixture
def page():
    return make_page
