# The installed tree: the plugin in <libdir>/gdalplugins finds the kernel library and codec modules on its own.
# SPDX-License-Identifier: MIT
import json
import os
import pathlib
import subprocess

import numpy as np

from conftest import DRIVER, black_of_image, reference_black, run


def test_installed_plugin_reads_and_writes_with_the_installed_codec(tmp_path, samples):
    prefix = tmp_path / "prefix"
    run("cmake", "--install", os.environ["CALS_BUILD_DIR"], "--prefix", prefix)
    plugins = list(prefix.glob("lib*/**/gdalplugins/gdal_CALSG4.so"))
    assert len(plugins) == 1, list(prefix.rglob("*CALSG4*"))
    plugin = plugins[0]
    # Nothing of the build tree: the kernel library one level up, and beside it the modules.
    runpath = subprocess.run(["readelf", "-d", plugin], capture_output=True, text=True, check=True).stdout
    assert "[$ORIGIN/..]" in runpath, runpath
    assert (plugin.parent.parent / "liborbimatix-codec-cals.so").exists()
    env = dict(os.environ, GDAL_DRIVER_PATH=str(plugin.parent))
    info = json.loads(run("gdalinfo", "-json", samples / "text300-tiled.ct2", env=env).stdout)
    assert info["driverShortName"] == DRIVER
    out = tmp_path / "page.png"
    run("gdal_translate", "-q", "-of", "PNG", samples / "text300-tiled.ct2", out, env=env)
    assert np.array_equal(black_of_image(out), reference_black(samples / "text300-tiled.ct2", tmp_path))
    copy = tmp_path / "page.g4t"
    run("gdal_translate", "-q", "-of", DRIVER, out, copy, env=env)
    assert np.array_equal(reference_black(copy, tmp_path), black_of_image(out))
