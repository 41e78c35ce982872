// A page's own G4 data read from its file: no further than the image can reach, without the zero padding after EOFB.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/g4_coding_extent.h"

namespace cals_tool {

// True when data[0, end), less trailing zero bytes, ends with EOFB (two EOL
// codes, 000000000001 000000000001) and at most 7 zero bits of padding.
bool EndsWithEofb(const std::vector<std::uint8_t>& data, std::size_t end);

// The part of a page's stored G4 data that a CALS Type 1 file takes as it
// is: all of it, less zero bytes after the EOFB, when it ends with EOFB;
// none otherwise (data without EOFB, or with other bytes after it, is
// coded anew, so the file holds the lines, EOFB and padding only).
std::span<const std::uint8_t> EofbEndedCoding(const std::vector<std::uint8_t>& data);

// `data` where the coder's load of it found its lines, or the EOFB right
// after them, to end at extent.bytes with nothing but zero bytes after;
// none otherwise (the load failed, or the data goes on with more lines or
// anything else the header's lines leave out, which a writer taking the
// data as it is would carry unseen).
std::vector<std::uint8_t> OnlyTheImage(std::vector<std::uint8_t> data,
                                       const Orbimatix::Kernel::Codecs::G4CodingExtent& extent);

// The G4 data of a width x height image stored from `offset` to the end of
// the file at `path`: at most the longest coding such an image can have
// (g4::MostCodedBytes; a tail beyond it, however large, is not read), and
// when it ends with EOFB, without the zero bytes after it.
std::vector<std::uint8_t> ReadStoredG4(const std::string& path, std::size_t offset, std::int32_t width,
                                       std::int32_t height);

}  // namespace cals_tool
