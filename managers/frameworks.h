// Start-up and shut-down of the frameworks, in their order: support
// routines and string formats, hash framework, cipher framework; shut-down in reverse.
#pragma once

namespace vexo {

void StartFrameworks();
void StopFrameworks();

// Starts the frameworks for the lifetime of the object.
class TFrameworks {
 public:
  TFrameworks() { StartFrameworks(); }
  ~TFrameworks() { StopFrameworks(); }
  TFrameworks(const TFrameworks&) = delete;
  TFrameworks& operator=(const TFrameworks&) = delete;
};

}  // namespace vexo
