// JSON text for the tool's reports: string literals of arbitrary bytes, and the arrays the reports print.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cals_tool {

// A JSON string literal of `text`, valid UTF-8 whatever bytes it holds: a
// byte that is not part of a well-formed UTF-8 sequence is written as
// \udc80 to \udcff (Python's "surrogateescape" form, which gives the byte
// back).
std::string JsonString(const std::string& text);

// "[a, b, c]" of item(i) for i from 0 to count - 1, on one line.
template <class Item>
std::string JsonInlineArray(std::size_t count, Item item) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : ", ") + item(i);
  return out + "]";
}

// The reports' array of objects, one to a line: "[\n  {...},\n  {...}\n]\n",
// or "[]\n" for none; members(result) is what stands between the braces.
template <class Result, class Members>
std::string JsonObjectLines(const std::vector<Result>& results, Members members) {
  std::string out = "[";
  for (std::size_t n = 0; n < results.size(); ++n) out += (n == 0 ? "\n  {" : ",\n  {") + members(results[n]) + "}";
  return out + (results.empty() ? "]\n" : "\n]\n");
}

}  // namespace cals_tool
