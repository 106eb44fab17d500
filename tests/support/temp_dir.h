// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexo::testing {

// Owns a directory for the length of one test: the constructor creates it, operator/ turns a name
// into a full path inside it for the read and write helpers below, and the destructor deletes the
// tree.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six trailing X's in place, so pattern holds the real name afterwards.
    std::string pattern = ::testing::TempDir() + "vexo-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same directory a second time, while the other object still used it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& name, const std::vector<std::uint8_t>& data) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline void WriteTextFile(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::vector<std::uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes that differ from position to position, so a misplaced chunk shows.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> data(size);
  for (auto& b : data) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, as the low bits of such a generator repeat quickly; seed 1 gives
    // 0x41C67EA6, so the first byte is 0xC6.
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return data;
}

}  // namespace vexo::testing
