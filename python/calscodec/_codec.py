# SPDX-License-Identifier: MIT
"""info, load and save over the codec module, and the Error they raise."""

import collections.abc
import numbers
from typing import NamedTuple

import numpy as np

from . import _files, _formats, _native
from .orientation import exif_orientation, upright as _upright

# The binary G4 header holds the resolution in 16 bits; CALS headers state
# the nearest of 200, 240, 300, 400, 600 and 1200.
DPI_RANGE = range(1, 65536)
# The host's bitmaps state width and height as 32-bit signed numbers.
_LARGEST_SIDE = 2**31 - 1


class Error(OSError):
    """A status the codec or the host answered a request with.

    `status` is the host's status number (None when the codec module itself
    was not found), `message` the host's text for it, `filename` the path
    when the request named one.
    """

    def __init__(self, status, message, filename=None):
        if filename is None:
            super().__init__(status, message)
        else:
            super().__init__(status, message, filename)
        self.status = status
        self.message = message

    def __str__(self):
        text = self.message if self.status is None else f"{self.message} (status {self.status})"
        return text if self.filename is None else f"{self.filename}: {text}"


class Page(NamedTuple):
    pixels: np.ndarray  # bool, True = black
    info: dict          # as info() reports it


def call_native(function, path, *args):
    """Runs a request of the extension; its Error names the path, when there is one."""
    try:
        return function(path, *args)
    except Error as e:
        if path is None or e.filename is not None:
            raise
        raise Error(e.status, e.message, path) from None


def _report(native_info):
    fmt = _formats.BY_HOST_ID.get(native_info["format"])
    vp = native_info["view_perspective"]
    return {
        "format": native_info["format"],
        "format_name": fmt.name if fmt else None,
        "title": fmt.title if fmt else None,
        "compression": native_info["compression"],
        "width": native_info["width"],
        "height": native_info["height"],
        "dpi": (native_info["x_resolution"], native_info["y_resolution"]),
        "view_perspective": vp,
        "exif_orientation": exif_orientation(vp) if vp in range(1, 9) else None,
        "records": None if native_info["records"] is None else dict(native_info["records"]),
    }


def info(src):
    """The identify report of a CALS or binary-header G4 file; no pixel is decoded.

    Keys: format (host id 50, 130 or 129), format_name ("cals1", "cals2",
    "g4tiled"), title, compression, width and height (of the stored lines),
    dpi (x, y), view_perspective (1..8), exif_orientation, and records: the
    text header's records 1 to 11 as {key: value} (the text after the key,
    Latin-1, trailing blanks trimmed; a repeated key gives its last value),
    or None for a file without a text header.
    """
    path, data = _files.read_source(src)
    return _report(call_native(_native.identify, path, data))


def load_page(src, upright=True):
    """The page's pixels (bool, height x width, True = black) and its info().

    upright=True turns the stored lines by their ViewPerspective (a page
    stored sideways comes out with width and height exchanged);
    upright=False gives the stored lines as they are.
    """
    path, data = _files.read_source(src)
    rows, native_info = call_native(_native.load, path, data)
    stored = np.unpackbits(np.asarray(rows), axis=1, count=rows.width).view(np.bool_)
    del rows
    report = _report(native_info)
    pixels = _upright(stored, report["view_perspective"]) if upright else stored
    return Page(pixels, report)


def load(src, upright=True):
    """The page's pixels only: load_page(src, upright).pixels."""
    return load_page(src, upright).pixels


def _whole_number(name, value, allowed):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if value not in allowed:
        raise ValueError(f"{name} must lie in {allowed.start}..{allowed.stop - 1}, not {value}")
    return int(value)


def save(dst, array, format="cals1", dpi=200, view_perspective=1, records=None):
    """Saves a bool array (True = black) as its stored lines in ViewPerspective `view_perspective`.

    format is "cals1", "cals2" or "g4tiled". The binary-header G4 raster
    records no orientation and states whole bytes of width: as the cals
    tool does, a page of another ViewPerspective is turned upright and
    saved as 1, and a width that is no multiple of 8 is widened with white
    columns. It has no text header, so it takes no records. records: {key: value} for any of srcdocid, dstdocid,
    txtfilid, figid, srcgph, doccls and notes (printable ASCII, fitting the
    128-byte record); the others hold the codec's NONE (UNCLASS for doccls).
    `dst` is a path or a writable binary file object.
    """
    fmt = _formats.by_name(format)
    if records is None:
        records = {}
    if not isinstance(records, collections.abc.Mapping):
        raise TypeError(f"records must be a mapping of key to value, not {type(records).__name__}")
    if records and fmt.name == "g4tiled":
        raise ValueError("the binary-header G4 raster has no text header to hold records")
    dpi = _whole_number("dpi", dpi, DPI_RANGE)
    view_perspective = _whole_number("view_perspective", view_perspective, range(1, 9))
    path = _files.check_target(dst)
    if not isinstance(array, np.ndarray):
        raise TypeError(f"array must be a numpy.ndarray, not {type(array).__name__}")
    if array.dtype != np.bool_:
        raise TypeError(f"array must be of dtype bool (True = black), not {array.dtype}; use array != 0")
    if array.ndim != 2:
        raise ValueError(f"array must be 2-D (height x width), not {array.ndim}-D")
    if array.size == 0:
        raise ValueError(f"array is empty ({array.shape[0]} x {array.shape[1]})")
    if max(array.shape) > _LARGEST_SIDE:
        raise ValueError(f"array of {array.shape[0]} x {array.shape[1]} is larger than any bitmap "
                         f"({_LARGEST_SIDE} pixels a side)")
    if fmt.name == "g4tiled" and view_perspective != 1:
        array, view_perspective = _upright(array, view_perspective), 1
    rows = np.packbits(array, axis=1)
    data = call_native(_native.save, path, rows, array.shape[1], dpi, view_perspective, fmt.host_id, dict(records))
    if path is None:
        dst.write(data)
