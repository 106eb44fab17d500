// The conformance program: the frameworks start before GoogleTest builds the
// parameterised tests, because their parameters are the registered classes.
#include <gtest/gtest.h>

#include "cipher/cipher_registry.h"
#include "ciphers/registrations.h"
#include "conformance.h"
#include "hash/hash_registry.h"
#include "protection/support.h"
#include "test_cipher.h"

namespace vexo::testing {

std::vector<TCipherCase> CipherCases() {
  std::vector<TCipherCase> cases;
  for (const auto& entry : CipherRegistry().Entries()) cases.push_back({entry.Class});
  // TestCipherName gives each of these four block sizes its own name, which becomes a test name
  // suffix; another size needs a name and a known answer there first.
  for (const TCipherClass* cls : {&TCipher_Test<8>::StaticClass(), &TCipher_Test<12>::StaticClass(),
                                  &TCipher_Test<16>::StaticClass(), &TCipher_Test<128>::StaticClass()})
    cases.push_back({cls});
  return cases;
}

std::vector<THashCase> HashCases() {
  std::vector<THashCase> cases;
  for (const auto& entry : HashRegistry().Entries()) cases.push_back({entry.Class});
  return cases;
}

const std::vector<TVectorFile>& VectorFiles() {
  // Read once, on the first call, and kept until the program exits, so the record pointers
  // VectorsOf hands out stay valid.
  static const std::vector<TVectorFile> files = ReadAllVectorFiles();
  return files;
}

std::vector<const TVectorRecord*> VectorsOf(std::string_view className) {
  std::vector<const TVectorRecord*> vectors;
  // Files with a non-empty Form are passed over; a class that no remaining file names gets an
  // empty list, not an error.
  for (const TVectorFile& file : VectorFiles())
    if (file.Class == className && file.Form.empty())
      for (const TVectorRecord& record : file.Vectors) vectors.push_back(&record);
  return vectors;
}

}  // namespace vexo::testing

int main(int argc, char** argv) {
  vexo::InitSupport();
  vexo::InitHashFramework();
  vexo::InitCipherFramework();
  ::testing::InitGoogleTest(&argc, argv);
  // Held back so that both frameworks are shut down, in reverse order of their start, before the
  // exit code is returned.
  const int result = RUN_ALL_TESTS();
  vexo::DoneCipherFramework();
  vexo::DoneHashFramework();
  return result;
}
