// The conversion pipeline: sources by content, sizes checked, memory admitted, pages laid out by the target's rule.
// SPDX-License-Identifier: MIT
#include "tools/convert_job.h"

#include <algorithm>

#include "host/status.h"
#include "tools/codec_identify.h"
#include "tools/orientation_ops.h"
#include "tools/pending_output.h"
#include "tools/pixel_admission.h"
#include "tools/source_readers.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

using Orbimatix::Kernel::BitmapHandle;

struct PageRef {
  std::size_t source;
  std::size_t page;
};

// `text` about input `index`, naming the input when there are several.
std::string NamedText(const std::vector<std::string>& inputs, std::size_t index, const std::string& text) {
  return inputs.size() == 1 ? text : inputs[index] + ": " + text;
}

// The failure of input `index`, named as NamedText names it.
ToolError Named(const std::vector<std::string>& inputs, std::size_t index, const ToolError& e) {
  return Prefixed(NamedText(inputs, index, ""), e);
}

// Runs `step` for input `index`; its failure is Named.
template <typename Step>
auto ForInput(const std::vector<std::string>& inputs, std::size_t index, Step step) {
  try {
    return step();
  } catch (const ToolError& e) {
    if (inputs.size() == 1) throw;  // as it is, of its own type
    throw Named(inputs, index, e);
  }
}

// True when the target's rule turns lines stored in `view` upright.
bool TurnsUpright(const FileKindRow& row, int view, const ConvertOptions& options) {
  return view != 1 && (row.orientation == OrientationRule::Upright ||
                       (row.orientation == OrientationRule::UprightUnlessRaw && !options.raw) ||
                       (row.orientation == OrientationRule::KeepStored && options.upright));
}

// Refuses, before any pixel is decoded, a source whose lines as the target
// would hold them are larger than the target can state; gives the pixel
// memory its conversion holds at most: the reader's, or the stored and the
// turned bitmap at once. --verify keeps every page as written while the
// next is read, then reads all of them back, one of them turned as it
// comes back.
std::uint64_t CheckedPixelNeed(const FileKindRow& row, const SourceShape& shape, const ConvertOptions& options) {
  const bool turned = TurnsUpright(row, shape.viewPerspective, options);
  // ViewPerspectives 5 to 8 store columns: upright, width and height swap.
  const bool swaps = turned && shape.viewPerspective >= 5;
  const std::int64_t w = swaps ? shape.height : shape.width, h = swaps ? shape.width : shape.height;
  if (w > row.maxWidth || h > row.maxHeight)
    throw ToolError(std::to_string(w) + " x " + std::to_string(h) + " pixels is more than " + std::string(row.title) +
                        " can state (" + std::to_string(row.maxWidth) + " x " + std::to_string(row.maxHeight) + ")",
                    Orbimatix::Kernel::status::kImageTooLargeForFormat);
  const std::uint64_t bitmap = static_cast<std::uint64_t>(BitmapHandle::RowBytes(shape.width, 1)) *
                               static_cast<std::uint64_t>(std::max<std::int64_t>(shape.height, 0));
  const std::uint64_t conversion = std::max(shape.readingBytes, turned ? 2 * bitmap : bitmap);
  if (!options.verify) return conversion;
  const std::uint64_t written = shape.pagesBytes;
  return std::max(conversion + written, 2 * written + PageBytesEitherWay(shape.width, shape.height));
}

// Lays out one page and adds it; the notes of its reading and writing go to `notes`.
void WritePage(PageWriter& writer, const FileKindRow& row, SourceImage image, const ConvertOptions& options,
               std::vector<std::string>& notes, std::vector<ShownPage>* shown) {
  notes.insert(notes.end(), image.notes.begin(), image.notes.end());
  BitmapHandle bitmap = std::move(image.bitmap);
  if (options.dpi) {
    bitmap.XResolution = bitmap.YResolution = *options.dpi;
  } else if (row.statesResolution && (bitmap.XResolution <= 0 || bitmap.YResolution <= 0)) {
    bitmap.XResolution = bitmap.YResolution = kAssumedDpi;
    notes.push_back("note: the source states no resolution; " + std::to_string(kAssumedDpi) + " dpi written");
  }
  int view = image.viewPerspective;
  int tiffOrientation = 1;
  const bool turn = TurnsUpright(row, view, options);
  if (turn) {
    bitmap = UprightFromView(std::move(bitmap), view);
    view = 1;
  } else if (row.orientation == OrientationRule::UprightUnlessRaw) {
    tiffOrientation = TiffFromView(view);
  }
  bitmap.ViewPerspective = view;
  static const std::vector<std::uint8_t> kNoG4;
  Orbimatix::Kernel::Codecs::CalsRecordValues records = image.records;
  records.Overlay(options.set);
  LaidOutPage page{bitmap, view, tiffOrientation, turn ? kNoG4 : image.storedG4, records, notes};
  writer.Add(page);
  if (shown != nullptr) shown->push_back(ShownAsWritten(row, std::move(bitmap), view));
}

}  // namespace

PreparedConversion PrepareConversion(const CodecModule& codec, const std::vector<std::string>& inputs,
                                     const std::string& output, FileKind kind, const ConvertOptions& options,
                                     const std::function<void()>& beforeWriting) {
  for (const std::string& input : inputs) RefuseSameFile(input, output);
  const FileKindRow& row = RowOf(kind);

  // Every source's size is checked against the target, and the pixel memory
  // of all of them (single pages are read whole up front) admitted, before
  // any is decoded.
  // Each source's kind is sniffed once, and what its probe learnt of it
  // through the codec is taken up by its read.
  struct Probed {
    const FileKindRow* reader = nullptr;
    std::optional<CodecIdentified> identified;
  };
  std::uint64_t pixelNeed = 0;
  std::vector<Probed> probed(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    pixelNeed += ForInput(inputs, i, [&] {
      probed[i].reader = &ReaderFor(inputs[i]);
      const ReadRequest request{codec, inputs[i], options, row.embedsStoredG4, &probed[i].identified};
      return CheckedPixelNeed(row, probed[i].reader->probe(request), options);
    });
  const PixelAdmission admitted(pixelNeed);

  // Every source is opened and counted before the output is created.
  std::vector<std::unique_ptr<PageSource>> sources;
  std::vector<PageRef> pages;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    sources.push_back(ForInput(inputs, i, [&] {
      return probed[i].reader->read(ReadRequest{codec, inputs[i], options, row.embedsStoredG4, &probed[i].identified});
    }));
    const std::size_t count = sources.back()->Count();
    if (options.page) {
      if (*options.page > count)
        throw Named(inputs, i,
                    ToolError("--page " + std::to_string(*options.page) + ": the file has " + std::to_string(count) +
                              (count == 1 ? " page" : " pages")));
      pages.push_back({i, *options.page - 1});
    } else {
      for (std::size_t p = 0; p < count; ++p) pages.push_back({i, p});
    }
  }
  if (!row.multiPage && pages.size() > 1) {
    if (inputs.size() > 1)
      throw ToolError(std::string(row.title) + " holds one image: several inputs need a PDF or TIFF output");
    throw ToolError("the file has " + std::to_string(pages.size()) + " pages and " + std::string(row.title) +
                    " holds one image: pick one with --page N (1 to " + std::to_string(pages.size()) +
                    "), or convert to PDF or TIFF, which take every page");
  }

  if (beforeWriting) beforeWriting();
  auto pending = std::make_unique<PendingOutput>(output);
  PendingOutput& out = *pending;
  const std::unique_ptr<PageWriter> writer = row.write(OpenRequest{row, codec, options, out, output});
  ConversionResult result;
  std::vector<ShownPage> shown;  // what --verify expects to read back
  for (const PageRef& ref : pages)
    ForInput(inputs, ref.source, [&] {
      SourceImage image = sources[ref.source]->Read(ref.page);
      if (result.pages++ == 0) {
        result.format = image.format;
        result.width = image.bitmap.Width;
        result.height = image.bitmap.Height;
        result.dpi = image.bitmap.XResolution;
        result.viewPerspective = image.viewPerspective;
      }
      if (!image.salvaged.empty())
        result.salvaged.push_back(NamedText(inputs, ref.source, image.salvaged));
      std::vector<std::string> pageNotes;
      WritePage(*writer, row, std::move(image), options, pageNotes, options.verify ? &shown : nullptr);
      for (std::string& note : pageNotes)
        result.notes.push_back(NamedText(inputs, ref.source, note));
    });
  writer->Finish();
  if (options.verify) VerifyOutput(ReadBackRequest{row, codec, out}, shown);
  return {std::move(result), std::move(pending)};
}

ConversionResult ConvertFiles(const CodecModule& codec, const std::vector<std::string>& inputs,
                              const std::string& output, FileKind kind, const ConvertOptions& options) {
  PreparedConversion prepared = PrepareConversion(codec, inputs, output, kind, options);
  prepared.output->Commit();
  return std::move(prepared.result);
}

}  // namespace cals_tool
