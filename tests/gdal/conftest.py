# GDAL driver test fixtures: the plugin loaded from the build, cals as pixel oracle, files made from the samples.
# SPDX-License-Identifier: MIT
import os
import pathlib
import subprocess

import numpy as np
import pytest
from osgeo import gdal
from PIL import Image

DRIVER = "CALSG4"
SAMPLES = pathlib.Path(os.environ["CALS_SAMPLES_DIR"])
CALS = os.environ["CALS_PROGRAM"]

gdal.UseExceptions()
# Pillow's guard against huge images would refuse the 120-Mpixel drawing.
Image.MAX_IMAGE_PIXELS = None

# name, host format option, width, height, dpi
SAMPLE_FILES = [
    ("text200.cal", "TYPE1", 1728, 2200, 200),
    ("text300-tiled.ct2", "TYPE2", 2592, 3300, 300),
    ("text200-binary.g4t", "G4TILED", 1728, 2200, 200),
]


def pytest_configure(config):
    # The plugin must be the one under test, loaded from GDAL_DRIVER_PATH.
    if gdal.GetDriverByName(DRIVER) is None:
        raise pytest.UsageError(
            f"GDAL did not load {DRIVER} from GDAL_DRIVER_PATH={os.environ.get('GDAL_DRIVER_PATH')}")


def run(*args, env=None, check=True):
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True, env=env)
    if check and result.returncode != 0:
        raise AssertionError(f"{args} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result


def black_of_image(path):
    """Black pixels of an image file, read by Pillow (independent of GDAL)."""
    with Image.open(path) as image:
        return np.asarray(image.convert("L")) < 128


def reference_black(source, tmp_path):
    """The stored lines of a file as `cals convert --raw` gives them."""
    out = tmp_path / (pathlib.Path(source).name + ".raw.png")
    run(CALS, "convert", "--raw", source, out)
    return black_of_image(out)


def open_ours(path):
    return gdal.OpenEx(str(path), gdal.OF_RASTER, allowed_drivers=[DRIVER])


def black_of_dataset(dataset):
    band = dataset.GetRasterBand(1)
    values = band.ReadAsArray()
    table = band.GetColorTable()
    if table is None:
        return values == 0
    dark = np.array([sum(table.GetColorEntry(i)[:3]) < 384 for i in range(table.GetCount())])
    return dark[values]


def write_file(path, data):
    path.write_bytes(bytes(data))
    return path


def with_record(header_bytes, record, text):
    """A copy of CALS bytes with record `record` (1-based) replaced by `text`, padded to 128 bytes."""
    data = bytearray(header_bytes)
    start = (record - 1) * 128
    data[start:start + 128] = text.encode("latin-1").ljust(128, b" ")
    return bytes(data)


@pytest.fixture
def samples():
    return SAMPLES
