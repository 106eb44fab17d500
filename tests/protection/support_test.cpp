/*
 * Checks the low-level helpers behind the protection code against known values, against slower or
 * alternative routes to the same result, and against the processor's own report of its features.
 * Some tests work on state shared by the whole process: InitSupport sets up the function pointers
 * and the CRC-32 route, and UpdateCRC32 is steered by Crc32Route. The tests that change that route
 * save it first and put it back at the end, so later tests are not affected. Folding routes are
 * entered only where ProcessorFeatures reports the instructions.
 */
#include "protection/support.h"

#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <array>
#include <cstring>
#include <vector>

#include "protection/cpu_features.h"

namespace vexo {
namespace {

TEST(Rotations, RotateByShiftModulo32) {
  EXPECT_EQ(RotateLeft(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(RotateRight(0x00000003u, 1), 0x80000001u);
  for (std::uint32_t x : {0u, 1u, 0xDEADBEEFu}) {
    EXPECT_EQ(RotateLeft(x, 0), x);
    // Counts of 32 and 64 reduce to 0 and leave the word as it is, although a plain C++ shift of a
    // 32-bit word by 32 is undefined. 255 is 7 * 32 + 31, so it acts as 31.
    EXPECT_EQ(RotateLeft(x, 32), x);
    EXPECT_EQ(RotateRight(x, 64), x);
    EXPECT_EQ(RotateLeft(x, 255), RotateLeft(x, 31));
  }
}

TEST(ByteOrder, BothSwapImplementationsAgree) {
  EXPECT_EQ(SwapIntegerBSwap(0x11223344u), 0x44332211u);
  EXPECT_EQ(SwapIntegerXRX(0x11223344u), 0x44332211u);
  std::uint32_t x = 0x9E3779B9u;
  // The product wraps modulo 2^32 and the sequence does not repeat within the 1000 steps. ASSERT
  // stops at the first mismatch.
  for (int i = 0; i < 1000; ++i, x = x * 2654435761u + 12345u) ASSERT_EQ(SwapIntegerBSwap(x), SwapIntegerXRX(x));
}

TEST(ByteOrder, StartupChoosesTheByteSwapInstructionAboveClass3) {
  InitSupport();
  // The two pointer checks below hold only for a processor above class 3, so on a lower one this
  // test fails.
  EXPECT_GT(ProcessorClass, 3);
  EXPECT_EQ(SwapInteger, &SwapIntegerBSwap);
  EXPECT_EQ(SwapIntegerBuffer, &SwapIntegerBufferBSwap);
}

#if defined(__x86_64__)
// The features found once agree with the identification instruction itself
// (AVX2 also with the system's saving of the 256-bit registers).
TEST(ProcessorFeatures, AgreeWithTheIdentificationInstruction) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  ASSERT_NE(__get_cpuid(1, &eax, &ebx, &ecx, &edx), 0);
  const TProcessorFeatures& f = ProcessorFeatures();
  // The class is the four-bit family field alone, without the extended family: eax 0x000906EA
  // gives 6.
  EXPECT_EQ(f.Class, static_cast<std::int32_t>((eax >> 8) & 0xF));
  EXPECT_EQ(f.Sse2, (edx & bit_SSE2) != 0);
  EXPECT_EQ(f.Ssse3, (ecx & bit_SSSE3) != 0);
  EXPECT_EQ(f.Sse41, (ecx & bit_SSE4_1) != 0);
  EXPECT_EQ(f.Pclmul, (ecx & bit_PCLMUL) != 0);
  bool avxState = false, avx512State = false;
  // xgetbv faults unless the system has enabled it, which OSXSAVE reports, so this check must come
  // first. Mask 6 asks for the 128- and 256-bit register state; 0xE6 adds the three parts of the
  // AVX-512 state.
  if ((ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0) {
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    avxState = (xcr0 & 6) == 6;
    avx512State = (xcr0 & 0xE6) == 0xE6;
  }
  // Taken now because the next query overwrites ecx and edx with the bits of leaf 7.
  const bool pclmul = (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0;
  ASSERT_NE(__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx), 0);
  EXPECT_EQ(f.Avx2, avxState && (ebx & bit_AVX2) != 0);
  EXPECT_EQ(f.Sha, (ebx & bit_SHA) != 0);
  EXPECT_EQ(f.Avx512Clmul, pclmul && avx512State && (ebx & bit_AVX512F) != 0 && (ecx & bit_VPCLMULQDQ) != 0);
}
#endif

TEST(ByteOrder, SwapBufferInPlaceAndCountZero) {
  for (auto swapBuffer : {&SwapIntegerBufferBSwap, &SwapIntegerBufferXRX}) {
    std::array<std::uint32_t, 3> words = {0x11223344u, 0xAABBCCDDu, 0x01020304u};
    // Source and destination are the same array, so each word must be read before it is
    // overwritten.
    swapBuffer(words.data(), words.data(), 3);
    EXPECT_EQ(words, (std::array<std::uint32_t, 3>{0x44332211u, 0xDDCCBBAAu, 0x04030201u}));
    std::array<std::uint32_t, 2> dest = {7, 8};
    swapBuffer(words.data(), dest.data(), 0);
    // The count is signed: a negative one means nothing to do, and dest keeps 7 and 8.
    swapBuffer(words.data(), dest.data(), -1);
    EXPECT_EQ(dest, (std::array<std::uint32_t, 2>{7, 8}));
  }
}

TEST(ReverseBitsTest, MirrorsTheWord) {
  EXPECT_EQ(ReverseBits(0x00000001u), 0x80000000u);
  EXPECT_EQ(ReverseBits(0x0000000Fu), 0xF0000000u);
  // The hex digits come out in reverse order, each mirrored itself: the last digit 8 (1000)
  // becomes the leading 1 (0001), and 7 (0111) becomes E (1110).
  EXPECT_EQ(ReverseBits(0x12345678u), 0x1E6A2C48u);
}

TEST(CompareBytesTest, FirstDifferenceAsUnsignedBytes) {
  const std::uint8_t a[] = {0x01, 0x05}, b[] = {0x01, 0x07}, ff[] = {0xFF}, zero[] = {0x00};
  EXPECT_EQ(CompareBytes(a, a, 2), 0);
  EXPECT_EQ(CompareBytes(a, b, 0), 0);
  // The result is the difference of the first unequal pair, here 5 - 7, not merely a sign. Read as
  // signed bytes, 0xFF against 0 below would give -1 instead of 255.
  EXPECT_EQ(CompareBytes(a, b, 2), -2);
  EXPECT_EQ(CompareBytes(ff, zero, 1), 255);
  EXPECT_EQ(CompareBytes(zero, ff, 1), -255);
}

TEST(XORBuffersTest, InPlaceMatchesBytewiseForEveryLength) {
  // Lengths 0 to 13 cover up to three whole 4-byte words with every possible remainder. At 0 the
  // vectors' data pointers may be null.
  for (int count = 0; count <= 13; ++count) {
    std::vector<std::uint8_t> a(count), b(count), expected(count);
    for (int i = 0; i < count; ++i) {
      a[i] = static_cast<std::uint8_t>(i * 37 + 1);
      b[i] = static_cast<std::uint8_t>(i * 91 + 5);
      expected[i] = a[i] ^ b[i];
    }
    auto separate = std::vector<std::uint8_t>(count);
    XORBuffers(a.data(), b.data(), count, separate.data());
    EXPECT_EQ(separate, expected) << count;
    // Must follow the call with a separate destination, since this one overwrites the input a.
    XORBuffers(a.data(), b.data(), count, a.data());
    EXPECT_EQ(a, expected) << count;
  }
}

TEST(CRC, PublishedCheckValuesAndTables) {
  EXPECT_EQ(CRC16Table[1], 0xC0C1);
  EXPECT_EQ(CRC32Table[1], 0x77073096u);
  const char digits[] = "123456789";
  // UpdateCRC32 works on the raw register: the caller supplies the all-ones start and inverts the
  // result.
  EXPECT_EQ(~UpdateCRC32(0xFFFFFFFFu, digits, 9), 0xCBF43926u);
  EXPECT_EQ(UpdateCRC16(0, digits, 9), 0xBB3Du);
  // Only the low 16 bits take part; the upper half, 0x1234, passes through unchanged.
  EXPECT_EQ(UpdateCRC16(0x12340000u, digits, 9), 0x1234BB3Du);
  EXPECT_EQ(UpdateCRC16(0x55, nullptr, 9), 0x55u);
  EXPECT_EQ(UpdateCRC32(0x55, digits, 0), 0x55u);
}

// The start-up folds with the carry-less multiply wherever the processor
// has it.
TEST(CRC, StartUpChoosesTheRouteByTheProcessorsFeatures) {
  const TCrc32Route saved = Crc32Route;
  // Starting from the plainest route shows that InitSupport really assigns a better one where the
  // processor allows it.
  Crc32Route = TCrc32Route::Sliced;
  InitSupport();
  const TProcessorFeatures& features = ProcessorFeatures();
  EXPECT_EQ(Crc32Route, features.Avx512Clmul                  ? TCrc32Route::CarrylessFolding512
                        : features.Pclmul && features.Sse2 ? TCrc32Route::CarrylessFolding
                                                           : TCrc32Route::Sliced);
  Crc32Route = saved;
}

// The fast routes of UpdateCRC32 (sliced, carry-less folding in 128- and
// 512-bit registers where the processor has them) against the
// byte-at-a-time table step, at every alignment and over lengths on both
// sides of the folding's 16-, 64- and 256-byte steps, from several registers.
TEST(CRC, FastRoutesEqualTheTableStep) {
  std::vector<std::uint8_t> data(4096 + 64);
  std::uint32_t x = 12345;
  // The top byte is used because the low bits of such a generator repeat after short periods.
  for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  // 337 is 256 + 64 + 16 + 1, so it leaves work for each step size and one odd byte.
  const std::int64_t lengths[] = {1,   7,   8,   15,  16,  17,   63,   64,  65,  79,  127,
                                  128, 129, 191, 255, 256, 257, 320, 337, 511, 512, 1000, 2111, 4096};
  std::vector<TCrc32Route> routes = {TCrc32Route::Sliced};
  if (ProcessorFeatures().Pclmul && ProcessorFeatures().Sse2) routes.push_back(TCrc32Route::CarrylessFolding);
  if (ProcessorFeatures().Avx512Clmul) routes.push_back(TCrc32Route::CarrylessFolding512);
  const TCrc32Route saved = Crc32Route;
  for (TCrc32Route route : routes) {
    Crc32Route = route;
    for (std::uint32_t start : {0xFFFFFFFFu, 0u, 0x12345678u})
      for (std::int64_t length : lengths)
        for (std::size_t offset = 0; offset < 16; ++offset) {
          const std::uint8_t* p = data.data() + offset;
          const std::uint32_t expected = UpdateCRC32Bytewise(start, p, length);
          EXPECT_EQ(UpdateCRC32Sliced(start, p, length), expected) << length << " at " << offset;
          EXPECT_EQ(UpdateCRC32(start, p, length), expected)
              << length << " at " << offset << ", route " << static_cast<int>(route);
        }
  }
  // The loops use EXPECT, which does not leave the test on a mismatch, so this restore is still
  // reached.
  Crc32Route = saved;
}

TEST(RandomizeBufferTest, NeutralWithoutDataAndDeterministicOtherwise) {
  std::uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(RandomizeBuffer(42, nullptr, 4), 42u);
  EXPECT_EQ(RandomizeBuffer(42, data, 0), 42u);
  EXPECT_EQ(data[0], 1);
  // One step by hand: seed 0 xor byte 1 = 1; 1 * 134775813 + 1 = 0x08088406.
  std::uint8_t one = 1;
  EXPECT_EQ(RandomizeBuffer(0, &one, 1), 0x08088406u);
  // The data is overwritten as well as read: 1 becomes 0x08, the value of the new seed's high
  // byte.
  EXPECT_EQ(one, 0x08);
}

TEST(TimeSeedTest, ChangesOverTime) {
  // The high-resolution counter moves between two calls.
  const auto first = TimeSeed();
  std::uint32_t later = first;
  // Two calls may fall within one tick of the counter, so up to 1000 tries are allowed.
  for (int i = 0; i < 1000 && later == first; ++i) later = TimeSeed();
  EXPECT_NE(first, later);
}

TEST(ClassNames, ShortClassNameCutsAtTheFirstUnderscore) {
  EXPECT_EQ(ShortClassName("TCipher_Blowfish"), "Blowfish");
  // Later underscores stay in the result, and a name without one is returned whole.
  EXPECT_EQ(ShortClassName("TCipher_SAFER_K40"), "SAFER_K40");
  EXPECT_EQ(ShortClassName("TProtection"), "TProtection");
  EXPECT_EQ(ShortClassName("TA_B_C"), "B_C");
  // The cast selects the overload that takes class information; null gives an empty name.
  EXPECT_EQ(ShortClassName(static_cast<const TClassInfo*>(nullptr)), "");
}

TEST(ClassNames, IsObjectOfFollowsTheClassTree) {
  // Static because the member function of the local struct below may not use automatic variables
  // of the test.
  static const TClassInfo base{"TBase", nullptr};
  static const TClassInfo derived{"TBase_Derived", &base};
  struct TDerived : TObject {
    const TClassInfo& ClassType() const noexcept override { return derived; }
  } object;
  EXPECT_TRUE(IsObjectOf(&object, derived));
  EXPECT_TRUE(IsObjectOf(&object, base));
  EXPECT_FALSE(IsObjectOf(nullptr, base));
  // A second root, with no parent and no link to the object's class, so the search up the tree
  // must end without a match.
  static const TClassInfo other{"TOther", nullptr};
  EXPECT_FALSE(IsObjectOf(&object, other));
}


}  // namespace
}  // namespace vexo
