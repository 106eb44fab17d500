// The facts of every registered class, written down once: a class whose
// descriptor, known answer or key padding changes fails here by name.
#include "class_facts.h"

#include <algorithm>

namespace vexo::testing {

// Name, block size, largest key, key-schedule area, known answer, padding
// of short keys.
const std::vector<TCipherFacts>& CipherFacts() {
  // Built on the first call and kept until the program ends, so the reference returned here and
  // the row pointers given by FactsOf stay valid. As a local static it is also ready whenever the
  // parameterised tests ask for their rows. Row order carries no meaning, since the registry check
  // sorts both name lists, but a name listed twice fails that check. Known answers are 64 digits
  // whatever the block size, even for a 12-byte block, which does not divide 32.
  static const std::vector<TCipherFacts> facts = {
      {"TCipher_3Way", 12, 12, 120, "77fc77947c8fde21e981df2ab1bc7ef8a3b6444bb6fc79c49b684f09c7bf0e05",
       TKeyPadding::Zeros},
      {"TCipher_Blowfish", 8, 56, 4168, "1971cacd2b9c8529da8147b7ebce16c6910e1dc840123e3570edbc964c13d0b8",
       TKeyPadding::Cycled},
      {"TCipher_Gost", 8, 32, 32, "b303a03fb57b914d97512440bdcf251534059cf8ab10869ff2804784479b1ad1",
       TKeyPadding::Zeros},
      {"TCipher_IDEA", 8, 16, 208, "8c65cad843e79993ed41ea48fd665094a2256dd7b1d09a233dd2e8ecc9457f7e",
       TKeyPadding::Zeros},
      {"TCipher_Q128", 16, 16, 256, "29b325b2d909b32ee902f1efa6bf9bb16cbd4a3e2a4b685ebc4885198c567236",
       TKeyPadding::Zeros},
      {"TCipher_SAFER_K40", 8, 5, 768, "05b41957265c1360a0829445d6a546d8735096804f6df7e5c81aef444cb45913",
       TKeyPadding::Zeros},
      {"TCipher_SAFER_SK40", 8, 5, 768, "d903036d1838d1c189e838127f28fcc7c50bb7c4db21a43120088a77f7df26ff",
       TKeyPadding::Zeros},
      {"TCipher_SAFER_K64", 8, 8, 768, "8cb232f00ec2dacb39082d5c93ffcef38f1fb72cc5c7a7e989be618b00e69f0e",
       TKeyPadding::Zeros},
      {"TCipher_SAFER_SK64", 8, 8, 768, "dd9c1ad6290cee4fe54bc055bf220ebc194178cf94db2f396b1ea7ca4b5f77e0",
       TKeyPadding::Zeros},
      {"TCipher_SAFER_K128", 8, 16, 768, "0ca970b9f31487d99e5e783174dfa8bb3d40a5d98c7c04b79c01da63ab2635bc",
       TKeyPadding::NextSaferLength},
      {"TCipher_SAFER_SK128", 8, 16, 768, "c8a670332938382b69ac61728fdc9fa49e6fc453d889ff4272097dcdd0ea7e28",
       TKeyPadding::NextSaferLength},
      {"TCipher_SCOP", 128, 48, 3104, "14c009e873b653928b1369a9f299fe5eee3bfdc150590e946217081ea41a4d8f",
       TKeyPadding::OwnRule},
      {"TCipher_Shark", 8, 16, 112, "d96521aac0c384609dce1f8bfbab183fa121acf85349c06f273a8915d37ae90b",
       TKeyPadding::Zeros},
      {"TCipher_Square", 16, 16, 288, "439ca6c467e82e472295668506396ac9182120f74436f1617d1490b1a96856c7",
       TKeyPadding::Zeros},
      {"TCipher_TEA", 8, 16, 32, "b7b8aabb264b06f97086b0e4560429ccbf55ea4eef59261819b0037c298ce277",
       TKeyPadding::Zeros},
      {"TCipher_TEAN", 8, 16, 32, "cd7ebba2921a4b3be29e62cff71da5df63339429e2367c663ff81af90278bfa1",
       TKeyPadding::Zeros},
      {"TCipher_Twofish", 16, 32, 4256, "a5535703ef3348799f22b4549705841987bd831c4dae1213607c7cd198450219",
       TKeyPadding::NextTwofishLength},
  };
  return facts;
}

// Name, digest size, block size (0: no blocks), known answer.
const std::vector<THashFacts>& HashFacts() {
  // Here the known answer's length follows the digest size: 20 bytes take 40 digits, 2 bytes take
  // 4. The text is compared with what Hex returns, so it must be spelled the same way. Names are
  // matched with case, so the lower-case h in Thash_CRC16_Standard counts.
  static const std::vector<THashFacts> facts = {
      {"THash_MD4", 16, 64, "25eabfcc8cc96fd92dcf7ebd7f877c7c"},
      {"THash_MD5", 16, 64, "3ed8348cd2a445d6755d4bc9fedcc2c6"},
      {"THash_SHA", 20, 64, "dc1f7d7c96ddc7fc4d0af2cc12e7f7665bb185ac"},
      {"THash_SHA1", 20, 64, "9a012e63962a92ebd82ef0bc1ca4516a08692e68"},
      {"THash_RipeMD128", 16, 64, "cfa032cfd08f873a78df13e7ebcd980f"},
      {"THash_RipeMD160", 20, 64, "1954debc1b553530081d9b8070a0f24a9df73404"},
      {"THash_RipeMD256", 32, 64, "c3b1d7aca89a477a38d36d39ef00fb45fc4ec31a7121db9e1c76c5de998818c2"},
      {"THash_RipeMD320", 40, 64, "b7bd2c75b7135091e4670946f1415a4845df8e07ba674ea9fd66ed01d96f2320b51112c5a741a65c"},
      {"THash_Haval128", 16, 128, "d8cbcdec7afdc8a5f27bd212b9339abd"},
      {"THash_Haval160", 20, 128, "13ddbd3233bc048d6df6635637e2a0d0531b9903"},
      {"THash_Haval192", 24, 128, "30aeec3fc18e6118a4f2a3e8066c3b64a6a92e7de252a0b5"},
      {"THash_Haval224", 28, 128, "323adcb375b58f5a6af16689995a7a98716e2277bc02293867a5cce1"},
      {"THash_Haval256", 32, 128, "e992c1fb79e9baa8285c7a730beb0c7cadf3f7ad26d7efe21ff4bf675769d59a"},
      {"THash_Sapphire128", 16, 0, "47ae1613c93a942d26748d62432688d8"},
      {"THash_Sapphire160", 20, 0, "73d91aceb175fd04907a97413c200f532c22b38c"},
      {"THash_Sapphire192", 24, 0, "95413fe02b527e50b5ff57eb763d325129eb796f4a64fb17"},
      {"THash_Sapphire224", 28, 0, "8f3ec55792316cdfca40183a8608089934fdeb21aba4520f4017d3d0"},
      {"THash_Sapphire256", 32, 0, "e7c82b6d258afde0344293a3e2e52896a546506b1393861b40c6934b51fa66dd"},
      {"THash_Sapphire288", 36, 0, "40f65a37d8cb1165dcfbde632b2cbe9c2bb7f3ed22d1ebef0fa188ed23f07f9c7e613740"},
      {"THash_Sapphire320", 40, 0, "d8eda5749948ac0b0090cd8761f218dba41dcb73e43399dd37120693973395004acf86db236de76b"},
      {"THash_Snefru", 32, 32, "d690ee6728d9ba02a3c790ee507319741fbf6b83eb9a6bdff57ad8c3078da434"},
      {"THash_Square", 16, 16, "808f35ea00a7773337ce559826ddb324"},
      {"THash_Tiger", 24, 64, "58787523e09a9084d8e362966895e0ef9e621b4fbc4a44ca"},
      {"THash_XOR16", 2, 0, "79e8"},
      {"THash_XOR32", 4, 0, "8dad897f"},
      {"THash_CRC16_CCITT", 2, 0, "b0d1"},
      {"Thash_CRC16_Standard", 2, 0, "ed75"},
      {"THash_CRC32", 4, 0, "58ee1f31"},
  };
  return facts;
}

// Matches by name, not by descriptor address, in a linear search. The pointer refers into the
// static table: callers don't own it and must test it for null before use.
const TCipherFacts* FactsOf(const TCipherClass& cls) {
  const auto& facts = CipherFacts();
  const auto row = std::find_if(facts.begin(), facts.end(), [&](const TCipherFacts& f) { return f.Name == cls.Name; });
  // The end iterator must not be dereferenced, so it is tested before the iterator becomes a
  // pointer.
  return row == facts.end() ? nullptr : &*row;
}

const THashFacts* FactsOf(const THashClass& cls) {
  const auto& facts = HashFacts();
  const auto row = std::find_if(facts.begin(), facts.end(), [&](const THashFacts& f) { return f.Name == cls.Name; });
  return row == facts.end() ? nullptr : &*row;
}

// Expects a key no longer than keySize: resize would cut a longer one without notice. Only Zeros
// and Cycled read keySize; the two NextLength rules use fixed steps.
Bytes PaddedKey(TKeyPadding padding, const Bytes& key, std::size_t keySize) {
  Bytes padded = key;
  switch (padding) {
    case TKeyPadding::Zeros:
      padded.resize(keySize, 0);
      break;
    case TKeyPadding::NextTwofishLength:
      // The smallest step that holds the key: 0 to 16 bytes give 16, 17 give 24, 25 give 32. A key
      // already on a step is left as it is.
      padded.resize(key.size() <= 16 ? 16 : key.size() <= 24 ? 24 : 32, 0);
      break;
    case TKeyPadding::NextSaferLength:
      // An 8-byte key stays at 8 bytes and is not widened to 16; a 9-byte key becomes 16.
      padded.resize(key.size() <= 8 ? 8 : 16, 0);
      break;
    // Only whole copies are added, so the result may stop short of keySize: with 56, a 5-byte key
    // ends at 55 bytes, eleven copies. Cutting a twelfth copy to fit would break the cycle, as a
    // cipher repeating those 56 bytes would go on with the key's first byte where the short key
    // gives its second.
    case TKeyPadding::Cycled:
      // An empty key would never grow in the loop below, which would then run forever, so it
      // becomes all zeros instead.
      if (key.empty()) return Bytes(keySize, 0);
      while (padded.size() + key.size() <= keySize) padded.insert(padded.end(), key.begin(), key.end());
      break;
    // The key is returned as given; the padding test skips these rows before it gets here.
    case TKeyPadding::OwnRule:
      break;
  }
  return padded;
}

}  // namespace vexo::testing
