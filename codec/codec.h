// The CALS codec's public class: the host's three entry points and the four fax coder operations.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/default_codec.h"
#include "host/fax_coder_contract.h"
#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

class Codec;
struct CodecFormat;

// A save routine bound to one Codec: Invoke(pDispatch, stream) -> status.
class CALSSAVEPROC {
 public:
  using Routine = std::int32_t (Codec::*)(SAVEDISPATCH* pDispatch, Stream* stream);
  CALSSAVEPROC(Codec* target, Routine routine) : target_(target), routine_(routine) {}
  std::int32_t Invoke(SAVEDISPATCH* pDispatch, Stream* stream) const { return (target_->*routine_)(pDispatch, stream); }

 private:
  Codec* target_;
  Routine routine_;
};

// Holds no data: one instance serves any number of requests, on any threads.
//
// An entry point given no record, a record of another kind, or a record
// without the redirect table (or, for load and save, the bitmap) it needs
// returns kWrongDispatch (-20) and touches nothing.
class Codec : public DefaultCodec {
 public:
  Codec();
  ~Codec() override;

  // Identify: fills the INFODISPATCH's FILEINFO; the stream stays open.
  std::int32_t fltInfo(Object* pDispatch) override;
  // Load: opens LOADDISPATCH.pszFile, decodes into pBitmap, closes it.
  std::int32_t fltLoad(Object* pDispatch) override;
  // Save: creates SAVEDISPATCH.pszFile as format 50, 129 or 130, closes it.
  std::int32_t fltSave(Object* pDispatch) override;

  // Forwarded to the fax coder module's operations of the same name (-357
  // when there is none); their parameters are in host/fax_coder_contract.h.
  static K_LoadRawFaxSignature K_LoadRawFax;
  static K_LoadTiledFaxSignature K_LoadTiledFax;
  static K_SaveRawFaxSignature K_SaveRawFax;
  static K_SaveTiledFaxSignature K_SaveTiledFax;

 private:
  // The format table names the save routines.
  friend const CodecFormat* FindCodecFormat(std::int32_t id);

  std::int32_t SaveCalsType1(SAVEDISPATCH* pDispatch, Stream* stream);
  std::int32_t SaveTiledCals(SAVEDISPATCH* pDispatch, Stream* stream);
  std::int32_t SaveBinaryG4(SAVEDISPATCH* pDispatch, Stream* stream);
};

}  // namespace Orbimatix::Kernel::Codecs
