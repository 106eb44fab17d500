// Differential testing against a peer implementation of the same published
// algorithm (Crypto++): random keys and blocks, both directions, with the
// mapping from our key and block byte order to the peer's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher_test_util.h"

namespace vexo::testing {

struct TPeerMapping {
  // Our raw key (of any length up to the class's KeySize) as the peer's key.
  TByteMap Key;
  // One block in our byte order as the peer's block, and back (the mapping
  // must be its own inverse).
  TByteMap Block = Same;
};

inline Bytes RandomBytes(std::mt19937_64& rng, std::size_t n) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// How the cases of a comparison are drawn, and the cipher of ours that codes
// them. Per case a key and, per direction, a run of blocks in cmECB.
struct TPeerCases {
  int Keys = 0;                  // random keys
  std::vector<Bytes> ExtraKeys;  // tried first (all-zero, all-ones and the like), with 20 blocks each way
  std::optional<std::uint64_t> Seed;  // by default one from the class's name
  // A random key's length; by default mostly full ones, a quarter of any
  // length from 0 to KeySize.
  std::function<std::size_t(std::mt19937_64&)> KeyLength;
  // A random key's blocks per direction; by default 1 to 20, so that single
  // blocks and every group size of the multi-block decode are compared.
  std::function<std::size_t(std::mt19937_64&)> Blocks;
  // Both directions code the same random blocks instead of each its own.
  bool SameBlocksBothWays = false;
  // Ours under a key, in cmECB; by default a new cipher of the class keyed by
  // Init. Check, where given, looks at it first: a key it fails counts as a
  // mismatch.
  std::function<TRef<TCipher>(const Bytes&)> Ours;
  std::function<bool(TCipher&)> Check;
};

// Blocks coded alike by both sides, per direction.
struct TPeerTally {
  int EncodedRuns = 0, DecodedRuns = 0;
  std::int64_t EncodedBlocks = 0, DecodedBlocks = 0;
};

// Peer: a Crypto++ block cipher whose Encryption and Decryption classes are
// made from a key and its length. Stops after five mismatching keys.
template <class Peer>
TPeerTally ExpectAgreesWithPeer(const TCipherClass& cls, const TPeerMapping& map, const TPeerCases& cases) {
  std::mt19937_64 rng(cases.Seed.value_or(0x5eed0f0a11ceULL ^ cls.Name.size()));
  const auto blockSize = static_cast<std::size_t>(cls.BlockSize);
  const auto keySize = static_cast<std::size_t>(cls.KeySize);
  const auto keyLength = cases.KeyLength ? cases.KeyLength : [keySize](std::mt19937_64& r) {
    return r() % 4 == 0 ? r() % (keySize + 1) : keySize;
  };
  const auto blockCount = cases.Blocks ? cases.Blocks : [](std::mt19937_64& r) -> std::size_t { return 1 + r() % 20; };
  const auto ours = cases.Ours ? cases.Ours : [&cls](const Bytes& key) { return Keyed(cls, key); };
  const int extra = static_cast<int>(cases.ExtraKeys.size());
  TPeerTally tally;
  int mismatches = 0;
  for (int n = 0; n < cases.Keys + extra && mismatches < 5; ++n) {
    const Bytes key = n < extra ? cases.ExtraKeys[static_cast<std::size_t>(n)] : RandomBytes(rng, keyLength(rng));
    TRef<TCipher> mine = ours(key);
    if (cases.Check && !cases.Check(*mine)) {
      ++mismatches;
      continue;
    }
    const Bytes peerKey = map.Key(key);
    typename Peer::Encryption encrypt(peerKey.data(), peerKey.size());
    typename Peer::Decryption decrypt(peerKey.data(), peerKey.size());

    Bytes input;
    for (bool encoding : {true, false}) {
      if (encoding || !cases.SameBlocksBothWays)
        input = RandomBytes(rng, (n < extra ? 20 : blockCount(rng)) * blockSize);
      Bytes coded = input;
      if (encoding) {
        mine->EncodeData(coded.data(), coded.data(), SizeOf(coded));
      } else {
        mine->DecodeData(coded.data(), coded.data(), SizeOf(coded));
      }
      Bytes theirs;
      for (std::size_t at = 0; at < input.size(); at += blockSize) {
        Bytes block = map.Block(Bytes(input.begin() + static_cast<std::ptrdiff_t>(at),
                                      input.begin() + static_cast<std::ptrdiff_t>(at + blockSize)));
        if (encoding) {
          encrypt.ProcessBlock(block.data());
        } else {
          decrypt.ProcessBlock(block.data());
        }
        block = map.Block(block);
        theirs.insert(theirs.end(), block.begin(), block.end());
      }
      if (coded != theirs) {
        ++mismatches;
        ADD_FAILURE() << (encoding ? "encoding" : "decoding") << " differs under key " << Hex(key) << "\n input "
                      << Hex(input) << "\n ours  " << Hex(coded) << "\n peer  " << Hex(theirs);
        continue;
      }
      const auto blocks = static_cast<std::int64_t>(input.size() / blockSize);
      ++(encoding ? tally.EncodedRuns : tally.DecodedRuns);
      (encoding ? tally.EncodedBlocks : tally.DecodedBlocks) += blocks;
    }
  }
  return tally;
}

// Cases random keys (every length from 0 to KeySize, mostly full ones) and
// the Extra keys given, with the defaults above.
template <class Peer>
void ExpectAgreesWithPeer(const TCipherClass& cls, const TPeerMapping& map, int keys,
                          const std::vector<Bytes>& extra = {}) {
  TPeerCases cases;
  cases.Keys = keys;
  cases.ExtraKeys = extra;
  ExpectAgreesWithPeer<Peer>(cls, map, cases);
}

}  // namespace vexo::testing
