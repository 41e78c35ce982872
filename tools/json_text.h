// JSON string literals for the tool's JSON outputs (info --json, the batch report).
#pragma once

#include <string>

namespace cals_tool {

// `text` as a JSON string: quotes, backslashes and control bytes escaped.
std::string JsonQuoted(const std::string& text);

}  // namespace cals_tool
