// The extension calscodec._native: identify, load and save with the GIL released; loaded pixels as a 2-D byte buffer.
// SPDX-License-Identifier: MIT
#include <pybind11/pybind11.h>
#include <pybind11/numpy.h>

#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include "cals/cals_header_keys.h"
#include "host/formats.h"
#include "host/orientation.h"
#include "python/native/codec_host.h"
#include "python/native/requests.h"

namespace py = pybind11;

namespace {

using namespace calscodec_py;

// The file as the Python layer names it: a path (str), or else the file's
// bytes (any bytes-like object, its elements in order), copied once without the GIL.
FileRef FileFrom(const py::object& path, const py::object& data) {
  FileRef file;
  if (!path.is_none()) {
    file.path = path.cast<std::string>();
    return file;
  }
  file.inMemory = true;
  PyObject* contiguous = PyMemoryView_GetContiguous(data.ptr(), PyBUF_READ, 'C');
  if (contiguous == nullptr) throw py::error_already_set();
  py::buffer_info view = py::reinterpret_steal<py::buffer>(contiguous).request();
  const auto* begin = static_cast<const std::uint8_t*>(view.ptr);
  const std::size_t size = static_cast<std::size_t>(view.size * view.itemsize);
  py::gil_scoped_release unlocked;
  file.bytes.assign(begin, begin + size);
  return file;
}

// Record text as str, byte for byte (Latin-1), whatever the header holds.
py::str Text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeLatin1(bytes.data(), static_cast<py::ssize_t>(bytes.size()), nullptr);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

py::dict InfoDict(const Report& report) {
  const K::FILEINFO& i = report.info;
  py::dict d;
  d["format"] = i.Format;
  d["width"] = i.Width;
  d["height"] = i.Height;
  d["bits_per_pixel"] = i.BitsPerPixel;
  d["x_resolution"] = i.XResolution;
  d["y_resolution"] = i.YResolution;
  d["view_perspective"] = i.ViewPerspective;
  d["compression"] = i.Compression;
  // Records 1 to 11 in file order as (key, value); blank ones left out.
  py::list records;
  if (report.hasRecords)
    for (const auto& r : report.records)
      if (!r.key.empty()) records.append(py::make_tuple(Text(r.key), Text(r.value)));
  d["records"] = report.hasRecords ? py::object(records) : py::object(py::none());
  return d;
}

// A loaded bitmap, kept alive by the numpy arrays viewing its rows.
struct LoadedRows {
  K::BitmapHandle bitmap;
};

py::tuple LoadFile(const py::object& path, const py::object& data) {
  FileRef file = FileFrom(path, data);
  auto rows = std::make_unique<LoadedRows>();
  Report report;
  {
    py::gil_scoped_release unlocked;
    LoadedImage loaded = Load(std::move(file));
    rows->bitmap = std::move(loaded.bitmap);
    report = std::move(loaded.report);
  }
  return py::make_tuple(py::cast(std::move(rows)), InfoDict(report));
}

py::dict IdentifyFile(const py::object& path, const py::object& data) {
  FileRef file = FileFrom(path, data);
  Report report;
  {
    py::gil_scoped_release unlocked;
    report = Identify(std::move(file));
  }
  return InfoDict(report);
}

// The settable header records from {key: value}; ValueError for a key or
// value the header cannot hold as given.
K::Codecs::CalsRecordValues RecordValues(const py::dict& given) {
  K::Codecs::CalsRecordValues values;
  for (const auto& [key, value] : given) {
    if (!py::isinstance<py::str>(key) || !py::isinstance<py::str>(value))
      throw py::type_error("records must map str keys to str values");
    const auto result = values.Set(key.cast<std::string>(), value.cast<std::string>());
    if (!result.ok()) throw py::value_error(result.message);
  }
  return values;
}

// `rows` holds the packed lines (height x whole bytes of width, most
// significant bit leftmost, 1 black), as numpy.packbits gives them.
py::object SaveRows(const py::object& path, py::array_t<std::uint8_t, py::array::c_style> rows, std::int32_t width,
                    std::int32_t dpi, std::int32_t viewPerspective, std::int32_t format, const py::dict& records) {
  const K::Codecs::CalsRecordValues values = RecordValues(records);
  if (rows.ndim() != 2 || width < 1 || rows.shape(1) != (width + 7) / 8 || rows.shape(0) < 1 ||
      rows.shape(0) > std::numeric_limits<std::int32_t>::max())
    throw py::value_error("packed rows do not match the width");
  const auto height = static_cast<std::int32_t>(rows.shape(0));
  FileRef target;
  target.inMemory = path.is_none();
  if (!target.inMemory) target.path = path.cast<std::string>();
  const std::uint8_t* packed = rows.data();
  const auto rowBytes = static_cast<std::size_t>(rows.shape(1));
  std::vector<std::uint8_t> bytes;
  {
    py::gil_scoped_release unlocked;
    K::BitmapHandle bitmap;
    Check(bitmap.Allocate(width, height, 1));
    for (std::int32_t y = 0; y < height; ++y) std::memcpy(bitmap.Row(y), packed + y * rowBytes, rowBytes);
    bitmap.XResolution = dpi;
    bitmap.YResolution = dpi;
    bitmap.ViewPerspective = viewPerspective;
    bytes = Save(target, bitmap, format, values);
  }
  if (!target.inMemory) return py::none();
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The words a CALS text header may begin with, for a quick content check
// before the codec's own identify decides.
py::tuple HeaderKeys() {
  using namespace Orbimatix::Kernel::Codecs;
  py::list keys;
  for (std::string_view k : CalsHeaderKeys) keys.append(py::str(k.data(), k.size()));
  for (std::string_view k : kSkippedKeys) keys.append(py::str(k.data(), k.size()));
  keys.append(py::str(kAltRdensity.data(), kAltRdensity.size()));
  keys.append(py::str(kAltDtype.data(), kAltDtype.size()));
  return py::tuple(keys);
}

// calscodec.Error(status, message); status is None when no codec was found.
void RaiseError(py::object status, const char* message) {
  py::object type = py::module_::import("calscodec").attr("Error");
  PyErr_SetObject(type.ptr(), py::make_tuple(std::move(status), message).ptr());
}

}  // namespace

PYBIND11_MODULE(_native, m) {
  m.doc() = "The CALS codec module reached through the host layer (use the calscodec package).";

  py::class_<LoadedRows>(m, "LoadedRows", py::buffer_protocol())
      .def_property_readonly("width", [](const LoadedRows& r) { return r.bitmap.Width; })
      .def_property_readonly("height", [](const LoadedRows& r) { return r.bitmap.Height; })
      .def_property_readonly("view_perspective", [](const LoadedRows& r) { return r.bitmap.ViewPerspective; })
      .def_buffer([](LoadedRows& r) {
        const auto stride = static_cast<py::ssize_t>(r.bitmap.Stride());
        return py::buffer_info(r.bitmap.Pixels(), 1, py::format_descriptor<std::uint8_t>::format(), 2,
                               {static_cast<py::ssize_t>(r.bitmap.Height), stride}, {stride, py::ssize_t{1}},
                               /*readonly=*/true);
      });

  m.def("identify", &IdentifyFile, py::arg("path"), py::arg("data"));
  m.def("load", &LoadFile, py::arg("path"), py::arg("data"));
  m.def("save", &SaveRows, py::arg("path"), py::arg("rows"), py::arg("width"), py::arg("dpi"),
        py::arg("view_perspective"), py::arg("format"), py::arg("records"));
  m.def("module_path", [] { return Codec().Path(); });
  m.def("status_message", [](std::int32_t status) { return std::string(K::StatusMessage(status)); });
  m.attr("header_keys") = HeaderKeys();
  // The host format ids, for the package's table of formats.
  m.attr("CALS_TYPE1") = K::formats::kCalsType1;
  m.attr("CALS_TYPE2") = K::formats::kCalsType2;
  m.attr("BINARY_G4") = K::formats::kBinaryG4;
  // The TIFF/EXIF Orientation of ViewPerspectives 1 to 8, in that order.
  py::tuple tiffOrientations(K::kTiffOrientationOfView.size());
  for (std::size_t v = 0; v < K::kTiffOrientationOfView.size(); ++v) tiffOrientations[v] = K::kTiffOrientationOfView[v];
  m.attr("TIFF_ORIENTATION_OF_VIEW") = tiffOrientations;
  m.def(
      "record_refusal",
      [](const std::string& key, const std::string& value) -> py::object {
        const auto result = K::Codecs::CheckCalsRecordValue(key, value);
        return result.ok() ? py::object(py::none()) : py::object(py::str(result.message));
      },
      "Why save() would refuse this record, or None.");

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const StatusFailure& e) {
      RaiseError(py::int_(e.Status()), e.what());
    } catch (const CodecMissing& e) {
      RaiseError(py::none(), e.what());
    }
  });
}
