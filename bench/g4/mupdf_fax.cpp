// MuPDF fax filters behind fz_try: every MuPDF object dropped on both paths.
// SPDX-License-Identifier: MIT
#include "bench/g4/mupdf_fax.h"

#include <mupdf/fitz.h>

#include <stdexcept>

namespace g4bench {

// The null arguments choose MuPDF's default allocator and no locks, so one object must not be used
// by two threads at once.
MupdfFax::MupdfFax() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED)) {
  if (ctx_ == nullptr) throw std::runtime_error("MuPDF: cannot make a context");
}

MupdfFax::~MupdfFax() { fz_drop_context(ctx_); }

bool MupdfFax::Decode(const std::vector<std::uint8_t>& coded, std::uint32_t width, std::uint32_t height,
                      std::vector<std::uint8_t>& pixels) {
  // fz_try is built on setjmp: locals changed inside it and read after an error keep their values
  // only when volatile. Starting at null lets the drops below run even if an open threw before the
  // assignment.
  fz_stream* volatile source = nullptr;
  fz_stream* volatile fax = nullptr;
  volatile std::size_t got = 0;
  volatile bool ok = true;
  fz_try(ctx_) {
    source = fz_open_memory(ctx_, coded.data(), coded.size());
    // K -1 (pure 2D), no EOLs, no byte alignment, EndOfBlock, BlackIs1.
    fax = fz_open_faxd(ctx_, source, -1, 0, 0, static_cast<int>(width), static_cast<int>(height), 1, 1);
    // A stream that ends early gives a short count without throwing, so the count is checked apart
    // from ok.
    got = fz_read(ctx_, fax, pixels.data(), pixels.size());
  }
  fz_always(ctx_) {
    fz_drop_stream(ctx_, fax);
    fz_drop_stream(ctx_, source);
  }
  fz_catch(ctx_) { ok = false; }
  // Returning only here, past fz_catch, keeps MuPDF's exception stack balanced; a return inside
  // fz_try would not.
  return ok && got == pixels.size();
}

bool MupdfFax::Encode(const std::vector<std::uint8_t>& pixelsZeroIsBlack, std::uint32_t width, std::uint32_t height,
                      std::vector<std::uint8_t>& coded) {
  fz_buffer* volatile buffer = nullptr;
  volatile bool ok = true;
  fz_try(ctx_) {
    buffer =
        fz_compress_ccitt_fax_g4(ctx_, pixelsZeroIsBlack.data(), static_cast<int>(width), static_cast<int>(height));
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx_, buffer, &data);
    // data points into the buffer's own storage, so the bytes are copied before fz_always drops
    // it.
    coded.assign(data, data + size);
  }
  fz_always(ctx_) { fz_drop_buffer(ctx_, buffer); }
  fz_catch(ctx_) { ok = false; }
  return ok;
}

}  // namespace g4bench
