# SPDX-License-Identifier: MIT
"""Pillow plugin: open and save CALS Type 1 and 2 and the binary-header G4 raster (import calscodec.pillow).

Opened images are mode "1" holding the stored lines, with info["dpi"] and
the orientation as EXIF Orientation (info["exif"]), as Pillow gives TIFFs:
PIL.ImageOps.exif_transpose() turns them upright. A text header's records
are in info under their keys ("srcdocid", ..., "notes").

Saving takes mode "1" only; any other mode is refused with an OSError, as
Pillow's XBM writer refuses it (convert("1") first). The image is written
in the ViewPerspective that view_perspective= gives, else the one the EXIF
Orientation of exif= stands for (so that im.save(..., exif=im.getexif())
keeps an opened page's orientation), else 1. Save options: dpi=(x, y) or a number (x is used),
view_perspective=, exif=, records={key: value} as calscodec.save takes them.
"""

import io

import numpy as np
from PIL import Image, ImageFile

from . import _codec, _files, _formats, _native
from .orientation import VIEW_PERSPECTIVE_FROM_EXIF

# One open plugin for all three formats (the codec's identify tells them
# apart); each format saves under its own name.
OPEN_ID = "CALS"
SAVE_IDS = {"cals1": "CALS", "cals2": "CALS2", "g4tiled": "G4TILED"}
_ORIENTATION_TAG = 0x0112
_HEADER_DELIMITERS = b" ,:;\t\n"
_BINARY_SIGNATURES = (b"\x80\x00\x00\x00", b"\x01\x00\x00\x00")
_DOCUMENT_PROFILE = 0xA0


def _accept(prefix):
    """A quick look at the first bytes; the codec's identify decides in _open."""
    if prefix[:1] == bytes([_DOCUMENT_PROFILE]) or prefix[:4] in _BINARY_SIGNATURES:
        return True
    text = prefix.lstrip(_HEADER_DELIMITERS)
    end = next((n for n, c in enumerate(text) if c in _HEADER_DELIMITERS), len(text))
    return end < len(text) and text[:end].decode("latin-1").lower() in _native.header_keys


class CalsImageFile(ImageFile.ImageFile):
    format = OPEN_ID
    format_description = "CALS raster or binary-header G4 raster"

    def _open(self):
        # The file is read once: identify now, decode on load from the same bytes.
        self.fp.seek(0)
        data = self.fp.read()
        try:
            report = _codec.info(io.BytesIO(data))
        except _codec.Error as e:
            raise SyntaxError(f"not a CALS or binary-header G4 raster file: {e}") from None
        fmt = _formats.BY_HOST_ID[report["format"]]
        self.format = SAVE_IDS[fmt.name]
        self.format_description = fmt.title
        self.mode = "1"
        self._size = (report["width"], report["height"])
        self.info["dpi"] = report["dpi"]
        exif = Image.Exif()
        exif[_ORIENTATION_TAG] = report["exif_orientation"]
        self.info["exif"] = exif.tobytes()
        # The text header's records, as Pillow gives PNG text: one key each.
        self.info.update(report["records"] or {})
        self.tile = [(OPEN_ID, (0, 0) + self.size, 0, (data,))]


class CalsDecoder(ImageFile.PyDecoder):
    """Decodes the whole file at once through the codec module, from the bytes _open read."""

    _pulls_fd = True  # so that Pillow reads nothing more from the file

    def decode(self, buffer):
        rows, _ = _codec.call_native(_native.load, None, self.args[0])
        # 1-bit rows, 1 = black, padded to whole 32-bit words; the raw
        # decoder takes bytes only.
        stride = memoryview(rows).strides[0]
        self.set_as_raw(bytes(memoryview(rows)), ("1;I", stride))
        return -1, 0


def _view_perspective_of_exif(exif):
    """The ViewPerspective an exif= save option's Orientation stands for (1 without one)."""
    if exif is None:
        return 1
    if isinstance(exif, (bytes, bytearray)):
        parsed = Image.Exif()
        parsed.load(bytes(exif))
        exif = parsed
    orientation = exif.get(_ORIENTATION_TAG, 1)
    if orientation not in VIEW_PERSPECTIVE_FROM_EXIF:
        raise ValueError(f"EXIF Orientation {orientation} is none of 1 to 8")
    return VIEW_PERSPECTIVE_FROM_EXIF[orientation]


def _saver(format_name):
    def save(im, fp, filename):
        if im.mode != "1":
            raise OSError(f"cannot write mode {im.mode} as {SAVE_IDS[format_name]}; convert the image to mode 1 first")
        dpi = im.encoderinfo.get("dpi", 200)
        if isinstance(dpi, (tuple, list)):
            dpi = dpi[0]
        if isinstance(dpi, float):  # Pillow gives TIFF resolutions as floats (299.9999...)
            dpi = round(dpi)
        view_perspective = im.encoderinfo.get("view_perspective")
        if view_perspective is None:
            view_perspective = _view_perspective_of_exif(im.encoderinfo.get("exif"))
        width, height = im.size
        packed = np.frombuffer(im.tobytes("raw", "1;I"), dtype=np.uint8).reshape(height, (width + 7) // 8)
        pixels = np.unpackbits(packed, axis=1, count=width).view(np.bool_)
        _codec.save(fp, pixels, format_name, dpi=dpi, view_perspective=view_perspective,
                    records=im.encoderinfo.get("records"))

    return save


Image.register_open(OPEN_ID, CalsImageFile, _accept)
Image.register_decoder(OPEN_ID, CalsDecoder)
for _fmt in _formats.FORMATS:
    Image.register_save(SAVE_IDS[_fmt.name], _saver(_fmt.name))
    Image.register_extensions(SAVE_IDS[_fmt.name], list(_fmt.extensions))
