// An owned byte buffer that overwrites itself before its memory is released.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "bytes.h"

namespace vexo {

class TSecureBytes {
 public:
  TSecureBytes() noexcept = default;
  explicit TSecureBytes(std::size_t size) : data_(size ? new std::uint8_t[size]() : nullptr), size_(size) {}
  TSecureBytes(const TSecureBytes&) = delete;
  TSecureBytes& operator=(const TSecureBytes&) = delete;
  TSecureBytes(TSecureBytes&& other) noexcept
      : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
  TSecureBytes& operator=(TSecureBytes&& other) noexcept {
    if (this != &other) {
      Wipe();
      data_ = std::move(other.data_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~TSecureBytes() { Wipe(); }

  std::uint8_t* data() noexcept { return data_.get(); }
  const std::uint8_t* data() const noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }
  std::uint8_t& operator[](std::size_t i) noexcept { return data_[i]; }
  const std::uint8_t& operator[](std::size_t i) const noexcept { return data_[i]; }

  void Fill(std::uint8_t value) noexcept { SecureFill(data_.get(), size_, value); }

 private:
  void Wipe() noexcept {
    if (data_) SecureZero(data_.get(), size_);
  }

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

// A buffer that data passes through in pieces (file reads, coding in
// place). Its bytes are not set when it is made, and it wipes only as far as
// the farthest piece read into it: a short file uses a sliver of a 64 KiB
// buffer, and the pages it never reaches are never touched, neither to clear
// them first nor to wipe them at the end. Data enters only through ReadInto,
// so the wipe covers all of it.
class TTransferBuffer {
 public:
  explicit TTransferBuffer(std::size_t size) : data_(size ? new std::uint8_t[size] : nullptr), size_(size) {}
  TTransferBuffer(const TTransferBuffer&) = delete;
  TTransferBuffer& operator=(const TTransferBuffer&) = delete;
  ~TTransferBuffer() { SecureZero(data_.get(), reached_); }

  // Lets Read(p, n) write at most Count bytes at Offset (Offset + Count
  // within the buffer) and gives back its result, the count it wrote. When
  // Read fails, the whole room it had may hold data.
  template <class TRead>
  std::int64_t ReadInto(std::size_t offset, std::size_t count, TRead read) {
    std::int64_t got = 0;
    try {
      got = read(data_.get() + offset, static_cast<std::int64_t>(count));
    } catch (...) {
      Reach(offset + count);
      throw;
    }
    Reach(offset + (got <= 0 ? 0 : std::min(static_cast<std::size_t>(got), count)));
    return got;
  }

  // The bytes read so far, for passing them on or coding them in place.
  std::uint8_t* data() noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }

 private:
  void Reach(std::size_t end) noexcept { reached_ = std::max(reached_, end); }

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t reached_ = 0;  // the bytes before this may hold data
};

}  // namespace vexo
