// Helpers of the tests that code data and files: what a recorder makes of
// data, the message of a call that fails, the names left in a directory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "protection/protection.h"

namespace vexo::testing {

// Data with By added to every byte: what a recorder keyed with By encodes.
inline std::vector<std::uint8_t> Shifted(std::vector<std::uint8_t> data, int by = 1) {
  for (auto& b : data) b = static_cast<std::uint8_t>(b + by);
  return data;
}

// The message of the Error that F throws, or None when it returns.
template <class Error = EProtection>
std::string MessageOf(const std::function<void()>& f, const std::string& none = "no error") {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return none;
}

// The names in a directory, sorted: shows a temporary file left behind.
inline std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vexo::testing

namespace vexo {

// The helpers above by their short names in the tests.
using testing::MessageOf;
using testing::NamesIn;
using testing::Shifted;

}  // namespace vexo
