// Starts the frameworks once for the whole test program, in the program's
// order (support routines and string formats, hash framework, cipher framework), and shuts
// them down in reverse.
#include <gtest/gtest.h>

#include "ciphers/registrations.h"
#include "hash/hash_registry.h"
#include "protection/support.h"

namespace {

class FrameworkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    vexo::InitSupport();
    vexo::InitHashFramework();
    vexo::InitCipherFramework();
  }
  void TearDown() override {
    vexo::DoneCipherFramework();
    vexo::DoneHashFramework();
    vexo::DoneSupport();
  }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace
