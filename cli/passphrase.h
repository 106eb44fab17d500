// Where vexo-cli takes the passphrase from: the first line of a file (or of
// standard input), an environment variable, or the terminal without echo.
// The passphrase is kept as the exact bytes given, in memory that is wiped
// when it is released, and it is never written anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "protection/errors.h"
#include "protection/secure_bytes.h"

namespace vexo::cli {

// A growing text that wipes every buffer it lets go of.
class TPassphrase {
 public:
  TPassphrase() = default;
  TPassphrase(TPassphrase&&) noexcept = default;
  TPassphrase& operator=(TPassphrase&&) noexcept = default;

  void Append(const char* data, std::size_t size);
  std::string_view View() const noexcept {
    return {reinterpret_cast<const char*>(buffer_.data()), length_};
  }
  std::size_t Size() const noexcept { return length_; }
  bool Equals(const TPassphrase& other) const noexcept;
  // Keeps the first Size bytes and wipes the rest.
  void Truncate(std::size_t size) noexcept;

 private:
  TSecureBytes buffer_;
  std::size_t length_ = 0;
};

// There is no terminal to ask on.
class ENoTerminal : public Exception {
 public:
  using Exception::Exception;
};

// The first line of File without "\n" or "\r\n"; "-" reads standard input.
// Raises Exception when the file cannot be read.
TPassphrase ReadPassphraseFile(const std::string& fileName);

// The value of the environment variable Name; raises Exception when it is not set.
TPassphrase ReadPassphraseEnv(const std::string& name);

// Asks on the controlling terminal with echo turned off; Confirm asks a second
// time and raises Exception when the two differ. Raises ENoTerminal when there
// is no terminal. The terminal's settings are restored on every path, also when
// a signal ends or stops the program while it waits.
TPassphrase AskPassphrase(bool confirm);

}  // namespace vexo::cli
