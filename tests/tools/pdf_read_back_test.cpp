// Reading PDF pages back for --verify: image sizes that do not fit a bitmap are refused, not wrapped.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdint>

#include "host/status.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/tool_tree.h"
#include "tools/codec_module.h"
#include "tools/pdf_writer.h"
#include "tools/tool_error.h"

namespace {
using namespace cals_test;
using QH = QPDFObjectHandle;

// A one-page PDF laid out as the writer lays it out (the image /Im0 of the
// page's resources), its /Width and /Height as given and its data `g4`.
void WriteOneImagePdf(const std::string& path, long long width, long long height, const std::vector<std::uint8_t>& g4) {
  QPDF pdf;
  pdf.emptyPDF();
  QH image = pdf.newStream();
  image.getDict().replaceKey("/Type", QH::newName("/XObject"));
  image.getDict().replaceKey("/Subtype", QH::newName("/Image"));
  image.getDict().replaceKey("/Width", QH::newInteger(width));
  image.getDict().replaceKey("/Height", QH::newInteger(height));
  image.getDict().replaceKey("/ImageMask", QH::newBool(true));
  image.replaceStreamData(std::string(g4.begin(), g4.end()), QH::newName("/CCITTFaxDecode"), QH::newNull());
  QH xobjects = QH::newDictionary();
  xobjects.replaceKey("/Im0", image);
  QH resources = QH::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  QH page = QH::newDictionary();
  page.replaceKey("/Type", QH::newName("/Page"));
  page.replaceKey("/MediaBox", QH::newArray(QH::Rectangle(0, 0, 72, 72)));
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", pdf.newStream("q 72 0 0 72 0 0 cm /Im0 Do Q\n"));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  QPDFWriter writer(pdf, path.c_str());
  writer.setDecodeLevel(qpdf_dl_none);
  writer.write();
}

struct StatedSize {
  const char* name;
  long long width, height;
};

// The first two sizes cut to 32 bits are the 64 x 8 the data codes: read
// back wrapped, they would pass as the page.
TEST(PdfReadBack, AnImageSizeOutsideABitmapIsRefusedWithItsStatus) {
  ToolTree tree;
  const std::string work = tree.Work();
  const std::shared_ptr<cals_tool::CodecModule> codec = cals_tool::CodecModule::Load();
  const BitmapHandle page = RandomBitmap(64, 8, 3);
  const std::vector<std::uint8_t> g4 = codec->EncodeG4(page);

  WriteOneImagePdf(work + "/fits.pdf", 64, 8, g4);
  const std::vector<BitmapHandle> decoded = cals_tool::DecodePdfPages(work + "/fits.pdf", *codec);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(FirstDifference(decoded[0], page), -1);

  const StatedSize cases[] = {
      {"width past 32 bits", (1LL << 32) + 64, 8},
      {"height past 32 bits", 64, (1LL << 32) + 8},
      {"width past int32", 1LL << 31, 8},
      {"negative height", 64, -8},
      {"zero width", 0, 8},
  };
  for (const StatedSize& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = work + "/stated.pdf";
    WriteOneImagePdf(path, c.width, c.height, g4);
    try {
      cals_tool::DecodePdfPages(path, *codec);
      ADD_FAILURE() << "read back";
    } catch (const cals_tool::ToolError& e) {
      EXPECT_EQ(e.Status(), Orbimatix::Kernel::status::kBadBitmapGeometry) << e.what();
      const std::string stated = std::to_string(c.width) + " x " + std::to_string(c.height);
      EXPECT_NE(std::string(e.what()).find("a PDF page's image states " + stated + " pixels"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
