# SPDX-License-Identifier: MIT
"""The CALS raster codec for Python: CALS Type 1 and 2 and the binary-header G4 raster as numpy arrays.

The codec is the toolkit's run-time module, loaded through the host layer
from this package's folder; it decodes and encodes through the fax coder
module that lies beside it.
"""

from ._codec import Error, Page, info, load, load_page, save
from ._formats import FORMATS

__all__ = ["Error", "FORMATS", "Page", "info", "load", "load_page", "save"]
