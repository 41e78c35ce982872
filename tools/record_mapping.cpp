// The record-to-tag mapping of TIFF output.
#include "tools/record_mapping.h"

namespace cals_tool {

using Orbimatix::Kernel::Codecs::CalsRecordValues;
using Orbimatix::Kernel::Codecs::kCalsSettableKeys;
using Orbimatix::Kernel::Codecs::SettableRecordIndex;

TiffPageText TiffTextOf(const CalsRecordValues& records) {
  TiffPageText text;
  text.documentName = records.Get(*SettableRecordIndex("srcdocid")).value_or("");
  text.pageName = records.Get(*SettableRecordIndex("figid")).value_or("");
  for (std::size_t i = 0; i < kCalsSettableKeys.size(); ++i)
    if (const auto& value = records.Get(i))
      text.imageDescription += (text.imageDescription.empty() ? "" : "\n") + std::string(kCalsSettableKeys[i]) + ": " + *value;
  return text;
}

}  // namespace cals_tool
