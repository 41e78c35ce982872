// The one error type of the tool: a message, and the host status when the codec or host produced one.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace cals_tool {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
  ToolError(const std::string& message, std::int32_t status) : std::runtime_error(message), status_(status) {}
  const std::optional<std::int32_t>& Status() const { return status_; }

 private:
  std::optional<std::int32_t> status_;
};

// A file of no kind the tool reads (a folder walk skips it instead of
// counting it as failed).
class NotAnImageError : public ToolError {
 public:
  using ToolError::ToolError;
};

// A ToolError for a host status, with the host's text for it.
ToolError StatusError(std::int32_t status);

// The same failure said after `prefix` ("verify: ..."), its status kept.
ToolError Prefixed(const std::string& prefix, const ToolError& e);

// A ToolError for the current errno, after `what` ("cannot write x").
ToolError SystemError(const std::string& what);

// "FILE: message (status N)", or "FILE: message" when there is no status.
std::string FormatFailure(const std::string& file, const std::string& message, std::optional<std::int32_t> status);

}  // namespace cals_tool
