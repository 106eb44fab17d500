// What the fuzz targets share: a reader that turns the fuzz input into the
// choices of one run (a class, a mode, sizes, bytes), and the check that
// ends the run when a rule fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The fuzzer's entry point, which replay_main.cpp calls for each corpus file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vexo::fuzz {

// Reads the input front to back. Past its end it yields zeros and empty byte
// runs, so every input, the empty one too, is a whole run; each choice takes
// the fewest bytes it needs, so small inputs reach every branch.
class TFuzzInput {
 public:
  TFuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Left() const noexcept { return size_ - at_; }

  std::uint8_t Byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }

  // A number from 0 to Limit, from one byte per eight bits Limit has.
  std::size_t UpTo(std::size_t limit) noexcept {
    if (limit == 0) return 0;
    std::size_t value = 0;
    for (std::size_t span = limit; span > 0; span >>= 8) value = value << 8 | Byte();
    return value % (limit + 1);
  }

  // The next Count bytes, or as many as are left.
  std::vector<std::uint8_t> Bytes(std::size_t count) {
    const std::size_t n = std::min(count, Left());
    std::vector<std::uint8_t> bytes(data_ + at_, data_ + at_ + n);
    at_ += n;
    return bytes;
  }

  // What is left, at most Max bytes.
  std::vector<std::uint8_t> Rest(std::size_t max) { return Bytes(max); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

[[noreturn]] inline void Fail(const char* file, int line, const char* rule) {
  std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, rule);
  std::abort();
}

}  // namespace vexo::fuzz

// Aborts with the rule's text when it does not hold: libFuzzer keeps the
// input as a crash, and a replayed corpus file fails its test.
#define VEXO_FUZZ_CHECK(rule) ((rule) ? (void)0 : ::vexo::fuzz::Fail(__FILE__, __LINE__, #rule))
// Aborts at a place the run must never reach.
#define VEXO_FUZZ_FAIL(what) ::vexo::fuzz::Fail(__FILE__, __LINE__, what)
