#include "hash/hash_registry.h"

#include "hash/md4.h"
#include "hash/md5.h"
#include "hash/ripemd.h"
#include "hash/sha.h"
#include "protection/support.h"

namespace vexo {

namespace {

TProcessRegistry<THashClass> processRegistry;

}  // namespace

TClassRegistry<THashClass>& HashRegistry() { return processRegistry.Get(); }

const THashClass& DefaultHashClass() { return THash_RipeMD256::StaticClass(); }

void InitHashFramework() {
  ShaSchedule = ProcessorClass > 3 ? ShaScheduleBSwap : ShaScheduleXRX;
  const bool shaInstructions = ProcessorHasShaInstructions();
  Sha1Blocks = shaInstructions ? Sha1BlocksWithShaInstructions : Sha1BlocksPortable;
  Sha0Blocks = shaInstructions ? Sha0BlocksWithShaInstructions : Sha0BlocksPortable;

  auto& registry = HashRegistry();
  registry.Register(&THash_MD4::StaticClass(), "Message Digest 4", "Hash");
  registry.Register(&THash_MD5::StaticClass(), "Message Digest 5", "Hash");
  registry.Register(&THash_SHA::StaticClass(), "Secure Hash Algorithm", "Hash");
  registry.Register(&THash_SHA1::StaticClass(), "Secure Hash Algorithm 1", "Hash");
  registry.Register(&THash_RipeMD128::StaticClass(), "Ripe Message Digest 128", "Hash");
  registry.Register(&THash_RipeMD160::StaticClass(), "Ripe Message Digest 160", "Hash");
  registry.Register(&THash_RipeMD256::StaticClass(), "Ripe Message Digest 256", "Hash");
  registry.Register(&THash_RipeMD320::StaticClass(), "Ripe Message Digest 320", "Hash");
}

void DoneHashFramework() { processRegistry.Destroy(); }

}  // namespace vexo
