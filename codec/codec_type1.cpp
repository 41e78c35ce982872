// CALS Type 1 load and save: the text header around one untiled G4 image that the fax coder codes.
// SPDX-License-Identifier: MIT
#include "codec/codec_type1.h"

#include "cals/cals_header_keys.h"
#include "cals/cals_header_writer.h"
#include "codec/codec.h"
#include "common/scoped.h"
#include "faxbridge/fax_bridge.h"
#include "host/formats.h"
#include "host/orientation.h"

namespace Orbimatix::Kernel::Codecs {

Status LoadCalsType1(LOADDISPATCH& pDispatch, LOADINFO& info, Stream* stream) {
  info.Format = formats::kFaxDecode;
  info.Offset = kCalsHeaderSize;
  if (pDispatch.pFileInfo != nullptr) pDispatch.pFileInfo->ViewPerspective = pDispatch.pBitmap->ViewPerspective;
  const std::int32_t result = BridgeLoadRawFax(FaxLoadFor(pDispatch, stream, info));
  return result >= 1 ? status::kSuccess : result;
}

std::int32_t Codec::SaveCalsType1(SAVEDISPATCH* pDispatch, Stream* stream) {
  const Status header = WriteCalsHeader(stream, *pDispatch, nullptr, kHeaderModeType1);
  if (header < 1) return header;  // the bitmap has not been touched
  // With ViewPerspective 1 the coder takes the rows in stored order, which
  // the orientation record just written describes.
  ViewPerspectiveScope upright(*pDispatch->pBitmap, kUprightViewPerspective);
  return BridgeSaveRawFax(FaxSaveFor(*pDispatch, stream, *pDispatch->pBitmap));
}

}  // namespace Orbimatix::Kernel::Codecs
