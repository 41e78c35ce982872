// Building and formatting the tool's error messages.
// SPDX-License-Identifier: MIT
#include "tools/tool_error.h"

#include <cerrno>
#include <cstring>

#include "host/status.h"

namespace cals_tool {

// Turns host statuses, earlier failures and errno into ToolErrors that carry a status only where
// the host gave one, and joins file, message and optional status into one line of text.
ToolError StatusError(std::int32_t status) {
  return ToolError(Orbimatix::Kernel::StatusMessage(status), status);
}

ToolError Prefixed(const std::string& prefix, const ToolError& e) {
  const std::string message = prefix + e.what();
  return e.Status() ? ToolError(message, *e.Status()) : ToolError(message);
}

ToolError SystemError(const std::string& what) {
  // Taken before the message is built, since the string work below may change errno.
  const int err = errno;
  return ToolError(what + ": " + std::strerror(err));
}

std::string FormatFailure(const std::string& file, const std::string& message, std::optional<std::int32_t> status) {
  std::string line = file + ": " + message;
  if (status) line += " (status " + std::to_string(*status) + ")";
  return line;
}

}  // namespace cals_tool
