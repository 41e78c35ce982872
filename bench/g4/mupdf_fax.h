// MuPDF's fax filters in process: its CCITTFaxDecode stream filter and its
// Group 4 compressor, on one fz_context for the whole run.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct fz_context;

namespace g4bench {

class MupdfFax {
 public:
  MupdfFax();  // throws std::runtime_error when no context can be made
  ~MupdfFax();
  MupdfFax(const MupdfFax&) = delete;
  MupdfFax& operator=(const MupdfFax&) = delete;

  // Decodes T.6 data of an image width x height into rows of (width + 7) / 8
  // bytes, 1 = black; `pixels` must hold them all. False on MuPDF's error
  // or when fewer bytes come out.
  bool Decode(const std::vector<std::uint8_t>& coded, std::uint32_t width, std::uint32_t height,
              std::vector<std::uint8_t>& pixels);

  // Encodes rows of (width + 7) / 8 bytes with 0 = black (MuPDF's polarity)
  // into `coded`. False on MuPDF's error.
  bool Encode(const std::vector<std::uint8_t>& pixelsZeroIsBlack, std::uint32_t width, std::uint32_t height,
              std::vector<std::uint8_t>& coded);

 private:
  fz_context* ctx_;
};

}  // namespace g4bench
