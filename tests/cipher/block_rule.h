// Checks that a cipher's chained encryption (EncodeChain, used by cmCTS and
// cmCBC), its chained decryption (DecodeChain) and its grouped decryption
// (DecodeBlocks) give what the modes' rules give when applied one block at a
// time with single-block calls.
#pragma once

#include <gtest/gtest.h>

#include "cipher/cipher.h"
#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo::testing {

// What one chained mode's check leaves for further checks: the cipher that
// coded in the mode, the one that coded single blocks (cmECB), and the text
// the rule gives.
struct TChainedRun {
  TRef<TCipher> Chained, Single;
  Bytes Expected;
};

// Plain encoded in Mode (cmCTS or cmCBC) under Key by one call, against the
// mode's rule applied block by block with single-block encryptions: the
// text and the feedback; decoding from the start gives Plain back.
inline TChainedRun ExpectChainedModeFollowsTheBlockRule(const TCipherClass& cls, const Bytes& key,
                                                        const Bytes& plain, TCipherMode mode) {
  const auto bs = static_cast<std::size_t>(cls.BlockSize);
  TChainedRun run{Keyed(cls, key, mode), Keyed(cls, key), {}};  // single: one block per call
  Bytes coded = plain;
  run.Chained->EncodeData(coded.data(), coded.data(), SizeOf(coded));

  Bytes f(run.Single->Vector(), run.Single->Vector() + bs);
  for (std::size_t at = 0; at < plain.size(); at += bs) {
    Bytes block(bs);
    for (std::size_t i = 0; i < bs; ++i) block[i] = plain[at + i] ^ f[i];
    run.Single->EncodeBlock(block.data());
    for (std::size_t i = 0; i < bs; ++i) f[i] = mode == cmCTS ? f[i] ^ block[i] : block[i];
    run.Expected.insert(run.Expected.end(), block.begin(), block.end());
  }
  EXPECT_EQ(Hex(coded), Hex(run.Expected));
  EXPECT_EQ(FeedbackHex(*run.Chained), Hex(f));

  Bytes decoded = run.Expected;
  run.Chained->Reset();
  run.Chained->DecodeData(decoded.data(), decoded.data(), SizeOf(decoded));
  EXPECT_EQ(Hex(decoded), Hex(plain));
  return run;
}

// The chained modes over Blocks blocks under a key of KeyLength bytes.
inline void ExpectChainedBlocksFollowTheBlockRule(const TCipherClass& cls, std::size_t keyLength, std::size_t blocks) {
  const Bytes key = Pattern(keyLength, 5);
  const Bytes plain = Pattern(static_cast<std::size_t>(cls.BlockSize) * blocks, 6);
  for (TCipherMode mode : {cmCTS, cmCBC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ExpectChainedModeFollowsTheBlockRule(cls, key, plain, mode);
  }
}

// The chained modes as above under a full-length key, and decoding, which
// runs through DecodeBlocks in groups: each block alone through DecodeBlock
// must give the same.
inline void ExpectChainedAndGroupedBlocksFollowTheBlockRule(const TCipherClass& cls, std::size_t blocks) {
  const auto bs = static_cast<std::size_t>(cls.BlockSize);
  const Bytes key = Pattern(static_cast<std::size_t>(cls.KeySize), 5);
  const Bytes plain = Pattern(bs * blocks, 6);
  for (TCipherMode mode : {cmCTS, cmCBC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const TChainedRun run = ExpectChainedModeFollowsTheBlockRule(cls, key, plain, mode);
    Bytes one = run.Expected;
    for (std::size_t at = 0; at < one.size(); at += bs) run.Single->DecodeBlock(one.data() + at);
    Bytes viaGroups = run.Expected;
    run.Single->DecodeBlocks(viaGroups.data(), static_cast<std::int64_t>(blocks));
    EXPECT_EQ(Hex(viaGroups), Hex(one));
  }
}

}  // namespace vexo::testing
