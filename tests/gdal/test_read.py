# Reading through the driver: gdalinfo's report, pixels against cals and GDAL's CALS driver, virtual files, rasterio.
# SPDX-License-Identifier: MIT
import functools
import http.server
import json
import threading
import zipfile

import numpy as np
import pytest
import rasterio
from osgeo import gdal

from conftest import (CALS, DRIVER, SAMPLE_FILES, black_of_dataset, black_of_image, open_ours, reference_black, run,
                      with_record)


@pytest.mark.parametrize("name,option,width,height,dpi", SAMPLE_FILES)
def test_gdalinfo_reports_each_sample(samples, name, option, width, height, dpi):
    info = json.loads(run("gdalinfo", "-json", "-if", DRIVER, samples / name).stdout)
    assert info["driverShortName"] == DRIVER
    assert info["size"] == [width, height]
    metadata = info["metadata"][""]
    assert metadata["CALS_FORMAT"] == option
    assert (metadata["TIFFTAG_XRESOLUTION"], metadata["TIFFTAG_YRESOLUTION"]) == (str(dpi), str(dpi))
    assert metadata["TIFFTAG_RESOLUTIONUNIT"] == "2 (pixels/inch)"
    assert "PIXEL_PATH" not in metadata  # upright samples
    band = info["bands"][0]
    assert band["type"] == "Byte" and band["colorInterpretation"] == "Palette"
    assert band["metadata"]["IMAGE_STRUCTURE"]["NBITS"] == "1"
    assert band["block"] == ([width, 1] if option == "TYPE1" else [512, 512])
    assert [e for e in band["colorTable"]["entries"]] == [[255, 255, 255, 255], [0, 0, 0, 255]]


def test_without_if_type1_stays_with_gdals_driver_and_the_tiled_formats_come_to_ours(samples, tmp_path):
    chosen = {name: json.loads(run("gdalinfo", "-json", samples / name).stdout)["driverShortName"]
              for name, *_ in SAMPLE_FILES}
    assert chosen == {"text200.cal": "CALS", "text300-tiled.ct2": DRIVER, "text200-binary.g4t": DRIVER}
    # Type 1 headers that GDAL's driver does not identify come to ours.
    type1 = (samples / "text200.cal").read_bytes()
    for label, data in [("dtype", with_record(type1, 7, "dtype: 1")),
                        ("notes first", with_record(with_record(type1, 1, "notes: x"), 11, ""))]:
        path = tmp_path / "variant.cal"
        path.write_bytes(data)
        assert json.loads(run("gdalinfo", "-json", path).stdout)["driverShortName"] == DRIVER, label


def test_without_gdals_driver_ours_reads_type1(samples):
    result = run("gdalinfo", "-json", "--config", "GDAL_SKIP", "CALS", samples / "text200.cal")
    assert json.loads(result.stdout)["driverShortName"] == DRIVER


def test_bare_type2_without_text_header(samples, tmp_path):
    bare = tmp_path / "bare.ct2"
    bare.write_bytes((samples / "text300-tiled.ct2").read_bytes()[2048:])
    dataset = open_ours(bare)
    assert (dataset.RasterXSize, dataset.RasterYSize) == (2592, 3300)
    assert dataset.GetMetadataItem("CALS_FORMAT") == "TYPE2"
    assert np.array_equal(black_of_dataset(dataset), reference_black(bare, tmp_path))


@pytest.mark.parametrize("name", [s[0] for s in SAMPLE_FILES])
@pytest.mark.parametrize("output", ["GTiff", "PNG"])
def test_translate_gives_the_pixels_of_cals_convert_raw(samples, tmp_path, name, output):
    out = tmp_path / f"out.{output.lower()}"
    run("gdal_translate", "-q", "-if", DRIVER, "-of", output, samples / name, out)
    assert np.array_equal(black_of_image(out), reference_black(samples / name, tmp_path))


# rorient of the header -> ViewPerspective, for every CALS orientation.
ORIENTATIONS = ["000,270", "180,090", "180,270", "000,090", "090,090", "270,270", "270,090", "090,270"]


@pytest.mark.parametrize("rorient", ORIENTATIONS)
def test_orientation_metadata_and_stored_lines_match_gdals_cals_driver(samples, tmp_path, rorient):
    source = samples / "text200.cal"
    oriented = tmp_path / "oriented.cal"
    oriented.write_bytes(with_record(source.read_bytes(), 8, "rorient: " + rorient))
    theirs = gdal.OpenEx(str(oriented), gdal.OF_RASTER, allowed_drivers=["CALS"])
    ours = open_ours(oriented)
    keys = ["PIXEL_PATH", "LINE_PROGRESSION", "TIFFTAG_XRESOLUTION", "TIFFTAG_YRESOLUTION", "TIFFTAG_RESOLUTIONUNIT"]
    assert {k: ours.GetMetadataItem(k) for k in keys} == {k: theirs.GetMetadataItem(k) for k in keys}
    assert np.array_equal(ours.GetRasterBand(1).ReadAsArray(), theirs.GetRasterBand(1).ReadAsArray())
    # The same orientation survives in a tiled copy made by cals.
    tiled = tmp_path / "oriented.ct2"
    run(CALS, "convert", oriented, tiled)
    copy = open_ours(tiled)
    assert {k: copy.GetMetadataItem(k) for k in keys[:2]} == {k: theirs.GetMetadataItem(k) for k in keys[:2]}
    assert np.array_equal(black_of_dataset(copy), reference_black(tiled, tmp_path))


def test_files_inside_a_zip_and_in_memory(samples, tmp_path):
    archive = tmp_path / "pages.zip"
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name, *_ in SAMPLE_FILES:
            z.write(samples / name, "folder/" + name)
    for name, *_ in SAMPLE_FILES:
        expected = reference_black(samples / name, tmp_path)
        zipped = open_ours(f"/vsizip/{archive}/folder/{name}")
        assert np.array_equal(black_of_dataset(zipped), expected), name
        memory = f"/vsimem/read/{name}"
        gdal.FileFromMemBuffer(memory, (samples / name).read_bytes())
        try:
            assert np.array_equal(black_of_dataset(open_ours(memory)), expected), name
        finally:
            gdal.Unlink(memory)
    # And gdal_translate straight out of the zip.
    out = tmp_path / "from-zip.png"
    run("gdal_translate", "-q", "-of", "PNG", f"/vsizip/{archive}/folder/text300-tiled.ct2", out)
    assert np.array_equal(black_of_image(out), reference_black(samples / "text300-tiled.ct2", tmp_path))


@pytest.mark.parametrize("name,size", [("text300-tiled.ct2", (2592, 3300)), ("text200-binary.g4t", (1728, 2200))])
def test_rasterio_reads_the_pixels(samples, tmp_path, name, size):
    with rasterio.open(samples / name) as dataset:
        assert dataset.driver == DRIVER
        assert (dataset.width, dataset.height, dataset.count) == (*size, 1)
        values = dataset.read(1)
        assert dataset.colormap(1)[1][:3] == (0, 0, 0)
    assert np.array_equal(values == 1, reference_black(samples / name, tmp_path))
    archive = tmp_path / "one.zip"
    with zipfile.ZipFile(archive, "w") as z:
        z.write(samples / name, name)
    with rasterio.open(f"zip://{archive}!/{name}") as zipped:
        assert np.array_equal(zipped.read(1), values)


@pytest.mark.parametrize("name", ["text300-tiled.ct2", "text200.cal"])
def test_windows_blocks_and_spaced_buffers_agree_with_cals(samples, tmp_path, name):
    expected = reference_black(samples / name, tmp_path).astype(np.uint8)
    height, width = expected.shape
    dataset = open_ours(samples / name)  # GDAL's Python bands do not keep their dataset alive
    band = dataset.GetRasterBand(1)
    # Windows that start and end inside bytes and tiles, and the last partial tile.
    for x, y, w, h in [(500, 500, 30, 40), (3, 1, 517, 2), (width - 22, height - 10, 22, 10), (0, 0, width, 1)]:
        assert np.array_equal(band.ReadAsArray(x, y, w, h), expected[y:y + h, x:x + w]), (x, y, w, h)
    # Whole blocks through the block cache, edge blocks padded with white.
    block_width, block_height = band.GetBlockSize()
    for bx, by in [(0, 0), ((width - 1) // block_width, (height - 1) // block_height)]:
        block = np.frombuffer(band.ReadBlock(bx, by), np.uint8).reshape(block_height, block_width)
        inside = expected[by * block_height:(by + 1) * block_height, bx * block_width:(bx + 1) * block_width]
        assert np.array_equal(block[:inside.shape[0], :inside.shape[1]], inside)
        assert not block[inside.shape[0]:, :].any() and not block[:, inside.shape[1]:].any()
    # Pixels two bytes apart, as an interleaved caller asks for them.
    spaced = band.ReadRaster(7, 5, 100, 3, buf_type=gdal.GDT_Byte, buf_pixel_space=2, buf_line_space=200)
    assert np.array_equal(np.frombuffer(spaced + b"\0", np.uint8).reshape(3, 200)[:, ::2], expected[5:8, 7:107])
    # A reduced read goes through the blocks and GDAL's resampling.
    assert band.ReadAsArray(0, 0, width, height, width // 2, height // 2).shape == (height // 2, width // 2)


def test_update_access_is_refused(samples):
    with pytest.raises(RuntimeError, match="read only"):
        gdal.OpenEx(str(samples / "text300-tiled.ct2"), gdal.OF_RASTER | gdal.OF_UPDATE, allowed_drivers=[DRIVER])


def test_a_file_over_http_through_vsicurl(samples, tmp_path):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=str(samples))
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            url = f"/vsicurl/http://127.0.0.1:{server.server_address[1]}/text300-tiled.ct2"
            black = black_of_dataset(open_ours(url))
        finally:
            server.shutdown()
    assert np.array_equal(black, reference_black(samples / "text300-tiled.ct2", tmp_path))


def test_header_records_as_metadata_items(samples, tmp_path):
    data = (samples / "text300-tiled.ct2").read_bytes()
    for record, text in [(1, "srcdocid: AB-12 rev 3"), (4, "figid: Fig. 7"), (6, "doccls: SECRET"),
                         (11, "notes: scanned\t1998 \x01\xe9")]:
        data = with_record(data, record, text)
    path = tmp_path / "records.ct2"
    path.write_bytes(data)
    dataset = open_ours(path)
    items = {k: dataset.GetMetadataItem(k) for k in
             ["SRCDOCID", "DSTDOCID", "TXTFILID", "FIGID", "SRCGPH", "DOCCLS", "NOTES"]}
    assert items == {"SRCDOCID": "AB-12 rev 3", "DSTDOCID": "NONE", "TXTFILID": "NONE", "FIGID": "Fig. 7",
                     "SRCGPH": "NONE", "DOCCLS": "SECRET", "NOTES": "scanned\\x091998 \\x01\\xE9"}
    header = dataset.GetMetadata("CALS_HEADER")
    assert header["RECORD_01"] == "srcdocid: AB-12 rev 3"
    assert header["RECORD_07"] == "rtype: 2" and header["RECORD_08"] == "rorient: 000,270"
    assert header["RECORD_09"] == "rpelcnt: 002592,003300" and header["RECORD_10"] == "rdensty: 0300"
    assert sorted(header) == [f"RECORD_{i:02d}" for i in range(1, 12)]
    # A bare Type 2 and the binary G4 raster have no text header.
    bare = tmp_path / "bare.ct2"
    bare.write_bytes(data[2048:])
    for other in [bare, samples / "text200-binary.g4t"]:
        described = open_ours(other)
        assert described.GetMetadataItem("SRCDOCID") is None and not described.GetMetadata("CALS_HEADER")
