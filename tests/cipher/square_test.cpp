#include "ciphers/square.h"

#include <gtest/gtest.h>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Square() { return TCipher_Square::StaticClass(); }

TEST(Square, ChainedAndGroupedBlocksFollowTheBlockByBlockRule) {
  testing::ExpectChainedAndGroupedBlocksFollowTheBlockRule(Square(), 7);  // groups of two and a single block
}

}  // namespace
}  // namespace vexo
