# SPDX-License-Identifier: MIT
"""Sources and targets: a path (str or os.PathLike) or a binary file object, never a temporary file."""

import os


def is_path(obj):
    return isinstance(obj, (str, os.PathLike))


def path_of(obj):
    return os.fsdecode(os.fspath(obj))


def read_source(src):
    """(path, None) for a path; (None, bytes) read from a file object's current position."""
    if is_path(src):
        return path_of(src), None
    read = getattr(src, "read", None)
    if read is None:
        raise TypeError(f"expected a path or a binary file object, not {type(src).__name__}")
    data = read()
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError("the file object must be opened in binary mode")
    return None, data


def check_target(dst):
    """The path of a path target, or None for a writable binary file object."""
    if is_path(dst):
        return path_of(dst)
    if not callable(getattr(dst, "write", None)):
        raise TypeError(f"expected a path or a writable binary file object, not {type(dst).__name__}")
    return None
