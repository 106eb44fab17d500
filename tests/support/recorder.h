// A small coding class for the protocol tests: it records every call it
// receives and codes reversibly, adding its key to each byte on encode and
// subtracting it on decode. It follows the pass-along order of the coding
// classes: own work before Next on decode, after Next otherwise.
#pragma once

#include <string>
#include <vector>

#include "protection/protection.h"

namespace vexo::testing {

class TRecorder : public TProtection {
 public:
  explicit TRecorder(std::string name, std::vector<std::string>* log = nullptr, std::uint8_t key = 1,
                     TProtection* next = nullptr)
      : TProtection(next), name_(std::move(name)), log_(log ? log : &ownLog_), key_(key) {}
  ~TRecorder() override { ++Destroyed; }

  static const TClassInfo& StaticClass() noexcept {
    static const TClassInfo info{"TRecorder", &TProtection::StaticClass()};
    return info;
  }
  const TClassInfo& ClassType() const noexcept override { return StaticClass(); }

  void BeginProcess(TProcessAction action) override {
    Log("begin", action);
    TProtection::BeginProcess(action);
  }
  void EndProcess(TProcessAction action) override {
    TProtection::EndProcess(action);
    Log("end", action);
  }
  void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override {
    if (action != actDecode) TProtection::ProcessChunk(buffer, size, action);
    Log("chunk " + std::to_string(size), action);
    chunks.push_back(size);
    if (FailOnChunk) throw EProtection("chunk refused");
    auto* p = static_cast<std::uint8_t*>(buffer);
    if (Actions.Contains(action) && action != actCalc)
      for (std::int64_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(action == actDecode ? p[i] - key_ : p[i] + key_);
    if (action == actDecode) TProtection::ProcessChunk(buffer, size, action);
  }

  std::vector<std::int64_t> chunks;
  bool FailOnChunk = false;
  static inline int Destroyed = 0;

 private:
  void Log(const std::string& what, TProcessAction action) {
    log_->push_back(name_ + " " + what + " " + std::to_string(static_cast<int>(action)));
  }

  std::string name_;
  std::vector<std::string> ownLog_;
  std::vector<std::string>* log_;
  std::uint8_t key_;
};

}  // namespace vexo::testing
