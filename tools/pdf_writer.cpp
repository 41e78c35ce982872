// Building the PDF objects with libqpdf: image masks, pages, document information, and the PDF/A-2b parts.
// SPDX-License-Identifier: MIT
#include "tools/pdf_writer.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <limits>

#include <qpdf/Buffer.hh>

#include "host/status.h"
#include "tools/file_bytes.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

using QH = QPDFObjectHandle;

// QPDFWriter's output straight to the descriptor.
class DescriptorPipeline final : public Pipeline {
 public:
  // The null successor makes this the last pipeline of the chain. The path is kept by reference,
  // so the caller's string must outlive the object.
  DescriptorPipeline(int fd, const std::string& path) : Pipeline("output", nullptr), fd_(fd), path_(path) {}
  void write(unsigned char const* data, size_t len) override { WriteAll(fd_, data, len, path_); }
  // Nothing is buffered here, and the descriptor belongs to the caller, so there is nothing to
  // flush or close.
  void finish() override {}

 private:
  int fd_;
  const std::string& path_;
};

// PDF has no exponent notation, so the value is printed in fixed form and then shortened:
// 612.000000 becomes 612, and 0.500000 becomes 0.5. The six decimals are always printed, so
// trimming zeros stops at the point at the latest and 100 keeps its own.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string s = text;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Each input character is looked at once, so the ampersand of an inserted entity is not escaped
// again.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

constexpr const char* kCreator = "cals";

// The XMP packet: the records as the document information has them, and
// with `pdfa` the PDF/A identification.
std::string Xmp(const PdfRecordText& text, bool pdfa) {
  // An empty record leaves its element out. Write tests the same three fields for the document
  // information, and the two places have to stay in step, since PDF/A wants both to agree.
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
      "   <xmp:CreatorTool>" + std::string(kCreator) + "</xmp:CreatorTool>\n";
  if (pdfa) x += "   <pdfaid:part>2</pdfaid:part>\n   <pdfaid:conformance>B</pdfaid:conformance>\n";
  if (!text.title.empty())
    x += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(text.title) +
         "</rdf:li></rdf:Alt></dc:title>\n";
  if (!text.subject.empty())
    x += "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(text.subject) +
         "</rdf:li></rdf:Alt></dc:description>\n";
  if (!text.keywords.empty()) x += "   <pdf:Keywords>" + XmlEscaped(text.keywords) + "</pdf:Keywords>\n";
  x += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return x;
}

// Both ends are included: 1 and 2147483647 fit, 0 and 2147483648 do not. It takes the wide type so
// that the test comes before any narrowing.
bool FitsABitmap(long long side) { return side >= 1 && side <= std::numeric_limits<std::int32_t>::max(); }

}  // namespace

// The profile path is only stored; the file is opened in Write, and only with pdfa. emptyPDF
// creates the trailer and catalog that AddPage and Write add to.
PdfDocument::PdfDocument(bool pdfa, std::string iccProfile)
    : pdf_(std::make_unique<QPDF>()), pdfa_(pdfa), iccProfile_(std::move(iccProfile)) {
  pdf_->emptyPDF();
}

// Defined here, where QPDF is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
PdfDocument::~PdfDocument() = default;

void PdfDocument::AddPage(PdfPage page) {
  // At 200 dpi, 1700 x 2200 pixels give 1700 x 72 / 200 = 612 by 792 points. Each direction has
  // its own resolution, which keeps fax pages with unequal ones in proportion. Both must be above
  // zero.
  const double pageWidth = page.width * 72.0 / page.xDpi, pageHeight = page.height * 72.0 / page.yDpi;

  QH image = pdf_->newStream();
  QH dict = image.getDict();
  dict.replaceKey("/Type", QH::newName("/XObject"));
  dict.replaceKey("/Subtype", QH::newName("/Image"));
  dict.replaceKey("/Width", QH::newInteger(page.width));
  dict.replaceKey("/Height", QH::newInteger(page.height));
  // A mask has no colour space of its own and must have one bit per component; it is painted in
  // the fill colour that the content stream sets.
  dict.replaceKey("/ImageMask", QH::newBool(true));
  dict.replaceKey("/BitsPerComponent", QH::newInteger(1));
  QH parms = QH::newDictionary();
  parms.replaceKey("/K", QH::newInteger(-1));
  // The decoder needs the exact coded width, since a missing /Columns means 1728 and would shear
  // other images.
  parms.replaceKey("/Columns", QH::newInteger(page.width));
  parms.replaceKey("/Rows", QH::newInteger(page.height));
  parms.replaceKey("/BlackIs1", QH::newBool(false));
  // The data is already coded: the filter and its parameters only describe it, and libqpdf does
  // not encode it again.
  image.replaceStreamData(std::string(page.g4.begin(), page.g4.end()), QH::newName("/CCITTFaxDecode"), parms);

  // The image's unit square scaled to the page; its first row at the top.
  const std::string content = "q 0 g " + Number(pageWidth) + " 0 0 " + Number(pageHeight) + " 0 0 cm /Im0 Do Q\n";

  QH resources = QH::newDictionary();
  QH xobjects = QH::newDictionary();
  // The name /Im0 is shared by this dictionary, the content stream above and DecodePdfPages, which
  // finds the image by it. Change all three together.
  xobjects.replaceKey("/Im0", image);
  resources.replaceKey("/XObject", xobjects);
  QH pageDict = QH::newDictionary();
  pageDict.replaceKey("/Type", QH::newName("/Page"));
  pageDict.replaceKey("/MediaBox", QH::newArray(QH::Rectangle(0, 0, pageWidth, pageHeight)));
  pageDict.replaceKey("/Resources", resources);
  pageDict.replaceKey("/Contents", pdf_->newStream(content));
  // The false adds the page after the existing ones, so the file's page order is the order of the
  // AddPage calls.
  QPDFPageDocumentHelper(*pdf_).addPage(QPDFPageObjectHelper(pdf_->makeIndirectObject(pageDict)), false);
}

// Everything is first attached to the document in memory, and output begins only with
// writer.write(). Call it after SetRecords and the last AddPage.
void PdfDocument::Write(int fd, const std::string& path) {
  try {
    QH info = QH::newDictionary();
    info.replaceKey("/Creator", QH::newString(kCreator));
    if (!text_.title.empty()) info.replaceKey("/Title", QH::newString(text_.title));
    if (!text_.subject.empty()) info.replaceKey("/Subject", QH::newString(text_.subject));
    if (!text_.keywords.empty()) info.replaceKey("/Keywords", QH::newString(text_.keywords));
    // The trailer's /Info has to be a reference, hence the indirect object.
    pdf_->getTrailer().replaceKey("/Info", pdf_->makeIndirectObject(info));
    QH metadata = pdf_->newStream(Xmp(text_, pdfa_));
    metadata.getDict().replaceKey("/Type", QH::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QH::newName("/XML"));
    pdf_->getRoot().replaceKey("/Metadata", metadata);
    // The profile is read before the first output byte, so a failure to read it leaves the
    // descriptor untouched.
    if (pdfa_) {      const std::vector<std::uint8_t> icc = ReadWholeFile(iccProfile_);
      QH profile = pdf_->newStream(std::string(icc.begin(), icc.end()));
      // The number of colour components in the profile, three for RGB.
      profile.getDict().replaceKey("/N", QH::newInteger(3));
      QH intent = QH::newDictionary();
      intent.replaceKey("/Type", QH::newName("/OutputIntent"));
      // PDF/A-2 keeps the subtype name of PDF/A-1, so this 1 does not contradict the part 2 stated
      // in the XMP.
      intent.replaceKey("/S", QH::newName("/GTS_PDFA1"));
      intent.replaceKey("/OutputConditionIdentifier", QH::newString("sRGB IEC61966-2.1"));
      intent.replaceKey("/Info", QH::newString("sRGB IEC61966-2.1"));
      intent.replaceKey("/DestOutputProfile", profile);
      QH intents = QH::newArray();
      intents.appendItem(intent);
      pdf_->getRoot().replaceKey("/OutputIntents", intents);
    }
    // Declared before the writer, which holds a pointer to it, and so destroyed after it.
    DescriptorPipeline out(fd, path);
    QPDFWriter writer(*pdf_);
    writer.setOutputPipeline(&out);
    writer.setDeterministicID(true);  // the trailer /ID, the same for the same content
    writer.setDecodeLevel(qpdf_dl_none);  // the G4 data goes out byte for byte
    // This is a lower bound: libqpdf may state a higher version if the content calls for it.
    // PDF/A-2 builds on PDF 1.7.
    writer.setMinimumPDFVersion(pdfa_ ? "1.7" : "1.4");
    writer.write();
  } catch (const ToolError&) {
    // An error from WriteAll passes through libqpdf and keeps its own message; only other
    // exceptions get the PDF prefix below.
    throw;
  } catch (const std::exception& e) {
    throw ToolError(std::string("cannot write PDF: ") + e.what());
  }
}

std::vector<Orbimatix::Kernel::BitmapHandle> DecodePdfPages(const std::string& path, const CodecModule& codec) {
  std::vector<Orbimatix::Kernel::BitmapHandle> pages;
  try {
    QPDF pdf;
    pdf.processFile(path.c_str());
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      // The lookup follows the structure AddPage builds and takes no other image name.
      QH image = page.getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im0");
      if (!image.isStream()) throw ToolError("a PDF page without its image");
      QH dict = image.getDict();
      const long long statedWidth = dict.getKey("/Width").getIntValue();
      const long long statedHeight = dict.getKey("/Height").getIntValue();
      // A bitmap states its size in 32 bits: anything else, cut to them,
      // could pass for another page.
      if (!FitsABitmap(statedWidth) || !FitsABitmap(statedHeight))
        throw ToolError("a PDF page's image states " + std::to_string(statedWidth) + " x " +
                            std::to_string(statedHeight) + " pixels, which no bitmap holds",
                        Orbimatix::Kernel::status::kBadBitmapGeometry);
      const auto width = static_cast<std::int32_t>(statedWidth);
      const auto height = static_cast<std::int32_t>(statedHeight);
      // Raw means still G4 coded: libqpdf has no decoder for this filter, so the codec does that
      // work with the size stated in the dictionary.
      const std::shared_ptr<Buffer> data = image.getRawStreamData();
      std::vector<std::uint8_t> coded(data->getBuffer(), data->getBuffer() + data->getSize());
      try {
        pages.push_back(codec.DecodeG4(std::move(coded), width, height));
      } catch (const ToolError& e) {
        // Thrown from the inner handler, this reaches the outer ToolError clause and leaves with
        // its prefix intact.
        throw Prefixed("a PDF page's G4 data does not decode: ", e);
      }
    }
  } catch (const ToolError&) {
    throw;
  } catch (const std::exception& e) {
    throw ToolError(std::string("cannot read PDF: ") + e.what());
  }
  return pages;
}

}  // namespace cals_tool
