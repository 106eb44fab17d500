// The base 64 format against OpenSSL's over random data of many lengths.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "protection/string_format.h"
#include "protection/support.h"

namespace vexo {
namespace {

std::string ToText(const std::string& bytes, std::int32_t format) {
  return BinaryToText(bytes.data(), static_cast<std::int64_t>(bytes.size()), format);
}

// The caller's generator has a fixed seed, so a failing length fails again with the same bytes.
std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string data(size, '\0');
  for (auto& c : data) c = static_cast<char>(random() & 0xFF);
  return data;
}

class StringFormatTest : public ::testing::Test {
 protected:
  // Registers the formats, which BinaryToText then looks up by number.
  static void SetUpTestSuite() { InitSupport(); }
};

TEST_F(StringFormatTest, OpenSslBase64Agrees) {
  std::mt19937 random(64);
  // Goes up by one as far as 7 and then in growing steps (9, 11, 13, 15, 18), so short inputs with
  // each remainder modulo 3 are covered.
  for (std::size_t size = 0; size <= 1000; size += 1 + size / 7) {
    const std::string data = RandomBytes(random, size);
    // Four characters per started group of three bytes, plus one for the zero that OpenSSL writes
    // after the text but leaves out of its returned length.
    std::string peer(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(peer.data()),
                                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(size));
    peer.resize(static_cast<std::size_t>(n));
    ASSERT_EQ(ToText(data, FormatMIME64), peer) << size;

    // OpenSSL decodes our text to whole groups; its pad bytes are cut here.
    const std::string ours = ToText(data, FormatMIME64);
    std::string decoded(ours.size() / 4 * 3 + 1, '\0');
    const int m = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                  reinterpret_cast<const unsigned char*>(ours.data()), static_cast<int>(ours.size()));
    // A negative result means OpenSSL rejected the text.
    ASSERT_GE(m, 0);
    decoded.resize(size);
    ASSERT_EQ(decoded, data) << size;
  }
}

}  // namespace
}  // namespace vexo
