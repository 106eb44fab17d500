// Uses the installed framework as another project would: a cipher through the
// cipher manager and a hash through the registry, checked against each other
// and a published digest. Exits 0 when all agree.
#include <vexo/cipher/cipher.h>
#include <vexo/hash/hash.h>
#include <vexo/hash/hash_registry.h>
#include <vexo/managers/cipher_manager.h>
#include <vexo/managers/frameworks.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Codes a copy, because ProcessBuffer works in place and the caller still needs its input. Each
// call builds its own manager, so decoding shares only the algorithm name and the passphrase with
// encoding. The algorithm is chosen before the key, since moving to another class drops a keyed
// cipher.
std::vector<std::uint8_t> Coded(const std::vector<std::uint8_t>& data, vexo::TProcessAction action) {
  vexo::TCipherManager manager;
  manager.SetAlgorithm("Twofish");
  manager.InitKey("a passphrase of the consumer");
  std::vector<std::uint8_t> coded = data;
  manager.CipherObject()->ProcessBuffer(coded.data(), static_cast<std::int64_t>(coded.size()), action);
  return coded;
}

int Fail(const char* what) {
  std::fprintf(stderr, "vexo_consumer: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  // Declared first, so it is destroyed after the hash object created below.
  vexo::TFrameworks frameworks;

  std::vector<std::uint8_t> plain(10000);
  // The bytes run 3, 10, 17 and so on, wrapping at 256: index 36 gives 255 and index 37 gives 6.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const auto encrypted = Coded(plain, vexo::actEncode);
  // Without the inequality, a coding that changed nothing would pass the round trip below.
  if (encrypted.size() != plain.size() || encrypted == plain) return Fail("Twofish did not code the buffer");
  if (Coded(encrypted, vexo::actDecode) != plain) return Fail("Twofish did not decode its own output");

  const vexo::THashClass* ripemd = vexo::HashRegistry().FindClass("RipeMD256");
  if (ripemd == nullptr) return Fail("RIPEMD-256 is not registered");
  auto hash = ripemd->Create();
  hash->Start();
  hash->Feed("abc", 3);
  hash->Finish();
  // The published RIPEMD-256 digest of "abc".
  const std::uint8_t abc[32] = {0xaf, 0xbd, 0x6e, 0x22, 0x8b, 0x9d, 0x8c, 0xbb, 0xce, 0xf5, 0xca,
                                0x2d, 0x03, 0xe6, 0xdb, 0xa1, 0x0a, 0xc0, 0xbc, 0x7d, 0xcb, 0xe4,
                                0x68, 0x0e, 0x1e, 0x42, 0xd2, 0xe9, 0x75, 0x45, 0x9b, 0x65};
  // The size is tested first, so memcmp never reads past a shorter digest.
  if (hash->DigestSize() != 32 || std::memcmp(hash->DigestBytes(), abc, 32) != 0)
    return Fail("RIPEMD-256 of \"abc\" is not the published digest");

  std::puts("vexo_consumer: the installed framework codes and hashes");
  return 0;
}
