// The framework's exception classes. Each carries a message from the system's
// string table, formatted with printf-style placeholders.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vexo {

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The base of every exception the framework raises.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An object destroyed directly while a holder still counts it: the platform's
// invalid-pointer error, "Invalid pointer operation".
class EInvalidPointer : public Exception {
 public:
  EInvalidPointer() : Exception("Invalid pointer operation") {}
};

// Errors of the protection objects and their streams.
class EProtection : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace vexo
