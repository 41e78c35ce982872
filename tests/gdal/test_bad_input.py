# Damaged and foreign files: each a GDAL error and no dataset (or no pixels), never a crash, also in gdal_translate.
# SPDX-License-Identifier: MIT
import os
import pathlib
import random
import shutil

import pytest
from osgeo import gdal

from conftest import DRIVER, SAMPLES, open_ours, run, with_record

TYPE1 = (SAMPLES / "text200.cal").read_bytes()
TYPE2 = (SAMPLES / "text300-tiled.ct2").read_bytes()
BINARY = (SAMPLES / "text200-binary.g4t").read_bytes()


def overwrite(data, offset, fill, length=None):
    data = bytearray(data)
    end = len(data) if length is None else offset + length
    data[offset:end] = bytes([fill]) * (end - offset)
    return bytes(data)


# name, bytes, where it fails ("open": no dataset; "read": the first pixel
# read), and the words of the error.
NOT_RECOGNISED = "not recognized as a supported file format"
DECODE = "could not be decoded"
BAD_FILES = [
    ("empty", b"", "open", "not recognized|empty"),
    ("40 bytes of a Type 1 header", TYPE1[:40], "open", NOT_RECOGNISED),
    ("Type 1 header cut at 1000 bytes", TYPE1[:1000], "open", NOT_RECOGNISED),
    ("rtype 3", with_record(TYPE1, 7, "rtype: 3"), "open", NOT_RECOGNISED),
    ("unknown key in record 4", with_record(TYPE1, 4, "foo: NONE"), "open", NOT_RECOGNISED),
    ("size 0 x 0", with_record(TYPE1, 9, "rpelcnt: 000000,000000"), "open", "states an image of 0 x 0"),
    ("size not a number", with_record(TYPE1, 9, "rpelcnt: 0017x8,002200"), "open", "states an image of -1 x 2200"),
    ("Type 1 data cut short", TYPE1[:2048 + 200], "read", DECODE),
    ("Type 1 data all zeros", overwrite(TYPE1, 2048, 0x00), "read", DECODE),
    ("Type 1 header only", TYPE1[:2048], "read", DECODE),
    ("Type 2 cut inside the profile", TYPE2[:2048 + 100], "read", DECODE),
    ("Type 2 cut halfway", TYPE2[:len(TYPE2) // 2], "read", DECODE),
    ("bare Type 2 cut at 20 bytes", TYPE2[2048:2048 + 20], "open", NOT_RECOGNISED),
    ("binary G4 cut inside the directory", BINARY[:200], "read", DECODE),
    ("binary G4 tiles all zeros", overwrite(BINARY, 1024, 0x00), "read", DECODE),
    ("binary G4 width 0", overwrite(BINARY, 6, 0, 2), "open", NOT_RECOGNISED),
    ("random bytes", random.Random(16).randbytes(4096), "open", NOT_RECOGNISED),
]


@pytest.mark.parametrize("name,data,stage,message", BAD_FILES, ids=[b[0] for b in BAD_FILES])
def test_bad_file_gives_an_error_in_process(tmp_path, name, data, stage, message):
    path = tmp_path / "bad.cal"
    path.write_bytes(data)
    if stage == "open":
        with pytest.raises(RuntimeError, match=message):
            open_ours(path)
        return
    dataset = open_ours(path)
    with pytest.raises(RuntimeError, match=message):
        dataset.GetRasterBand(1).ReadAsArray()
    # A failed decode is not retried, and every later read says why.
    with pytest.raises(RuntimeError, match=message):
        dataset.GetRasterBand(1).ReadAsArray(0, 0, 8, 8)


@pytest.mark.parametrize("name,data,stage,message", BAD_FILES, ids=[b[0] for b in BAD_FILES])
def test_bad_file_fails_gdal_translate_cleanly(tmp_path, name, data, stage, message):
    path = tmp_path / "bad.cal"
    path.write_bytes(data)
    result = run("gdal_translate", "-q", "-if", DRIVER, "-of", "PNG", path, tmp_path / "out.png", check=False)
    assert result.returncode == 1, (result.returncode, result.stderr)
    assert "ERROR" in result.stderr


def test_without_the_codec_module_the_driver_says_so(tmp_path, samples):
    # The plugin and the kernel library alone, laid out as built: the
    # kernel's folder, where the codec modules are looked for, has none.
    built = pathlib.Path(os.environ["GDAL_DRIVER_PATH"])
    alone = tmp_path / "lib"
    plugins = alone / "gdalplugins"
    plugins.mkdir(parents=True)
    shutil.copy2(built / "gdal_CALSG4.so", plugins / "gdal_CALSG4.so")
    for kernel in built.parent.glob("liborbimatix-kernel.so*"):
        shutil.copy2(kernel, alone / kernel.name, follow_symlinks=False)
    env = dict(os.environ, GDAL_DRIVER_PATH=str(plugins))
    result = run("gdalinfo", "-if", DRIVER, samples / "text300-tiled.ct2", env=env, check=False)
    assert result.returncode != 0
    assert "CALS codec module was not found" in result.stderr
    assert str(alone / "liborbimatix-codec-cals.so") in result.stderr
