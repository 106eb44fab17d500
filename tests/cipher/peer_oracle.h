// Differential testing against a peer implementation of the same published
// algorithm (Crypto++): random keys and blocks, both directions, with the
// mapping from our key and block byte order to the peer's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "cipher/cipher.h"
#include "cipher_test_util.h"

namespace vexo::testing {

struct TPeerMapping {
  // Our raw key (of any length up to the class's KeySize) as the peer's key.
  std::function<Bytes(const Bytes&)> Key;
  // One block in our byte order as the peer's block, and back (the mapping
  // must be its own inverse).
  std::function<Bytes(const Bytes&)> Block = [](const Bytes& b) { return b; };
};

// The key zero-padded to Size bytes, as our ciphers extend short keys.
inline Bytes ZeroPadded(const Bytes& key, std::size_t size) {
  Bytes out(size, 0);
  std::copy(key.begin(), key.end(), out.begin());
  return out;
}

inline Bytes Reversed(Bytes b) {
  std::reverse(b.begin(), b.end());
  return b;
}

inline Bytes RandomBytes(std::mt19937_64& rng, std::size_t n) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Peer: a Crypto++ block cipher with Encryption and Decryption classes. Per
// case a random key (every length from 0 to KeySize, mostly full ones) and a
// run of 1 to 20 random blocks in cmECB, so that single blocks and every
// group size of the multi-block decode are compared; Cases keys per
// direction, plus the Extra keys given (all-zero, all-ones and the like),
// each with the longest run.
template <class Peer>
void ExpectAgreesWithPeer(const TCipherClass& cls, const TPeerMapping& map, int cases,
                          const std::vector<Bytes>& extra = {}) {
  std::mt19937_64 rng(0x5eed0f0a11ceULL ^ cls.Name.size());
  const auto blockSize = static_cast<std::size_t>(cls.BlockSize);
  TRef<TCipher> ours = cls.Create();
  ours->Mode = cmECB;
  int mismatches = 0;
  for (int n = 0; n < cases + static_cast<int>(extra.size()) && mismatches < 5; ++n) {
    Bytes key;
    if (n < static_cast<int>(extra.size())) {
      key = extra[static_cast<std::size_t>(n)];
    } else {
      const std::size_t length = rng() % 4 == 0 ? rng() % (static_cast<std::size_t>(cls.KeySize) + 1)
                                                : static_cast<std::size_t>(cls.KeySize);
      key = RandomBytes(rng, length);
    }
    ours->Init(key.data(), static_cast<std::int32_t>(key.size()));
    const Bytes peerKey = map.Key(key);
    typename Peer::Encryption encrypt(peerKey.data(), peerKey.size());
    typename Peer::Decryption decrypt(peerKey.data(), peerKey.size());

    for (bool encoding : {true, false}) {
      const std::size_t blocks = n < static_cast<int>(extra.size()) ? 20 : 1 + rng() % 20;
      const Bytes input = RandomBytes(rng, blocks * blockSize);
      Bytes mine = input;
      if (encoding) {
        ours->EncodeData(mine.data(), mine.data(), SizeOf(mine));
      } else {
        ours->DecodeData(mine.data(), mine.data(), SizeOf(mine));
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
      if (mine != theirs) {
        ++mismatches;
        ADD_FAILURE() << (encoding ? "encoding" : "decoding") << " differs under key " << Hex(key) << "\n input "
                      << Hex(input) << "\n ours  " << Hex(mine) << "\n peer  " << Hex(theirs);
      }
    }
  }
}

}  // namespace vexo::testing
