# SPDX-License-Identifier: MIT
"""The three file formats by name, host format id and the file extensions they go by."""

from typing import NamedTuple

from . import _native


class FileFormat(NamedTuple):
    name: str          # the name save() and batch.convert() take
    host_id: int       # the host's format id, as info()["format"] reports it
    title: str
    extensions: tuple  # the first is the one batch.convert() writes


FORMATS = (
    FileFormat("cals1", _native.CALS_TYPE1, "CALS raster Type 1", (".cal", ".cals", ".ct1")),
    FileFormat("cals2", _native.CALS_TYPE2, "CALS raster Type 2 (tiled)", (".ct2",)),
    FileFormat("g4tiled", _native.BINARY_G4, "binary-header G4 raster", (".g4t",)),
)

BY_NAME = {f.name: f for f in FORMATS}
BY_HOST_ID = {f.host_id: f for f in FORMATS}


def by_name(name):
    """The format called `name`; TypeError or ValueError for anything else."""
    if not isinstance(name, str):
        raise TypeError(f"format must be a str, not {type(name).__name__}")
    try:
        return BY_NAME[name]
    except KeyError:
        raise ValueError(f"unknown format {name!r}; use one of {', '.join(BY_NAME)}") from None
