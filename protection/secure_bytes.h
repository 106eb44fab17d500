// An owned byte buffer that overwrites itself before its memory is released.
#pragma once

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

}  // namespace vexo
