# CreateCopy through the driver: round trips to each format, the sources, options, and failures that leave nothing.
# SPDX-License-Identifier: MIT
import json
import zipfile

import numpy as np
import rasterio
import pytest
from osgeo import gdal

from conftest import CALS, DRIVER, SAMPLE_FILES, black_of_dataset, open_ours, reference_black, run

FORMATS = [("TYPE1", "cal"), ("TYPE2", "ct2"), ("G4TILED", "g4t")]


def driver():
    return gdal.GetDriverByName(DRIVER)


def mem_band(values, table=None, nbits=None):
    """A one-band Byte MEM dataset holding `values` (rows x columns)."""
    rows, columns = values.shape
    dataset = gdal.GetDriverByName("MEM").Create("", columns, rows, 1, gdal.GDT_Byte)
    band = dataset.GetRasterBand(1)
    band.WriteArray(values)
    if table is not None:
        colors = gdal.ColorTable()
        for i, entry in enumerate(table):
            colors.SetColorEntry(i, entry)
        band.SetColorTable(colors)
    if nbits is not None:
        band.SetMetadataItem("NBITS", str(nbits), "IMAGE_STRUCTURE")
    return dataset


def described(dataset, items):
    """`dataset` with metadata items added (in a VRT, as gdal_translate -mo makes it)."""
    return gdal.Translate("", dataset, format="VRT", metadataOptions=items)


def pattern(rows, columns):
    """Black where a diagonal stripe and a border meet: no row or column repeats its neighbour."""
    y, x = np.mgrid[0:rows, 0:columns]
    return ((x + 3 * y) % 61 == 0) | (x == 0) | (y == rows - 1)


@pytest.mark.parametrize("name", [s[0] for s in SAMPLE_FILES])
@pytest.mark.parametrize("option,extension", FORMATS)
def test_round_trip_of_each_sample_to_each_format(samples, tmp_path, name, option, extension):
    source = open_ours(samples / name)
    out = tmp_path / f"copy.{extension}"
    copy = driver().CreateCopy(str(out), source)
    assert copy.GetMetadataItem("CALS_FORMAT") == option
    assert copy.GetMetadataItem("TIFFTAG_XRESOLUTION") == source.GetMetadataItem("TIFFTAG_XRESOLUTION")
    assert np.array_equal(black_of_dataset(copy), black_of_dataset(source))
    # The other host of the codec reads the copy the same way.
    report = json.loads(run(CALS, "info", "--json", out).stdout)
    report = report[0] if isinstance(report, list) else report
    assert (report["width"], report["height"]) == (source.RasterXSize, source.RasterYSize)
    assert np.array_equal(reference_black(out, tmp_path), black_of_dataset(source))


@pytest.mark.parametrize("rorient,pel,line", [("090,270", "90", "270"), ("270,090", "270", "90")])
@pytest.mark.parametrize("option", ["TYPE1", "TYPE2"])
def test_cals_copies_keep_the_orientation(samples, tmp_path, option, rorient, pel, line):
    source = open_ours(samples / "text300-tiled.ct2")
    described = gdal.Translate("/vsimem/oriented.vrt", source, format="VRT",
                               metadataOptions=[f"PIXEL_PATH={pel}", f"LINE_PROGRESSION={line}"])
    out = tmp_path / "oriented.cal"
    copy = driver().CreateCopy(str(out), described, options=[f"FORMAT={option}"])
    assert (copy.GetMetadataItem("PIXEL_PATH"), copy.GetMetadataItem("LINE_PROGRESSION")) == (pel, line)
    assert np.array_equal(black_of_dataset(copy), black_of_dataset(source))
    gdal.Unlink("/vsimem/oriented.vrt")


# Bilevel sources: values, colour table, NBITS -> which values are black.
BILEVEL_SOURCES = [
    ("palette white, black", [(255, 255, 255, 255), (0, 0, 0, 255)], None, 1, 0),
    ("palette black, white", [(0, 0, 0, 255), (255, 255, 255, 255)], None, 0, 1),
    ("gray 1 bit", None, 1, 0, 1),
    ("gray 8 bit", None, None, 0, 255),
]


@pytest.mark.parametrize("label,table,nbits,black,white", BILEVEL_SOURCES, ids=[s[0] for s in BILEVEL_SOURCES])
@pytest.mark.parametrize("option,extension", FORMATS)
def test_bilevel_sources_of_every_kind(tmp_path, label, table, nbits, black, white, option, extension):
    expected = pattern(700, 1032)  # two tile columns and rows, width a multiple of 8
    values = np.where(expected, black, white).astype(np.uint8)
    out = tmp_path / f"made.{extension}"
    copy = driver().CreateCopy(str(out), mem_band(values, table, nbits), options=["DPI=300"])
    assert copy.GetMetadataItem("CALS_FORMAT") == option
    assert copy.GetMetadataItem("TIFFTAG_XRESOLUTION") == "300"
    assert np.array_equal(black_of_dataset(copy), expected)


def test_format_from_the_extension_and_dpi_from_the_source(tmp_path):
    source = mem_band(pattern(40, 64).astype(np.uint8), nbits=1)
    source.SetMetadataItem("TIFFTAG_XRESOLUTION", "157.48")
    source.SetMetadataItem("TIFFTAG_RESOLUTIONUNIT", "3 (pixels/cm)")
    chosen = {}
    for name in ["a.ct2", "b.g4t", "c.cals", "d.G4T"]:
        copy = driver().CreateCopy(str(tmp_path / name), source)
        chosen[name] = (copy.GetMetadataItem("CALS_FORMAT"), copy.GetMetadataItem("TIFFTAG_XRESOLUTION"))
    # 157.48 per cm is 400 per inch, the step the CALS header writes.
    assert chosen == {"a.ct2": ("TYPE2", "400"), "b.g4t": ("G4TILED", "400"), "c.cals": ("TYPE1", "400"),
                      "d.G4T": ("G4TILED", "400")}


def test_a_source_resolution_that_rounds_to_nothing_or_is_no_number_still_copies(tmp_path):
    source = mem_band(pattern(8, 16).astype(np.uint8), nbits=1)
    for given in ["0.3", "nan"]:
        source.SetMetadataItem("TIFFTAG_XRESOLUTION", given)
        copy = driver().CreateCopy(str(tmp_path / "small.cals"), source)
        assert copy is not None and copy.RasterXSize == 16


def test_binary_g4_records_no_orientation_and_says_so(samples, tmp_path):
    source = open_ours(samples / "text300-tiled.ct2")
    described = gdal.Translate("/vsimem/turned.vrt", source, format="VRT",
                               metadataOptions=["PIXEL_PATH=90", "LINE_PROGRESSION=270"])
    messages = []
    gdal.PushErrorHandler(lambda level, number, text: messages.append(text))
    try:
        copy = driver().CreateCopy(str(tmp_path / "turned.g4t"), described)
    finally:
        gdal.PopErrorHandler()
        gdal.Unlink("/vsimem/turned.vrt")
    assert any("records no orientation" in m for m in messages)
    assert copy.GetMetadataItem("PIXEL_PATH") is None
    assert np.array_equal(black_of_dataset(copy), black_of_dataset(source))


def test_binary_g4_is_widened_to_whole_bytes_with_white(tmp_path):
    expected = pattern(30, 1001)
    messages = []
    gdal.PushErrorHandler(lambda level, number, text: messages.append(text))
    try:
        source = mem_band(np.where(expected, 0, 1).astype(np.uint8), nbits=1)
        copy = driver().CreateCopy(str(tmp_path / "wide.g4t"), source)
    finally:
        gdal.PopErrorHandler()
    assert any("widened from 1001 to 1008" in m for m in messages)
    assert (copy.RasterXSize, copy.RasterYSize) == (1008, 30)
    black = black_of_dataset(copy)
    assert np.array_equal(black[:, :1001], expected) and not black[:, 1001:].any()


def test_copy_into_memory_and_back_out_of_it(samples):
    source = open_ours(samples / "text200-binary.g4t")
    copy = driver().CreateCopy("/vsimem/out/page.ct2", source)
    try:
        assert np.array_equal(black_of_dataset(copy), black_of_dataset(source))
    finally:
        copy = None
        gdal.Unlink("/vsimem/out/page.ct2")


def test_gdal_translate_writes_each_format(samples, tmp_path):
    for option, extension in FORMATS:
        out = tmp_path / f"t.{extension}"
        run("gdal_translate", "-q", "-of", DRIVER, "-co", f"FORMAT={option}", samples / "text300-tiled.ct2", out)
        assert np.array_equal(reference_black(out, tmp_path), reference_black(samples / "text300-tiled.ct2", tmp_path))


# Sources and options that are refused, each with the words of its message.
REFUSED = [
    ("three bands", lambda: gdal.GetDriverByName("MEM").Create("", 8, 8, 3, gdal.GDT_Byte), [], "one band"),
    ("UInt16", lambda: gdal.GetDriverByName("MEM").Create("", 8, 8, 1, gdal.GDT_UInt16), [], "UInt16"),
    ("gray value between", lambda: mem_band(np.full((8, 8), 7, np.uint8)), [], "neither black nor white"),
    ("colour entry", lambda: mem_band(np.full((8, 8), 1, np.uint8), [(255, 255, 255, 255), (200, 0, 0, 255)]), [],
     "neither black nor white"),
    ("bad FORMAT", lambda: mem_band(np.zeros((8, 8), np.uint8)), ["FORMAT=TIFF"], "FORMAT must be"),
    ("bad DPI", lambda: mem_band(np.zeros((8, 8), np.uint8)), ["DPI=300dpi"], "DPI must be"),
    ("orientation of no CALS pair", lambda: described(mem_band(np.zeros((8, 8), np.uint8)),
                                                      ["PIXEL_PATH=45", "LINE_PROGRESSION=270"]), [],
     "name no CALS orientation"),
    ("orientation not a number", lambda: described(mem_band(np.zeros((8, 8), np.uint8)),
                                                   ["PIXEL_PATH=left", "LINE_PROGRESSION=270"]), [],
     "name no CALS orientation"),
    ("half an orientation", lambda: described(mem_band(np.zeros((8, 8), np.uint8)), ["PIXEL_PATH=90"]), [],
     "name no CALS orientation"),
    ("too wide for CALS", lambda: gdal.Translate("", mem_band(np.zeros((1, 8), np.uint8)), format="VRT",
                                                 width=100000, height=1), ["FORMAT=TYPE1"], "status -17"),
]


@pytest.mark.parametrize("label,make,options,message", REFUSED, ids=[r[0] for r in REFUSED])
def test_refused_sources_leave_no_file(tmp_path, label, make, options, message):
    out = tmp_path / "refused.cal"
    with pytest.raises(RuntimeError, match=message):
        driver().CreateCopy(str(out), make(), options=options)
    assert not out.exists()


def test_a_save_that_cannot_be_written_fails(tmp_path):
    source = mem_band(np.zeros((8, 8), np.uint8))
    with pytest.raises(RuntimeError, match="cannot be opened for writing"):
        driver().CreateCopy(str(tmp_path / "no" / "such" / "dir.cal"), source)


@pytest.mark.parametrize("option,extension", FORMATS)
def test_copies_into_a_zip_which_takes_sequential_writes_only(samples, tmp_path, option, extension):
    source = open_ours(samples / "text300-tiled.ct2")
    archive = tmp_path / "out.zip"
    copy = driver().CreateCopy(f"/vsizip/{archive}/pages/page.{extension}", source, options=[f"FORMAT={option}"])
    assert copy.GetMetadataItem("CALS_FORMAT") == option
    copy = None
    with zipfile.ZipFile(archive) as z:
        assert z.namelist() == [f"pages/page.{extension}"]
        (tmp_path / f"unzipped.{extension}").write_bytes(z.read(f"pages/page.{extension}"))
    assert np.array_equal(reference_black(tmp_path / f"unzipped.{extension}", tmp_path), black_of_dataset(source))


def test_a_failed_copy_keeps_the_file_it_would_have_replaced(samples, tmp_path):
    out = tmp_path / "kept.ct2"
    out.write_bytes(b"the earlier file")
    with pytest.raises(RuntimeError, match="cancelled"):
        driver().CreateCopy(str(out), open_ours(samples / "text300-tiled.ct2"),
                            callback=lambda complete, m, d: 0 if complete > 0.5 else 1)
    with pytest.raises(RuntimeError, match="neither black nor white"):
        driver().CreateCopy(str(out), mem_band(np.full((8, 8), 7, np.uint8)))
    assert out.read_bytes() == b"the earlier file"


RECORD_KEYS = ["SRCDOCID", "DSTDOCID", "TXTFILID", "FIGID", "SRCGPH", "DOCCLS", "NOTES"]


@pytest.mark.parametrize("option,extension", FORMATS[:2])
def test_header_records_from_options_and_carried_from_a_cals_source(tmp_path, option, extension):
    source = mem_band(pattern(40, 64).astype(np.uint8), nbits=1)
    first = tmp_path / f"first.{extension}"
    driver().CreateCopy(str(first), source, options=["SRCDOCID=AB-12 rev 3", "NOTES=scanned 1998", "DOCCLS=SECRET"])
    head = first.read_bytes()[:1408]
    assert head[:128] == b"srcdocid: AB-12 rev 3".ljust(128)
    assert head[640:768] == b"doccls: SECRET".ljust(128)
    assert head[1280:1408] == b"notes: scanned 1998".ljust(128)
    # CALS to CALS keeps them; an option replaces one.
    second = tmp_path / f"second.{extension}"
    copy = driver().CreateCopy(str(second), open_ours(first), options=["FIGID=Fig. 7"])
    assert {k: copy.GetMetadataItem(k) for k in RECORD_KEYS} == {
        "SRCDOCID": "AB-12 rev 3", "DSTDOCID": "NONE", "TXTFILID": "NONE", "FIGID": "Fig. 7", "SRCGPH": "NONE",
        "DOCCLS": "SECRET", "NOTES": "scanned 1998"}
    # And so does gdal_translate.
    third = tmp_path / f"third.{extension}"
    run("gdal_translate", "-q", "-if", DRIVER, "-of", DRIVER, second, third)
    assert third.read_bytes()[:1408] == second.read_bytes()[:1408]


def test_records_that_cannot_be_written(tmp_path):
    source = mem_band(np.zeros((8, 8), np.uint8))
    for value, message in [("", "empty"), (" leading", "begin"), ("x" * 130, "holds 121"), ("caf\u00e9", "ASCII")]:
        out = tmp_path / "bad.cal"
        with pytest.raises(RuntimeError, match=f"creation option FIGID is refused.*{message}"):
            driver().CreateCopy(str(out), source, options=[f"FIGID={value}"])
        assert not out.exists()
    # A source item the header cannot hold is left out with a warning; the copy is made.
    source.SetMetadataItem("NOTES", "tab\there")
    messages = []
    gdal.PushErrorHandler(lambda level, number, text: messages.append(text))
    try:
        copy = driver().CreateCopy(str(tmp_path / "carried.cal"), source)
        g4 = driver().CreateCopy(str(tmp_path / "records.g4t"), source, options=["FIGID=Fig. 7"])
    finally:
        gdal.PopErrorHandler()
    assert copy.GetMetadataItem("NOTES") == "NONE"
    assert any("NOTES is not carried over" in m for m in messages)
    assert g4 is not None and any("no header records" in m for m in messages)


@pytest.mark.parametrize("option,extension", FORMATS)
def test_progress_runs_through_reading_and_coding_and_a_cancel_leaves_no_file(samples, tmp_path, option, extension):
    source = open_ours(samples / "text300-tiled.ct2")
    seen = []

    def record(complete, message, data):
        seen.append(complete)
        return 1

    driver().CreateCopy(str(tmp_path / f"p.{extension}"), source, callback=record)
    assert seen == sorted(seen) and seen[-1] == 1.0
    assert any(0 < v < 0.5 for v in seen) and any(0.5 < v < 1.0 for v in seen)  # both halves report

    for stage, stop_above in [("reading", 0.0), ("coding", 0.5)]:
        out = tmp_path / f"cancelled-{stage}.{extension}"
        with pytest.raises(RuntimeError, match="cancelled"):
            driver().CreateCopy(str(out), source, callback=lambda complete, m, d: 0 if complete > stop_above else 1)
        assert not out.exists(), stage


def test_rasterio_writes_each_format_given_the_colour_table_it_read(samples, tmp_path):
    with rasterio.open(samples / "text300-tiled.ct2") as source:
        values, colours = source.read(1), source.colormap(1)
        profile = dict(driver=DRIVER, width=source.width, height=source.height, count=1, dtype="uint8")
    for option, extension in FORMATS:
        out = tmp_path / f"rio.{extension}"
        with rasterio.open(out, "w", **profile, FORMAT=option, DPI=300) as written:
            written.write(values, 1)
            written.write_colormap(1, colours)
        with rasterio.open(out, driver=DRIVER) as back:
            assert back.tags()["CALS_FORMAT"] == option and back.tags()["TIFFTAG_XRESOLUTION"] == "300"
            assert np.array_equal(back.read(1), values)
    # Without the colour table 1 is light gray, not black: refused, saying how to write it.
    with pytest.raises(Exception, match="a colour table \\(white, black\\) makes 1 black"):
        with rasterio.open(tmp_path / "gray.ct2", "w", **profile) as written:
            written.write(values, 1)
