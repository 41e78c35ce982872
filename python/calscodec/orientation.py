# SPDX-License-Identifier: MIT
"""ViewPerspective (how a file's lines are stored) as EXIF Orientation, and turning stored lines upright."""

import numpy as np

from . import _native

# ViewPerspective 1..8 -> EXIF/TIFF Orientation, the table of the README (the host's own).
EXIF_FROM_VIEW_PERSPECTIVE = dict(enumerate(_native.TIFF_ORIENTATION_OF_VIEW, start=1))
VIEW_PERSPECTIVE_FROM_EXIF = {e: v for v, e in EXIF_FROM_VIEW_PERSPECTIVE.items()}

# EXIF Orientation -> the numpy view that makes stored rows upright; the
# same turns as PIL.ImageOps.exif_transpose makes.
_UPRIGHT = {
    1: lambda a: a,
    2: lambda a: a[:, ::-1],
    3: lambda a: a[::-1, ::-1],
    4: lambda a: a[::-1, :],
    5: lambda a: a.T,
    6: lambda a: np.rot90(a, -1),
    7: lambda a: a[::-1, ::-1].T,
    8: lambda a: np.rot90(a, 1),
}


def exif_orientation(view_perspective):
    """The EXIF Orientation that describes stored lines of this ViewPerspective."""
    return EXIF_FROM_VIEW_PERSPECTIVE[view_perspective]


def upright(stored, view_perspective):
    """A new C-contiguous array of the stored lines turned upright."""
    return np.ascontiguousarray(_UPRIGHT[exif_orientation(view_perspective)](stored))
