// The fixture of the Blowfish tests that run once with each block-routine
// pair installed for the class.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cipher_test_util.h"
#include "ciphers/blowfish.h"

namespace vexo {
namespace {

inline const TCipherClass& Blowfish() { return TCipher_Blowfish::StaticClass(); }

using TRoutinesParam = const TCipher_Blowfish::TBlockRoutines*;

inline const char* RoutinesName(TRoutinesParam routines) {
  return routines == &TCipher_Blowfish::SwapInstructionRoutines ? "SwapInstruction" : "ExchangeRotate";
}

}  // namespace

// GoogleTest finds the printer of a pointer parameter in the namespace of the
// pointee's class.
inline void PrintTo(const TCipher_Blowfish::TBlockRoutines* routines, std::ostream* os) { *os << RoutinesName(routines); }

namespace {

// Every test here runs once with each block-routine pair installed for the
// class, and puts the start-up choice back afterwards.
class BlowfishRoutines : public ::testing::TestWithParam<const TCipher_Blowfish::TBlockRoutines*> {
 protected:
  void SetUp() override { TCipher_Blowfish::UseBlockRoutines(*GetParam()); }
  void TearDown() override { TCipher_Blowfish::UseBlockRoutines(saved_); }

  static TRef<TCipher> Keyed(const Bytes& key) { return testing::Keyed(Blowfish(), key); }

 private:
  TCipher_Blowfish::TBlockRoutines saved_ = TCipher_Blowfish::BlockRoutines();
};

INSTANTIATE_TEST_SUITE_P(Pairs, BlowfishRoutines,
                         ::testing::Values(&TCipher_Blowfish::SwapInstructionRoutines,
                                           &TCipher_Blowfish::ExchangeRotateRoutines),
                         [](const auto& test) { return std::string(RoutinesName(test.param)); });


}  // namespace
}  // namespace vexo
