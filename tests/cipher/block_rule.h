// Checks that a cipher's chained encryption (EncodeChain, used by cmCTS and
// cmCBC) and its grouped decryption (DecodeBlocks) give what the modes'
// rules give when applied one block at a time with single-block calls.
#pragma once

#include <gtest/gtest.h>

#include "cipher/cipher.h"
#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo::testing {

inline void ExpectChainedAndGroupedBlocksFollowTheBlockRule(const TCipherClass& cls, std::size_t blocks) {
  const auto bs = static_cast<std::size_t>(cls.BlockSize);
  const Bytes key = Pattern(static_cast<std::size_t>(cls.KeySize), 5);
  const Bytes plain = Pattern(bs * blocks, 6);
  const auto keyed = [&](TCipherMode mode) {
    TRef<TCipher> cipher = cls.Create();
    cipher->Mode = mode;
    cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
    return cipher;
  };
  for (TCipherMode mode : {cmCTS, cmCBC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto chained = keyed(mode);
    Bytes coded = plain;
    chained->EncodeData(coded.data(), coded.data(), SizeOf(coded));

    auto single = keyed(cmECB);  // one block per call
    Bytes f(single->Vector(), single->Vector() + bs), expected;
    for (std::size_t at = 0; at < plain.size(); at += bs) {
      Bytes block(bs);
      for (std::size_t i = 0; i < bs; ++i) block[i] = plain[at + i] ^ f[i];
      single->EncodeBlock(block.data());
      for (std::size_t i = 0; i < bs; ++i) f[i] = mode == cmCTS ? f[i] ^ block[i] : block[i];
      expected.insert(expected.end(), block.begin(), block.end());
    }
    EXPECT_EQ(Hex(coded), Hex(expected));
    EXPECT_EQ(FeedbackHex(*chained), Hex(f));

    // Decoding runs through DecodeBlocks in groups; each block alone through
    // DecodeBlock must give the same.
    Bytes grouped = expected;
    chained->Reset();
    chained->DecodeData(grouped.data(), grouped.data(), SizeOf(grouped));
    EXPECT_EQ(Hex(grouped), Hex(plain));
    Bytes one = expected;
    for (std::size_t at = 0; at < one.size(); at += bs) single->DecodeBlock(one.data() + at);
    Bytes viaGroups = expected;
    single->DecodeBlocks(viaGroups.data(), static_cast<std::int64_t>(blocks));
    EXPECT_EQ(Hex(viaGroups), Hex(one));
  }
}

}  // namespace vexo::testing
