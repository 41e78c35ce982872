# SPDX-License-Identifier: MIT
"""The Pillow plugin: open by extension and by content, orientation through EXIF, save, refusals, the bomb guard."""

import io
import shutil
import warnings

import numpy as np
import pytest
from PIL import Image, ImageOps, UnidentifiedImageError

import calscodec
import calscodec.pillow  # noqa: F401  (registers the plugin)

SAVE_FORMATS = [(".cal", "CALS", "cals1"), (".ct2", "CALS2", "cals2"), (".g4t", "G4TILED", "g4tiled")]


def black(im):
    """Pillow's mode "1" as True = black."""
    return ~np.asarray(im)


# The 120-Mpixel drawing passes Pillow's warning limit; the guard itself is tested below.
@pytest.mark.filterwarnings("ignore::PIL.Image.DecompressionBombWarning")
def test_samples_open_as_stored_lines(sample_files, tmp_path):
    for path in sample_files:
        info = calscodec.info(path)
        anonymous = tmp_path / "page"  # by content alone: no extension
        shutil.copy(path, anonymous)
        for source in (path, anonymous, io.BytesIO(open(path, "rb").read())):
            with Image.open(source) as im:
                assert im.mode == "1"
                assert im.format == {"cals1": "CALS", "cals2": "CALS2", "g4tiled": "G4TILED"}[info["format_name"]]
                assert im.size == (info["width"], info["height"])
                assert im.info["dpi"] == info["dpi"]
                for key, value in (info["records"] or {}).items():
                    assert im.info[key] == value, (path, key)
                assert np.array_equal(black(im), calscodec.load(path, upright=False)), (path, source)


def test_type2_without_text_header_opens_by_content(sample_files):
    # The ODA stream alone, as files without the 2048-byte header come.
    path = next(p for p in sample_files if p.endswith(".ct2"))
    bare = open(path, "rb").read()[2048:]
    assert bare[0] == 0xA0
    info = calscodec.info(io.BytesIO(bare))
    assert (info["format_name"], info["records"]) == ("cals2", None)
    with Image.open(io.BytesIO(bare)) as im:
        assert (im.format, im.size) == ("CALS2", (info["width"], info["height"]))
        assert "srcdocid" not in im.info
        assert np.array_equal(black(im), calscodec.load(path, upright=False))


@pytest.mark.parametrize("view_perspective", range(1, 9))
def test_exif_transpose_turns_upright_as_the_cals_program(tmp_path, page, cals_convert, view_perspective):
    stored = page(70, 130, seed=view_perspective)
    path = str(tmp_path / "page.ct2")
    calscodec.save(path, stored, "cals2", view_perspective=view_perspective)
    with Image.open(path) as im:
        assert im.getexif()[0x0112] == calscodec.info(path)["exif_orientation"]
        assert np.array_equal(black(im), stored)
        assert np.array_equal(black(ImageOps.exif_transpose(im)), cals_convert(path))


@pytest.mark.parametrize("suffix,pillow_format,fmt", SAVE_FORMATS)
def test_save_by_extension_and_by_format(tmp_path, page, suffix, pillow_format, fmt):
    pixels = page(520, 600)
    im = Image.fromarray(~pixels)  # bool -> mode "1", True white
    assert im.mode == "1"
    path = tmp_path / f"page{suffix}"
    records = {} if fmt == "g4tiled" else {"srcdocid": "BOX 4/17", "notes": "via Pillow"}
    im.save(path, dpi=(400, 400), view_perspective=3, records=records)
    buffer = io.BytesIO()
    im.save(buffer, format=pillow_format, dpi=(399.9999, 399.9999), view_perspective=3, records=records)
    assert buffer.getvalue() == path.read_bytes()
    info = calscodec.info(path)
    assert (info["format_name"], info["dpi"]) == (fmt, (400, 400))
    for key, value in records.items():
        assert info["records"][key] == value
    # The binary G4 raster records no orientation: the page is saved upright.
    assert info["view_perspective"] == (1 if fmt == "g4tiled" else 3)
    assert np.array_equal(calscodec.load(path, upright=False), pixels[::-1, ::-1] if fmt == "g4tiled" else pixels)
    with Image.open(path) as back:
        assert np.array_equal(black(ImageOps.exif_transpose(back)), pixels[::-1, ::-1])


@pytest.mark.parametrize("view_perspective", range(1, 9))
def test_exif_orientation_saves_as_the_view_perspective(tmp_path, page, view_perspective):
    source = tmp_path / "in.ct2"
    calscodec.save(source, page(40, 56), "cals2", view_perspective=view_perspective)
    with Image.open(source) as im:
        im.save(tmp_path / "kept.cal", exif=im.getexif())
        im.save(tmp_path / "bytes.cal", exif=im.info["exif"])
        im.save(tmp_path / "given.cal", exif=im.getexif(), view_perspective=1)
        im.save(tmp_path / "plain.cal")
    assert [calscodec.info(tmp_path / f"{n}.cal")["view_perspective"] for n in ("kept", "bytes", "given", "plain")] \
        == [view_perspective, view_perspective, 1, 1]


def test_exif_orientation_out_of_range_is_refused(tmp_path):
    exif = Image.Exif()
    exif[0x0112] = 9
    with pytest.raises(ValueError, match="Orientation 9"):
        Image.new("1", (8, 8)).save(tmp_path / "page.cal", exif=exif)


@pytest.mark.parametrize("mode", ["L", "RGB", "P", "I"])
def test_non_bilevel_images_are_refused(tmp_path, mode):
    im = Image.new(mode, (16, 8))
    with pytest.raises(OSError, match=f"cannot write mode {mode} as CALS"):
        im.save(tmp_path / "page.cal")
    im.convert("1").save(tmp_path / "page.cal")
    assert calscodec.info(tmp_path / "page.cal")["width"] == 16


def test_decompression_bomb_guard_applies(sample_files, monkeypatch):
    path = next(p for p in sample_files if p.endswith(".ct2"))
    pixels = calscodec.info(path)["width"] * calscodec.info(path)["height"]
    monkeypatch.setattr(Image, "MAX_IMAGE_PIXELS", pixels - 1)
    with pytest.warns(Image.DecompressionBombWarning):
        Image.open(path).close()
    monkeypatch.setattr(Image, "MAX_IMAGE_PIXELS", pixels // 2 - 1)
    with pytest.raises(Image.DecompressionBombError):
        Image.open(path)


@pytest.mark.parametrize("content", [
    b"srcdocid: NONE" + b" " * 3000,            # a header start, then no header
    b"\x80\x00\x00\x00" + b"\x00" * 60,          # a binary G4 signature, then nothing sound
    b"\xa0" + b"\x00" * 100,                      # a document profile tag, then nothing sound
    b"plain text, nothing like a raster" * 10,
], ids=["header-start", "g4-signature", "profile-tag", "text"])
def test_other_content_is_not_taken(content):
    with pytest.raises(UnidentifiedImageError):
        Image.open(io.BytesIO(content))


def test_image_data_that_does_not_decode_fails_the_load(page):
    coded = io.BytesIO()
    calscodec.save(coded, page(300, 400), "cals1")
    with Image.open(io.BytesIO(coded.getvalue()[:2100])) as im:
        assert im.size == (400, 300)
        with pytest.raises(calscodec.Error) as caught:
            im.load()
    assert caught.value.status < 0


def test_pillow_formats_still_open(tmp_path):
    png = io.BytesIO()
    Image.new("1", (9, 9)).save(png, format="PNG")
    png.seek(0)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with Image.open(png) as im:
            assert im.format == "PNG"
