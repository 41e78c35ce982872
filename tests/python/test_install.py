# SPDX-License-Identifier: MIT
"""The installed package: calscodec installed below the prefix loads the installed kernel and modules."""

import os
import subprocess
import sys

import numpy as np

import calscodec
from conftest import child_env

PROBE = """
import sys, numpy as np, calscodec, calscodec.pillow
from calscodec import _native
pixels = calscodec.load(sys.argv[1])
np.save(sys.argv[2], pixels)
print(calscodec.__file__)
print(_native.module_path())
"""


def test_installed_package_loads_with_the_installed_modules(tmp_path, samples):
    build = os.environ.get("CALS_BUILD_DIR")
    assert build and os.path.isdir(build), "CALS_BUILD_DIR must name the build tree (ctest sets it)"
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True, capture_output=True,
                   timeout=120)
    packages = list(prefix.glob("**/calscodec/__init__.py"))
    assert len(packages) == 1, packages
    package = packages[0].parent
    # The modules are not copied into the installed package: they lie beside
    # the installed kernel library, which the extension's RUNPATH reaches.
    assert not list(package.glob("liborbimatix-*"))
    sample = os.path.join(samples, "text300-tiled.ct2")
    env = child_env(PYTHONPATH=str(package.parent))
    out = subprocess.run([sys.executable, "-c", PROBE, sample, str(tmp_path / "pixels.npy")], env=env,
                         check=True, capture_output=True, text=True, timeout=60).stdout.split("\n")
    assert out[0] == str(package / "__init__.py")
    assert out[1].startswith(str(prefix)) and out[1].endswith("/liborbimatix-codec-cals.so")
    assert np.array_equal(np.load(tmp_path / "pixels.npy"), calscodec.load(sample))
