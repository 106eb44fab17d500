// Known answers and published test vectors of the MD4 family.
#include <gtest/gtest.h>

#include <string>

#include "hash/md4.h"
#include "hash/ripemd.h"
#include "hash_test_util.h"
#include "protection/support.h"

namespace vexo {
namespace {

using testing::Hex;
using testing::HexDigestOf;

struct TKnownAnswer {
  const THashClass& (*Class)();
  const char* Expected;  // digest of TestPattern
};

const TKnownAnswer KnownAnswers[] = {
    {&THash_MD4::StaticClass, "25eabfcc8cc96fd92dcf7ebd7f877c7c"},
    {&THash_RipeMD128::StaticClass, "cfa032cfd08f873a78df13e7ebcd980f"},
    {&THash_RipeMD160::StaticClass, "1954debc1b553530081d9b8070a0f24a9df73404"},
    {&THash_RipeMD256::StaticClass, "c3b1d7aca89a477a38d36d39ef00fb45fc4ec31a7121db9e1c76c5de998818c2"},
    {&THash_RipeMD320::StaticClass,
     "b7bd2c75b7135091e4670946f1415a4845df8e07ba674ea9fd66ed01d96f2320b51112c5a741a65c"},
};

TEST(MD4FamilyKnownAnswer, EveryClassReproducesItsVector) {
  const std::string pattern(reinterpret_cast<const char*>(TestPattern.data()), TestPattern.size());
  for (const TKnownAnswer& k : KnownAnswers) {
    const THashClass& cls = k.Class();
    SCOPED_TRACE(std::string(cls.Name));
    EXPECT_EQ(HexDigestOf(cls, pattern), k.Expected);
    EXPECT_EQ(Hex(cls.KnownAnswer, cls.DigestSize), k.Expected);
  }
}

}  // namespace
}  // namespace vexo
