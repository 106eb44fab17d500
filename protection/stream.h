// Random-access byte streams: the files and memory areas that the protection
// objects code. Positions and sizes are 64-bit. Writes either store every
// byte or raise EProtection; a read returns what it got, 0 at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to Count bytes at the position and advances it; 0 at the end.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes all Count bytes at the position and advances it, or raises.
  virtual void Write(const void* buffer, std::int64_t count) = 0;

  virtual std::int64_t Position() const = 0;
  virtual void SetPosition(std::int64_t position) = 0;
  virtual std::int64_t Size() const = 0;
  virtual void SetSize(std::int64_t size) = 0;
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  void Write(const void* buffer, std::int64_t count) override;
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;

  std::uint8_t* Memory() noexcept { return data_.data(); }
  const std::vector<std::uint8_t>& Data() const noexcept { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

enum class TFileMode {
  OpenReadShared,       // read only; others may read and write the file
  OpenReadWriteExclusive,  // read and write an existing file, not shared
  Create,               // create anew (replacing a file of that name), read and write, not shared
};

class TFileStream : public TStream {
 public:
  // Raises EProtection "Cannot open file %s" or "Cannot create file %s" with
  // the system's reason; a directory is refused.
  TFileStream(std::string fileName, TFileMode mode);
  ~TFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  void Write(const void* buffer, std::int64_t count) override;
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override { position_ = position < 0 ? 0 : position; }
  std::int64_t Size() const override;
  // Devices and pipes have no size to set; there it does nothing.
  void SetSize(std::int64_t size) override;

  const std::string& FileName() const noexcept { return fileName_; }
  int Handle() const noexcept { return fd_; }

 private:
  [[noreturn]] void Fail(const char* what, int error) const;

  std::string fileName_;
  int fd_ = -1;
  bool regular_ = false;
  std::int64_t position_ = 0;
};

// True when both names exist and reach the same file (same device and inode),
// whatever the spelling: "f", "./f", a symbolic or a hard link.
bool SameFile(const std::string& a, const std::string& b) noexcept;

}  // namespace vexo
