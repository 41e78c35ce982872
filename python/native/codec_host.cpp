// The shared codec client, or CodecMissing; failure statuses as StatusFailure.
// SPDX-License-Identifier: MIT
#include "python/native/codec_host.h"

#include <string>

namespace calscodec_py {

const K::Codecs::CodecClient& Codec() {
  std::string why;
  const K::Codecs::CodecClient* codec = K::Codecs::CodecClient::Shared(why);
  if (codec == nullptr) throw CodecMissing(why);
  return *codec;
}

void Check(K::Status status) {
  if (!K::Succeeded(status)) throw StatusFailure(status);
}

}  // namespace calscodec_py
