// The CALS codec as the Python package reaches it: the host's shared codec client, and its failures as exceptions.
// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>

#include "host/codec_client.h"
#include "host/status.h"

namespace calscodec_py {

namespace K = Orbimatix::Kernel;

// A request the codec (or the host below it) answered with a failure status.
class StatusFailure : public std::runtime_error {
 public:
  explicit StatusFailure(K::Status status) : std::runtime_error(K::StatusMessage(status)), status_(status) {}
  K::Status Status() const { return status_; }

 private:
  K::Status status_;
};

// The codec module could not be found; the text lists every attempt.
class CodecMissing : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The process-wide client of the "Cals" module, located on first use and
// shared by all threads; throws CodecMissing (a later call searches again).
const K::Codecs::CodecClient& Codec();

// Throws StatusFailure unless the status is a success.
void Check(K::Status status);

}  // namespace calscodec_py
