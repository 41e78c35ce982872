// PDF output rendered by MuPDF, poppler (splash and cairo) and Ghostscript at the page's resolution, pixel for pixel.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/redirects.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/orientation_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/codec_module.h"
#include "tools/png_io.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

// Converts sources to PDF with the command-line program and checks the result from outside.
// ExpectRenderedExactly goes through kRenderers, builds each command line, runs it, loads the PBM
// or PNG it wrote and hands that to Compare with the upright bitmap. Four renderers must agree
// with the same pixels, so one reader's tolerance cannot hide a bad page. The last two tests look
// into the PDF's bytes instead, for the embedded image data and the metadata.
struct Renderer {
  const char* name;
  // The name looked up with FindProgram; the path found is what `command` receives as `program`.
  const char* program;
  // The command that renders page `page` (1-based) of `pdf` at `dpi` into `out`
  // (a PBM, or a PNG for pdftocairo); no anti-aliasing anywhere.
  std::vector<std::string> (*command)(const std::string& program, const std::string& pdf, int page, int dpi,
                                      const std::string& out);
  // Chooses both the extension of the output file and the decoder that reads it back.
  bool png;
};

// The lambdas capture nothing, which lets them convert to the plain function pointer in Renderer;
// whatever a command needs has to come through its parameters.
const Renderer kRenderers[] = {
    {"mutool draw", "mutool",
     [](const std::string& p, const std::string& pdf, int page, int dpi, const std::string& out) {
       // mutool takes the page number as the last argument, after the file.
       return std::vector<std::string>{
           p, "draw", "-q", "-r", std::to_string(dpi), "-o", out, pdf, std::to_string(page)};
     },
     false},
    {"pdftoppm", "pdftoppm",
     [](const std::string& p, const std::string& pdf, int page, int dpi, const std::string& out) {
       // With -singlefile the tool adds the extension itself, so the four characters of ".pbm" are
       // cut off: "/render.pbm" is passed as "/render". The same page as first and last limits the
       // run to one page.
       return std::vector<std::string>{p, "-r", std::to_string(dpi), "-mono", "-aa", "no", "-aaVector", "no",
                                       "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile", pdf,
                                       out.substr(0, out.size() - 4)};
     },
     false},
    {"pdftocairo", "pdftocairo",
     [](const std::string& p, const std::string& pdf, int page, int dpi, const std::string& out) {
       // The extension is cut here too; ".png" also has four characters.
       return std::vector<std::string>{p, "-png", "-mono", "-antialias", "none", "-r", std::to_string(dpi),
                                       "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile", pdf,
                                       out.substr(0, out.size() - 4)};
     },
     true},
    {"Ghostscript", "gs",
     [](const std::string& p, const std::string& pdf, int page, int dpi, const std::string& out) {
       return std::vector<std::string>{p, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw",
                                       "-r" + std::to_string(dpi), "-dFirstPage=" + std::to_string(page),
                                       "-dLastPage=" + std::to_string(page), "-sOutputFile=" + out, pdf};
     },
     false},
};

// Empty when `render` shows `upright` exactly. The page is the image's size
// in points; a renderer that rounds a fractional pixel count up adds one
// column or row, which must then be white.
std::string Compare(const BitmapHandle& render, const BitmapHandle& upright) {
  // For an upright of 75 x 50, widths of 75 and 76 and heights of 50 and 51 are accepted. A
  // smaller render is refused before the loops, so no pixel of `upright` goes uncompared.
  if (render.Width < upright.Width || render.Height < upright.Height || render.Width > upright.Width + 1 ||
      render.Height > upright.Height + 1)
    return "rendered " + std::to_string(render.Width) + " x " + std::to_string(render.Height) + " for " +
           std::to_string(upright.Width) + " x " + std::to_string(upright.Height);
  for (int y = 0; y < render.Height; ++y)
    for (int x = 0; x < render.Width; ++x) {
      // The bounds are tested first, so Pixel is not asked for a place outside `upright`; there
      // the expected value is false, which is white.
      const bool expected = x < upright.Width && y < upright.Height && Pixel(upright, x, y);
      if (Pixel(render, x, y) != expected)
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
    }
  return {};
}

class PdfRender : public CalsCli {
 protected:
  // Every renderer's view of page `page` compared with `upright`.
  void ExpectRenderedExactly(const std::string& pdf, int page, int dpi, const BitmapHandle& upright) {
    for (const Renderer& r : kRenderers) {
      SCOPED_TRACE(r.name);
      const std::string program = FindProgram(r.program);
      // A missing renderer fails the test instead of being skipped, so a pass means that all four
      // have drawn the page.
      ASSERT_FALSE(program.empty()) << r.program << " is not installed (scripts/bootstrap installs it)";
      const std::string out = work + "/render" + (r.png ? ".png" : ".pbm");
      // Three renderers write the same render.pbm. Without this, one that wrote nothing could pass
      // on the file left by the one before.
      fs::remove(out);
      const ProcessResult run = RunProgram(r.command(program, pdf, page, dpi, out));
      ASSERT_EQ(run.exitCode, 0) << run.err;
      BitmapHandle render;
      if (r.png) {
        render = std::move(cals_tool::DecodePng(out, std::nullopt).bitmap);
      } else {
        render = ReadPbm(out);
      }
      // A mismatch does not end the loop, so one run shows which of the renderers disagree.
      EXPECT_EQ(Compare(render, upright), "");
    }
  }
};

TEST_F(PdfRender, EveryViewPerspectiveOfEveryKindOfSourceRendersUpright) {
  const auto codec = cals_tool::CodecModule::Load();
  auto files = Orbimatix::Kernel::Codecs::KernelCodecsRedirects::ForFiles();
  // 75 x 50 at 200 dpi: 27 x 18 points; no whole bytes, no symmetry.
  const BitmapHandle upright = RandomBitmap(75, 50, 11);
  std::vector<std::string> book;
  for (const Orientation& o : kOrientations) {
    const std::string v = std::to_string(o.viewPerspective);
    SCOPED_TRACE("ViewPerspective " + v);
    // Each round stores the same upright picture in another pixel order and labels it with the
    // matching perspective, so one expected bitmap serves for them all.
    BitmapHandle stored = StoredFromUpright(upright, o.pelPath, o.lineProgression);
    stored.ViewPerspective = o.viewPerspective;
    stored.XResolution = stored.YResolution = 200;
    // Type 1 upright embeds its own G4 data; the others are coded again upright.
    for (const auto& [format, extension] : {std::pair{50, ".cal"}, std::pair{130, ".ct2"}}) {
      const std::string source = work + "/vp" + v + extension;
      ASSERT_EQ(codec->Save(source, files, stored, format), 1);
      // The PDF name keeps the source's extension, as in vp1.cal.pdf and vp1.ct2.pdf, so the two
      // formats do not overwrite each other.
      const std::string pdf = source + ".pdf";
      const ProcessResult r = Cals({"convert", source, pdf});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      ExpectRenderedExactly(pdf, 1, 200, upright);
      book.push_back(source);
    }
  }
  // All sixteen as one document, in the order given.
  book.push_back(work + "/book.pdf");
  // The list becomes a full command line: "convert", the sources in the order they were made, then
  // the output.
  book.insert(book.begin(), "convert");
  const ProcessResult r = Cals(book);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Every perspective adds its .cal and then its .ct2, so page 1 is the first .cal, page 8 the
  // fourth .ct2 and page 16 the last .ct2.
  for (int page : {1, 8, 16}) ExpectRenderedExactly(work + "/book.pdf", page, 200, upright);
}

TEST_F(PdfRender, TheBundledPagesRenderExactly) {
  for (const std::string sample : {"text200.cal", "text300-tiled.ct2", "text200-binary.g4t"}) {
    SCOPED_TRACE(sample);
    const std::string source = std::string(CALS_SAMPLES_DIR) + "/" + sample;
    const std::string pdf = work + "/" + sample + ".pdf", pbm = work + "/" + sample + ".pbm";
    ASSERT_EQ(Cals({"convert", source, pdf}).exitCode, 0);
    ASSERT_EQ(Cals({"convert", source, pbm}).exitCode, 0);
    // The expected pixels come from the program's own PBM output, so this test shows that the PDF
    // and PBM paths agree on a page.
    const BitmapHandle upright = ReadPbm(pbm);
    // The resolution has to be that of the sample for one image pixel to fall on one rendered
    // pixel; it is told from the file name.
    ExpectRenderedExactly(pdf, 1, sample.starts_with("text300") ? 300 : 200, upright);
  }
}

TEST_F(PdfRender, TypeOneDataIsEmbeddedByteForByte) {
  const std::string source = std::string(CALS_SAMPLES_DIR) + "/text200.cal";
  const std::string pdf = work + "/embedded.pdf";
  ASSERT_EQ(Cals({"convert", source, pdf}).exitCode, 0);
  // The CALS header is 16 records of 128 bytes, 2048 in all, and the image data is the rest of the
  // file.
  const std::string g4 = Slurp(source).substr(2048);
  const std::string bytes = Slurp(pdf);
  EXPECT_NE(bytes.find(g4), std::string::npos) << "the file's G4 data is not in the PDF as it is";
  EXPECT_NE(bytes.find("/ImageMask true"), std::string::npos);
}

TEST_F(PdfRender, RecordsGoIntoTheMetadataAndPdfAAddsItsParts) {
  const std::string source = std::string(CALS_SAMPLES_DIR) + "/text200.cal";
  const std::string qpdf = FindProgram("qpdf");
  ASSERT_FALSE(qpdf.empty()) << "qpdf is not installed (scripts/bootstrap installs it)";
  for (const bool pdfa : {false, true}) {
    SCOPED_TRACE(pdfa ? "PDF/A" : "PDF");
    const std::string pdf = work + (pdfa ? "/a.pdf" : "/plain.pdf");
    // The angle brackets and the ampersand make the two forms differ: the PDF strings hold them as
    // they are, the XML metadata holds them escaped.
    std::vector<std::string> args = {"convert", "--set", "srcdocid=DWG 12/7", "--set", "notes=rev <B> & C", source,
                                     pdf};
    // The option goes in after "convert", which must remain the first argument.
    if (pdfa) args.insert(args.begin() + 1, "--pdfa");
    ASSERT_EQ(Cals(args).exitCode, 0);
    EXPECT_EQ(RunProgram({qpdf, "--check", pdf}).exitCode, 0);
    const std::string bytes = Slurp(pdf);
    // These parts are required with and without --pdfa. Only srcdocid and notes are set here; the
    // other keywords, such as doccls: UNCLASS, come from the sample.
    for (const std::string part :
         {"/Title (DWG 12/7)", "/Subject (rev <B> & C)", "/Creator (cals)",
          "/Keywords (srcdocid: DWG 12/7; dstdocid: NONE; txtfilid: NONE; figid: NONE; srcgph: NONE; "
          "doccls: UNCLASS; notes: rev <B> & C)",
          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">DWG 12/7</rdf:li>",
          "<rdf:li xml:lang=\"x-default\">rev &lt;B&gt; &amp; C</rdf:li>", "/ID ["})
      EXPECT_NE(bytes.find(part), std::string::npos) << part;
    EXPECT_EQ(Cals({"convert", "--pdfa", source, work + "/a.png"}).exitCode, 2) << "--pdfa is for PDF output";
    for (const std::string part : {"<pdfaid:part>2</pdfaid:part>", "<pdfaid:conformance>B</pdfaid:conformance>",
                                   "/OutputIntents", "/GTS_PDFA1", "%PDF-1.7"})
      EXPECT_EQ(bytes.find(part) != std::string::npos, pdfa) << part;
  }
}

}  // namespace
