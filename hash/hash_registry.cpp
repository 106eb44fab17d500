/*
 * Keeps the process-wide list of hash and checksum classes and picks the SHA routines for the
 * running processor. InitHashFramework makes the SHA choice and hands over the registration
 * function, which fills the list once the registry is in use. All access goes through the one
 * processRegistry, so a reference obtained from HashRegistry must not be used after
 * DoneHashFramework.
 */
#include "hash/hash_registry.h"

#include "hash/checksums.h"
#include "hash/haval.h"
#include "hash/md4.h"
#include "hash/md5.h"
#include "hash/ripemd.h"
#include "hash/sapphire.h"
#include "hash/sha.h"
#include "hash/snefru.h"
#include "hash/square_hash.h"
#include "hash/tiger.h"
#include "protection/support.h"

namespace vexo {

namespace {

TProcessRegistry<THashClass> processRegistry;

// The classes in their fixed order, with their display names.
void RegisterHashClasses(TClassRegistry<THashClass>& registry) {
  registry.Register(&THash_MD4::StaticClass(), "Message Digest 4", "Hash");
  registry.Register(&THash_MD5::StaticClass(), "Message Digest 5", "Hash");
  registry.Register(&THash_SHA::StaticClass(), "Secure Hash Algorithm", "Hash");
  registry.Register(&THash_SHA1::StaticClass(), "Secure Hash Algorithm 1", "Hash");
  registry.Register(&THash_RipeMD128::StaticClass(), "Ripe Message Digest 128", "Hash");
  registry.Register(&THash_RipeMD160::StaticClass(), "Ripe Message Digest 160", "Hash");
  registry.Register(&THash_RipeMD256::StaticClass(), "Ripe Message Digest 256", "Hash");
  registry.Register(&THash_RipeMD320::StaticClass(), "Ripe Message Digest 320", "Hash");
  registry.Register(&THash_Haval128::StaticClass(), "Haval-128", "Hash");
  registry.Register(&THash_Haval160::StaticClass(), "Haval-160", "Hash");
  registry.Register(&THash_Haval192::StaticClass(), "Haval-192", "Hash");
  registry.Register(&THash_Haval224::StaticClass(), "Haval-224", "Hash");
  registry.Register(&THash_Haval256::StaticClass(), "Haval-256", "Hash");
  registry.Register(&THash_Sapphire128::StaticClass(), "Sapphire II-128", "Hash");
  registry.Register(&THash_Sapphire160::StaticClass(), "Sapphire II-160", "Hash");
  registry.Register(&THash_Sapphire192::StaticClass(), "Sapphire II-192", "Hash");
  registry.Register(&THash_Sapphire224::StaticClass(), "Sapphire II-224", "Hash");
  registry.Register(&THash_Sapphire256::StaticClass(), "Sapphire II-256", "Hash");
  registry.Register(&THash_Sapphire288::StaticClass(), "Sapphire II-288", "Hash");
  registry.Register(&THash_Sapphire320::StaticClass(), "Sapphire II-320", "Hash");
  registry.Register(&THash_Snefru::StaticClass(), "Snefru-256", "Hash");
  registry.Register(&THash_Square::StaticClass(), "Square", "Hash");
  registry.Register(&THash_Tiger::StaticClass(), "Tiger", "Hash");
  // The group name sets these apart from the hashes above. Their base TChecksum is left out: its
  // digest size of 0 gives it no factory, so Create would return an empty reference.
  registry.Register(&THash_XOR16::StaticClass(), "XOR-16", "Checksum");
  registry.Register(&THash_XOR32::StaticClass(), "XOR-32", "Checksum");
  registry.Register(&THash_CRC16_CCITT::StaticClass(), "CRC-16 CCITT", "Checksum");
  registry.Register(&Thash_CRC16_Standard::StaticClass(), "CRC-16 Standard", "Checksum");
  registry.Register(&THash_CRC32::StaticClass(), "CRC-32", "Checksum");
}

}  // namespace

TClassRegistry<THashClass>& HashRegistry() { return processRegistry.Get(); }

// Taken straight from the class, not looked up in the registry, so it does not depend on
// InitHashFramework having run.
const THashClass& DefaultHashClass() { return THash_RipeMD256::StaticClass(); }

void InitHashFramework() {
  // ProcessorClass must already hold its value: 3 still takes ShaScheduleXRX, 4 takes
  // ShaScheduleBSwap.
  ShaSchedule = ProcessorClass > 3 ? ShaScheduleBSwap : ShaScheduleXRX;
  UseShaRoute(ProcessorHasShaInstructions() ? TShaRoute::Instructions : TShaRoute::Portable);
  // Comes last, so that the SHA routines are settled before this call can make the SHA classes
  // available through the registry.
  processRegistry.FillOnFirstUse(RegisterHashClasses);
}

void DoneHashFramework() { processRegistry.Destroy(); }

}  // namespace vexo
